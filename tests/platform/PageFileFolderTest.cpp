/*
 * Checks that each consumer's page folder in the shared Folivant2-temp folder is emptied when
 * prepared again, removed on its own, and replaced rather than followed when a link stands at its
 * name. SetUp points the Temporary special folder at a test folder and TearDown lifts the
 * override, so every page folder lands where InShared looks.
 */
#include "platform/PageFileFolder.h"

#include "platform/KnownFolders.h"
#include "platform/RunMark.h"
#include "platform/ZipArchive.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace {

using testing_support::TestFolder;

class PageFileFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
    }
    // nullopt drops the override, so later tests see the real temporary folder again.
    void TearDown() override { platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt); }
    QString InShared(const QString& name) const { return temporary.PathOf(QStringLiteral("Folivant2-temp/") + name); }
    TestFolder temporary;
};

TEST_F(PageFileFolderTest, AConsumersFolderHoldsItsLastPageAndNobodyElsesIsTouched) {
    const QString mine = platform::NewPageFolderName();
    const QString other = platform::NewPageFolderName();
    // Each call gives a fresh name, so two consumers never share a folder.
    ASSERT_NE(mine, other);
    EXPECT_TRUE(mine.startsWith(platform::RunMark() + "-"));
    temporary.WriteFile(QStringLiteral("Folivant2-temp/") + other + "/Dbook1.pdf", "other's page");
    temporary.WriteFile(QStringLiteral("Folivant2-temp/shared.png"), "a page of the shared folder");

    const FolderItem folder = platform::PrepareOwnPageFolder(mine);
    EXPECT_EQ(folder.NativePath(), InShared(mine));
    temporary.WriteFile(QStringLiteral("Folivant2-temp/") + mine + "/Dbook1.pdf", "my first page");
    // Preparing the same name again empties it; the earlier FolderItem still names that path,
    // hence a count of 0.
    platform::PrepareOwnPageFolder(mine);  // the next page replaces it
    EXPECT_EQ(folder.Count(), 0);
    // Neither another consumer's folder nor loose files of the shared folder may be touched.
    EXPECT_EQ(temporary.ReadFile(QStringLiteral("Folivant2-temp/") + other + "/Dbook1.pdf"), "other's page");
    EXPECT_TRUE(QFileInfo::exists(InShared("shared.png")));

    platform::RemoveOwnPageFolder(mine);
    EXPECT_FALSE(QFileInfo::exists(InShared(mine)));
    EXPECT_TRUE(QFileInfo::exists(InShared(other)));
}

TEST_F(PageFileFolderTest, AConsumersFolderThatIsALinkIsReplacedNeverFollowed) {
    TestFolder elsewhere;
    elsewhere.WriteFile(QStringLiteral("target/file.txt"), "precious");
    const QString name = platform::NewPageFolderName();
    temporary.MakeFolder(QStringLiteral("Folivant2-temp"));
    // The consumer's name is planted as a link to a folder holding a file.
    ASSERT_TRUE(QFile::link(elsewhere.PathOf(QStringLiteral("target")), InShared(name)));
    const FolderItem folder = platform::PrepareOwnPageFolder(name);
    EXPECT_FALSE(folder.Alias());
    EXPECT_TRUE(folder.Directory());
    // The target's file survives, so the link was not followed and emptied.
    EXPECT_EQ(elsewhere.ReadFile(QStringLiteral("target/file.txt")), QByteArray("precious"));
}

}  // namespace
