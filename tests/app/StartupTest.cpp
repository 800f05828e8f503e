// Start-up order, breadcrumbs, the folders it makes and the documents it exports.
#include "AppFixture.h"

#include "appservices/ErrorReport.h"
#include "appservices/Resources.h"

#include <QFileInfo>

namespace {

// The breadcrumbs Event_Open appends to CheckError during a full start, in order;
// mFiMod_OpenThisModule appears twice. A start that stops after k steps leaves exactly the first k
// names, which the failure test takes as a prefix.
const QStringList kCompleteBreadcrumbs = {
    "mStrMod_OpenThisModule", "mFiMod_OpenThisModule", "mFiMod_OpenThisModule", "DictionaryGroupFolder",
    "MyPreferencesFolder",    "MyDicGroupPrefFolder",  "TargetWindows",         "MakeManual",
    "MakeMainWindow",
};

}  // namespace

// Unlike the slot tests, these tests do not open folders first; each one drives Event_Open or
// MakeManual itself.
class StartupTest : public AppFixture {};

TEST_F(StartupTest, FirstStartMakesFoldersDocumentsAndOneWindow) {
    app->Event_Open();

    // A full first start leaves all nine breadcrumbs, makes the group folder under the program
    // folder and makes the preference folders under the configuration folder.
    EXPECT_EQ(app->CheckError, kCompleteBreadcrumbs);
    EXPECT_TRUE(QFileInfo(programFolder + "/DictionaryGroupFolder").isDir());
    EXPECT_TRUE(QFileInfo(configFolder + "/Tamlin_SoftWare/Folivant2").isDir());
    EXPECT_TRUE(QFileInfo(configFolder + "/Tamlin_SoftWare/Folivant2/DictionaryGroup").isDir());
    EXPECT_EQ(ThisAppModule::DicGroupeFolder.NativePath(), programFolder + "/DictionaryGroupFolder");
    EXPECT_EQ(ThisAppModule::MyDicGroupPrefFolder.NativePath(),
              configFolder + "/Tamlin_SoftWare/Folivant2/DictionaryGroup");
    EXPECT_TRUE(app->SpecialDictionaryAppWindow().Enabled());

    // The two documents are real PDFs made by the build.
    for (const char* name : {"Manual.pdf", "Lexivara.pdf"}) {
        // Both exported documents begin with the PDF signature, which shows the build's real bytes
        // were written.
        const QByteArray bytes = folder.ReadFile(QStringLiteral("program/") + name);
        EXPECT_TRUE(bytes.startsWith("%PDF")) << name;
    }
    EXPECT_EQ(folder.ReadFile("program/Manual.pdf"), Manual());

    EXPECT_EQ(OpenSlotCount(), 1);
    ASSERT_TRUE(ThisAppModule::MainWindows[1]);
    EXPECT_EQ(ThisAppModule::MainWindows[1]->MyMainWinIDNum, 1);
    // On failure the dialog texts are joined and printed, so an unexpected box can be read from
    // the test log.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

// Items already present under the expected names are kept as they are, whatever their kind. A file
// stands where the group folder goes, the old manual is not overwritten, and a folder with the
// companion PDF's name stays in place. Start-up still completes every step.
TEST_F(StartupTest, ExistingItemsAreTakenUnchangedEvenAFile) {
    folder.WriteFile("program/DictionaryGroupFolder", "not a folder");
    folder.WriteFile("program/Manual.pdf", "old manual");
    folder.MakeFolder("program/Lexivara.pdf");
    folder.MakeFolder("config/Tamlin_SoftWare/Folivant2/DictionaryGroup");

    app->Event_Open();

    EXPECT_EQ(app->CheckError, kCompleteBreadcrumbs);
    EXPECT_TRUE(QFileInfo(programFolder + "/DictionaryGroupFolder").isFile());
    EXPECT_EQ(folder.ReadFile("program/Manual.pdf"), QByteArray("old manual"));
    EXPECT_TRUE(QFileInfo(programFolder + "/Lexivara.pdf").isDir());
    EXPECT_EQ(OpenSlotCount(), 1);
}

TEST_F(StartupTest, ReadOnlyProgramFolderMovesGroupsAndDocumentsToTheDataFolder) {
    QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If the folder still reports writable after its write bit is removed, the case cannot be
    // arranged here, so the test is skipped.
    if (QFileInfo(programFolder).isWritable()) {
        GTEST_SKIP() << "the file system lets this user write anywhere";
    }
    app->Event_Open();
    // Write permission is restored right after Event_Open and before the expectations, so the
    // fixture can remove the folder afterwards.
    QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString data = folder.PathOf("data");
    // With the program folder read-only, the group folder and the documents are placed under the
    // data folder instead.
    EXPECT_EQ(ThisAppModule::DicGroupeFolder.NativePath(), data + "/DictionaryGroupFolder");
    EXPECT_TRUE(QFileInfo(data + "/Manual.pdf").isFile());
    EXPECT_EQ(app->CheckError, kCompleteBreadcrumbs);
}

TEST_F(StartupTest, WithoutAProgramFolderGroupsAndDocumentsGoToTheDataFolder) {
    // An empty FolderItem for the program folder has the same outcome as a read-only one, and the
    // data folder's group folder is created as needed.
    platform::OverrideSpecialFolder(platform::SpecialFolder::ApplicationFolder, FolderItem());
    app->Event_Open();
    const QString data = folder.PathOf("data");
    EXPECT_EQ(ThisAppModule::DicGroupeFolder.NativePath(), data + "/DictionaryGroupFolder");
    EXPECT_TRUE(QFileInfo(data + "/DictionaryGroupFolder").isDir());
    EXPECT_TRUE(QFileInfo(data + "/Manual.pdf").isFile());
    EXPECT_EQ(app->CheckError, kCompleteBreadcrumbs);
}

// Each case arranges one failure and starts a fresh App under ErrorReport::Guard. Start-up must
// stop after stepsDone breadcrumbs, make no window and no manual, and report those breadcrumbs in
// the box and in the Desktop report.
TEST_F(StartupTest, FailureStopsStartUpAndTheReportShowsTheStepsDone) {
    struct Case {
        const char* what;
        std::function<void(testing_support::TestFolder&)> arrange;
        int stepsDone;
    };
    // With neither a program folder nor a data folder, start-up stops after the three open-module
    // breadcrumbs. With a file where the preference container should be, it also finishes
    // DictionaryGroupFolder and stops in MyPreferencesFolder, so four steps are done.
    const Case cases[] = {
        {"no folder can hold the groups",
         [](testing_support::TestFolder&) {
             platform::OverrideSpecialFolder(platform::SpecialFolder::ApplicationFolder, FolderItem());
             platform::OverrideSpecialFolder(platform::SpecialFolder::ApplicationData, FolderItem());
         },
         3},
        // A file where the preference container's "Folivant2" folder must be made.
        {"the preference container is a file",
         [](testing_support::TestFolder& f) { f.WriteFile("config/Tamlin_SoftWare", "a file, not a folder"); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own TestFolder and its own special-folder overrides, so one case's
        // files cannot reach the next.
        testing_support::TestFolder own;
        Override(platform::SpecialFolder::ApplicationFolder, own.MakeFolder("program"));
        Override(platform::SpecialFolder::Preferences, own.MakeFolder("config"));
        Override(platform::SpecialFolder::Desktop, own.MakeFolder("Desktop"));
        platform::OverrideSpecialFolder(platform::SpecialFolder::ApplicationData, FolderItem(own.PathOf("data")));
        c.arrange(own);
        // The state is reset and the App is rebuilt after arrange, so the case's overrides are in
        // force when the App starts. Boxes left from the fixture are then cleared.
        ResetState();
        app = std::make_unique<App>();
        app->_ApplicationAddMenuHandlers();
        dialogs.shown.clear();

        // Guard catches the start-up failure and reports it, so the test inspects the box and the
        // file instead of receiving an exception.
        ErrorReport::Guard([this] { app->Event_Open(); });

        const QStringList done = kCompleteBreadcrumbs.mid(0, c.stepsDone);
        EXPECT_EQ(app->CheckError, done);
        EXPECT_EQ(OpenSlotCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(own.PathOf("program/Manual.pdf")));
        EXPECT_FALSE(QFileInfo::exists(own.PathOf("data/Manual.pdf")));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith("Something wrong !\n"));
        // In the box the breadcrumbs are joined by carriage returns. For stepsDone 3 it ends with
        // mStrMod_OpenThisModule\rmFiMod_OpenThisModule\rmFiMod_OpenThisModule.
        EXPECT_TRUE(dialogs.shown[0].endsWith(done.join('\r'))) << dialogs.shown[0].toStdString();
        const QByteArray report = own.ReadFile(QStringLiteral("Desktop/") + kErrorReportName);
        // In the report file the same breadcrumbs stand one per line, preceded by a newline and
        // followed by a final newline.
        EXPECT_TRUE(report.endsWith('\n' + done.join('\n').toUtf8() + '\n')) << report.toStdString();
    }
}

// MakeManual writes a document only where no file exists yet. The existing manual is kept although
// its bytes differ from the source, and the absent companion file is written from its source.
TEST_F(StartupTest, MakeManualWritesOnlyMissingDocuments) {
    folder.WriteFile("program/Manual.pdf", "a manual of another version");
    // The two source hooks replace the bytes MakeManual would export, so the test controls what
    // gets written.
    app->ManualSource = [] { return QByteArray("manual from the resources"); };
    app->LexivaraSource = [] { return QByteArray("companion"); };

    app->MakeManual();

    EXPECT_EQ(folder.ReadFile("program/Manual.pdf"), QByteArray("a manual of another version"));
    EXPECT_EQ(folder.ReadFile("program/Lexivara.pdf"), QByteArray("companion"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(StartupTest, UnreadableDocumentIsNotWrittenAsAnEmptyFile) {
    // An empty byte array counts as unreadable. That document is skipped rather than written as an
    // empty file, the other is still written, and one box reports it.
    app->ManualSource = [] { return QByteArray(); };
    app->LexivaraSource = [] { return QByteArray("companion"); };

    app->MakeManual();

    EXPECT_FALSE(QFileInfo::exists(programFolder + "/Manual.pdf"));
    EXPECT_EQ(folder.ReadFile("program/Lexivara.pdf"), QByteArray("companion"));
    EXPECT_EQ(dialogs.shown, QStringList{"The manuals are not exported. "});
}

// Each picture accessor returns the same cached pixmap on every call, as the equal cacheKey shows.
// FileTypes1::Pdf returns one shared object carrying the MIME name, a four-character Mac type and
// a *.pdf dialog filter.
TEST(ResourcesTest, PicturesAreHeldAndTheFileTypeIsFixed) {
    for (auto accessor :
         {&cmd_FillHeight, &cmd_FillWidth, &GoBacksmall, &GoForwardsmall, &GoTopsmall, &GoBottomsmall, &Tamlin_Logo}) {
        const QPixmap first = accessor();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(accessor().cacheKey(), first.cacheKey());
    }
    EXPECT_EQ(&FileTypes1::Pdf(), &FileTypes1::Pdf());
    EXPECT_EQ(FileTypes1::Pdf().Name, "application/pdf");
    EXPECT_EQ(FileTypes1::Pdf().MacType, "PDF ");
    EXPECT_EQ(FileTypes1::Pdf().DialogFilter(), "application/pdf (*.pdf)");
    EXPECT_FALSE(Lexivara().isEmpty());
    // The companion document's bytes are non-empty and identical from one call to the next.
    EXPECT_EQ(Lexivara(), Lexivara());
}
