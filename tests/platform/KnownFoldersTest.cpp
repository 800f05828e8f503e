/*
 * Checks how GetSpecialFolder answers for the temporary, preferences and desktop folders, and how
 * OverrideSpecialFolder replaces its answer. Most tests point HOME, TMPDIR, XDG_CONFIG_HOME or
 * XDG_RUNTIME_DIR into a fresh TestFolder through ScopedEnvironment, so each lookup runs against a
 * made-up home and system. The temporary folder must be a directory owned by the user with mode
 * 0700. When its usual name holds anything else, another private folder is handed out until the
 * name is free again. The desktop follows user-dirs.dirs, then a Desktop folder in home, then home
 * itself.
 */
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include "support/ScopedEnvironment.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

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
    // Only the permission bits are compared: 0700 means the owner alone may read, write and enter
    // it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(KnownFolders, OverridesStandInForTheSystemAndCanSayNone) {
    // An empty FolderItem is an override that says there is no such folder, while std::nullopt
    // below drops the override so the system's answer returns; that answer is only checked not to
    // be /tmp.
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
    // In the fourth case user-dirs.dirs names Bureau but only Desktop exists, and the answer is
    // home: a named folder that is missing is not replaced by the usual Desktop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestFolder folder;
        const QString home = folder.MakeFolder(QStringLiteral("home"));
        testing_support::ScopedEnvironment environment;
        environment.Set("HOME", QFile::encodeName(home));
        // The configuration folder sits inside the fake home, so the user-dirs.dirs written below
        // is the one read.
        environment.Set("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        if (c.userDirs) {
            folder.WriteFile(QStringLiteral("home/.config/user-dirs.dirs"), c.userDirs);
        }
        if (c.madeFolder) {
            folder.MakeFolder(QStringLiteral("home/") + QLatin1String(c.madeFolder));
        }
        const FolderItem desktop = GetSpecialFolder(SpecialFolder::Desktop);
        ASSERT_FALSE(desktop.IsNull());
        // For example, "Bureau" gives home + "/Bureau", and an empty string gives home itself.
        const QString expected = *c.expected ? home + QLatin1Char('/') + QLatin1String(c.expected) : home;
        EXPECT_EQ(QDir::cleanPath(desktop.NativePath()), expected);
    }
}

TEST(KnownFolders, ANewAccountGetsItsConfigurationFolder) {
    testing_support::TestFolder folder;
    const QString home = folder.MakeFolder(QStringLiteral("home"));
    testing_support::ScopedEnvironment environment;
    environment.Set("HOME", QFile::encodeName(home));
    // With XDG_CONFIG_HOME unset, the lookup falls back to HOME. The assertion below proves
    // .config is absent, so its later presence and mode come from the lookup.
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

namespace {

bool IsPrivate(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link to a private folder fails S_ISDIR. The 07777 mask
    // also takes in the setuid, setgid and sticky bits, which must all be clear.
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 07777) == 0700;
}

TEST(KnownFolders, TheTemporaryFolderIsCheckedAtEveryUseAndNeverTakenOverFromAnother) {
    testing_support::TestFolder system;
    testing_support::ScopedEnvironment environment;
    environment.Set("TMPDIR", QFile::encodeName(system.Path()));
    environment.Unset("XDG_RUNTIME_DIR");
    // With user id 1000, the usual name is folivant2-1000 inside the TMPDIR test folder.
    const QString usual = system.PathOf(QStringLiteral("folivant2-%1").arg(getuid()));
    const QByteArray native = QFile::encodeName(usual);
    ASSERT_EQ(GetSpecialFolder(SpecialFolder::Temporary).NativePath(), usual);

    // What stands at the usual name once a cleaner removed our folder while the program ran.
    const struct {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"a folder open to everyone",
         [&] { return mkdir(native.constData(), 0777) == 0 && chmod(native.constData(), 0777) == 0; }},
        {"a link to a private folder",
         [&] {
             const QString elsewhere = system.MakeFolder(QStringLiteral("elsewhere"));
             // The target is made private, so the only thing wrong with what is planted is that it
             // is a link.
             return chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0 &&
                    symlink(QFile::encodeName(elsewhere).constData(), native.constData()) == 0;
         }},
        {"a file", [&] { return !system.WriteFile(QFileInfo(usual).fileName(), "#!/bin/sh\n").isEmpty(); }},
        {"another user's private folder",
         [&] { return mkdir(native.constData(), 0700) == 0 && chown(native.constData(), 4242, 4242) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a free name. QDir::removeRecursively also returns true when
        // nothing is there.
        ASSERT_TRUE(QDir(usual).removeRecursively());
        if (!c.plant()) {
            // A failed plant is accepted only for the chown case; any other failure stops the
            // test.
            ASSERT_EQ(QLatin1String(c.what), QLatin1String("another user's private folder")) << "could not plant";
            continue;  // only root can give a folder away
        }
        const FolderItem temp = GetSpecialFolder(SpecialFolder::Temporary);
        ASSERT_FALSE(temp.IsNull());
        // Whatever was planted, the folder handed out must be elsewhere and private.
        EXPECT_NE(temp.NativePath(), usual);
        EXPECT_TRUE(IsPrivate(temp.NativePath()));
        // Asked again, the same fresh folder, as long as it stays private.
        EXPECT_EQ(GetSpecialFolder(SpecialFolder::Temporary).NativePath(), temp.NativePath());

        // Once the name is free again, our own folder is made afresh there.
        if (QFileInfo(usual).isSymLink() || QFileInfo(usual).isFile()) {
            // A link or a file is removed as a single entry; only a folder needs recursive
            // removal.
            ASSERT_TRUE(QFile::remove(usual));
        } else {
            ASSERT_TRUE(QDir(usual).removeRecursively());
        }
        EXPECT_EQ(GetSpecialFolder(SpecialFolder::Temporary).NativePath(), usual);
        EXPECT_TRUE(IsPrivate(usual));
    }
}

TEST(KnownFolders, TheSessionsRuntimeFolderIsPreferredWhenItIsPrivate) {
    testing_support::TestFolder system;
    testing_support::ScopedEnvironment environment;
    environment.Set("TMPDIR", QFile::encodeName(system.MakeFolder(QStringLiteral("tmp"))));
    const QString runtime = system.MakeFolder(QStringLiteral("run"));
    environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The mode is set explicitly, so the result does not depend on the mode the folder was made
    // with.
    ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    // A private runtime folder gives a subfolder without the user id in its name.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Temporary).NativePath(), runtime + QStringLiteral("/folivant2"));
    EXPECT_TRUE(IsPrivate(runtime + QStringLiteral("/folivant2")));
    // A runtime folder others may write in is no better than the temporary folder.
    ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    // Once others may write in the runtime folder, the answer falls back to TMPDIR's usual name
    // with the user id.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Temporary).NativePath(),
              system.PathOf(QStringLiteral("tmp/folivant2-%1").arg(getuid())));
}

}  // namespace
