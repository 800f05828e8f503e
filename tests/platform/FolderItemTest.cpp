/*
 * Exercises FolderItem, a path-based item for files and folders, on throwaway folders from
 * TestFolder. A null item throws NilObjectException on use. Children are looked up by exact name,
 * then ignoring case. Entries come in UTF-8 byte order with 1-based indexes. Links are resolved or
 * kept on request. Copying, renaming and deleting must not follow links out of the folder.
 */
#include "platform/FolderItem.h"
#include "platform/PlatformErrors.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using testing_support::TestFolder;

namespace {

// Collects entry names in order so a whole listing can be compared at once.
QStringList NamesOf(const std::vector<FolderItem>& items) {
    QStringList names;
    for (const FolderItem& item : items) {
        names << item.Name();
    }
    return names;
}

TEST(FolderItem, NullItemRaisesMissingObject) {
    FolderItem none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_THROW(none.Exists(), platform::NilObjectException);
    EXPECT_THROW(none.Child(QStringLiteral("a")), platform::NilObjectException);
    EXPECT_TRUE(none.Parent().IsNull());
}

// Indexes run from 1 to Count(), so 0 and 9 throw for 8 entries. "10" sorts before "9" because
// byte '1' is below '9'. VisibleEntries drops ".hidden", leaving "10" first.
TEST(FolderItem, EntriesAreInByteOrderWithHiddenOnesCounted) {
    TestFolder folder;
    for (const char* name : {"b", "B", "a", ".hidden", "é", "z", "10", "9"}) {
        folder.WriteFile(QString::fromUtf8(name), "x");
    }
    const FolderItem root = folder.Item();
    // Byte order of UTF-8: "." < digits < capitals < small letters < non-ASCII.
    EXPECT_EQ(NamesOf(root.Entries()), (QStringList{".hidden", "10", "9", "B", "a", "b", "z", QStringLiteral("é")}));
    EXPECT_EQ(root.Count(), 8);
    EXPECT_EQ(root.Item(1).Name(), QStringLiteral(".hidden"));
    EXPECT_EQ(root.Item(8).Name(), QStringLiteral("é"));
    EXPECT_THROW(root.Item(0), platform::OutOfBoundsException);
    EXPECT_THROW(root.Item(9), platform::OutOfBoundsException);
    EXPECT_EQ(NamesOf(root.VisibleEntries()).first(), QStringLiteral("10"));
}

// With only "Format" present, a case-insensitive match is returned. Once "format" also exists, the
// exact name wins.
TEST(FolderItem, ChildPrefersExactNameThenIgnoresCase) {
    TestFolder folder;
    folder.WriteFile(QStringLiteral("Format"), "000");
    const FolderItem root = folder.Item();

    FolderItem found = root.Child(QStringLiteral("format"));
    EXPECT_TRUE(found.Exists());
    EXPECT_EQ(found.Name(), QStringLiteral("Format"));

    folder.WriteFile(QStringLiteral("format"), "00");
    EXPECT_EQ(root.Child(QStringLiteral("format")).Name(), QStringLiteral("format"));

    // A missing child is still a non-null item carrying the asked name, so it can be created
    // later. A name containing ".." throws instead of leaving the folder.
    FolderItem missing = root.Child(QStringLiteral("VelDicTOC"));
    EXPECT_FALSE(missing.IsNull());
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Name(), QStringLiteral("VelDicTOC"));
    EXPECT_THROW(root.Child(QStringLiteral("../escape")), platform::NilObjectException);
}

// The link's index 1 is the same entry for both calls. TrueItem reports the link itself, while
// Item follows it to its target's name.
TEST(FolderItem, ItemResolvesLinksAndTrueItemKeepsThem) {
    TestFolder folder;
    folder.WriteFile(QStringLiteral("target.txt"), "content");
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("target.txt")), folder.PathOf(QStringLiteral("alias"))));
    const FolderItem root = folder.Item();
    ASSERT_EQ(root.TrueItem(1).Name(), QStringLiteral("alias"));
    EXPECT_TRUE(root.TrueItem(1).Alias());
    EXPECT_EQ(root.Item(1).Name(), QStringLiteral("target.txt"));
}

TEST(FolderItem, CreateCopyRenameDelete) {
    TestFolder folder;
    const FolderItem root = folder.Item();
    // section keeps only the part before the first slash, "sub".
    FolderItem sub = root.Child(QStringLiteral("sub/inner").section(QLatin1Char('/'), 0, 0));
    ASSERT_TRUE(sub.CreateAsFolder());
    EXPECT_TRUE(sub.Directory());

    FolderItem file(folder.WriteFile(QStringLiteral("page.png"), "new"));
    folder.WriteFile(QStringLiteral("sub/page.png"), "old and longer");
    // The longer "old and longer" file is fully replaced, with no tail of it left after the
    // shorter content.
    FolderItem copy = file.CopyFileTo(sub);
    ASSERT_FALSE(copy.IsNull());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("sub/page.png")), QByteArray("new"));

    EXPECT_FALSE(copy.CopyFileTo(sub).IsNull());  // onto itself: the file must survive
    EXPECT_EQ(folder.ReadFile(QStringLiteral("sub/page.png")), QByteArray("new"));

    // A link at the name is replaced; what it points to stays as it was.
    FolderItem other(folder.WriteFile(QStringLiteral("other/page.png"), "other"));
    const QString outside = folder.WriteFile(QStringLiteral("outside.png"), "outside");
    folder.MakeFolder(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(QStringLiteral("linked/page.png"))));
    EXPECT_FALSE(other.CopyFileTo(FolderItem(folder.PathOf(QStringLiteral("linked")))).IsNull());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("linked/page.png")), QByteArray("other"));
    EXPECT_FALSE(QFileInfo(folder.PathOf(QStringLiteral("linked/page.png"))).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("outside.png")), QByteArray("outside"));

    ASSERT_TRUE(copy.Rename(QStringLiteral("renamed.png")));
    EXPECT_EQ(copy.Name(), QStringLiteral("renamed.png"));
    EXPECT_FALSE(sub.Child(QStringLiteral("page.png")).Exists());

    // Delete refuses a non-empty folder, while DeleteTree removes it with everything inside.
    EXPECT_FALSE(sub.Delete());  // not empty
    EXPECT_TRUE(sub.DeleteTree());
    EXPECT_FALSE(sub.Exists());
}

// The folder holds only a link into another folder. DeleteTree must remove the link itself and
// leave the linked-to file intact.
TEST(FolderItem, DeleteTreeNeverFollowsALinkOutOfTheFolder) {
    TestFolder outside;
    outside.WriteFile(QStringLiteral("keep/precious.txt"), "data");
    TestFolder folder;
    folder.MakeFolder(QStringLiteral("temp"));
    ASSERT_TRUE(QFile::link(outside.PathOf(QStringLiteral("keep")), folder.PathOf(QStringLiteral("temp/link"))));

    EXPECT_TRUE(FolderItem(folder.PathOf(QStringLiteral("temp"))).DeleteTree());
    EXPECT_FALSE(QFile::exists(folder.PathOf(QStringLiteral("temp"))));
    EXPECT_EQ(outside.ReadFile(QStringLiteral("keep/precious.txt")), QByteArray("data"));
}

}  // namespace
