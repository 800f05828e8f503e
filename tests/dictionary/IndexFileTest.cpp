/*
 * Checks how index files are split into lines, written, backed up and read, each test in its own
 * TestFolder. Writing puts the new content under a longer temporary name beside the target and
 * then moves it over the name. So a failed write leaves the old bytes, and a symlink at the name
 * is replaced rather than followed. Backups take the first free "_N" suffix.
 */
#include "dictionary/IndexFile.h"
#include "platform/PlatformErrors.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace dictionary;
using testing_support::TestFolder;

namespace {

TEST(IndexFile, EveryLineEndIsAcceptedAndATrailingOneBeginsNoLine) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Worked cases: "a\r\r\nb" gives "a", "", "b", because the lone CR ends "a" and CRLF ends an
    // empty line. In "01\n02\n\n\n" the last LF begins nothing, so there are two empty lines, not
    // three. The three leading bytes of the BOM case are dropped, not kept in the first line. The
    // Greek case shows bytes are decoded as UTF-8.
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
    // Written ends "b" with LF, and reading back keeps the empty middle line.
    WriteIndexFile(file, {"a", "", "b"}, LastLineEnd::Written);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("VelDicImage")), QByteArray("a\n\nb\n"));
    EXPECT_EQ(ReadIndexFile(file), (QStringList{"a", "", "b"}));

    WriteIndexFile(file, {"a", "b"}, LastLineEnd::Omitted);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("VelDicImage")), QByteArray("a\nb"));
    // With no lines there is nothing to end, so even Written gives zero bytes.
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

TEST(IndexFile, ALinkAtTheNameIsReplacedAndWhatItPointsToIsLeftAlone) {
    TestFolder folder;
    const QString outside = folder.WriteFile(QStringLiteral("elsewhere/shared"), "shared\n");
    folder.MakeFolder(QStringLiteral("dic"));
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(QStringLiteral("dic/VelDicImage"))));
    // A link to a path that does not exist: writing through it would create "nowhere", which is
    // checked below.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("nowhere")), folder.PathOf(QStringLiteral("dic/format"))));

    WriteIndexFile(FolderItem(folder.PathOf(QStringLiteral("dic/VelDicImage"))), {"new"}, LastLineEnd::Written);
    WriteIndexFile(FolderItem(folder.PathOf(QStringLiteral("dic/format"))), {"0"}, LastLineEnd::Written);

    EXPECT_EQ(folder.ReadFile(QStringLiteral("elsewhere/shared")), QByteArray("shared\n"));
    EXPECT_FALSE(QFileInfo(folder.PathOf(QStringLiteral("dic/VelDicImage"))).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicImage")), QByteArray("new\n"));
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("nowhere"))));
    // format comes back as a file holding "0" plus LF.
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/format")), QByteArray("0\n"));
    // No temporary file is left beside them.
    EXPECT_EQ(testing_support::EntryNames(folder.PathOf(QStringLiteral("dic"))),
              (QStringList{"VelDicImage", "format"}));
}

TEST(IndexFile, BackupsTakeTheNextFreeNumberAndKeepTheOldContent) {
    TestFolder folder;
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord"), "first\n");
    folder.WriteFile(QStringLiteral("dic/VelDicHeadWord_1"), "older backup\n");
    const FolderItem file(folder.PathOf(QStringLiteral("dic/VelDicHeadWord")));

    // "_1" is taken by the older backup, so the next free number is 2.
    const FolderItem backup = BackUpIndexFile(file);
    EXPECT_EQ(backup.Name(), QStringLiteral("VelDicHeadWord_2"));
    WriteIndexFile(file, {"second"}, LastLineEnd::Written);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord_2")), QByteArray("first\n"));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord_1")), QByteArray("older backup\n"));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("dic/VelDicHeadWord")), QByteArray("second\n"));

    // A missing file needs no backup: the result is null and no "_1" appears.
    EXPECT_TRUE(BackUpIndexFile(FolderItem(folder.PathOf(QStringLiteral("dic/VelDicImage")))).IsNull());
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("dic/VelDicImage_1"))));
}

TEST(IndexFile, ALinkIsBackedUpAsTheLink) {
    TestFolder folder;
    const QString outside = folder.WriteFile(QStringLiteral("elsewhere/pages"), "pages\n");
    folder.MakeFolder(QStringLiteral("dic"));
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(QStringLiteral("dic/VelDicImage"))));
    const FolderItem file(folder.PathOf(QStringLiteral("dic/VelDicImage")));

    // The backup is the link itself, so it still points outside while the name gets a plain file.
    const FolderItem backup = BackUpIndexFile(file);
    WriteIndexFile(file, {"new"}, LastLineEnd::Written);
    EXPECT_TRUE(backup.Alias());
    EXPECT_EQ(QFileInfo(backup.NativePath()).symLinkTarget(), outside);
    EXPECT_EQ(folder.ReadFile(QStringLiteral("elsewhere/pages")), QByteArray("pages\n"));
}

TEST(IndexFile, UnreadableFilesAreReportedNotSkipped) {
    TestFolder folder;
    // A missing file and a folder both throw IOException rather than reading as empty.
    EXPECT_THROW(ReadIndexFile(FolderItem(folder.PathOf(QStringLiteral("missing")))), platform::IOException);
    EXPECT_THROW(ReadIndexFile(FolderItem(folder.MakeFolder(QStringLiteral("dir")))), platform::IOException);
    // The Try variant returns an empty optional for a missing file instead of throwing.
    EXPECT_FALSE(TryReadIndexFile(FolderItem(folder.PathOf(QStringLiteral("missing")))).has_value());
    // A null FolderItem throws a different exception from an unreadable path.
    EXPECT_THROW(ReadIndexFile(FolderItem()), platform::NilObjectException);
}

}  // namespace
