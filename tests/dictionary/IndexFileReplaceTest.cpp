// Replacing several index files together: a failure at any step of the work leaves the folder exactly as it
// was (the former files whole under their names) or, once every file is in place, wholly new with its
// backups; never a mix, never a missing file.
#include "dictionary/DicItem.h"
#include "dictionary/IndexFileReplace.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "support/FailingFileOperations.h"
#include "support/QtPrinters.h"
#include "support/RefusedHardLinks.h"
#include "support/TestFolder.h"
#include "support/UnansweredFifo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>

using namespace dictionary;
using testing_support::FailingFileOperations;
using testing_support::TestFolder;

namespace {

using Snapshot = std::map<QString, QByteArray>;

/// Every entry of the folder, hidden ones included, with its bytes.
Snapshot Take(const TestFolder& folder, const QString& sub) {
    Snapshot files;
    for (const QString& name : testing_support::EntryNames(folder.PathOf(sub))) {
        files[name] = folder.ReadFile(sub + QLatin1Char('/') + name);
    }
    return files;
}

/// A dictionary folder with both index files, an older backup of the headwords and no format file.
void LayOut(const TestFolder& folder) {
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord"), "1\n2\n\nABACUS\n");
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "L.pdf#1\nL.pdf#2\nL.pdf#1\nL.pdf#2\n");
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord_1"), "older\n");
}

std::vector<IndexFileChange> Changes(const TestFolder& folder) {
    const FolderItem dic(folder.PathOf(QStringLiteral("dic")));
    return {{dic.ExactChild(QStringLiteral("VelDicHeadWord")), "1\n2\nAA\nABACUS\n", true},
            {dic.ExactChild(QStringLiteral("VelDicImage")), "L.pdf#01\nL.pdf#02\nL.pdf#01\nL.pdf#02\n", true},
            {dic.ExactChild(QStringLiteral("format")), "0", false}};
}

const Snapshot kAfter = {
    {"VelDicHeadWord", "1\n2\nAA\nABACUS\n"},
    {"VelDicHeadWord_1", "older\n"},
    {"VelDicHeadWord_2", "1\n2\n\nABACUS\n"},
    {"VelDicImage", "L.pdf#01\nL.pdf#02\nL.pdf#01\nL.pdf#02\n"},
    {"VelDicImage_1", "L.pdf#1\nL.pdf#2\nL.pdf#1\nL.pdf#2\n"},
    {"format", "0"},
};

TEST(IndexFileReplace, AllFilesAreReplacedWithTheirBackups) {
    TestFolder folder;
    LayOut(folder);
    FailingFileOperations ops;
    const std::vector<FolderItem> backups = ReplaceIndexFiles(Changes(folder));
    EXPECT_EQ(Take(folder, QStringLiteral("dic")), kAfter);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].Name(), QStringLiteral("VelDicHeadWord_2"));
    EXPECT_EQ(backups[1].Name(), QStringLiteral("VelDicImage_1"));
    // Every new content was on the disk before any file was touched, and every former file had its second
    // name before the first one was replaced.
    // The intent to replace them was on the disk before the first second name was given, and went last.
    EXPECT_EQ(ops.steps, (QStringList{"write", "write", "write", "write", "rename", "link", "link", "rename", "rename",
                                      "rename", "remove"}));
}

TEST(IndexFileReplace, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    TestFolder probe;
    LayOut(probe);
    FailingFileOperations counting;
    ReplaceIndexFiles(Changes(probe));
    const int steps = static_cast<int>(counting.steps.size());

    for (int failAt = 1; failAt <= steps; ++failAt) {
        // A removal that fails throws nothing: what it leaves behind is the next save's to clear.
        if (counting.steps[failAt - 1] == QLatin1String("remove")) {
            continue;
        }
        TestFolder folder;
        LayOut(folder);
        const Snapshot before = Take(folder, QStringLiteral("dic"));
        FailingFileOperations ops({failAt});
        QString message;
        try {
            ReplaceIndexFiles(Changes(folder));
        } catch (const platform::IOException& e) {
            message = e.Message();
        }
        SCOPED_TRACE(
            QStringLiteral("failure at step %1 (%2)").arg(failAt).arg(ops.steps.value(failAt - 1)).toStdString());
        ASSERT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.endsWith(QStringLiteral("Nothing was changed."))) << message.toStdString();
        EXPECT_EQ(Take(folder, QStringLiteral("dic")), before);
    }
}

TEST(IndexFileReplace, AFileThatCannotBePutBackIsNamedWithWhereItsContentIs) {
    // The format file cannot take its name, and the page entries then cannot get theirs back: the message
    // says where the former page entries are, and they are there whole; the headwords are back.
    TestFolder folder;
    LayOut(folder);
    FailingFileOperations ops({10, 13});  // the third rename, then the first rename of the putting back
    QString message;
    try {
        ReplaceIndexFiles(Changes(folder));
    } catch (const platform::IOException& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("its former content is in"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("VelDicImage_1"))) << message.toStdString();
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicImage_1")), QByteArray("L.pdf#1\nL.pdf#2\nL.pdf#1\nL.pdf#2\n"));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord")), QByteArray("1\n2\n\nABACUS\n"));
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("dic/VelDicHeadWord_2"))));
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("dic/format"))));
}

TEST(IndexFileReplace, LinksAtTheNamesAreReplacedNeverWrittenThrough) {
    TestFolder folder;
    const QString outside = folder.WriteFile(QStringLiteral("elsewhere/words"), "shared\n");
    folder.WriteFile(QStringLiteral("dic/VelDicImage"), "L.pdf#1\n");
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(QStringLiteral("dic/VelDicHeadWord"))));
    const FolderItem dic(folder.PathOf(QStringLiteral("dic")));
    const std::vector<FolderItem> backups =
        ReplaceIndexFiles({{dic.ExactChild(QStringLiteral("VelDicHeadWord")), "NEW\n", true},
                           {dic.ExactChild(QStringLiteral("VelDicImage")), "L.pdf#1\n", true}});
    EXPECT_EQ(folder.ReadFile(QStringLiteral("elsewhere/words")), QByteArray("shared\n"));
    EXPECT_FALSE(QFileInfo(folder.PathOf(QStringLiteral("dic/VelDicHeadWord"))).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord")), QByteArray("NEW\n"));
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_TRUE(backups[0].Alias());
}

TEST(IndexFileReplace, HiddenSecondNamesAreGoneAfterwards) {
    // Files replaced without a backup keep a hidden second name only while the replacement runs.
    TestFolder folder;
    folder.WriteFile(QStringLiteral("dic/VelDicTOC"), "old\n");
    folder.WriteFile(QStringLiteral("dic/format"), "00");
    const FolderItem dic(folder.PathOf(QStringLiteral("dic")));
    ReplaceIndexFiles({{dic.ExactChild(QStringLiteral("VelDicTOC")), "new\n", false},
                       {dic.ExactChild(QStringLiteral("format")), "000", false}});
    EXPECT_EQ(Take(folder, QStringLiteral("dic")), (Snapshot{{"VelDicTOC", "new\n"}, {"format", "000"}}));
}

/// File operations that do the real work and call the hook just before each of them with its number
/// (counted from 1 over every operation; those the hook itself runs are not counted). withoutHolds stands
/// for a file system that keeps no holds on folders. Installs itself while it lives.
class SteppedFileOperations final : public FileOperations {
  public:
    explicit SteppedFileOperations(std::function<void(int step)> beforeStep, bool withoutHolds = false)
        : beforeStep_(std::move(beforeStep)), withoutHolds_(withoutHolds), real_(fileOperations()) {
        InstallFileOperations(this);
    }
    ~SteppedFileOperations() override { InstallFileOperations(nullptr); }
    void WriteTemporary(int folder, const QString& target, const QString& temporary, const QByteArray& bytes) override {
        Step();
        real_.WriteTemporary(folder, target, temporary, bytes);
    }
    void Link(int folder, const QString& from, const QString& to) override {
        Step();
        real_.Link(folder, from, to);
    }
    void Rename(int folder, const QString& from, const QString& to) override {
        Step();
        real_.Rename(folder, from, to);
    }
    bool Remove(int folder, const QString& name) override {
        Step();
        return real_.Remove(folder, name);
    }
    std::unique_ptr<platform::FolderLock> HoldFolder(int folder) override {
        return withoutHolds_ ? std::make_unique<platform::FolderLock>() : real_.HoldFolder(folder);
    }
    int steps = 0;

  private:
    void Step() {
        if (inHook_) {
            return;
        }
        inHook_ = true;
        beforeStep_(++steps);
        inHook_ = false;
    }
    std::function<void(int)> beforeStep_;
    bool withoutHolds_;
    bool inHook_ = false;
    FileOperations& real_;
};

/// A crash at the step, after which nothing of the program's own runs.
std::function<void(int)> KillAt(int killAt) {
    return [killAt](int step) {
        if (step == killAt) {
            ::kill(::getpid(), SIGKILL);
        }
    };
}

/// Saves in a child process killed at the step; true when it was killed, false when it got to the end.
bool SaveKilledAt(int killAt, const std::vector<IndexFileChange>& changes) {
    const pid_t child = ::fork();
    if (child == 0) {
        SteppedFileOperations ops(KillAt(killAt));
        try {
            ReplaceIndexFiles(changes);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

const QByteArray kOldWords = "1\n2\n\nABACUS\n";
const QByteArray kOldEntries = "L.pdf#1\nL.pdf#2\nL.pdf#1\nL.pdf#2\n";

/// Opens the dictionary as the program does and expects the former pair or the new one, never a mix.
void ExpectOldOrNewPair(const TestFolder& folder) {
    const DicItem opened(FolderItem(folder.PathOf(QStringLiteral("dic"))), true, 0);
    const QByteArray words = IndexFileBytes(opened.HeadWords);
    const QByteArray entries = IndexFileBytes(opened.DicImage);
    const bool old = words == kOldWords && entries == kOldEntries;
    const bool saved = words == kAfter.at("VelDicHeadWord") && entries == kAfter.at("VelDicImage");
    EXPECT_TRUE(old || saved) << words.toStdString() << "beside\n" << entries.toStdString();
    if (saved) {
        // A finished save keeps its backups.
        EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord_2")), kOldWords);
        EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicImage_1")), kOldEntries);
    }
}

/// Saves again and expects the new pair and nothing hidden left in the folder.
void ExpectACleanNextSave(const TestFolder& folder) {
    ReplaceIndexFiles(Changes(folder));
    const Snapshot after = Take(folder, QStringLiteral("dic"));
    for (const auto& [name, bytes] : after) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
    EXPECT_EQ(after.at(QStringLiteral("VelDicHeadWord")), kAfter.at("VelDicHeadWord"));
    EXPECT_EQ(after.at(QStringLiteral("VelDicImage")), kAfter.at("VelDicImage"));
}

TEST(IndexFileReplace, AKillAtAnyStepOfASaveLeavesTheOldPairOrTheNewOneToWhoeverOpensTheFolder) {
    int killAt = 1;
    for (; killAt < 100; ++killAt) {
        TestFolder folder;
        LayOut(folder);
        if (!SaveKilledAt(killAt, Changes(folder))) {
            break;
        }
        SCOPED_TRACE(QStringLiteral("killed at step %1").arg(killAt).toStdString());
        ExpectOldOrNewPair(folder);
        ExpectACleanNextSave(folder);
    }
    EXPECT_GT(killAt, 8) << "the save was killed at too few steps to mean anything";
}

TEST(IndexFileReplace, AFolderSwappedAtAnyStepOfASaveGetsTheWholeSaveAndTheFolderAtItsPlaceNothing) {
    // Before each step in turn, the dictionary folder is moved aside and a link to another dictionary put at
    // its place: the save goes on in the folder it began in.
    int swapAt = 1;
    for (; swapAt < 100; ++swapAt) {
        SCOPED_TRACE(QStringLiteral("swapped before step %1").arg(swapAt).toStdString());
        TestFolder folder;
        LayOut(folder);
        folder.WriteFile(QStringLiteral("other/VelDicHeadWord"), "OTHER\n");
        folder.WriteFile(QStringLiteral("other/VelDicImage"), "O.pdf#1\n");
        const Snapshot other = Take(folder, QStringLiteral("other"));
        bool swapped = false;
        {
            SteppedFileOperations swapping([&](int step) {
                if (step != swapAt) {
                    return;
                }
                swapped = QFile::rename(folder.PathOf(QStringLiteral("dic")), folder.PathOf(QStringLiteral("aside"))) &&
                          QFile::link(folder.PathOf(QStringLiteral("other")), folder.PathOf(QStringLiteral("dic")));
            });
            ReplaceIndexFiles(Changes(folder));
        }
        if (!swapped) {
            break;
        }
        EXPECT_EQ(Take(folder, QStringLiteral("aside")), kAfter);
        EXPECT_EQ(Take(folder, QStringLiteral("other")), other);
    }
    EXPECT_GT(swapAt, 8) << "the save had too few steps to mean anything";
}

TEST(IndexFileReplace, AKillWhileAFailedSaveIsUndoneStillLeavesOnePair) {
    // The third rename fails, and the process dies at each step of the undoing that follows.
    int killAt = 11;
    for (; killAt < 40; ++killAt) {
        TestFolder folder;
        LayOut(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            FailingFileOperations failing({10});
            SteppedFileOperations killing(KillAt(killAt));
            try {
                ReplaceIndexFiles(Changes(folder));
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            break;
        }
        SCOPED_TRACE(QStringLiteral("killed at step %1").arg(killAt).toStdString());
        ExpectOldOrNewPair(folder);
        ExpectACleanNextSave(folder);
    }
    EXPECT_GT(killAt, 13);
}

}  // namespace

namespace {

TEST(IndexFileReplace, TheUsersOwnHiddenFilesSurviveSaves) {
    // Only files under a save's own names are a save's leftovers; names that merely look like one stay.
    TestFolder folder;
    LayOut(folder);
    const Snapshot mine = {
        {".VelDicHeadWord.orig", "orig\n"},    {".format.bak", "00\n"}, {".VelDicImage.2", "second\n"},
        {".VelDicTOC.previous", "previous\n"}, {"new.tmp", "mine\n"},   {".folivant2-replacing.1", "notes\n"},
    };
    for (const auto& [name, bytes] : mine) {
        folder.WriteFile(QStringLiteral("dic/") + name, bytes);
    }
    ReplaceIndexFiles(Changes(folder));
    ASSERT_TRUE(SaveKilledAt(3, Changes(folder)));  // leaves new files of its own behind
    ReplaceIndexFiles(Changes(folder));
    ReplaceIndexFiles({{FolderItem(folder.PathOf(QStringLiteral("dic/VelDicTOC"))), "t\n", false}});
    Snapshot after = Take(folder, QStringLiteral("dic"));
    for (const auto& [name, bytes] : mine) {
        EXPECT_EQ(after[name], bytes) << name.toStdString();
        after.erase(name);
    }
    for (const auto& [name, bytes] : after) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString() << " was left behind";
    }
}

TEST(IndexFileReplace, WhereHardLinksAreRefusedOnlyAPlainFileOfAnIndexFilesSizeIsCopied) {
    enum class Kind { Plain, Fifo, Huge };
    const struct {
        const char* what;
        Kind kind;        ///< what stands at VelDicHeadWord
        QString failure;  ///< empty: the save goes through with copies as backups
    } cases[] = {
        {"a plain file", Kind::Plain, {}},
        {"a FIFO nobody writes to", Kind::Fifo, "it is not a regular file"},
        {"a file larger than an index file can be", Kind::Huge, "it is larger than 32 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        LayOut(folder);
        const QString words = folder.PathOf(QStringLiteral("dic/VelDicHeadWord"));
        std::optional<testing_support::UnansweredFifo> fifo;
        if (c.kind == Kind::Fifo) {
            QFile::remove(words);
            fifo.emplace(words);
            ASSERT_TRUE(fifo->Made());
        } else if (c.kind == Kind::Huge) {
            QFile file(words);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(platform::FileLimit::kIndex + 1));  // sparse: hardly a byte is written
        }
        const QStringList before = testing_support::EntryNames(folder.PathOf(QStringLiteral("dic")));
        testing_support::RefusedHardLinks refused;
        QString message;
        try {
            ReplaceIndexFiles(Changes(folder));
        } catch (const platform::IOException& e) {
            message = e.Message();
        }
        if (fifo) {
            EXPECT_FALSE(fifo->Rescued()) << "the save waited on the FIFO";
        }
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(Take(folder, QStringLiteral("dic")), kAfter);
            continue;
        }
        EXPECT_TRUE(message.contains("of \"" + words + QStringLiteral("\" cannot be made: it can be neither linked")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.failure)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("Nothing was changed."))) << message.toStdString();
        EXPECT_EQ(testing_support::EntryNames(folder.PathOf(QStringLiteral("dic"))), before);
        EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicImage")), kOldEntries);
    }
}

/// Just before the chosen step of a save, another window or program acts on the folder.
std::function<void(int)> OtherAt(int at, std::function<void()> other) {
    return [at, other](int step) {
        if (step == at) {
            other();
        }
    };
}

/// The number of file operations of the save of Changes.
int StepsOfASave() {
    TestFolder probe;
    LayOut(probe);
    SteppedFileOperations counting([](int) {});
    ReplaceIndexFiles(Changes(probe));
    return counting.steps;
}

TEST(IndexFileReplace, AnotherWindowsSaveOrOpeningNeverTakesPartInARunningSave) {
    for (int at = 1; at <= StepsOfASave(); ++at) {
        SCOPED_TRACE(QStringLiteral("the other acts before step %1").arg(at).toStdString());
        TestFolder folder;
        LayOut(folder);
        const FolderItem dic(folder.PathOf(QStringLiteral("dic")));
        bool finished = true;
        QString refusal;
        SteppedFileOperations ops(OtherAt(at, [&] {
            finished = FinishInterruptedReplace(dic);
            try {
                ReplaceIndexFiles({{dic.ExactChild(QStringLiteral("VelDicTOC")), "other\n", false}});
            } catch (const platform::IOException& e) {
                refusal = e.Message();
            }
        }));
        ReplaceIndexFiles(Changes(folder));
        EXPECT_FALSE(finished) << "a running save was taken for one cut off";
        EXPECT_TRUE(refusal.contains(QStringLiteral("another window or program is saving"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("Nothing was changed."))) << refusal.toStdString();
        EXPECT_EQ(Take(folder, QStringLiteral("dic")), kAfter);
    }
}

TEST(IndexFileReplace, ASaveThatAnotherProgramFinishedIsDoneAndKeepsItsBackups) {
    // Where the file system keeps no holds, another program's opening can finish a running save.
    for (int at = 1; at <= StepsOfASave(); ++at) {
        SCOPED_TRACE(QStringLiteral("the other opens the folder before step %1").arg(at).toStdString());
        TestFolder folder;
        LayOut(folder);
        const FolderItem dic(folder.PathOf(QStringLiteral("dic")));
        SteppedFileOperations ops(OtherAt(at, [&] { FinishInterruptedReplace(dic); }), true);
        QString message;
        std::vector<FolderItem> backups;
        try {
            backups = ReplaceIndexFiles(Changes(folder));
        } catch (const platform::IOException& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(Take(folder, QStringLiteral("dic")), kAfter);
        ASSERT_EQ(backups.size(), 2u);
        EXPECT_EQ(backups[0].Name(), QStringLiteral("VelDicHeadWord_2"));
        EXPECT_EQ(backups[1].Name(), QStringLiteral("VelDicImage_1"));
    }
}

}  // namespace
