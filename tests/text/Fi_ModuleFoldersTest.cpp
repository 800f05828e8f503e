/*
 * Tests Fi_Module's folder helpers on real temporary folders. They list a folder's visible
 * subfolders ordered by leading number, sort paths, items and file infos the same way, and copy
 * files and whole folder trees. The plain copy forms report failures through ScriptedDialogs,
 * which records each message. The CopyResult form returns the copied item, a failure text and a
 * stop flag instead. Big files are also copied while the event loop runs and while being stopped,
 * and each fixture owns its own TestFolder.
 */
#include "text/Fi_Module.h"

#include "platform/BackgroundJob.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"
#include "support/EventLoopWait.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

using namespace Fi_Module;
using testing_support::ScriptedDialogs;
using testing_support::TestFolder;

namespace {

// Compares items by FolderItem::Name alone, so tests can state expectations as bare names.
QStringList Names(const std::vector<FolderItem>& items) {
    QStringList names;
    for (const FolderItem& item : items) {
        names << item.Name();
    }
    return names;
}

// Reduces full paths to their last part, so path lists can be checked against the same names as
// items.
QStringList NamesOfPaths(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        names << QFileInfo(path).fileName();
    }
    return names;
}

// ---- listing and ordering

class FolderListingTest : public ::testing::Test {
  protected:
    // MakeFolder also makes parents, so a name such as "elsewhere/5 Target" makes both levels.
    void MakeFolders(const QStringList& names) {
        for (const QString& name : names) {
            folder.MakeFolder(name);
        }
    }
    TestFolder folder;
};

TEST_F(FolderListingTest, OrdersVisibleSubfoldersByTheirLeadingNumber) {
    // Keys come from leading numbers: -3, 0, 2, 2 and 10. "2 Latin" and "2b Late" tie on 2, and
    // the space (0x20) sorts before 'b'. Misc has no number and comes last. ".cache" is hidden and
    // list.txt is a file, so neither is listed.
    MakeFolders({"10 Greek", "2 Latin", "0 Intro", "Misc", "-3 Notes", "2b Late", ".cache"});
    folder.WriteFile(QStringLiteral("list.txt"), "not a folder");
    const QStringList expected = {"-3 Notes", "0 Intro", "2 Latin", "2b Late", "10 Greek", "Misc"};

    std::vector<FolderItem> items = {FolderItem(folder.Path())};  // emptied first
    mFiMod_MakeDirFiArray_Directory(folder.Item(), items, true);
    EXPECT_EQ(Names(items), expected);

    // The QString overload also empties its list first, and it gives full paths rather than bare
    // names.
    QStringList paths = {QStringLiteral("left over")};
    mFiMod_MakeDirFiArray_Directory(folder.Path(), paths, false);
    EXPECT_EQ(NamesOfPaths(paths), expected);
    EXPECT_EQ(paths.first(), folder.PathOf(QStringLiteral("-3 Notes")));

    // The QFileInfo overload is held to the same emptying and the same order.
    QFileInfoList infos = {QFileInfo(QStringLiteral("/"))};
    mFiMod_MakeDirFiArray_Directory(QFileInfo(folder.Path()), infos, true);
    QStringList infoNames;
    for (const QFileInfo& info : infos) {
        infoNames << info.fileName();
    }
    EXPECT_EQ(infoNames, expected);
}

// The expected order fits a key of 1000000 for names without a number, with ties broken by bytes:
// '-' < '1' < 'A' < 'M'. That puts "-0 Minus zero" and "1000000 Even" before Alpha, and puts
// 1000001 after Misc.
TEST_F(FolderListingTest, NumbersAtAndBeyondAMillionSortAmongNamesWithoutANumber) {
    MakeFolders({"Misc", "1000001 Huge", "1000000 Even", "Alpha", "99999999999999999999999 Giant", "1e3 Kilo",
                 "0.5 Half", "-0 Minus zero"});
    std::vector<FolderItem> items;
    mFiMod_MakeDirFiArray_Directory(folder.Item(), items, true);
    // Keys: 1e3 reads as 1000, 0.5 truncates to 0; "-0" is a zero not written with a leading "0", so it keys
    // as a name without a number; the giant number is held to the largest key.
    EXPECT_EQ(Names(items), QStringList({"0.5 Half", "1e3 Kilo", "-0 Minus zero", "1000000 Even", "Alpha", "Misc",
                                         "1000001 Huge", "99999999999999999999999 Giant"}));
}

TEST_F(FolderListingTest, AnEmptyFolderGivesAnEmptyList) {
    folder.WriteFile(QStringLiteral("only a file"), "x");
    folder.MakeFolder(QStringLiteral(".hidden"));
    std::vector<FolderItem> items = {folder.Item()};
    mFiMod_MakeDirFiArray_Directory(folder.Item(), items, true);
    EXPECT_TRUE(items.empty());
    // A null item throws NilObjectException instead of giving an empty list.
    EXPECT_THROW(mFiMod_MakeDirFiArray_Directory(FolderItem(), items, true), platform::NilObjectException);
}

// Here the last argument true leaves links out and false follows them. A followed link is listed
// under its target's name and path, and the broken link is left out either way.
TEST_F(FolderListingTest, ALinkToAFolderIsListedOnlyWhenLinksAreFollowed) {
    MakeFolders({"1 Real", "elsewhere/5 Target"});
    ASSERT_TRUE(
        QFile::link(folder.PathOf(QStringLiteral("elsewhere/5 Target")), folder.PathOf(QStringLiteral("3 Link"))));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("nothing")), folder.PathOf(QStringLiteral("4 Broken"))));

    std::vector<FolderItem> asIs;
    mFiMod_MakeDirFiArray_Directory(folder.Item(), asIs, true);
    EXPECT_EQ(Names(asIs), QStringList({"1 Real", "elsewhere"}));

    std::vector<FolderItem> followed;
    mFiMod_MakeDirFiArray_Directory(folder.Item(), followed, false);
    EXPECT_EQ(Names(followed), QStringList({"1 Real", "5 Target", "elsewhere"}));
    EXPECT_EQ(followed[1].NativePath(), folder.PathOf(QStringLiteral("elsewhere/5 Target")));
}

// Names with equal keys are ordered by bytes. "02 Zero-led", "2 Latin" and "2b Late" all key as 2,
// and '0' < '2' and ' ' < 'b' settle them. Alpha and Zeta have no number and follow.
TEST(SortFiArrayTest, EqualKeysKeepNameOrderWhateverTheGivenOrder) {
    QStringList paths = {"/g/Zeta", "/g/2b Late", "/g/Alpha", "/g/2 Latin", "/g/02 Zero-led"};
    mFiMod_SortFiArray(paths);
    EXPECT_EQ(paths, QStringList({"/g/02 Zero-led", "/g/2 Latin", "/g/2b Late", "/g/Alpha", "/g/Zeta"}));

    std::vector<FolderItem> items = {FolderItem(QStringLiteral("/g/b")), FolderItem(QStringLiteral("/g/B")),
                                     FolderItem(QStringLiteral("/g/a"))};
    mFiMod_SortFiArray(items);
    EXPECT_EQ(Names(items), QStringList({"B", "a", "b"}));  // byte order: capitals first

    QFileInfoList infos = {QFileInfo(QStringLiteral("/g/3")), QFileInfo(QStringLiteral("/g/-1"))};
    mFiMod_SortFiArray(infos);
    EXPECT_EQ(infos.first().fileName(), QStringLiteral("-1"));
}

// ---- recursive copy

class FolderCopyTest : public ::testing::Test {
  protected:
    TestFolder folder;
    ScriptedDialogs dialogs;
};

// Hidden files are copied and a link to a file becomes a regular file holding its target's bytes.
// No dialog is shown when the copy succeeds.
TEST_F(FolderCopyTest, CopiesTheWholeTreeWithHiddenFilesAndLinkTargets) {
    folder.WriteFile(QStringLiteral("src/Dic/mImg/page.pdf"), "page");
    folder.WriteFile(QStringLiteral("src/Dic/mImg/deeper/leaf.txt"), "leaf");
    folder.WriteFile(QStringLiteral("src/Dic/.hidden"), "hidden");
    folder.WriteFile(QStringLiteral("outside/target.txt"), "target content");
    folder.MakeFolder(QStringLiteral("dest"));
    const QString dic = folder.PathOf(QStringLiteral("src/Dic"));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("outside/target.txt")), dic + QStringLiteral("/linked.txt")));

    // The two-item form gives back the copy's item, which is the source's name placed inside the
    // destination.
    const FolderItem copy = mFiMod_CopyFileOrFolderTo_Complete(FolderItem(dic), FolderItem(folder.PathOf("dest")));

    EXPECT_EQ(copy.NativePath(), folder.PathOf(QStringLiteral("dest/Dic")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/Dic/mImg/page.pdf")), "page");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/Dic/mImg/deeper/leaf.txt")), "leaf");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/Dic/.hidden")), "hidden");
    const QFileInfo linked(folder.PathOf(QStringLiteral("dest/Dic/linked.txt")));
    EXPECT_TRUE(linked.isFile());
    EXPECT_FALSE(linked.isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/Dic/linked.txt")), "target content");
}

// Three links lead to folders that hold Dic: "up" to group, "top" to the test root and "self" to
// Dic itself. Following any of them would copy Dic into itself without end, so they are left out,
// while the link to scans is copied as a real folder.
TEST_F(FolderCopyTest, ALinkToAFolderThatHoldsWhatIsBeingCopiedIsLeftOutAndTold) {
    folder.WriteFile(QStringLiteral("group/Dic/mImg/01.pdf"), "page");
    folder.WriteFile(QStringLiteral("group/Other/mImg/01.pdf"), "other");
    folder.WriteFile(QStringLiteral("scans/02.pdf"), "scan kept elsewhere");
    const QString dic = folder.PathOf(QStringLiteral("group/Dic"));
    const QString dest = folder.MakeFolder(QStringLiteral("dest"));
    // Canonical paths are used so the expected name matches even when the temp folder's own path
    // passes through a link.
    const QString group = QFileInfo(folder.PathOf(QStringLiteral("group"))).canonicalFilePath();
    // A relative target is read from the link's own folder. Dic/up reaches group, and
    // Dic/mImg/self reaches Dic.
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), dic + QStringLiteral("/up")));                       // its group
    ASSERT_TRUE(QFile::link(folder.Path(), dic + QStringLiteral("/mImg/top")));                        // far above it
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), dic + QStringLiteral("/mImg/self")));                // itself
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("scans")), dic + QStringLiteral("/scans")));  // elsewhere

    // With a null owner, the result form reports problems in CopyResult.failure.
    const CopyResult copied = mFiMod_CopyFileOrFolderTo_Complete(FolderItem(dic), FolderItem(dest), nullptr);
    // Even though everything else was copied, leaving any link out gives a null item. It is not
    // marked as stopped.
    EXPECT_TRUE(copied.copy.IsNull());
    EXPECT_FALSE(copied.stopped);
    const QString& failure = copied.failure;

    EXPECT_EQ(testing_support::EntryNames(dest + QStringLiteral("/Dic")), (QStringList{"mImg", "scans"}));
    EXPECT_EQ(testing_support::EntryNames(dest + QStringLiteral("/Dic/mImg")), QStringList{"01.pdf"});
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/Dic/scans/02.pdf")), "scan kept elsewhere");
    for (const QString& link :
         {dic + QStringLiteral("/up"), dic + QStringLiteral("/mImg/top"), dic + QStringLiteral("/mImg/self")}) {
        // Each left-out link is named in quotes, and so is the resolved folder it leads to.
        EXPECT_TRUE(failure.contains(QLatin1Char('"') + link + QLatin1Char('"'))) << failure.toStdString();
    }
    EXPECT_TRUE(failure.contains(QLatin1Char('"') + group + QLatin1Char('"'))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("scans"))) << failure.toStdString();

    // Only what the copy follows is what it reads.
    EXPECT_EQ(ItemsACopyReads(FolderItem(dic)),
              (QStringList{QFileInfo(dic).canonicalFilePath(), QFileInfo(folder.PathOf("scans")).canonicalFilePath()}));
    // A source that does not exist reads nothing.
    EXPECT_TRUE(ItemsACopyReads(FolderItem(folder.PathOf(QStringLiteral("missing")))).isEmpty());
}

// A path counts as inside only at whole path parts. "/a/bc" is not inside "/a/b", the root holds
// every path, and an empty string matches nothing.
TEST(FolderPaths, IsOrLiesInsideComparesWholeNames) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true}, {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},
        {"/a/b", "/", true},    {"/", "/", true},         {"/a", "", false},        {"", "/a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOrLiesInside(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
    }
}

// The FolderItem, QString and QFileInfo forms are each expected to give the same target path.
TEST_F(FolderCopyTest, CopiesASingleFileInEveryForm) {
    const QString file = folder.WriteFile(QStringLiteral("src/a b.txt"), "one");
    const QString dest = folder.MakeFolder(QStringLiteral("dest"));

    EXPECT_EQ(mFiMod_CopyFileOrFolderTo_Complete(FolderItem(file), FolderItem(dest)).NativePath(),
              dest + QStringLiteral("/a b.txt"));
    // The second copy lands on an existing file and replaces its bytes, as the read of "two"
    // shows.
    folder.WriteFile(QStringLiteral("src/a b.txt"), "two");
    EXPECT_EQ(mFiMod_CopyFileOrFolderTo_Complete(file, dest), dest + QStringLiteral("/a b.txt"));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dest/a b.txt")), "two");
    EXPECT_EQ(mFiMod_CopyFileOrFolderTo_Complete(QFileInfo(file), QFileInfo(dest)).filePath(),
              dest + QStringLiteral("/a b.txt"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The copy goes into its own subfolder. Dic/sub is copied as it was before the copy began, so the
// copy never goes down into its own output.
TEST_F(FolderCopyTest, AFolderCopiedIntoItselfEnds) {
    folder.WriteFile(QStringLiteral("Dic/VelDicHeadWord"), "words");
    folder.MakeFolder(QStringLiteral("Dic/sub"));
    const FolderItem copy =
        mFiMod_CopyFileOrFolderTo_Complete(FolderItem(folder.PathOf("Dic")), FolderItem(folder.PathOf("Dic/sub")));
    EXPECT_EQ(copy.NativePath(), folder.PathOf(QStringLiteral("Dic/sub/Dic")));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("Dic/sub/Dic/VelDicHeadWord")), "words");
    EXPECT_TRUE(QFileInfo(folder.PathOf(QStringLiteral("Dic/sub/Dic/sub"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("Dic/sub/Dic/sub/Dic"))));
}

// Each case must give a null item and exactly one dialog that names the path and says "failed".
TEST_F(FolderCopyTest, AFailedCopyIsToldAndGivesNoItem) {
    folder.WriteFile(QStringLiteral("Dic/VelDicHeadWord"), "words");
    const QString dest = folder.MakeFolder(QStringLiteral("dest"));
    const QString dic = folder.PathOf(QStringLiteral("Dic"));

    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString source;
        QString destination;
        QString named;  // the message names this path
    };
    const QString broken = dic + QStringLiteral("/broken");
    const QString fifo = folder.PathOf(QStringLiteral("fifo"));
    const QString taken = folder.PathOf(QStringLiteral("taken/VelDicHeadWord"));
    // The cases run in order on one tree. Each one's prepare step lays down only what that case
    // needs.
    const Case cases[] = {
        {"a link to nothing inside the folder",
         [&] { ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("gone")), broken)); }, dic, dest, broken},
        {"a destination that does not exist", [] {}, dic, folder.PathOf(QStringLiteral("no such")),
         folder.PathOf(QStringLiteral("no such"))},
        {"a folder onto itself", [] {}, dic, folder.Path(), dic},
        {"a file onto itself", [] {}, dic + QStringLiteral("/VelDicHeadWord"), dic,
         dic + QStringLiteral("/VelDicHeadWord")},
        {"a pipe, which a copy would wait on forever",
         [&] { ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0); }, fifo, dest, fifo},
        {"a source that does not exist", [] {}, folder.PathOf(QStringLiteral("missing")), dest,
         folder.PathOf(QStringLiteral("missing"))},
        {"a file whose name in the destination is a folder, which it cannot replace",
         [&] { folder.WriteFile(QStringLiteral("taken/VelDicHeadWord/inside"), "kept"); },
         dic + QStringLiteral("/VelDicHeadWord"), folder.PathOf(QStringLiteral("taken")), taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Cleared per case so the count of one checks this case's dialog alone.
        dialogs.shown.clear();
        EXPECT_TRUE(mFiMod_CopyFileOrFolderTo_Complete(FolderItem(c.source), FolderItem(c.destination)).IsNull());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.first().contains(c.named)) << dialogs.shown.first().toStdString();
        EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("failed")));
        // The broken link is removed after each case that copies Dic. Otherwise every later copy
        // of Dic would fail on that link instead of on its own problem.
        if (c.source == broken || c.source == dic) {
            QFile::remove(broken);
        }
    }
    // Nothing was lost on the way.
    EXPECT_EQ(folder.ReadFile(QStringLiteral("Dic/VelDicHeadWord")), "words");
    // The folder that took the file's name still holds its content, so the failed copy replaced
    // nothing.
    EXPECT_EQ(testing_support::EntryNames(taken), QStringList{"inside"});
    EXPECT_EQ(testing_support::EntryNames(folder.PathOf(QStringLiteral("taken"))), QStringList{"VelDicHeadWord"});
    // The QString form gives an empty string when it fails.
    EXPECT_EQ(mFiMod_CopyFileOrFolderTo_Complete(folder.PathOf("missing"), dest), QString());
    // A null source or destination throws instead of showing a dialog.
    EXPECT_THROW(mFiMod_CopyFileOrFolderTo_Complete(FolderItem(), FolderItem(dest)), platform::NilObjectException);
    EXPECT_THROW(mFiMod_CopyFileOrFolderTo_Complete(FolderItem(dic), FolderItem()), platform::NilObjectException);
}

// ---- copies of big files

/// Bytes that differ from one position to the next over more than the copy's 1 MB chunks.
QByteArray Pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        // i*7 alone repeats every 256 bytes, and i/4099 moves the pattern every 4099 bytes. So a
        // chunk written at the wrong offset shows: byte 0 is 0, but byte 1048576 is (7340032 +
        // 255) & 0xff = 255.
        bytes[i] = static_cast<char>((i * 7 + i / 4099) & 0xff);
    }
    return bytes;
}

constexpr int kMB = 1 << 20;

TEST_F(FolderCopyTest, ABigFileIsCopiedWhileTheWindowServesItsEvents) {
    // 5 MB plus 123 bytes spans several chunks and ends with a partial one.
    const QByteArray content = Pattern(5 * kMB + 123);
    const QString file = folder.WriteFile(QStringLiteral("src/01.pdf"), content);
    const QString dest = folder.MakeFolder(QStringLiteral("dest"));
    QObject owner;
    bool copyReturned = false;
    bool servedDuringTheCopy = false;
    // Posted before the copy begins, so in the window's queue it comes before whatever ends the copy.
    QMetaObject::invokeMethod(
        &owner, [&] { servedDuringTheCopy = !copyReturned; }, Qt::QueuedConnection);

    // A non-null owner lets the copy run while events are served. The queued call can only see
    // copyReturned false if it ran before the copy returned.
    const CopyResult copied = mFiMod_CopyFileOrFolderTo_Complete(FolderItem(file), FolderItem(dest), &owner);
    copyReturned = true;
    // Runs the queued call if the copy never served events. It then records false, and the test
    // fails instead of never checking.
    QCoreApplication::processEvents();

    EXPECT_TRUE(servedDuringTheCopy);
    EXPECT_EQ(copied.copy.NativePath(), dest + QStringLiteral("/01.pdf"));
    EXPECT_FALSE(copied.stopped);
    EXPECT_TRUE(copied.failure.isEmpty()) << copied.failure.toStdString();
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("dest/01.pdf")) == content);
    // Only the finished file is in the destination, with no leftover temporary name.
    EXPECT_EQ(testing_support::EntryNames(dest), QStringList{"01.pdf"});
}

TEST_F(FolderCopyTest, ACopyStoppedWhileAFileIsCopiedEndsSilentlyAndLeavesNoPartOfIt) {
    // 32 MB keeps the copy running long enough for the queued stop to arrive mid-file.
    const QByteArray content = Pattern(32 * kMB);
    const QString file = folder.WriteFile(QStringLiteral("src/01.pdf"), content);
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<QObject>& owner)> stop;
    };
    const Case cases[] = {
        {"every job stopped, as the program quits", [](std::unique_ptr<QObject>&) { platform::StopAllJobs(); }},
        {"the owner gone", [](std::unique_ptr<QObject>& owner) { owner.reset(); }},
    };
    // Numbers each run's destination, dest1 to dest4, so the four runs never see each other's
    // files.
    int run = 0;
    for (const bool unnamed : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(unnamed ? "the file being written unnamed" : "the file being written under a hidden name");
            // Each stop is tried with the writer using an unnamed file and with a hidden name.
            platform::WholeFileWriter::AllowUnnamedFiles(unnamed);
            const QString dest = folder.MakeFolder(QStringLiteral("dest%1").arg(++run));
            // Held in a unique_ptr so the "owner gone" case can destroy the owner during the copy.
            auto owner = std::make_unique<QObject>();
            // Posted before the copy begins: it comes while the file is being copied, before its result.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { c.stop(owner); }, Qt::QueuedConnection);

            const CopyResult copied =
                mFiMod_CopyFileOrFolderTo_Complete(FolderItem(file), FolderItem(dest), owner.get());

            // A stopped copy gives no item and no failure text.
            EXPECT_TRUE(copied.stopped);
            EXPECT_TRUE(copied.copy.IsNull());
            EXPECT_TRUE(copied.failure.isEmpty()) << copied.failure.toStdString();
            // The program may end now, before the worker comes to its next chunk: no part of the file is left.
            const QStringList atTheStop = testing_support::EntryNames(dest);
            // At the moment of the stop, the folder holds either nothing or the whole file.
            EXPECT_TRUE(atTheStop.isEmpty() || atTheStop == QStringList{"01.pdf"}) << atTheStop.join(' ').toStdString();
            // The worker ends between two chunks (or has put the whole file in place just before the stop).
            ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return platform::JobsRunning() == 0; }, 60000));
            // After every job has ended, anything left must be the complete file with its exact
            // bytes.
            const QStringList left = testing_support::EntryNames(dest);
            if (!left.isEmpty()) {
                EXPECT_EQ(left, QStringList{"01.pdf"});
                EXPECT_TRUE(folder.ReadFile(QStringLiteral("dest%1/01.pdf").arg(run)) == content);
            }
        }
    // Leaves unnamed files allowed for the tests that follow.
    platform::WholeFileWriter::AllowUnnamedFiles(true);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
