// Replacing several index files together: a failure at any step of the work leaves the folder exactly as it
// was (the former files whole under their names) or, once every file is in place, wholly new with its
// backups; never a mix, never a missing file.
#include "dictionary/IndexFileReplace.h"
#include "platform/PlatformErrors.h"
#include "support/FailingFileOperations.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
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
    EXPECT_EQ(ops.steps, (QStringList{"write", "write", "write", "link", "link", "rename", "rename", "rename"}));
}

TEST(IndexFileReplace, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    TestFolder probe;
    LayOut(probe);
    FailingFileOperations counting;
    ReplaceIndexFiles(Changes(probe));
    const int steps = static_cast<int>(counting.steps.size());

    for (int failAt = 1; failAt <= steps; ++failAt) {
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
    FailingFileOperations ops({8, 9});  // the third rename, then the first rename of the putting back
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

}  // namespace
