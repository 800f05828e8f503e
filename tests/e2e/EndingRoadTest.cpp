// How the built program ends: quitting while work beside the window is still inside a library, and every way
// out (quit, the last window closed, a signal, a kill) while an outside program runs.
#include "e2e/ProgramUnderXvfb.h"
#include "support/PdfFixture.h"
#include "support/ProcessWatch.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <optional>

TEST(EndingRoadTest, QuittingWhileABookStillOpensEndsTheProgramAtOnce) {
    const QStringList missing = e2e::MissingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
    // A dictionary whose book poppler reads for minutes before it refuses it: a PDF header, then sixteen
    // gigabytes of nothing (a sparse file, which takes no room on the disk).
    const QString dictionary = folder.PathOf("program/DictionaryGroupFolder/3 Slow/Slow");
    ASSERT_TRUE(QDir().mkpath(dictionary + "/mImg"));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", {"A"}));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", {"slow.pdf#1"}));
    QFile book(dictionary + "/mImg/slow.pdf");
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    ASSERT_GT(book.write("%PDF-1.4\n"), 0);
    ASSERT_TRUE(book.resize(16LL << 30));
    book.close();

    e2e::ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    EXPECT_TRUE(program.OpenPopup("DicGrPU")) << program.Output().toStdString();
    program.Key("3");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["group"] == "3 Slow"; }));
    program.Type("a");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["pdfOpening"].toBool(); }))
        << program.Output().toStdString();

    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
    // poppler goes on with the book for minutes more: nothing waits for it, and nothing of poppler is torn
    // down under it. The program ends at once; a busy machine may take some seconds for that.
    EXPECT_LT(program.QuitMilliseconds(), 30000) << "the program took " << program.QuitMilliseconds() << " ms to end";
}

namespace {

using e2e::ProgramUnderXvfb;

bool FrontClassIs(const QJsonObject& state, const char* name) {
    return state["frontWindowClass"].toString() == QLatin1String(name);
}

bool MessageShown(const QJsonObject& state, const QString& beginning) {
    return FrontClassIs(state, "QMessageBox") && state["frontText"].toString().startsWith(beginning);
}

/// A pdftk that splits slowly, as the real one does a long book: it answers the probe, then starts a child of
/// its own (as pdftk's shell wrapper starts java), tells both ids in "held" and writes one page file after the
/// other into its working folder (the output folder), and "doc_data.txt" only after the last one, some twenty
/// seconds on. Its folder, to put first on PATH.
QString WriteSlowPdftk(const testing_support::TestFolder& folder) {
    const QString held = folder.PathOf(QStringLiteral("held"));
    const QString script =
        QStringLiteral(
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'SYNOPSIS'; exit 0; fi\n"
            "sleep 600 &\n"
            // A page is there before the test is told the split runs: an end that comes at once still finds it.
            ": > 001.pdf\n"
            "echo $$ $! > '%1.part' && mv '%1.part' '%1'\n"
            "i=2\n"
            "while [ $i -le 400 ]; do : > \"$(printf '%03d' $i).pdf\"; i=$((i+1)); sleep 0.05; done\n"
            ": > doc_data.txt\n"
            "kill $!\n")
            .arg(held);
    const QString path = folder.WriteFile(QStringLiteral("bin/pdftk"), script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return folder.PathOf(QStringLiteral("bin"));
}

/// Special > "Split a pdf file", the PDF and the folder typed into the file dialogs, until the split runs.
void StartSplit(ProgramUnderXvfb& program, const QString& pdf, const QString& outputFolder, const QString& held) {
    program.ClickControl(QStringLiteral("pageArea"));
    program.ClickControl(QStringLiteral("Special"));
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return s["menuItems"].toObject().contains("Split a pdf file");
    })) << program.Output().toStdString();
    program.Click(ProgramUnderXvfb::RectOf(program.State(), QStringLiteral("Split a pdf file")).center());
    const auto typeIntoDialog = [&program](const QString& path, const std::function<bool(const QJsonObject&)>& next) {
        ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return FrontClassIs(s, "QFileDialog"); }))
            << program.Output().toStdString();
        program.Type(path);
        // The first Return may only close the name completion's list.
        for (int tries = 0; tries < 3 && !next(program.State()); ++tries) {
            program.Key(QStringLiteral("Return"));
            program.WaitForState(next, 3000);
        }
        ASSERT_TRUE(program.WaitForState(next)) << program.Output().toStdString();
    };
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return MessageShown(s, QStringLiteral("Please select a pdf file"));
    })) << program.Output().toStdString();
    program.Key(QStringLiteral("Return"));
    typeIntoDialog(pdf, [](const QJsonObject& s) { return MessageShown(s, QStringLiteral("Where do you want")); });
    program.Key(QStringLiteral("Return"));
    typeIntoDialog(outputFolder, [&held](const QJsonObject&) { return QFileInfo::exists(held); });
}

/// The files under a folder, by path below it, with their contents.
QMap<QString, QByteArray> FilesUnder(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

struct Way {
    const char* name;
    /// Ends the program, whose processes carry the mark in their environment; its exit code (-1 when killed).
    std::function<int(ProgramUnderXvfb&, const QByteArray& mark)> end;
    bool killed = false;  ///< nothing of a quit is written
};

int Signal(ProgramUnderXvfb& program, int signal) {
    ::kill(static_cast<pid_t>(program.ProcessId()), signal);
    return program.WaitForEnd();
}

/// The processes that `pkill -f Folivant2` and `pidof Folivant2` pick: the command line names the program, or
/// the executable is the program's. Only among those of this run (the mark), not another test's.
std::vector<pid_t> ProcessesNamedAsTheProgram(const QByteArray& mark) {
    std::vector<pid_t> named;
    for (const pid_t pid : testing_support::ProcessesCarrying(mark)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if ((commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("Folivant2")) ||
            QFileInfo(executable).fileName() == QLatin1String("Folivant2")) {
            named.push_back(pid);
        }
    }
    return named;
}

}  // namespace

// Every way out while pdftk splits a book: nothing the program started outlives it (pdftk, the child pdftk
// started, whatever watched them), so nothing is written into the user's folder after the end; the pages
// written stay and "doc_data.txt" never comes. Every way but SIGKILL writes what a quit writes.
TEST(EndingRoadTest, EveryWayOutEndsTheSplitAndWritesWhatAQuitWrites) {
    if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    const Way ways[] = {
        {"Ctrl+Q",
         [](ProgramUnderXvfb& p, const QByteArray&) {
             p.ClickControl(QStringLiteral("pageArea"));  // the keys go where the pointer is
             return p.Quit();
         }},
        {"last window closed",
         [](ProgramUnderXvfb& p, const QByteArray&) {
             EXPECT_TRUE(p.CloseWindow(p.State()["windowId"].toString()));
             return p.WaitForEnd();
         }},
        {"SIGTERM", [](ProgramUnderXvfb& p, const QByteArray&) { return Signal(p, SIGTERM); }},
        {"SIGINT", [](ProgramUnderXvfb& p, const QByteArray&) { return Signal(p, SIGINT); }},
        {"SIGHUP", [](ProgramUnderXvfb& p, const QByteArray&) { return Signal(p, SIGHUP); }},
        {"SIGKILL", [](ProgramUnderXvfb& p, const QByteArray&) { return Signal(p, SIGKILL); }, true},
        // What a user does to a program that hangs: every process of that name killed at once. The stand-in
        // pdftk's child is not in the program's death signal's reach: only the keeper can end it.
        {"SIGKILL by name",
         [](ProgramUnderXvfb& p, const QByteArray& mark) {
             const std::vector<pid_t> named = ProcessesNamedAsTheProgram(mark);
             EXPECT_NE(std::find(named.begin(), named.end(), static_cast<pid_t>(p.ProcessId())), named.end());
             for (const pid_t pid : named) {
                 ::kill(pid, SIGKILL);
             }
             return p.WaitForEnd();
         },
         true},
    };
    std::optional<QMap<QString, QByteArray>> writtenByQuit;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        testing_support::TestFolder folder;
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
        const QString pdf = folder.PathOf(QStringLiteral("book.pdf"));
        ASSERT_TRUE(testing_support::WriteTextPdf(pdf, {"one", "two", "three"}));
        const QString pages = folder.MakeFolder(QStringLiteral("pages"));
        const QString held = folder.PathOf(QStringLiteral("held"));
        const QByteArray mark = "ENDING_ROAD_MARK=" + QByteArray::number(QRandomGenerator::global()->generate64());

        ProgramUnderXvfb program(folder);
        program.AddEnvironment(QStringLiteral("PATH"),
                               WriteSlowPdftk(folder) + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));
        const QList<QByteArray> markParts = mark.split('=');
        program.AddEnvironment(QString::fromLatin1(markParts[0]), QString::fromLatin1(markParts[1]));
        ASSERT_TRUE(program.Start()) << program.Output().toStdString();
        StartSplit(program, pdf, pages, held);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }

        const int exitCode = way.end(program, mark);
        EXPECT_EQ(exitCode, way.killed ? -1 : 0) << program.Output().toStdString();
        EXPECT_TRUE(testing_support::ProcessesCarryingEnd(mark))
            << "still running after the program's end: " << testing_support::ProcessesCarrying(mark).size();
        // No process of the program is left that could write: the pages written so far stay, and the split's
        // last file never comes.
        EXPECT_FALSE(QFileInfo::exists(pages + QStringLiteral("/doc_data.txt")));
        EXPECT_FALSE(QDir(pages).isEmpty()) << "the split never wrote a page";

        if (way.killed) {
            continue;
        }
        QMap<QString, QByteArray> written = FilesUnder(folder.PathOf(QStringLiteral("home/.config")));
        written.remove(QStringLiteral("QtProject.conf"));  // the file dialogs' own history, with this run's paths
        EXPECT_FALSE(written.isEmpty());
        if (!writtenByQuit) {
            writtenByQuit = written;
        } else {
            EXPECT_EQ(written.keys(), writtenByQuit->keys());
            for (auto it = written.begin(); it != written.end(); ++it) {
                EXPECT_EQ(it.value(), writtenByQuit->value(it.key())) << it.key().toStdString();
            }
        }
        // The temporaries of the windows are gone; the run's hold stays (the system lets go of it at the end, the
        // next start sweeps it).
        QStringList left = FilesUnder(folder.PathOf(QStringLiteral("runtime"))).keys();
        left.removeIf([](const QString& path) { return path.contains(QLatin1String("Folivant2-runs/")); });
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// Text copied in the program stays on the clipboard after a quit: the program ends through the application's
// own teardown, which hands the clipboard to the session's clipboard manager.
TEST(EndingRoadTest, TextCopiedInTheProgramIsStillOnTheClipboardAfterItQuits) {
    if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
    ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    e2e::ClipboardManager manager(program.DisplayName());
    ASSERT_TRUE(manager.Ready());

    // The about box's mail button copies its address; Escape closes the box, a click gives the keys back.
    const QString address = QStringLiteral("mailto:folivant@tamlin-software.example");
    program.ClickControl(QStringLiteral("Canvas1"));
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["frontWindow"] == "About Folivant2"; }))
        << program.Output().toStdString();
    program.ClickControl(QStringLiteral("BevelButton1"));
    ASSERT_EQ(program.WaitForClipboard([&address](const QString& text) { return text == address; }), address);
    program.Key(QStringLiteral("Escape"));
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["frontWindow"] != "About Folivant2"; }))
        << program.Output().toStdString();
    program.ClickControl(QStringLiteral("SearchTF"));

    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
    EXPECT_EQ(program.ClipboardText(), address);
}
