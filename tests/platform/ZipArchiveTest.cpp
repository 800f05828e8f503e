/*
 * Tests for reading zip archives: opening and refusing bad files, listing and case-insensitive
 * lookup, extracting and reading entries, refusing entry or target names that would leave the
 * target folder, and replacing links rather than writing through them. Archives are built with the
 * sample-data zip writer into a per-test folder through the fixture's MakeZip. The second fixture
 * points the temporary special folder at a test folder for each test and clears the override
 * afterwards. It checks that the extraction folder is made, emptied or replaced there without
 * following links.
 */
#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/ZipArchive.h"
#include "support/SampleDictionaries.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>

using platform::ZipArchive;
using testing_support::TestFolder;

namespace {

class ZipArchiveTest : public ::testing::Test {
  protected:
    // Always writes to "book.zip", so a second call in one test replaces the first archive. The
    // check is EXPECT, not ASSERT, so the item is returned even if writing failed.
    FolderItem MakeZip(const std::vector<sample_data::ZipItem>& items) {
        const QString path = folder.PathOf(QStringLiteral("book.zip"));
        EXPECT_TRUE(sample_data::WriteZip(path, items));
        return FolderItem(path);
    }
    TestFolder folder;
};

// Four ways an archive fails to open: no file, a short file that is not a valid archive, a folder
// and a zero-byte file. Each leaves an error text, and queries on it return empty results.
TEST_F(ZipArchiveTest, MissingOrDamagedArchivesDoNotOpen) {
    ZipArchive missing(FolderItem(folder.PathOf(QStringLiteral("none.zip"))));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.ErrorText().isEmpty());
    EXPECT_TRUE(missing.EntryNames().isEmpty());
    EXPECT_TRUE(missing.FindEntry(QStringLiteral("a")).isEmpty());

    ZipArchive garbage(FolderItem(folder.WriteFile(QStringLiteral("bad.zip"), "PK\x03\x04 not really a zip")));
    EXPECT_FALSE(garbage.IsOpen());
    EXPECT_FALSE(garbage.ErrorText().isEmpty());
    // Extract on an archive that did not open returns a null item instead of throwing.
    EXPECT_TRUE(garbage.Extract(QStringLiteral("a"), folder.Item()).IsNull());

    ZipArchive directory(FolderItem(folder.MakeFolder(QStringLiteral("dir.zip"))));
    EXPECT_FALSE(directory.IsOpen());

    ZipArchive empty(FolderItem(folder.WriteFile(QStringLiteral("empty.zip"), {})));
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_FALSE(empty.ErrorText().isEmpty());
}

// Names are listed in stored order, not sorted; a folder entry keeps its trailing slash.
TEST_F(ZipArchiveTest, ListsInArchiveOrderAndFindsIgnoringCase) {
    ZipArchive zip(MakeZip({{"Atlas/", {}},
                            {"Atlas/002.jpg", "two"},
                            {"Atlas/001.JPG", "one"},
                            {"atlas/001.jpg", "exact"},
                            {QStringLiteral("Atlas/Ωμέγα.png"), "greek"}}));
    ASSERT_TRUE(zip.IsOpen());
    EXPECT_EQ(zip.EntryNames(), (QStringList{"Atlas/", "Atlas/002.jpg", "Atlas/001.JPG", "atlas/001.jpg",
                                             QStringLiteral("Atlas/Ωμέγα.png")}));
    EXPECT_EQ(zip.FindEntry(QStringLiteral("ATLAS/002.JPG")), QStringLiteral("Atlas/002.jpg"));
    // An exact match comes first. Otherwise, for "Atlas/001.jpg", the caseless candidates are the
    // third and fourth entries, and the earlier one, "Atlas/001.JPG", is returned.
    EXPECT_EQ(zip.FindEntry(QStringLiteral("atlas/001.jpg")), QStringLiteral("atlas/001.jpg"));  // exact wins
    EXPECT_EQ(zip.FindEntry(QStringLiteral("Atlas/001.jpg")), QStringLiteral("Atlas/001.JPG"));  // first caseless
    // Case folding covers non-ASCII letters too, with the Greek name matched in capitals.
    EXPECT_EQ(zip.FindEntry(QStringLiteral("ATLAS/ΩΜΈΓΑ.PNG")), QStringLiteral("Atlas/Ωμέγα.png"));
    EXPECT_TRUE(zip.FindEntry(QStringLiteral("Atlas/003.jpg")).isEmpty());
}

TEST_F(ZipArchiveTest, ExtractsWholeEntriesLargerThanOneChunk) {
    QByteArray big;
    big.reserve(2500000);
    // Appends numbers until the data reaches 2,500,000 bytes, an entry the test name says is
    // larger than one chunk.
    for (qint64 i = 0; big.size() < 2500000; ++i) {
        big += QByteArray::number(i * 7919 % 100003) + ',';
    }
    ZipArchive zip(MakeZip({{"pages/big.png", big}, {"pages/small.png", "tiny"}}));
    const FolderItem out = FolderItem(folder.MakeFolder(QStringLiteral("out")));

    const FolderItem written = zip.Extract(QStringLiteral("pages/big.png"), out);
    ASSERT_FALSE(written.IsNull()) << zip.ErrorText().toStdString();
    // With no target name given, the file takes the last component of the entry name.
    EXPECT_EQ(written.Name(), QStringLiteral("big.png"));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/big.png")), big);

    // A longer file of the target name is replaced whole, not written over from its start.
    folder.WriteFile(QStringLiteral("out/page.png"), QByteArray(100, 'x'));
    // The third argument names the file in the target folder. The 100-byte file must shrink to the
    // 4 bytes of "tiny", which shows the old content is not kept past the new end.
    const FolderItem renamed = zip.Extract(QStringLiteral("pages/small.png"), out, QStringLiteral("page.png"));
    ASSERT_FALSE(renamed.IsNull());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/page.png")), QByteArray("tiny"));
}

TEST_F(ZipArchiveTest, ReadsWholeEntriesUpToTheSizeGiven) {
    QByteArray big;
    for (qint64 i = 0; big.size() < 2500000; ++i) {
        big += QByteArray::number(i * 7919 % 100003) + ',';
    }
    ZipArchive zip(MakeZip({{"pages/big.png", big}, {"empty.png", ""}}));
    // The size is a limit: the exact entry size reads whole, and one byte less returns null with
    // an error text.
    EXPECT_EQ(zip.Read(QStringLiteral("pages/big.png"), big.size()), big);
    EXPECT_TRUE(zip.Read(QStringLiteral("pages/big.png"), big.size() - 1).isNull());
    EXPECT_FALSE(zip.ErrorText().isEmpty());
    const QByteArray empty = zip.Read(QStringLiteral("empty.png"), 10);
    // An empty entry reads as a non-null empty array and clears the error text. ErrorText
    // therefore reflects only the latest call.
    EXPECT_TRUE(!empty.isNull() && empty.isEmpty());
    EXPECT_TRUE(zip.ErrorText().isEmpty());
    EXPECT_TRUE(zip.Read(QStringLiteral("missing.png"), 10).isNull());
}

TEST_F(ZipArchiveTest, DamagedEntryDataExtractsNothing) {
    QByteArray page;
    for (qint64 i = 0; page.size() < 60000; ++i) {
        page += QByteArray::number(i * 7919 % 100003) + ';';
    }
    const FolderItem archive = MakeZip({{"p.png", page}});
    QByteArray bytes = folder.ReadFile(QStringLiteral("book.zip"));
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    // The entry's data begins after the 30-byte local header, its name and its extra field.
    const auto le16 = [&](int at) { return static_cast<uchar>(bytes[at]) | static_cast<uchar>(bytes[at + 1]) << 8; };
    const int data = 30 + le16(26) + le16(28);
    // Inverting every byte of 300 bytes, starting 100 past the data start, guarantees each of them
    // changes.
    for (int i = data + 100; i < data + 400; ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    folder.WriteFile(QStringLiteral("book.zip"), bytes);

    ZipArchive zip(archive);
    ASSERT_TRUE(zip.IsOpen());  // the directory at the end is intact; only the page is damaged
    const FolderItem out = FolderItem(folder.MakeFolder(QStringLiteral("out")));
    EXPECT_TRUE(zip.Extract(QStringLiteral("p.png"), out).IsNull());
    EXPECT_FALSE(zip.ErrorText().isEmpty());
    // The failed extraction must remove what it began to write.
    EXPECT_EQ(out.Count(), 0);  // no partial page is left behind
    EXPECT_TRUE(zip.Read(QStringLiteral("p.png"), 1000000).isNull());
}

TEST_F(ZipArchiveTest, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    // ".." is refused only as a whole component, so "..a/b" passes. Empty names, absolute paths,
    // drive letters, backslash climbs and any ".." component that ends or climbs out of the name
    // are refused.
    const Case cases[] = {
        {"a/b.png", true}, {"b.png", true},        {"a/./b", true},     {"..a/b", true},
        {"", false},       {"/etc/passwd", false}, {"../b.png", false}, {"a/../../b", false},
        {"a/..", false},   {"..\\b", false},       {"C:/x.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipArchive::IsSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
    }

    ZipArchive zip(MakeZip({{"../evil.png", "evil"}, {"dir/", {}}, {"ok.png", "ok"}}));
    ASSERT_TRUE(zip.IsOpen());
    const FolderItem out = FolderItem(folder.MakeFolder(QStringLiteral("deep/out")));
    // An entry with an unsafe name is refused even when a safe target name is given.
    EXPECT_TRUE(zip.Extract(QStringLiteral("../evil.png"), out).IsNull());
    EXPECT_TRUE(zip.Extract(QStringLiteral("../evil.png"), out, QStringLiteral("fine.png")).IsNull());
    EXPECT_FALSE(QFile::exists(folder.PathOf(QStringLiteral("deep/evil.png"))));
    EXPECT_TRUE(zip.Extract(QStringLiteral("dir/"), out).IsNull());  // a folder entry is no file
    // The target name must be one safe component: ".." and a name containing a slash are refused
    // too.
    EXPECT_TRUE(zip.Extract(QStringLiteral("ok.png"), out, QStringLiteral("..")).IsNull());
    EXPECT_TRUE(zip.Extract(QStringLiteral("ok.png"), out, QStringLiteral("a/b.png")).IsNull());
    EXPECT_TRUE(zip.Extract(QStringLiteral("missing.png"), out).IsNull());
    EXPECT_FALSE(zip.ErrorText().isEmpty());
}

TEST_F(ZipArchiveTest, ExtractionReplacesALinkInsteadOfWritingThroughIt) {
    ZipArchive zip(MakeZip({{"p.png", "page"}}));
    const QString outside = folder.WriteFile(QStringLiteral("outside.txt"), "keep");
    const FolderItem out = FolderItem(folder.MakeFolder(QStringLiteral("out")));
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(QStringLiteral("out/p.png"))));

    // The link at the target name is replaced by a new file, and the file it pointed to keeps its
    // content.
    ASSERT_FALSE(zip.Extract(QStringLiteral("p.png"), out).IsNull());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("outside.txt")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(folder.PathOf(QStringLiteral("out/p.png"))).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/p.png")), QByteArray("page"));
}

class ExtractionFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own temporary folder. TearDown passes nullopt, which clears the
        // override, as distinct from passing an empty item.
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
    }
    void TearDown() override { platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt); }
    TestFolder temporary;
    TestFolder elsewhere;
};

// The first call creates the folder under the temporary folder. The second must empty it of plain
// files, hidden files, subfolders and a link to a folder elsewhere, while the folder the link
// pointed to keeps its file.
TEST_F(ExtractionFolderTest, IsMadeAndEmptiedWithoutFollowingLinks) {
    FolderItem first = platform::PrepareZipExtractionFolder();
    EXPECT_EQ(first.NativePath(), temporary.PathOf(QStringLiteral("Folivant2-temp")));
    EXPECT_TRUE(first.Directory());

    temporary.WriteFile(QStringLiteral("Folivant2-temp/old.png"), "old");
    temporary.WriteFile(QStringLiteral("Folivant2-temp/.hidden"), "h");
    temporary.WriteFile(QStringLiteral("Folivant2-temp/sub/deeper.png"), "d");
    elsewhere.WriteFile(QStringLiteral("precious/file.txt"), "precious");
    ASSERT_TRUE(QFile::link(elsewhere.PathOf(QStringLiteral("precious")),
                            temporary.PathOf(QStringLiteral("Folivant2-temp/link"))));

    const FolderItem again = platform::PrepareZipExtractionFolder();
    EXPECT_EQ(again.Count(), 0);
    EXPECT_EQ(elsewhere.ReadFile(QStringLiteral("precious/file.txt")), QByteArray("precious"));
}

// When a link stands at the folder's name, a real folder takes its place (Alias is false) and the
// link's target is left as it was.
TEST_F(ExtractionFolderTest, AFolderThatIsALinkIsReplacedNotEmptied) {
    elsewhere.WriteFile(QStringLiteral("target/file.txt"), "precious");
    ASSERT_TRUE(
        QFile::link(elsewhere.PathOf(QStringLiteral("target")), temporary.PathOf(QStringLiteral("Folivant2-temp"))));
    const FolderItem folder = platform::PrepareZipExtractionFolder();
    EXPECT_FALSE(folder.Alias());
    EXPECT_TRUE(folder.Directory());
    EXPECT_EQ(elsewhere.ReadFile(QStringLiteral("target/file.txt")), QByteArray("precious"));
}

TEST_F(ExtractionFolderTest, NoTemporaryFolderIsAMissingObject) {
    // An empty item, unlike nullopt, overrides the temporary folder with no folder at all, and
    // preparation then throws NilObjectException.
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem());
    EXPECT_THROW(platform::PrepareZipExtractionFolder(), platform::NilObjectException);
}

}  // namespace
