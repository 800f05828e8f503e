#include "dictionary/IndexFile.h"
#include "platform/PlatformErrors.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace dictionary;
using testing_support::TestFolder;

namespace {

TEST(IndexFile, EveryLineEndIsAcceptedAndATrailingOneBeginsNoLine) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"01\n02\n\n\n", {"01", "02", "", ""}},
        {"\xEF\xBB\xBFLexicon.pdf#1\n", {"Lexicon.pdf#1"}},
        {"\xCE\xA9\xCE\x9C\xCE\x95\xCE\x93\xCE\x91\n", {QStringLiteral("ΩΜΕΓΑ")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitIndexLines(c.bytes), c.lines) << c.bytes.toStdString();
    }
}

TEST(IndexFile, WritesWithOrWithoutTheLastLineEnd) {
    TestFolder folder;
    const FolderItem file(folder.PathOf(QStringLiteral("VelDicImage")));
    WriteIndexFile(file, {"a", "", "b"}, LastLineEnd::Written);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("VelDicImage")), QByteArray("a\n\nb\n"));
    EXPECT_EQ(ReadIndexFile(file), (QStringList{"a", "", "b"}));

    WriteIndexFile(file, {"a", "b"}, LastLineEnd::Omitted);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("VelDicImage")), QByteArray("a\nb"));
    WriteIndexFile(file, {}, LastLineEnd::Written);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("VelDicImage")), QByteArray());
}

TEST(IndexFile, AFailedWriteLeavesTheFormerFileAndSaysSo) {
    // The new content is written beside the file under a longer name first; with a name of 250 bytes
    // that name is too long for the file system, so the write fails (for root as well).
    TestFolder folder;
    const QString name(250, QLatin1Char('v'));
    folder.WriteFile(name, "old\n");
    ASSERT_EQ(folder.ReadFile(name), QByteArray("old\n"));
    EXPECT_THROW(WriteIndexFile(FolderItem(folder.PathOf(name)), {"new"}, LastLineEnd::Written), platform::IOException);
    EXPECT_EQ(folder.ReadFile(name), QByteArray("old\n"));
}

TEST(IndexFile, UnreadableFilesAreReportedNotSkipped) {
    TestFolder folder;
    EXPECT_THROW(ReadIndexFile(FolderItem(folder.PathOf(QStringLiteral("missing")))), platform::IOException);
    EXPECT_THROW(ReadIndexFile(FolderItem(folder.MakeFolder(QStringLiteral("dir")))), platform::IOException);
    EXPECT_FALSE(TryReadIndexFile(FolderItem(folder.PathOf(QStringLiteral("missing")))).has_value());
    EXPECT_THROW(ReadIndexFile(FolderItem()), platform::NilObjectException);
}

}  // namespace
