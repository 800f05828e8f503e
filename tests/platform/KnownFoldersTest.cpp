#include "platform/KnownFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFileInfo>

using platform::GetSpecialFolder;
using platform::SpecialFolder;

namespace {

TEST(KnownFolders, TemporaryFolderIsPrivateToTheUser) {
    FolderItem temp = GetSpecialFolder(SpecialFolder::Temporary);
    ASSERT_FALSE(temp.IsNull());
    ASSERT_TRUE(temp.Directory());
    EXPECT_FALSE(temp.Alias());
    struct stat st {};
    ASSERT_EQ(stat(temp.NativePath().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(KnownFolders, OverridesStandInForTheSystemAndCanSayNone) {
    platform::OverrideSpecialFolder(SpecialFolder::Preferences, FolderItem());
    EXPECT_TRUE(GetSpecialFolder(SpecialFolder::Preferences).IsNull());
    platform::OverrideSpecialFolder(SpecialFolder::Preferences, FolderItem(QStringLiteral("/tmp")));
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Preferences).NativePath(), QStringLiteral("/tmp"));
    platform::OverrideSpecialFolder(SpecialFolder::Preferences, std::nullopt);
    EXPECT_FALSE(GetSpecialFolder(SpecialFolder::Preferences).NativePath() == QStringLiteral("/tmp"));
}

TEST(KnownFolders, DesktopFallsBackToHome) {
    FolderItem desktop = GetSpecialFolder(SpecialFolder::Desktop);
    ASSERT_FALSE(desktop.IsNull());
    EXPECT_TRUE(desktop.Directory());
}

}  // namespace
