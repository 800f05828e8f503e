/*
 * Drives the index-building buttons of AdvancedWindow against a temporary "dic" folder and checks
 * the files each press leaves behind. The fixture replaces PDF page counting with a reader of each
 * file's own text, creates dic/mImg and takes the window. Press queues a folder answer in the
 * scripted dialogs, calls BV_Action and spins the event loop until the press reports it is over.
 * Each test then compares VelDicImage, VelDicHeadWord and format (or Format) byte for byte, along
 * with the dialogs shown and the folders opened on the recording desktop. Tests that need to
 * control the timing of page counting, or the failure of single file steps, use HeldPageCounts and
 * FailingFileOperations.
 */
#include "platform/BackgroundJob.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "platform/PopplerPageCount.h"
#include "support/EventLoopWait.h"
#include "support/FailingFileOperations.h"
#include "support/HeldPageCounts.h"
#include "support/PdfFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingDesktop.h"
#include "support/RefusedHardLinks.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "support/UnansweredFifo.h"
#include "tools/AdvancedWindow.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <map>

using testing_support::TestFolder;

namespace {

/// Lines prefix + p for p = from … to, p written with at least `digits` digits.
QStringList Numbered(const QString& prefix, int from, int to, int digits) {
    QStringList lines;
    for (int p = from; p <= to; ++p) {
        // arg only pads and never cuts, so Numbered("01.pdf#", 1, 12, 2) gives "01.pdf#01" to
        // "01.pdf#12", and with digits 1 a two-digit page is still written whole.
        lines << prefix + QStringLiteral("%1").arg(p, digits, 10, QLatin1Char('0'));
    }
    return lines;
}

// Every line, the last included, ends in a newline, so an empty list gives empty bytes and each
// empty string adds a lone newline, which is how the blank second half of VelDicHeadWord is built.
QByteArray Joined(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8() + '\n';
    }
    return bytes;
}

/// A dictionary folder "dic" with mImg, the builder's window, scripted dialogs and a recording desktop.
/// Page counts come from the files themselves: a file reading "pages N" has N pages, any other is no PDF.
class IndexBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The whole file is read: "pages 12" gives 12, while a file that cannot be opened or lacks
        // the "pages " prefix gives -1, which the tests use for a file that is no PDF.
        platform::InstallPdfPageCounter([](const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                return -1;
            }
            const QByteArray text = file.readAll();
            return text.startsWith("pages ") ? text.mid(6).toInt() : -1;
        });
        // Every test starts with an empty mImg; cases that need it absent or fresh remove the
        // folder and make it again.
        folder.MakeFolder(QStringLiteral("dic/mImg"));
        // The QPointer clears itself if the window is destroyed, which TearDown, the wait in Press
        // and the close test all rely on.
        window = AdvancedWindow::Instance();
    }
    void TearDown() override {
        if (window) {
            // Closing and then flushing deferred deletes lets a window that deletes itself on
            // close be gone before the next test asks for one.
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hands back an empty counter in place of this fixture's reader once the test is over.
        platform::InstallPdfPageCounter({});
    }

    void AddPdf(const QString& name, int pages) const {
        // Writes the text the SetUp reader expects, so the file counts as a PDF of `pages` pages
        // whatever its name.
        folder.WriteFile(QStringLiteral("dic/mImg/") + name, "pages " + QByteArray::number(pages));
    }
    /// Presses button k after choosing "dic", and lets the press count its pages and end.
    void Press(int k) {
        // The answer is queued before the press so the choose-folder dialog takes it instead of
        // waiting for a user.
        dialogs.chosen.push_back(FolderItem(folder.PathOf(QStringLiteral("dic"))));
        window->BV_Action(k);
        // The wait ends when the press reports it is finished or the window is gone, with a
        // 60-second ceiling; ASSERT_TRUE leaves only this helper, so callers go on to their checks
        // either way.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([this] { return !window || !window->PressUnderWay(); }, 60000));
    }
    QByteArray Read(const QString& name) const { return folder.ReadFile(QStringLiteral("dic/") + name); }
    bool Has(const QString& name) const { return QFileInfo::exists(folder.PathOf(QStringLiteral("dic/") + name)); }
    // Tests compare this listing with exact lists such as {"VelDicImage", "mImg"} to show that no
    // other file or backup was left in dic.
    QStringList DicEntries() const { return testing_support::EntryNames(folder.PathOf(QStringLiteral("dic"))); }

    TestFolder folder;
    // Tests read dialogs.shown and dialogs.chosen, and desktop.launched, to see the prompts and
    // messages the window showed and the folders it opened.
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingDesktop desktop;
    QPointer<AdvancedWindow> window;
};

TEST_F(IndexBuilderTest, TheWorkedExampleFromRealPdfFiles) {
    // Replaces the SetUp text reader for this test only, so page counts come from real PDF
    // content.
    platform::InstallPopplerPageCounter();
    QStringList twelve;
    for (int p = 1; p <= 12; ++p) {
        twelve << QStringLiteral("page %1").arg(p);
    }
    ASSERT_TRUE(testing_support::WriteTextPdf(folder.PathOf(QStringLiteral("dic/mImg/01.pdf")), twelve));
    ASSERT_TRUE(testing_support::WriteTextPdf(folder.PathOf(QStringLiteral("dic/mImg/02-1.pdf")), {"a", "b", "c"}));

    Press(2);

    // 01.pdf has 12 pages, so its page entries are two digits wide; 02-1.pdf has 3 and keeps one
    // digit. VelDicImage holds the same list twice, hence image + image.
    const QStringList image =
        Numbered(QStringLiteral("01.pdf#"), 1, 12, 2) + Numbered(QStringLiteral("02-1.pdf#"), 1, 3, 1);
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")), Joined(image + image));
    // Stems are padded part by part across all files: first parts "01" and "02" are two wide,
    // second parts "0" (01.pdf has none) and "1" one wide, and pages two wide because the largest
    // count is 12. The second half is one empty line per page, 15 in all.
    const QStringList pageNumbers =
        Numbered(QStringLiteral("01=0="), 1, 12, 2) + Numbered(QStringLiteral("02=1="), 1, 3, 2);
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")), Joined(pageNumbers + QStringList(15, QString())));
    // format writes a zero for each digit of each stem part, joined by '=', and ends with the page
    // width, so "00=0=00"; PDFnameFormat holds the same pattern without the page part.
    EXPECT_EQ(Read(QStringLiteral("format")), QByteArray("00=0=00\n"));
    EXPECT_EQ(window->PDFnameFormat, QStringLiteral("00=0"));
    EXPECT_EQ(dialogs.shown, QStringList{AdvancedWindow::kChooseFolderPrompt});
    EXPECT_EQ(desktop.launched, QStringList{folder.PathOf(QStringLiteral("dic"))});
}

TEST_F(IndexBuilderTest, NamesBecomeStemsByTheNamingRule) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, int>> pdfs;  // name in mImg, pages (-1: not a PDF)
        QStringList image;                          // first section of VelDicImage
        QStringList pageNumbers;                    // first section of VelDicHeadWord
        QByteArray format;
    };
    // In the "page entries pad" case 1.pdf has 9 pages and 2.pdf has 10, so entries are one and
    // two digits wide per file, while every headword page number is two wide. In "letters read as
    // 0" and "only the first .pdf", the width of the remaining name part, "abc" or "5.pdf", sets
    // the stem width.
    const Case cases[] = {
        {"capital extension", {{"3.PDF", 2}}, {"3.PDF#1", "3.PDF#2"}, {"3=1", "3=2"}, "0=0\n"},
        {"one PDF", {{"7.pdf", 5}}, Numbered("7.pdf#", 1, 5, 1), Numbered("7=", 1, 5, 1), "0=0\n"},
        {"first parts padded to the longest",
         {{"1.pdf", 1}, {"10.pdf", 1}},
         {"1.pdf#1", "10.pdf#1"},
         {"01=1", "10=1"},
         "00=0\n"},
        {"a missing second part reads 0",
         {{"01-2.pdf", 1}, {"3.pdf", 1}},
         {"01-2.pdf#1", "3.pdf#1"},
         {"01=2=1", "03=0=1"},
         "00=0=0\n"},
        {"page entries pad per PDF, page numbers to the largest count",
         {{"1.pdf", 9}, {"2.pdf", 10}},
         Numbered("1.pdf#", 1, 9, 1) + Numbered("2.pdf#", 1, 10, 2),
         Numbered("1=", 1, 9, 2) + Numbered("2=", 1, 10, 2),
         "0=00\n"},
        {"letters read as 0", {{"abc.pdf", 1}}, {"abc.pdf#1"}, {"000=1"}, "000=0\n"},
        {"7 and 07 give the same stem",
         {{"07.pdf", 1}, {"7.pdf", 1}},
         {"07.pdf#1", "7.pdf#1"},
         {"07=1", "07=1"},
         "00=0\n"},
        {"a file that is no PDF keeps its name's place and gives no page",
         {{"1-5.pdf", 2}, {"2-10.pdf", -1}, {"3.pdf", 1}},
         {"1-5.pdf#1", "1-5.pdf#2", "3.pdf#1"},
         {"1=05=1", "1=05=2", "3=00=1"},
         "0=00=0\n"},
        {"hidden entries and other files are left out",
         {{".9.pdf", 4}, {"1.pdf", 1}, {"notes.txt", 3}, {"1.pdf.bak", 2}},
         {"1.pdf#1"},
         {"1=1"},
         "0=0\n"},
        {"only the first .pdf is taken off", {{"5.pdf.pdf", 1}}, {"5.pdf.pdf#1"}, {"00005=1"}, "00000=0\n"},
        {"a long number is written whole, digit for digit",
         {{"20240105093012345.pdf", 1}, {"20240105093012346-99999999999999999999.pdf", 1}},
         {"20240105093012345.pdf#1", "20240105093012346-99999999999999999999.pdf#1"},
         {"20240105093012345=00000000000000000000=1", "20240105093012346=99999999999999999999=1"},
         "00000000000000000=00000000000000000000=0\n"},
        {"a character beyond the basic plane counts once",
         {{"\U0001D7D9.pdf", 1}, {"2-\U0001D7D9.pdf", 1}},
         {"2-\U0001D7D9.pdf#1", "\U0001D7D9.pdf#1"},
         {"2=0=1", "0=0=1"},
         "0=0=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds dic from nothing, so one case's files and index output cannot carry
        // into the next.
        QDir(folder.PathOf(QStringLiteral("dic"))).removeRecursively();
        folder.MakeFolder(QStringLiteral("dic/mImg"));
        for (const auto& [name, pages] : c.pdfs) {
            if (pages < 0) {
                folder.WriteFile(QStringLiteral("dic/mImg/") + name, "not a PDF");
            } else {
                AddPdf(name, pages);
            }
        }
        // Button 2 writes all three files; the expected second section of VelDicHeadWord is one
        // empty line per page line.
        Press(2);
        EXPECT_EQ(Read(QStringLiteral("VelDicImage")), Joined(c.image + c.image));
        EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")),
                  Joined(c.pageNumbers + QStringList(c.pageNumbers.size(), QString())));
        EXPECT_EQ(Read(QStringLiteral("format")), c.format);
    }
}

TEST_F(IndexBuilderTest, ALinkInMImgIsListedUnderItsOwnName) {
    folder.WriteFile(QStringLiteral("scans/scan-of-part-one.pdf"), "pages 2");
    // QFile::link makes a symbolic link; the listing must use the link's own name 01.pdf rather
    // than the target's, while the page count still comes from the target's text.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("scans/scan-of-part-one.pdf")),
                            folder.PathOf(QStringLiteral("dic/mImg/01.pdf"))));
    Press(2);
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")), Joined({"01.pdf#1", "01.pdf#2", "01.pdf#1", "01.pdf#2"}));
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")), Joined({"01=1", "01=2", "", ""}));
}

TEST_F(IndexBuilderTest, RefusedNamesWriteNothingAtAll) {
    AddPdf(QStringLiteral("1-2-3.pdf"), 2);
    AddPdf(QStringLiteral("2.pdf"), 1);
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "old image\n");
    // The name 1-2-3.pdf has three dash-separated parts; both buttons that depend on the naming
    // rule must stop with its message, leave the older VelDicImage as it was, and still open the
    // folder.
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        dialogs.shown.clear();
        desktop.launched.clear();
        Press(k);
        EXPECT_EQ(dialogs.shown,
                  (QStringList{AdvancedWindow::kChooseFolderPrompt, AdvancedWindow::kNamingRuleMessage}));
        EXPECT_EQ(DicEntries(), (QStringList{"VelDicImage", "mImg"}));
        EXPECT_EQ(Read(QStringLiteral("VelDicImage")), QByteArray("old image\n"));
        // The user is still shown the folder.
        EXPECT_EQ(desktop.launched, QStringList{folder.PathOf(QStringLiteral("dic"))});
    }
    EXPECT_TRUE(AdvancedWindow::kNamingRuleMessage.endsWith(QLatin1String("cancelled. ")));
}

TEST_F(IndexBuilderTest, EachButtonWritesItsOwnFiles) {
    AddPdf(QStringLiteral("1-2-3.pdf"), 2);
    // Button 0 writes VelDicImage alone; below, button 1 writes VelDicHeadWord and format alone,
    // while other tests show button 2 writing all three.
    Press(0);  // page entries do not depend on the naming rule
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")),
              Joined({"1-2-3.pdf#1", "1-2-3.pdf#2", "1-2-3.pdf#1", "1-2-3.pdf#2"}));
    EXPECT_EQ(DicEntries(), (QStringList{"VelDicImage", "mImg"}));

    QFile::remove(folder.PathOf(QStringLiteral("dic/mImg/1-2-3.pdf")));
    AddPdf(QStringLiteral("4.pdf"), 1);
    // 1-2-3.pdf is removed first, since button 1 would otherwise refuse its name.
    Press(1);
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")), Joined({"4=1", ""}));
    EXPECT_EQ(Read(QStringLiteral("format")), QByteArray("0=0\n"));
    // Button 1 leaves the page entries as they were, even when they list other pages.
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")),
              Joined({"1-2-3.pdf#1", "1-2-3.pdf#2", "1-2-3.pdf#1", "1-2-3.pdf#2"}));
}

TEST_F(IndexBuilderTest, NoFolderNoMImgOrNoPdfEndsTheQuietly) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool chooseFolder;
    };
    const Case cases[] = {
        {"folder choice cancelled", [] {}, false},
        {"no mImg", [this] { QDir(folder.PathOf(QStringLiteral("dic/mImg"))).removeRecursively(); }, true},
        {"no visible PDF",
         [this] {
             folder.WriteFile(QStringLiteral("dic/mImg/.1.pdf"), "pages 1");
             folder.WriteFile(QStringLiteral("dic/mImg/1.jpg"), "x");
         },
         true},
    };
    // A cancelled choice, a missing mImg, and an mImg with only hidden or non-PDF files must all
    // end after the prompt alone: no further message, no folder opened and no index file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        dialogs.shown.clear();
        if (c.chooseFolder) {
            dialogs.chosen.push_back(FolderItem(folder.PathOf(QStringLiteral("dic"))));
        }
        // The checks follow straight after BV_Action with no event processing, so each of these
        // ends is reached before the call returns.
        window->BV_Action(2);
        EXPECT_EQ(dialogs.shown, QStringList{AdvancedWindow::kChooseFolderPrompt});
        EXPECT_TRUE(desktop.launched.isEmpty());
        EXPECT_FALSE(Has(QStringLiteral("VelDicImage")) || Has(QStringLiteral("VelDicHeadWord")) ||
                     Has(QStringLiteral("format")));
    }
}

TEST_F(IndexBuilderTest, ReplacedIndexFilesAreKeptUnderBackupNamesAndFormatIsRewrittenInItsOwnSpelling) {
    AddPdf(QStringLiteral("1.pdf"), 1);
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord"), "01\nABBAS\n");
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "1.pdf#1\n1.pdf#1\n");
    folder.WriteFile(QStringLiteral("dic/Format"), "00");

    Press(2);
    // An existing index file is renamed with the suffix _1 before the new one takes its name.
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord_1")), QByteArray("01\nABBAS\n"));
    EXPECT_EQ(Read(QStringLiteral("VelDicImage_1")), QByteArray("1.pdf#1\n1.pdf#1\n"));
    // The existing Format keeps its capital spelling instead of a second, lower-case format file
    // being added.
    EXPECT_EQ(Read(QStringLiteral("Format")), QByteArray("0=0\n"));

    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord"), "edited\n");
    // _1 is already taken, so the edited headword file goes to _2. The listing shows that Format
    // never gets a backup name, neither for its first content "00" nor for its rewrite.
    Press(1);
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord_2")), QByteArray("edited\n"));
    EXPECT_EQ(DicEntries(), (QStringList{"Format", "VelDicHeadWord", "VelDicHeadWord_1", "VelDicHeadWord_2",
                                         "VelDicImage", "VelDicImage_1", "mImg"}));
}

TEST_F(IndexBuilderTest, NumberedNamesAreTakenInNumberOrderPaddedOrNot) {
    // digits only sets the pad width: "0" writes 1.pdf to 12.pdf, "00" writes 01.pdf to 12.pdf.
    // Both must give the same headwords, and page entries must follow number order 1, 2, …, 12
    // rather than name order.
    const auto build = [this](const QString& digits) {
        QDir(folder.PathOf(QStringLiteral("dic"))).removeRecursively();
        folder.MakeFolder(QStringLiteral("dic/mImg"));
        for (int n = 1; n <= 12; ++n) {
            AddPdf(QStringLiteral("%1.pdf").arg(n, digits.size(), 10, QLatin1Char('0')), 2);
        }
        Press(2);
    };
    build(QStringLiteral("0"));
    QStringList image;
    for (int n = 1; n <= 12; ++n) {
        image << QStringLiteral("%1.pdf#1").arg(n) << QStringLiteral("%1.pdf#2").arg(n);
    }
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")), Joined(image + image));
    QStringList pageNumbers;
    for (int n = 1; n <= 12; ++n) {
        pageNumbers << QStringLiteral("%1=1").arg(n, 2, 10, QLatin1Char('0'))
                    << QStringLiteral("%1=2").arg(n, 2, 10, QLatin1Char('0'));
    }
    const QByteArray headwords = Joined(pageNumbers + QStringList(pageNumbers.size(), QString()));
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")), headwords);
    build(QStringLiteral("00"));
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")), headwords);
    EXPECT_EQ(Read(QStringLiteral("format")), QByteArray("00=0\n"));

    // Second parts too, and a name without one comes before the parts of its number.
    QDir(folder.PathOf(QStringLiteral("dic"))).removeRecursively();
    folder.MakeFolder(QStringLiteral("dic/mImg"));
    for (const char* name : {"2-10.pdf", "10-1.pdf", "2-9.pdf", "2.pdf"}) {
        AddPdf(QString::fromLatin1(name), 1);
    }
    // The expected order 2, 2-9, 2-10, 10-1 shows that both parts compare as numbers and a name
    // without a second part comes first; 2-10 makes the second part two wide.
    Press(2);
    EXPECT_EQ(Read(QStringLiteral("VelDicHeadWord")),
              Joined({"02=00=1", "02=09=1", "02=10=1", "10=01=1", "", "", "", ""}));
}

TEST_F(IndexBuilderTest, ANameTheIndexCannotHoldStopsThePressBeforeAnythingIsWritten) {
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "old image\n");
    AddPdf(QStringLiteral("01.pdf"), 3);
    // Each bad name holds a line feed, a carriage return or the '#' that separates a name from its
    // page in the index lines. Every button must show the unlistable-name message with the full
    // path and leave the older VelDicImage untouched.
    for (const QString& bad : {QStringLiteral("0\n2.pdf"), QStringLiteral("0\r2.pdf"), QStringLiteral("0#2.pdf")}) {
        const QString path = folder.WriteFile(QStringLiteral("dic/mImg/") + bad, "pages 4");
        for (int k : {0, 1, 2}) {
            SCOPED_TRACE(QString(bad + QStringLiteral(" button %1")).arg(k).toStdString());
            dialogs.shown.clear();
            Press(k);
            EXPECT_EQ(dialogs.shown,
                      (QStringList{AdvancedWindow::kChooseFolderPrompt, AdvancedWindow::UnlistableNameMessage(path)}));
            EXPECT_EQ(DicEntries(), (QStringList{"VelDicImage", "mImg"}));
            EXPECT_EQ(Read(QStringLiteral("VelDicImage")), QByteArray("old image\n"));
        }
        QFile::remove(path);
    }
    // The message quotes the path and writes a line feed as <LF>.
    EXPECT_TRUE(AdvancedWindow::UnlistableNameMessage(QStringLiteral("/m/0\n2.pdf"))
                    .contains(QStringLiteral("\"/m/0<LF>2.pdf\"")));
}

TEST_F(IndexBuilderTest, TheFilesOfAPressChangeTogetherOrNotAtAll) {
    AddPdf(QStringLiteral("1.pdf"), 2);
    const std::map<QString, QByteArray> before = {
        {"VelDicImage", "old image\n"}, {"VelDicHeadWord", "old words\n"}, {"format", "old format\n"}};
    const std::map<QString, QByteArray> after = {{"VelDicImage", Joined({"1.pdf#1", "1.pdf#2", "1.pdf#1", "1.pdf#2"})},
                                                 {"VelDicHeadWord", Joined({"1=1", "1=2", "", ""})},
                                                 {"format", "0=0\n"}};
    // Removes every file in dic, hidden ones included, so backups from the previous round are
    // gone, then writes the old contents; the mImg folder stays.
    const auto layOut = [&] {
        QDir dic(folder.PathOf(QStringLiteral("dic")));
        for (const QString& name : dic.entryList(QDir::Files | QDir::Hidden)) {
            dic.remove(name);
        }
        for (const auto& [name, bytes] : before) {
            folder.WriteFile(QStringLiteral("dic/") + name, bytes);
        }
    };
    // Reads only the three index names, so backups do not count toward "before" or "after".
    const auto current = [&] {
        std::map<QString, QByteArray> files;
        for (const auto& [name, bytes] : before) {
            files[name] = Read(name);
        }
        return files;
    };
    int steps = 0;
    {
        layOut();
        // With no step listed to fail, FailingFileOperations only records the file steps of a full
        // press, which sets how many failure points the loop below tries.
        testing_support::FailingFileOperations counting;
        Press(2);
        steps = static_cast<int>(counting.steps.size());
        ASSERT_EQ(current(), after);
    }
    ASSERT_GT(steps, 3);
    int failedPresses = 0;
    for (int failAt = 1; failAt <= steps; ++failAt) {
        SCOPED_TRACE(failAt);
        layOut();
        dialogs.shown.clear();
        desktop.launched.clear();
        // Makes step failAt of this press fail. The press must then end with all three files as
        // before, with a second dialog naming all three and no folder opened, or else with all
        // three new, never a mix.
        testing_support::FailingFileOperations failing({failAt});
        Press(2);
        const std::map<QString, QByteArray> files = current();
        if (files == before) {
            ++failedPresses;
            ASSERT_EQ(dialogs.shown.size(), 2);
            for (const char* name : {"VelDicImage", "VelDicHeadWord", "format"}) {
                EXPECT_TRUE(dialogs.shown.last().contains(QLatin1String(name))) << dialogs.shown.last().toStdString();
            }
            EXPECT_TRUE(desktop.launched.isEmpty());
        } else {
            EXPECT_EQ(files, after);
        }
    }
    // At least one failure point must actually leave the old files, or the loop would prove
    // nothing about the rollback.
    EXPECT_GT(failedPresses, 0);
}

TEST_F(IndexBuilderTest, AFileThatCannotBeReplacedLeavesEveryFileAsItWas) {
    AddPdf(QStringLiteral("1.pdf"), 1);
    // A folder named format cannot be replaced by a file. The press must then leave no VelDicImage
    // or VelDicHeadWord either, and its message must list all three names in that order.
    folder.MakeFolder(QStringLiteral("dic/format"));
    Press(2);
    EXPECT_EQ(DicEntries(), (QStringList{"format", "mImg"}));
    EXPECT_TRUE(QFileInfo(folder.PathOf(QStringLiteral("dic/format"))).isDir());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown.last().contains(QLatin1String("VelDicImage, VelDicHeadWord, format")))
        << dialogs.shown.last().toStdString();
    EXPECT_TRUE(desktop.launched.isEmpty());
}

TEST_F(IndexBuilderTest, PagesAreCountedBesideTheWindowWhichShowsHowFarItCameAndMayCancel) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "counted to the end");
        // The held counter keeps each count from finishing until Release, so BV_Action returns
        // with the first file still being counted and the progress dialog can be inspected.
        auto held = std::make_unique<testing_support::HeldPageCounts>(2);
        AddPdf(QStringLiteral("1.pdf"), 2);
        AddPdf(QStringLiteral("2.pdf"), 2);
        desktop.launched.clear();
        dialogs.chosen.push_back(FolderItem(folder.PathOf(QStringLiteral("dic"))));

        window->BV_Action(2);

        // Back to the event loop while the first file is still being counted.
        EXPECT_EQ(held->Finished(), 0);
        EXPECT_TRUE(window->PressUnderWay());
        const QPointer<QProgressDialog> progress = window->findChild<QProgressDialog*>();
        ASSERT_FALSE(progress.isNull());
        EXPECT_EQ(progress->labelText(), QStringLiteral("Counting the pages of \"1.pdf\" (1 of 2)."));
        // The window's buttons are disabled while a press is under way.
        EXPECT_FALSE(window->BV(0)->isEnabled());
        if (cancel) {
            QPushButton* cancelButton = progress->findChild<QPushButton*>();
            ASSERT_NE(cancelButton, nullptr);
            EXPECT_EQ(cancelButton->text(), QStringLiteral("Cancel"));
            // Cancel ends the press at once, while the count is still held; the count is then let
            // go and waited out through JobsRunning, and dic must still hold only mImg.
            cancelButton->click();
            EXPECT_FALSE(window->PressUnderWay());
            held->Release();
            ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return platform::JobsRunning() == 0; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(DicEntries(), QStringList{"mImg"});
            EXPECT_TRUE(desktop.launched.isEmpty());
        } else {
            held->Release();
            ASSERT_TRUE(testing_support::ProcessEventsUntil([this] { return !window->PressUnderWay(); }, 60000));
            EXPECT_EQ(Read(QStringLiteral("VelDicImage")),
                      Joined({"1.pdf#1", "1.pdf#2", "2.pdf#1", "2.pdf#2", "1.pdf#1", "1.pdf#2", "2.pdf#1", "2.pdf#2"}));
            EXPECT_EQ(Read(QStringLiteral("format")), QByteArray("0=0\n"));
            EXPECT_EQ(desktop.launched, QStringList{folder.PathOf(QStringLiteral("dic"))});
        }
        // In both cases the buttons come back and the progress dialog is gone or hidden.
        EXPECT_TRUE(window->BV(0)->isEnabled());
        EXPECT_TRUE(progress.isNull() || !progress->isVisible());
    }
}

TEST_F(IndexBuilderTest, AFolderSwappedWhileItsPagesAreCountedGetsTheFilesAndTheFolderAtItsPlaceNothing) {
    AddPdf(QStringLiteral("1.pdf"), 2);
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord"), "old words\n");
    folder.WriteFile(QStringLiteral("other/VelDicHeadWord"), "other words\n");
    folder.WriteFile(QStringLiteral("other/mImg/9.pdf"), "pages 1");
    testing_support::HeldPageCounts counts(2);
    dialogs.chosen.push_back(FolderItem(folder.PathOf(QStringLiteral("dic"))));
    window->BV_Action(2);
    // Waits until counting has begun, so the folder is swapped in the middle of the press.
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&counts] { return counts.Started() > 0; }));
    // The folder chosen is moved aside while its pages are counted, and a link to another put at its place.
    ASSERT_TRUE(QFile::rename(folder.PathOf(QStringLiteral("dic")), folder.PathOf(QStringLiteral("aside"))));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("other")), folder.PathOf(QStringLiteral("dic"))));
    counts.Release();
    ASSERT_TRUE(testing_support::ProcessEventsUntil([this] { return !window || !window->PressUnderWay(); }, 60000));

    EXPECT_EQ(dialogs.shown, QStringList{AdvancedWindow::kChooseFolderPrompt});
    // The files land in the folder first chosen, now at aside, and the old headword file there is
    // kept as VelDicHeadWord_1; the linked folder other keeps only its own files.
    EXPECT_EQ(testing_support::EntryNames(folder.PathOf(QStringLiteral("aside"))),
              (QStringList{"VelDicHeadWord", "VelDicHeadWord_1", "VelDicImage", "format", "mImg"}));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("aside/VelDicImage")), "1.pdf#1\n1.pdf#2\n1.pdf#1\n1.pdf#2\n");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("aside/VelDicHeadWord")), "1=1\n1=2\n\n\n");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("aside/VelDicHeadWord_1")), "old words\n");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("aside/format")), "0=0\n");
    EXPECT_EQ(testing_support::EntryNames(folder.PathOf(QStringLiteral("other"))),
              (QStringList{"VelDicHeadWord", "mImg"}));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("other/VelDicHeadWord")), "other words\n");
    // The folder opened at the end is the one written.
    EXPECT_EQ(desktop.launched, QStringList{QFileInfo(folder.PathOf(QStringLiteral("aside"))).canonicalFilePath()});
}

TEST_F(IndexBuilderTest, AFifoAtAnIndexNameWhereHardLinksAreRefusedStopsThePressWithItsNameAndNeverWaits) {
    // Another user's FIFO at VelDicHeadWord: its backup cannot be a hard link, and it is no file to copy.
    AddPdf(QStringLiteral("1.pdf"), 2);
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "1.pdf#1\n");
    const QString words = folder.PathOf(QStringLiteral("dic/VelDicHeadWord"));
    // Nothing ever writes to this FIFO, so opening it to read would wait. RefusedHardLinks makes
    // hard links fail, so the backup of VelDicHeadWord can be neither a link nor a copy.
    testing_support::UnansweredFifo fifo(words);
    ASSERT_TRUE(fifo.Made());
    testing_support::RefusedHardLinks refused;
    Press(2);
    // Rescued() being true is what this test takes as the press having waited on the FIFO.
    EXPECT_FALSE(fifo.Rescued()) << "the press waited on the FIFO";
    ASSERT_EQ(dialogs.shown.size(), 2);
    // The message must name the path, say the backup can be neither linked nor copied, and end
    // with "Nothing was changed."; VelDicImage keeps its older text.
    EXPECT_TRUE(
        dialogs.shown.last().contains("of \"" + words + QStringLiteral("\" cannot be made: it can be neither linked")))
        << dialogs.shown.last().toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral("Nothing was changed.")))
        << dialogs.shown.last().toStdString();
    EXPECT_EQ(DicEntries(), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    EXPECT_EQ(Read(QStringLiteral("VelDicImage")), QByteArray("1.pdf#1\n"));
    EXPECT_TRUE(desktop.launched.isEmpty());
}

TEST_F(IndexBuilderTest, OneWindowAtATimeAndCloseDestroysIt) {
    EXPECT_EQ(AdvancedWindow::Instance(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Advanced"));
    // The close button leads to a deferred delete; once that is flushed the QPointer is null,
    // Existing gives null, and Instance gives a non-null window again.
    QTest::mouseClick(window->CloseBV, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(AdvancedWindow::Existing(), nullptr);
    window = AdvancedWindow::Instance();
    EXPECT_NE(window.data(), nullptr);
}

}  // namespace
