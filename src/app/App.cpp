/*
 * Runs the application's start-up: it opens the string, file and app modules, settles a writable
 * home folder, makes the dictionary-group and preference folders, writes the manuals, and makes
 * the first main window. A label is appended to CheckError after each step, and both the shown and
 * the written error report include those labels. The constructor routes ErrorReport's writer
 * through whichever App is current. The menu-item accessors look items up by name in the shared
 * menu bar and throw when one is missing.
 */
#include "app/App.h"

#include "app/Ending.h"
#include "app/MainWindowMaker.h"
#include "appservices/ErrorReport.h"
#include "appservices/Resources.h"
#include "appservices/ThisAppModule.h"
#include "platform/Dialogs.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"
#include "text/StringModule.h"

#include <QFileInfo>

namespace {

// Set by the constructor, and cleared by the destructor only while it still points at that object.
App* current = nullptr;

// Makes the folder when nothing of that name exists; an existing item (even a file) is taken as it is.
void MakeFolderWhenMissing(const FolderItem& folder) {
    // CreateAsFolder is tried only when nothing exists at that path. A failed creation throws an
    // IOException naming the native path.
    if (!folder.Exists() && !folder.CreateAsFolder()) {
        throw platform::IOException(QStringLiteral("The folder \"%1\" could not be created.").arg(folder.NativePath()));
    }
}

}  // namespace

// The program folder is used only when it is a directory that can be written. Otherwise the data
// folder is used, and the null item is returned when it is null or the create call fails.
FolderItem ApplicationHomeFolder() {
    FolderItem programFolder = platform::GetSpecialFolder(platform::SpecialFolder::ApplicationFolder);
    if (!programFolder.IsNull() && programFolder.Directory() && QFileInfo(programFolder.NativePath()).isWritable()) {
        return programFolder;
    }
    FolderItem dataFolder = platform::GetSpecialFolder(platform::SpecialFolder::ApplicationData);
    if (dataFolder.IsNull() || !dataFolder.CreateAsFolder()) {
        return {};
    }
    return dataFolder;
}

App::App() : ManualSource(&Manual), LexivaraSource(&Lexivara) {
    current = this;
    MenuBar().SetApplicationHost(this);
    MenuBar().SetQuitCommand(&Ending::Quit);
    // The writer looks up the current App at the time of the report rather than capturing this. It
    // returns false when no App exists, so nothing is reported then.
    ErrorReport::SetReportWriter([](const QString& message) {
        App* app = App::Current();
        return app && app->Event_UnhandledException(message);
    });
}

App::~App() {
    // The menu host and current are cleared only while they still point here, so a newer App keeps
    // its bindings.
    if (MainMenuBar::Instance().ApplicationHost() == this) {
        MainMenuBar::Instance().SetApplicationHost(nullptr);
    }
    if (current == this) {
        current = nullptr;
    }
}

App* App::Current() {
    return current;
}

// The modules must open first, since the steps below read Fi_Module's preference container and
// fill ThisAppModule's folders. A null child for the dictionary-group folder ends start-up early,
// with no manuals and no main window.
void App::Event_Open() {
    StringModule::mStrMod_OpenThisModule();
    CheckError << QStringLiteral("mStrMod_OpenThisModule");
    Fi_Module::mFiMod_OpenThisModule();
    CheckError << QStringLiteral("mFiMod_OpenThisModule");
    ThisAppModule::OpenThisAppModule();
    CheckError << QStringLiteral("mFiMod_OpenThisModule");

    FolderItem home = ApplicationHomeFolder();
    if (home.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("The folder that holds the application is missing."));
    }
    ThisAppModule::DicGroupeFolder = home.ExactChild(QStringLiteral("DictionaryGroupFolder"));
    if (ThisAppModule::DicGroupeFolder.IsNull()) {
        return;
    }
    MakeFolderWhenMissing(ThisAppModule::DicGroupeFolder);
    CheckError << QStringLiteral("DictionaryGroupFolder");

    if (Fi_Module::pFiMod_UserPrefContainer.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("The preference container is missing."));
    }
    ThisAppModule::MyPreferencesFolder = Fi_Module::pFiMod_UserPrefContainer.ExactChild(QStringLiteral("Folivant2"));
    MakeFolderWhenMissing(ThisAppModule::MyPreferencesFolder);
    CheckError << QStringLiteral("MyPreferencesFolder");

    ThisAppModule::MyDicGroupPrefFolder =
        ThisAppModule::MyPreferencesFolder.ExactChild(QStringLiteral("DictionaryGroup"));
    MakeFolderWhenMissing(ThisAppModule::MyDicGroupPrefFolder);

    SpecialDictionaryAppWindow().SetEnabled(true);
    CheckError << QStringLiteral("MyDicGroupPrefFolder");
    CheckError << QStringLiteral("TargetWindows");

    MakeManual();
    CheckError << QStringLiteral("MakeManual");

    ThisAppModule::MakeMainWindow();
    CheckError << QStringLiteral("MakeMainWindow");
}

bool App::Event_UnhandledException(const QString& message) {
    // In the message box, the breadcrumbs are joined with '\r' and follow the message directly.
    // The file written to the Desktop uses '\n' instead.
    const QString shown =
        QStringLiteral("Something wrong !") + QLatin1Char('\n') + message + CheckError.join(QLatin1Char('\r'));
    platform::MsgBox(shown);

    FolderItem desktop = platform::GetSpecialFolder(platform::SpecialFolder::Desktop);
    if (desktop.IsNull()) {
        return false;
    }
    FolderItem report = desktop.ExactChild(QString::fromLatin1(kErrorReportName));
    platform::WholeFileWriter out(report.NativePath());
    const QByteArray bytes = message.toUtf8() + '\n' + CheckError.join(QLatin1Char('\n')).toUtf8() + '\n';
    // Open, Write and Commit stop at the first failure. The result is true only when the box was
    // shown and the file was committed.
    if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
        return false;
    }
    return true;
}

void App::MakeManual() {
    const QString notExported = QStringLiteral("The manuals are not exported. ");
    FolderItem home = ApplicationHomeFolder();
    if (home.IsNull()) {
        platform::MsgBox(notExported);
        return;
    }
    const FolderItem manualFi = home.ExactChild(QStringLiteral("Manual.pdf"));
    const FolderItem lexivaraFi = home.ExactChild(QStringLiteral("Lexivara.pdf"));
    bool allWritten = true;
    // Pairs each target file with its source function, so both documents go through the same loop.
    const std::pair<const FolderItem*, std::function<QByteArray()>*> documents[] = {
        {&manualFi, &ManualSource},
        {&lexivaraFi, &LexivaraSource},
    };
    for (const auto& [file, source] : documents) {
        // An existing file is left as it is, even if it is older or different.
        if (file->Exists()) {
            continue;
        }
        // An empty std::function yields empty bytes, so an unset source is treated the same as a
        // failed read.
        const QByteArray content = *source ? (*source)() : QByteArray();
        // A document that could not be read is not written as an empty file, which would then stand
        // in its place at every later start.
        if (content.isEmpty()) {
            allWritten = false;
            continue;
        }
        platform::WriteWholeFile(*file, content);
    }
    // One message is shown at the end, however many documents were skipped.
    if (!allWritten) {
        platform::MsgBox(notExported);
    }
}

MenuItem& App::Item(const QString& name) const {
    // Any missing name throws a NilObjectException naming the item, so callers never receive a
    // null.
    MenuItem* item = MenuBar().Lookup(name);
    if (!item) {
        throw platform::NilObjectException(QStringLiteral("The menu item %1 is missing.").arg(name));
    }
    return *item;
}

MenuItem& App::FileNewmainwindow() const {
    return Item(QStringLiteral("FileNewmainwindow"));
}
MenuItem& App::SpecialOpenpreferencesfolder() const {
    return Item(QStringLiteral("SpecialOpenpreferencesfolder"));
}
MenuItem& App::SpecialDictionaryAppWindow() const {
    return Item(QStringLiteral("SpecialDictionaryAppWindow"));
}
MenuItem& App::DicAppWinMinimize() const {
    return Item(QStringLiteral("DicAppWinMinimize"));
}
MenuItem& App::DicAppWinfromTF() const {
    return Item(QStringLiteral("DicAppWinfromTF"));
}
MenuItem& App::DicAppWinLatin() const {
    return Item(QStringLiteral("DicAppWinLatin"));
}
MenuItem& App::SpecialSearchonDicAppWin() const {
    return Item(QStringLiteral("SpecialSearchonDicAppWin"));
}
MenuItem& App::SpecialAdvanced() const {
    return Item(QStringLiteral("SpecialAdvanced"));
}
MenuItem& App::DictionaryOpenDictionaryGroupFolder() const {
    return Item(QStringLiteral("DictionaryOpenDictionaryGroupFolder"));
}
MenuItem& App::SpecialBurstapdffile() const {
    return Item(QStringLiteral("SpecialBurstapdffile"));
}

MenuItem& App::WindowDicGroupWindow(int index) const {
    // Looks up the entry of that name at the given index, and throws with the index when there is
    // none.
    MenuItem* item = MenuBar().Lookup(QStringLiteral("WindowDicGroupWindow"), index);
    if (!item) {
        throw platform::NilObjectException(QStringLiteral("The Window-menu entry %1 is missing.").arg(index));
    }
    return *item;
}
