/*
 * Tests the file-name helpers of Fi_Module: splitting a name at its last dot, picking a free name
 * in a folder, and locating the preferences container. UniqueNameTest fills its folder with files
 * through Take and asks mFiMod_GetUniqueFileName for a name. A taken name gets a "_N" suffix
 * before its extension, and a taken name longer than 31 UTF-8 bytes is cut to fit.
 * OpenThisModuleTest makes the platform report chosen special folders, calls
 * mFiMod_OpenThisModule, and checks pFiMod_UserPrefContainer and the dialogs ScriptedDialogs
 * recorded. Its TearDown clears both the overrides and the container, so no test inherits
 * another's state.
 */
#include "text/Fi_Module.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <initializer_list>

using namespace Fi_Module;
using platform::SpecialFolder;
using testing_support::ScriptedDialogs;
using testing_support::TestFolder;

namespace {

// Makes n copies of one character. For an ASCII character, n is also the length in UTF-8 bytes,
// which is what the 31-byte checks below count.
QString Bytes(qsizetype n, char c = 'a') {
    return QString(n, QLatin1Char(c));
}

TEST(Fi_ModuleNamesTest, ExtensionAndBaseSplitAtTheLastDot) {
    // The extension is what follows the last dot and the base is what precedes it. A trailing dot
    // yields no extension, a leading dot yields an empty base, and letter case and non-ASCII
    // letters are kept as they are.
    const struct {
        QString name;
        QString extension;
        QString base;
    } cases[] = {
        {QStringLiteral("archive.tar.gz"), QStringLiteral("gz"), QStringLiteral("archive.tar")},
        {QStringLiteral("README"), QString(), QStringLiteral("README")},
        {QString(), QString(), QString()},
        {QStringLiteral("notes."), QString(), QStringLiteral("notes")},
        {QStringLiteral(".profile"), QStringLiteral("profile"), QString()},
        {QStringLiteral("."), QString(), QString()},
        {QStringLiteral("Page.PDF"), QStringLiteral("PDF"), QStringLiteral("Page")},
        {QStringLiteral("Δελτίο.τεύχος.pdf"), QStringLiteral("pdf"), QStringLiteral("Δελτίο.τεύχος")},
    };
    for (const auto& c : cases) {
        // The input name is streamed with each check so a failing row shows which case it was.
        EXPECT_EQ(mFiMod_GetExtensionFromFileName(c.name), c.extension) << c.name.toStdString();
        EXPECT_EQ(mFiMod_RemoveExtesionFromFileName(c.name), c.base) << c.name.toStdString();
    }
}

class UniqueNameTest : public ::testing::Test {
  protected:
    // Writes a one-byte file under each name so that mFiMod_GetUniqueFileName sees that name as
    // taken.
    void Take(std::initializer_list<QString> names) {
        for (const QString& name : names) {
            folder.WriteFile(name, "x");
        }
    }
    // Passes the folder as a FolderItem; OtherFormsOfTheFolderAndMissingObjects checks the
    // path-string and QFileInfo forms.
    QString Unique(const QString& name) { return mFiMod_GetUniqueFileName(name, folder.Item()); }

    // gtest builds the fixture anew for each test, and every test assumes none of its names are
    // taken before it calls Take.
    TestFolder folder;
};

// A free name comes back unchanged; once taken, the first free suffix counts up from _1.
TEST_F(UniqueNameTest, NumbersTheNameUntilOneIsFree) {
    const QString name = QStringLiteral("VelDicHeadWord");
    EXPECT_EQ(Unique(name), name);
    Take({name});
    EXPECT_EQ(Unique(name), QStringLiteral("VelDicHeadWord_1"));
    Take({QStringLiteral("VelDicHeadWord_1")});
    EXPECT_EQ(Unique(name), QStringLiteral("VelDicHeadWord_2"));
}

// 36 bytes of base plus ".pdf" make 40 bytes. Taken, it is cut to 27 + 4 = 31. With "_1" the base
// gets 25 (25 + 2 + 4 = 31). With "_10" it gets 24 (24 + 3 + 4 = 31).
TEST_F(UniqueNameTest, ShortensALongTakenNameToThirtyOneBytes) {
    const QString base = Bytes(36, 'b');
    const QString name = base + QStringLiteral(".pdf");
    const QString cut27 = base.left(27) + QStringLiteral(".pdf");
    Take({name});
    EXPECT_EQ(Unique(name), cut27);
    Take({cut27});
    EXPECT_EQ(Unique(name), base.left(25) + QStringLiteral("_1.pdf"));
    for (int n = 1; n <= 9; ++n) {
        Take({base.left(25) + QStringLiteral("_%1.pdf").arg(n)});
    }
    const QString tenth = Unique(name);
    EXPECT_EQ(tenth, base.left(24) + QStringLiteral("_10.pdf"));
    EXPECT_EQ(tenth.toUtf8().size(), 31);
}

// Length alone does not trigger the cut. Once the 40-byte name is taken, the name without an
// extension is cut to 31 bytes, and that name is free, so no suffix is added.
TEST_F(UniqueNameTest, AFreeLongNameIsNotShortened) {
    const QString name = Bytes(40);
    EXPECT_EQ(Unique(name), name);
    Take({name});
    EXPECT_EQ(Unique(name), Bytes(31));
}

TEST_F(UniqueNameTest, NamesEndingOrBeginningWithADot) {
    // "notes." splits into base "notes" and an empty extension, so a taken "notes." loses its dot
    // before any number is added.
    Take({QStringLiteral("notes.")});
    EXPECT_EQ(Unique(QStringLiteral("notes.")), QStringLiteral("notes"));
    Take({QStringLiteral("notes")});
    EXPECT_EQ(Unique(QStringLiteral("notes.")), QStringLiteral("notes_1"));

    // ".profile" has an empty base, so the suffix alone stands before the extension.
    Take({QStringLiteral(".profile")});
    EXPECT_EQ(Unique(QStringLiteral(".profile")), QStringLiteral("_1.profile"));
}

// The folder is searched without regard to letter case, and a symbolic link counts as taken even
// when its target ("gone") does not exist.
TEST_F(UniqueNameTest, ANameTakenInAnotherLetterCaseOrByABrokenLinkIsNotFree) {
    Take({QStringLiteral("velDicHeadWord")});
    EXPECT_EQ(Unique(QStringLiteral("VelDicHeadWord")), QStringLiteral("VelDicHeadWord_1"));

    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("gone")), folder.PathOf(QStringLiteral("dangling"))));
    EXPECT_EQ(Unique(QStringLiteral("dangling")), QStringLiteral("dangling_1"));
}

// Twenty two-byte "é" plus ".pdf" make 44 bytes, so the taken name must be shortened.
TEST_F(UniqueNameTest, AShortenedNameIsCutBetweenCharacters) {
    const QString e = QStringLiteral("é");  // two bytes in UTF-8
    const QString name = e.repeated(20) + QStringLiteral(".pdf");
    Take({name});
    // 27 bytes of base would split the 14th "é": the cut moves back to 13 whole characters.
    const QString first = Unique(name);
    EXPECT_EQ(first, e.repeated(13) + QStringLiteral(".pdf"));
    Take({first});
    const QString second = Unique(name);
    // With "_1.pdf" there is room for 25 bytes of base, and 12 whole "é" (24 bytes) are the most
    // that fit.
    EXPECT_EQ(second, e.repeated(12) + QStringLiteral("_1.pdf"));
    // Round-tripping through UTF-8 unchanged, with no replacement character, shows that no
    // character was split.
    for (const QString& result : {first, second}) {
        EXPECT_LE(result.toUtf8().size(), 31);
        EXPECT_EQ(QString::fromUtf8(result.toUtf8()), result);
        EXPECT_FALSE(result.contains(QChar::ReplacementCharacter));
    }
}

// Even in an empty folder, ".." (base "." with no extension) and "." (empty base) are numbered
// rather than returned as they are.
TEST_F(UniqueNameTest, DotNamesNeverNameTheFolderOrItsParent) {
    EXPECT_EQ(Unique(QStringLiteral("..")), QStringLiteral("._1"));
    EXPECT_EQ(Unique(QStringLiteral(".")), QStringLiteral("_1"));
}

TEST_F(UniqueNameTest, OtherFormsOfTheFolderAndMissingObjects) {
    Take({QStringLiteral("VelDicImage")});
    EXPECT_EQ(mFiMod_GetUniqueFileName(QStringLiteral("VelDicImage"), folder.Path()), QStringLiteral("VelDicImage_1"));
    EXPECT_EQ(mFiMod_GetUniqueFileName(QStringLiteral("VelDicImage"), QFileInfo(folder.Path())),
              QStringLiteral("VelDicImage_1"));

    // A null FolderItem, an empty path, a default QFileInfo, an empty name and a name that climbs
    // out through ".." each raise NilObjectException.
    EXPECT_THROW(mFiMod_GetUniqueFileName(QStringLiteral("x"), FolderItem()), platform::NilObjectException);
    EXPECT_THROW(mFiMod_GetUniqueFileName(QStringLiteral("x"), QString()), platform::NilObjectException);
    EXPECT_THROW(mFiMod_GetUniqueFileName(QStringLiteral("x"), QFileInfo()), platform::NilObjectException);
    EXPECT_THROW(Unique(QString()), platform::NilObjectException);
    EXPECT_THROW(Unique(QStringLiteral("../escape")), platform::NilObjectException);
}

class OpenThisModuleTest : public ::testing::Test {
  protected:
    // std::nullopt removes an override, and resetting the global container stops the next test
    // from seeing this test's result.
    void TearDown() override {
        for (SpecialFolder kind :
             {SpecialFolder::Preferences, SpecialFolder::Desktop, SpecialFolder::ApplicationFolder}) {
            platform::OverrideSpecialFolder(kind, std::nullopt);
        }
        pFiMod_UserPrefContainer = FolderItem();
    }
    // Makes the platform report folder for kind until TearDown removes the override.
    static void Set(SpecialFolder kind, const FolderItem& folder) { platform::OverrideSpecialFolder(kind, folder); }

    TestFolder folder;
    // Collects the text of each dialog shown in shown; the tests expect it to be empty unless a
    // folder is missing.
    ScriptedDialogs dialogs;
};

// The container is made as a new folder inside the Preferences folder, and no dialog is shown.
TEST_F(OpenThisModuleTest, MakesTheContainerInThePreferencesFolder) {
    Set(SpecialFolder::Preferences, FolderItem(folder.MakeFolder(QStringLiteral("config"))));
    mFiMod_OpenThisModule();
    EXPECT_EQ(pFiMod_UserPrefContainer.NativePath(), folder.PathOf(QStringLiteral("config/Tamlin_SoftWare")));
    EXPECT_TRUE(pFiMod_UserPrefContainer.Directory());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpenThisModuleTest, ANewAccountGetsItsConfigurationFolderAndTheContainerInIt) {
    // No folder stands in for the system's here: a home whose configuration folder is not made yet.
    const QString home = folder.MakeFolder(QStringLiteral("home"));
    // With no override, Preferences comes from HOME. With XDG_CONFIG_HOME unset, it resolves to
    // HOME/.config, which does not exist yet, and both it and the container get created.
    testing_support::ScopedEnvironment environment;
    environment.Set("HOME", QFile::encodeName(home));
    environment.Unset("XDG_CONFIG_HOME");
    mFiMod_OpenThisModule();
    EXPECT_EQ(pFiMod_UserPrefContainer.NativePath(), home + QStringLiteral("/.config/Tamlin_SoftWare"));
    EXPECT_TRUE(pFiMod_UserPrefContainer.Directory());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// An existing container is reused, and a file nested inside it is left unchanged.
TEST_F(OpenThisModuleTest, LeavesAnExistingContainerAsItIs) {
    folder.WriteFile(QStringLiteral("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs"), "kept");
    Set(SpecialFolder::Preferences, FolderItem(folder.PathOf(QStringLiteral("config"))));
    mFiMod_OpenThisModule();
    EXPECT_EQ(pFiMod_UserPrefContainer.NativePath(), folder.PathOf(QStringLiteral("config/Tamlin_SoftWare")));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs")), "kept");
}

// With no Preferences folder, the container goes into "Application Data" in the Desktop's parent
// folder and is created there.
TEST_F(OpenThisModuleTest, FallsBackToApplicationDataBesideTheDesktop) {
    Set(SpecialFolder::Preferences, FolderItem());
    Set(SpecialFolder::Desktop, FolderItem(folder.MakeFolder(QStringLiteral("home/Desktop"))));
    mFiMod_OpenThisModule();
    EXPECT_EQ(pFiMod_UserPrefContainer.NativePath(),
              folder.PathOf(QStringLiteral("home/Application Data/Tamlin_SoftWare")));
    EXPECT_TRUE(pFiMod_UserPrefContainer.Directory());
}

// The application folder is the last fallback, used only when neither Preferences nor Desktop is
// given.
TEST_F(OpenThisModuleTest, FallsBackToTheApplicationFolderWithoutADesktop) {
    Set(SpecialFolder::Preferences, FolderItem());
    Set(SpecialFolder::Desktop, FolderItem());
    Set(SpecialFolder::ApplicationFolder, FolderItem(folder.MakeFolder(QStringLiteral("app"))));
    mFiMod_OpenThisModule();
    EXPECT_EQ(pFiMod_UserPrefContainer.NativePath(), folder.PathOf(QStringLiteral("app/Tamlin_SoftWare")));
    EXPECT_TRUE(pFiMod_UserPrefContainer.Directory());
}

TEST_F(OpenThisModuleTest, AMissingFolderIsReportedAndLeavesTheContainerEmpty) {
    // No folder holds the application; then a Desktop at the root, which has no parent.
    Set(SpecialFolder::Preferences, FolderItem());
    Set(SpecialFolder::Desktop, FolderItem());
    Set(SpecialFolder::ApplicationFolder, FolderItem());
    mFiMod_OpenThisModule();
    // With every source missing, the container stays null.
    EXPECT_TRUE(pFiMod_UserPrefContainer.IsNull());

    // "/" has no parent, so the Application Data fallback fails, and the application folder is
    // still missing.
    Set(SpecialFolder::Desktop, FolderItem(QStringLiteral("/")));
    mFiMod_OpenThisModule();
    EXPECT_TRUE(pFiMod_UserPrefContainer.IsNull());

    // Each failing call shows one dialog with the same text, so two calls leave exactly two
    // entries.
    EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("Error: mFiMod_OpenThisModule "),
                                          QStringLiteral("Error: mFiMod_OpenThisModule ")}));
}

}  // namespace
