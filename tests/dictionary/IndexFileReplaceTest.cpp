// Replacing several index files together: a failure at any step of the work leaves the folder exactly as it
// was (the former files whole under their names) or, once every file is in place, wholly new with its
// backups; never a mix, never a missing file.
#include "dictionary/DicItem.h"
#include "dictionary/IndexFileReplace.h"
#include "platform/PlatformErrors.h"
#include "support/FailingFileOperations.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <map>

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

/// File operations that do the real work but kill the process at the chosen step (counted from 1 over every
/// operation): a crash, after which nothing of the program's own runs.
class KillingFileOperations final : public FileOperations {
  public:
    explicit KillingFileOperations(int killAt) : killAt_(killAt), real_(fileOperations()) {
        InstallFileOperations(this);
    }
    ~KillingFileOperations() override { InstallFileOperations(nullptr); }
    QString WriteTemporary(const QString& target, const QByteArray& bytes) override {
        Step();
        return real_.WriteTemporary(target, bytes);
    }
    void Link(const QString& from, const QString& to) override {
        Step();
        real_.Link(from, to);
    }
    void Rename(const QString& from, const QString& to) override {
        Step();
        real_.Rename(from, to);
    }
    bool Remove(const QString& path) override {
        Step();
        return real_.Remove(path);
    }

  private:
    void Step() {
        if (++count_ == killAt_) {
            ::kill(::getpid(), SIGKILL);
        }
    }
    int killAt_;
    int count_ = 0;
    FileOperations& real_;
};

/// Saves in a child process killed at the step; true when it was killed, false when it got to the end.
bool SaveKilledAt(int killAt, const std::vector<IndexFileChange>& changes) {
    const pid_t child = ::fork();
    if (child == 0) {
        KillingFileOperations ops(killAt);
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

TEST(IndexFileReplace, AKillWhileAFailedSaveIsUndoneStillLeavesOnePair) {
    // The third rename fails, and the process dies at each step of the undoing that follows.
    int killAt = 11;
    for (; killAt < 40; ++killAt) {
        TestFolder folder;
        LayOut(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            FailingFileOperations failing({10});
            KillingFileOperations killing(killAt);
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
