// Exporting dictionaries as a user does it, under an X server: the Dictionary menu's export dialog, a row
// ticked with the mouse, the destination typed into the folder dialog, the questions answered with keys.
// The group "Gaffiot" holds the dictionaries "Gaffiot" and "Other Dic", and "Gaffiot" links to its own group:
// exporting it into the group folder must not delete the group, and exporting it elsewhere copies the
// dictionary, not the group again.
#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"
#include "support/TestFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using e2e::ProgramUnderXvfb;

QJsonArray ListRows(const QJsonObject& state) {
    return state["frontRows"].toObject()["MainLB"].toArray();
}

bool FrontClassIs(const QJsonObject& state, const char* name) {
    return state["frontWindowClass"].toString() == QLatin1String(name);
}

bool MessageShown(const QJsonObject& state, const QString& beginning) {
    return FrontClassIs(state, "QMessageBox") && state["frontText"].toString().startsWith(beginning);
}

class ExportDialogRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        groups = folder.MakeFolder(QStringLiteral("program/DictionaryGroupFolder"));
        for (const char* name : {"Gaffiot", "Other Dic"}) {
            sample_data::SampleDictionary dic;
            dic.folderName = QString::fromUtf8(name);
            dic.headwords = {"ALPHA", "BETA", "GAMMA", "DELTA"};
            dic.sourceBaseName = QStringLiteral("Pages");
            ASSERT_TRUE(sample_data::WriteSampleDictionary(groups + QStringLiteral("/Gaffiot"), dic));
        }
        ASSERT_TRUE(QFile::link(QStringLiteral(".."), groups + QStringLiteral("/Gaffiot/Gaffiot/up")));
        program = std::make_unique<ProgramUnderXvfb>(folder);
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }
    void TearDown() override {
        if (program) {
            program->ClickControl(QStringLiteral("pageArea"));  // the keys go where the pointer is
            EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
        }
    }

    /// Dictionary > Export dictionaries ..., then "Gaffiot" ticked with a click on its check box.
    void OpenTheDialogAndTickGaffiot() { OpenTheDialogAndTick(0); }

    /// Dictionary > Export dictionaries ..., then the row (0 "Gaffiot", 1 "Other Dic") ticked with a click on its
    /// check box.
    void OpenTheDialogAndTick(int ticked) {
        // Dictionary > Export dictionaries ..., the menu's last item. Without a window manager the main
        // window is made the active one by a click into it first, so that its commands are offered.
        program->ClickControl(QStringLiteral("pageArea"));
        program->ClickControl(QStringLiteral("Dictionary"));
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
            return s["menuItems"].toObject().contains("Export dictionaries ...");
        })) << program->Output().toStdString();
        program->Key(QStringLiteral("Up"));
        program->Key(QStringLiteral("Return"));
        const auto dialogShown = [](const QJsonObject& s) {
            return FrontClassIs(s, "ExpDicDlg") && ListRows(s).size() == 2;
        };
        ASSERT_TRUE(program->WaitForState(dialogShown)) << program->Output().toStdString();
        const QJsonArray rows = ListRows(program->State());
        ASSERT_EQ(rows[0].toObject()["texts"].toArray()[1].toString(), QStringLiteral("Gaffiot"));
        ASSERT_EQ(rows[1].toObject()["texts"].toArray()[1].toString(), QStringLiteral("Other Dic"));
        const QJsonArray r = rows[ticked].toObject()["cells"].toArray()[0].toArray();
        const QRect cell(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        // The check box stands at the left of the cell.
        program->Click(QPoint(cell.left() + 11, cell.center().y()));
        const auto onlyThatTicked = [ticked](const QJsonObject& s) {
            const QJsonArray now = ListRows(s);
            return now.size() == 2 && now[ticked].toObject()["checked"].toArray()[0].toBool() &&
                   !now[1 - ticked].toObject()["checked"].toArray()[0].toBool();
        };
        if (!program->WaitForState(onlyThatTicked, 3000)) {
            program->Key(QStringLiteral("space"));  // the click made the cell current; space ticks it
        }
        ASSERT_TRUE(program->WaitForState(onlyThatTicked)) << program->Output().toStdString();
    }

    /// "Export", the prompt, and the destination typed into the folder dialog.
    void ExportTo(const QString& destination, const std::function<bool(const QJsonObject&)>& next) {
        program->ClickControl(QStringLiteral("OKBT"));
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
            return MessageShown(s, QStringLiteral("Select a folder to put in the exported dictionaries."));
        })) << program->Output().toStdString();
        program->Key(QStringLiteral("Return"));
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return FrontClassIs(s, "QFileDialog"); }))
            << program->Output().toStdString();
        program->Type(destination);
        // The first Return may only close the name completion's list: Return again while the dialog stays.
        const auto dialogGone = [&next](const QJsonObject& s) { return next(s) || !FrontClassIs(s, "QFileDialog"); };
        for (int tries = 0; tries < 3 && !dialogGone(program->State()); ++tries) {
            program->Key(QStringLiteral("Return"));
            program->WaitForState(dialogGone, 3000);
        }
        ASSERT_TRUE(program->WaitForState(next)) << program->Output().toStdString();
    }

    void ExpectWhole(const QString& dictionary) const {
        for (const char* file : {"VelDicHeadWord", "VelDicImage", "mImg/Pages.pdf"}) {
            EXPECT_TRUE(QFileInfo(dictionary + QLatin1Char('/') + QLatin1String(file)).isFile())
                << dictionary.toStdString() << " " << file;
        }
    }

    testing_support::TestFolder folder;
    QString groups;
    std::unique_ptr<ProgramUnderXvfb> program;
};

TEST_F(ExportDialogRoadTest, IntoTheGroupFolderTheGroupNamedLikeTheDictionaryIsKept) {
    OpenTheDialogAndTickGaffiot();
    // The group would be kept whatever the answer: no question, the report straight away.
    ExportTo(groups, [](const QJsonObject& s) {
        return MessageShown(s, QStringLiteral("These dictionaries were not exported completely:"));
    });
    const QString report = program->State()["frontText"].toString();
    EXPECT_TRUE(report.contains(QStringLiteral("Gaffiot: \"") + groups + QStringLiteral("/Gaffiot\" was not deleted")))
        << report.toStdString();
    program->Key(QStringLiteral("Return"));
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return !FrontClassIs(s, "QMessageBox"); }))
        << program->Output().toStdString();

    ExpectWhole(groups + QStringLiteral("/Gaffiot/Gaffiot"));
    ExpectWhole(groups + QStringLiteral("/Gaffiot/Other Dic"));
    EXPECT_TRUE(QFileInfo(groups + QStringLiteral("/Gaffiot/Gaffiot/up")).isSymLink());
}

TEST_F(ExportDialogRoadTest, ElsewhereTheDictionaryIsCopiedWithoutItsLinkToTheGroup) {
    const QString exports = folder.MakeFolder(QStringLiteral("exports"));
    OpenTheDialogAndTickGaffiot();
    ExportTo(exports, [](const QJsonObject& s) {
        return MessageShown(s, QStringLiteral("These dictionaries were not exported completely:"));
    });
    const QString report = program->State()["frontText"].toString();
    EXPECT_TRUE(report.contains(QStringLiteral("/Gaffiot/Gaffiot/up\" was left out"))) << report.toStdString();
    program->Key(QStringLiteral("Return"));
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return !FrontClassIs(s, "QMessageBox"); }))
        << program->Output().toStdString();

    EXPECT_EQ(testing_support::EntryNames(exports), QStringList{"Gaffiot"});
    ExpectWhole(exports + QStringLiteral("/Gaffiot"));
    EXPECT_FALSE(QFileInfo::exists(exports + QStringLiteral("/Gaffiot/up")));
    ExpectWhole(groups + QStringLiteral("/Gaffiot/Gaffiot"));
}

/// Holds every opening of a file by another process (up to the system's lease-break time, 45 s by default)
/// while it lives or until Release(): a write lease. Broken() tells that an opening waits.
class HeldOpening {
  public:
    explicit HeldOpening(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
        // The holder is told of an opening by a signal whose default is to be ignored.
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETSIG, SIGURG) == 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldOpening() {
        Release();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    HeldOpening(const HeldOpening&) = delete;
    HeldOpening& operator=(const HeldOpening&) = delete;
    bool Held() const { return held_; }
    bool Broken() const { return ::fcntl(fd_, F_GETLEASE) != F_WRLCK; }
    void Release() {
        if (held_) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
            held_ = false;
        }
    }

  private:
    int fd_;
    bool held_ = false;
};

// While the export copies, the destination is moved aside and a link put at its place to another folder that
// holds a dictionary of the same name: the whole export goes to the folder chosen, the other folder stays as
// it was, and nothing is told to have failed.
TEST_F(ExportDialogRoadTest, ADestinationSwappedDuringTheExportGetsItAllAndTheFolderAtItsPlaceNothing) {
    // The last file of "Other Dic" is held as the copy opens it: the dictionary's folders and its first files
    // are in the destination by then, whatever the machine's speed.
    const QString book = groups + QStringLiteral("/Gaffiot/Other Dic/mImg/ZBook.pdf");
    ASSERT_FALSE(folder
                     .WriteFile(QStringLiteral("program/DictionaryGroupFolder/Gaffiot/Other Dic/mImg/ZBook.pdf"),
                                QByteArray(3 << 20, 'z'))
                     .isEmpty());
    const QString exports = folder.MakeFolder(QStringLiteral("exports"));
    const QString aside = folder.PathOf(QStringLiteral("aside"));
    const QString other = folder.PathOf(QStringLiteral("other"));
    folder.WriteFile(QStringLiteral("other/Other Dic/mImg/ZBook.pdf"), "other");
    HeldOpening held(book);
    if (!held.Held()) {
        GTEST_SKIP() << "this file system keeps no leases";
    }
    OpenTheDialogAndTick(1);
    ExportTo(exports, [&held](const QJsonObject&) { return held.Broken(); });
    ASSERT_TRUE(QFile::exists(exports + QStringLiteral("/Other Dic/mImg/Pages.pdf")));
    ASSERT_TRUE(QFile::rename(exports, aside));
    ASSERT_TRUE(QFile::link(other, exports));
    held.Release();
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return !FrontClassIs(s, "ExpDicDlg") && !FrontClassIs(s, "QFileDialog");
    })) << program->Output().toStdString();
    EXPECT_FALSE(FrontClassIs(program->State(), "QMessageBox"))
        << program->State()["frontText"].toString().toStdString();

    EXPECT_EQ(testing_support::EntryNames(aside), QStringList{"Other Dic"});
    ExpectWhole(aside + QStringLiteral("/Other Dic"));
    EXPECT_EQ(testing_support::EntryNames(aside + QStringLiteral("/Other Dic/mImg")),
              (QStringList{"Pages.pdf", "ZBook.pdf"}));
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("aside/Other Dic/mImg/ZBook.pdf")) == QByteArray(3 << 20, 'z'));
    EXPECT_EQ(testing_support::EntryNames(other), QStringList{"Other Dic"});
    EXPECT_EQ(testing_support::EntryNames(other + QStringLiteral("/Other Dic")), QStringList{"mImg"});
    EXPECT_EQ(testing_support::EntryNames(other + QStringLiteral("/Other Dic/mImg")), QStringList{"ZBook.pdf"});
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("other/Other Dic/mImg/ZBook.pdf")) == "other")
        << "the other folder's book was replaced";
}

// The program ended by a signal while the export copies a big book (a session's end, a shutdown, kill): the
// destination holds the files copied before and no part of the book, under its name or any other.
TEST_F(ExportDialogRoadTest, AnExportEndedByASignalLeavesNoPartOfTheBookBeingCopied) {
    // A book of 256 MB that takes no room in the test folder (a sparse file); it is copied after Pages.pdf.
    QFile book(groups + QStringLiteral("/Gaffiot/Gaffiot/mImg/ZBook.pdf"));
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    ASSERT_TRUE(book.resize(256LL << 20));
    book.close();
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        if (!program) {
            program = std::make_unique<ProgramUnderXvfb>(folder);
            QFile::remove(folder.PathOf(QStringLiteral("state/state.json")));
            ASSERT_TRUE(program->Start()) << program->Output().toStdString();
        }
        const QString exports = folder.MakeFolder(QStringLiteral("exports%1").arg(signal));
        const QString pages = exports + QStringLiteral("/Gaffiot/mImg");
        OpenTheDialogAndTickGaffiot();
        // The end comes once the file before the book is there: the book's copy has begun.
        ExportTo(exports, [&pages](const QJsonObject&) { return QFileInfo::exists(pages + "/Pages.pdf"); });
        ::kill(static_cast<pid_t>(program->ProcessId()), signal);
        program->WaitForEnd();
        program.reset();
        const QStringList left = testing_support::EntryNames(pages);
        EXPECT_TRUE(left == QStringList{"Pages.pdf"} || left == (QStringList{"Pages.pdf", "ZBook.pdf"}))
            << left.join(' ').toStdString();
        if (left.contains("ZBook.pdf")) {
            EXPECT_EQ(QFileInfo(pages + "/ZBook.pdf").size(), 256LL << 20) << "a part of the book under its name";
        }
    }
}

}  // namespace
