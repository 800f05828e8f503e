// The application's menu commands and its menu-enabling rule.
#include "app/App.h"
#include "app/MainWindowMaker.h"
#include "appservices/Resources.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "platform/Screens.h"
#include "reference/DictionaryAppWindow.h"
#include "text/Fi_Module.h"
#include "tools/AdvancedWindow.h"

#include <algorithm>

namespace {

// Returns the folder unchanged when it is set; a null folder throws NilObjectException naming the
// variable (for example "DicGroupeFolder is not set."), so the caller launches nothing and the
// failure goes to whatever guard runs the command.
const FolderItem& RequireFolder(const FolderItem& folder, const char* what) {
    if (folder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("%1 is not set.").arg(QLatin1String(what)));
    }
    return folder;
}

// Puts a main window 10 points from the area's left edge and 30 below its top, frame included, and shortens it
// when it would reach beyond the area's bottom. The window's Height is that of its content; what the window adds
// to it (its title bar and frame, its menu-bar row) counts as well, so the whole window ends inside the area. The
// width never changes.
void PlaceInArea(MainWindow& window, const QRect& area) {
    window.SetLeft(area.left() + 10);
    window.SetTop(area.top() + 30);
    // Worked example: with a 1000-high area and a window that adds 40 for its frame and menu row,
    // highest is 1000 - 30 - 40 = 930. A 1000-high window shrinks to 930; a 600-high one keeps its
    // height.
    const int added = window.frameGeometry().height() - window.Height();
    const int highest = area.height() - 30 - added;
    if (window.Height() > highest) {
        window.SetHeight(highest);
    }
}

}  // namespace

void App::_ApplicationAddMenuHandlers() {
    // Adapts a member that takes no argument to the handler form, which receives the chosen item's
    // index, and drops that index; WindowDicGroupWindow needs its index and is bound by hand
    // below.
    auto bind = [this](const char* name, bool (App::*handler)()) {
        handlers_.Bind(QLatin1String(name), [this, handler](int) { return (this->*handler)(); });
    };
    bind("FileNewmainwindow", &App::_FileNewmainwindow_Action);
    bind("SpecialOpenpreferencesfolder", &App::_SpecialOpenpreferencesfolder_Action);
    handlers_.Bind(QStringLiteral("WindowDicGroupWindow"),
                   [this](int index) { return _WindowDicGroupWindow_Action(index); });
    bind("specialDictionaryAppWindow", &App::_specialDictionaryAppWindow_Action);
    bind("DicAppWinMinimize", &App::_DicAppWinMinimize_Action);
    bind("DicAppWinfromTF", &App::_DicAppWinfromTF_Action);
    bind("SpecialAdvanced", &App::_SpecialAdvanced_Action);
    bind("DictionaryOpenDictionaryGroupFolder", &App::_DictionaryOpenDictionaryGroupFolder_Action);
    bind("SpecialBurstapdffile", &App::_SpecialBurstapdffile_Action);
    bind("SpecialMinimizeMainWindow", &App::_SpecialMinimizeMainWindow_Action);
    bind("FitToScreen", &App::_FitToScreen_Action);
    bind("MoveTo2dWin", &App::_MoveTo2dWin_Action);
}

// The loop starts at 1 because MakeMainWindow fills only slots 1 to 9, and only filled slots
// enable their entry. The three DicAppWin items follow DicAppWinShown, so they are off while the
// lookup window is not shown.
void App::Event_EnableMenuItems() {
    FileNewmainwindow().SetEnabled(true);
    SpecialOpenpreferencesfolder().SetEnabled(true);
    for (int i = 1; i < static_cast<int>(ThisAppModule::MainWindows.size()); ++i) {
        if (ThisAppModule::MainWindows[i]) {
            WindowDicGroupWindow(i).SetEnabled(true);
        }
    }
    SpecialSearchonDicAppWin().SetEnabled(true);
    SpecialBurstapdffile().SetEnabled(true);
    DicAppWinMinimize().SetEnabled(ThisAppModule::DicAppWinShown);
    DicAppWinfromTF().SetEnabled(ThisAppModule::DicAppWinShown);
    DicAppWinLatin().SetEnabled(ThisAppModule::DicAppWinShown);
    SpecialAdvanced().SetEnabled(true);
    DictionaryOpenDictionaryGroupFolder().SetEnabled(true);
}

// Answers false where the other commands answer true. MainMenuBar::Dispatch treats false as not
// handled and passes the choice on, and RunPlatformAction has no action for this name.
bool App::_FileNewmainwindow_Action() {
    ThisAppModule::MakeMainWindow();
    return false;
}

// The index is the one the chosen entry carries, which MakeMainWindow sets to the window's slot.
// An index out of range, or a slot emptied since, shows nothing, and the choice still counts as
// handled.
bool App::_WindowDicGroupWindow_Action(int index) {
    if (index >= 0 && index < static_cast<int>(ThisAppModule::MainWindows.size())) {
        if (MainWindow* window = ThisAppModule::MainWindows[index]) {
            window->Show();
        }
    }
    return true;
}

bool App::_SpecialOpenpreferencesfolder_Action() {
    // The folder is handed to the desktop service installed at start-up, which opens it outside
    // the program.
    platform::desktop().Launch(RequireFolder(ThisAppModule::MyPreferencesFolder, "MyPreferencesFolder"));
    return true;
}

bool App::_DictionaryOpenDictionaryGroupFolder_Action() {
    platform::desktop().Launch(RequireFolder(ThisAppModule::DicGroupeFolder, "DicGroupeFolder"));
    return true;
}

bool App::_specialDictionaryAppWindow_Action() {
    DictionaryAppWindow::Instance()->Show();
    return true;
}

bool App::_DicAppWinMinimize_Action() {
    DictionaryAppWindow::Instance()->Minimize();
    return true;
}

// Only reachable while enabled, and Event_EnableMenuItems enables it only while DicAppWinShown is
// set.
bool App::_DicAppWinfromTF_Action() {
    DictionaryAppWindow::Instance()->Search();
    return true;
}

bool App::_SpecialAdvanced_Action() {
    AdvancedWindow::Instance()->Show();
    return true;
}

bool App::_SpecialBurstapdffile_Action() {
    // Two choosers run in order, and cancelling either one (a null FolderItem) ends the command
    // with nothing split. Under the no-user dialogs that Ending installs, both choosers come back
    // null, so no split starts.
    platform::MsgBox(QStringLiteral("Please select a pdf file which you want to split."));
    const FolderItem pdf = platform::dialogs().GetOpenFolderItem(FileTypes1::Pdf().DialogFilter());
    if (pdf.IsNull()) {
        return true;
    }
    platform::MsgBox(QStringLiteral("Where do you want to save the separated files ? Please select a folder. "));
    const FolderItem folder = platform::dialogs().SelectFolder(QString());
    if (folder.IsNull()) {
        return true;
    }
    // The split tells the user itself how it went; it runs beside the window and ends with the program.
    Fi_Module::mFiMod_SplitPDF(pdf, folder, this);
    return true;
}

bool App::_SpecialMinimizeMainWindow_Action() {
    // Does nothing without an active main window; otherwise only the size drops to the window's
    // minimum, and its position stays.
    if (MainWindow* window = ThisAppModule::ActiveMainWindow) {
        window->SetWidth(window->MinWidth());
        window->SetHeight(window->MinHeight());
    }
    return true;
}

bool App::_FitToScreen_Action() {
    // Every main window is placed at the same point on screen 0, so the windows end up stacked on
    // one another.
    const QRect area = platform::ScreenAvailableArea(0);
    for (MainWindow* window : ThisAppModule::MainWindows) {
        if (window) {
            PlaceInArea(*window, area);
        }
    }
    return true;
}

bool App::_MoveTo2dWin_Action() {
    // With a single screen nothing moves; otherwise every main window goes onto screen index 1 the
    // way FitToScreen places them on screen 0.
    if (platform::ScreenCount() == 1) {
        return true;
    }
    const QRect area = platform::ScreenAvailableArea(1);
    for (MainWindow* window : ThisAppModule::MainWindows) {
        if (window) {
            PlaceInArea(*window, area);
        }
    }
    return true;
}
