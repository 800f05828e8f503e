#include "platform/KnownFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include "support/ScopedEnvironment.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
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

TEST(KnownFolders, DesktopIsTheUsersDesktopFolderOrElseHome) {
    const struct {
        const char* what;
        const char* userDirs;    ///< content of user-dirs.dirs; nullptr: no such file
        const char* madeFolder;  ///< a folder made in the home folder; nullptr: none
        const char* expected;    ///< relative to the home folder; "" is the home folder itself
    } cases[] = {
        {"the usual Desktop", nullptr, "Desktop", "Desktop"},
        {"no Desktop folder: home", nullptr, nullptr, ""},
        {"a named desktop folder", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Bureau", "Bureau"},
        {"a named desktop folder that is missing: home", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Desktop", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestFolder folder;
        const QString home = folder.MakeFolder(QStringLiteral("home"));
        testing_support::ScopedEnvironment environment;
        environment.Set("HOME", QFile::encodeName(home));
        environment.Set("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        if (c.userDirs) {
            folder.WriteFile(QStringLiteral("home/.config/user-dirs.dirs"), c.userDirs);
        }
        if (c.madeFolder) {
            folder.MakeFolder(QStringLiteral("home/") + QLatin1String(c.madeFolder));
        }
        const FolderItem desktop = GetSpecialFolder(SpecialFolder::Desktop);
        ASSERT_FALSE(desktop.IsNull());
        const QString expected = *c.expected ? home + QLatin1Char('/') + QLatin1String(c.expected) : home;
        EXPECT_EQ(QDir::cleanPath(desktop.NativePath()), expected);
    }
}

TEST(KnownFolders, ANewAccountGetsItsConfigurationFolder) {
    testing_support::TestFolder folder;
    const QString home = folder.MakeFolder(QStringLiteral("home"));
    testing_support::ScopedEnvironment environment;
    environment.Set("HOME", QFile::encodeName(home));
    environment.Unset("XDG_CONFIG_HOME");
    ASSERT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config")));

    const FolderItem preferences = GetSpecialFolder(SpecialFolder::Preferences);
    ASSERT_FALSE(preferences.IsNull());
    EXPECT_EQ(preferences.NativePath(), home + QStringLiteral("/.config"));
    EXPECT_TRUE(preferences.Directory());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(preferences.NativePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user reads it";
}

}  // namespace
