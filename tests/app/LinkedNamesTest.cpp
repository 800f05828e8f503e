// Every file the program writes replaces a symbolic link standing at its name and never writes through
// it: the file the link points to, wherever it lies, stays as it was.
#include "AppFixture.h"

#include "dictionary/DicItem.h"
#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"
#include "reference/DictionaryAppWindow.h"
#include "support/PdfFixture.h"
#include "text/Fi_Module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Installs the Poppler page counter for the PDF that the first case writes. At teardown an empty
// counter is installed again, so later tests do not inherit it.
class LinkedNamesTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
        platform::InstallPopplerPageCounter();
    }
    void TearDown() override {
        platform::InstallPdfPageCounter({});
        AppFixture::TearDown();
    }
};

// For each writer, a symbolic link is put at the name it writes, pointing to a file of the same
// name in the outside folder. After the write the name must hold a regular file. The target must
// still read "precious", or, for a dangling link, must still not exist.
TEST_F(LinkedNamesTest, EveryWriterReplacesALinkAtItsName) {
    const struct {
        const char* what;
        const char* name;  ///< where the writer writes, relative to the test folder
        bool dangling;     ///< the link points to a file that does not exist
        std::function<void()> write;
    } cases[] = {
        {"the format file of a dictionary opened without its headword file", "group/Lexicon/format", false,
         [this] {
             QDir().mkpath(folder.PathOf("group/Lexicon/mImg"));
             ASSERT_TRUE(
                 testing_support::WriteTextPdf(folder.PathOf("group/Lexicon/mImg/Lexicon.pdf"), {"ABBAS", "ACER"}));
             folder.WriteFile("group/Lexicon/VelDicImage", "Lexicon.pdf#1\nLexicon.pdf#2\n");
             // Constructing the item over that folder is the write this case checks; it is
             // expected to find four headwords.
             DicItem dic(FolderItem(folder.PathOf("group/Lexicon")), true, 0);
             EXPECT_EQ(dic.HeadWords.size(), 4);
         }},
        {"the error report on the Desktop", "Desktop/Folivant2-Error.txt", true,
         [this] { EXPECT_TRUE(app->Event_UnhandledException("boom")); }},
        {"the main windows' geometry file", "config/Tamlin_SoftWare/Folivant2/MainWindowPrefs", false,
         [] {
             ThisAppModule::MakeMainWindow();
             ThisAppModule::MainWindows[1]->MainWindowPrefs(1);
         }},
        {"a dictionary-group preference file", "config/Tamlin_SoftWare/Folivant2/DictionaryGroup/Latin", false,
         [this] {
             ThisAppModule::MakeMainWindow();
             MainWindow* window = ThisAppModule::MainWindows[1];
             window->DictionaryGroupPrefFi =
                 FolderItem(folder.PathOf("config/Tamlin_SoftWare/Folivant2/DictionaryGroup/Latin"));
             window->DictionaryGroupPref = QStringList{"Lexicon\t1\t0"};
             window->WriteDictionaryGroupPref();
         }},
        {"the lookup window's geometry file", "config/Tamlin_SoftWare/Folivant2/DicAppWinPrefs", true,
         [] { DictionaryAppWindow::Instance()->Pref(1); }},
        {"a file copied into a folder", "export/notes.txt", false,
         [this] {
             const QString source = folder.WriteFile("source/notes.txt", "notes");
             EXPECT_FALSE(
                 Fi_Module::mFiMod_CopyFileOrFolderTo_Complete(FolderItem(source), FolderItem(folder.PathOf("export")))
                     .IsNull());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = folder.PathOf(QString::fromUtf8(c.name));
        // The target lies under outside with the name's last part, so each case links to its own
        // file.
        const QString target = folder.PathOf(QStringLiteral("outside/%1").arg(QFileInfo(name).fileName()));
        QDir().mkpath(QFileInfo(name).path());
        QDir().mkpath(QFileInfo(target).path());
        if (!c.dangling) {
            folder.WriteFile(QStringLiteral("outside/%1").arg(QFileInfo(name).fileName()), "precious");
        }
        // Made before the write runs, so the writer meets the link at its name.
        ASSERT_TRUE(QFile::link(target, name));

        c.write();
        // Windows opened by the write are closed before the checks, whichever case it was.
        CloseAllMainWindows();

        EXPECT_FALSE(QFileInfo(name).isSymLink());
        EXPECT_TRUE(QFileInfo(name).isFile());
        if (c.dangling) {
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            EXPECT_EQ(folder.ReadFile(QStringLiteral("outside/%1").arg(QFileInfo(name).fileName())), "precious");
        }
        // Reports shown by a case, such as the error report's, are cleared so they do not carry
        // into the next case.
        dialogs.shown.clear();
    }
}
