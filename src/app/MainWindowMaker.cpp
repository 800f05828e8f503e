#include "app/MainWindowMaker.h"

#include "appservices/ThisAppModule.h"
#include "appservices/WindowDicGroupWindow.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"

namespace ThisAppModule {

void MakeMainWindow() {
    bool allTaken = true;
    for (int i = 1; i <= 9; ++i) {
        if (!MainWindows[i]) {
            allTaken = false;
        }
    }
    if (allTaken) {
        platform::MsgBox(QStringLiteral("You cant make more than 9 main windows."));
        return;
    }
    // Built, opened and shown before it gets its slot; a failure here leaves no slot and no entry.
    auto* window = new MainWindow();
    int slot = 1;
    while (MainWindows[slot]) {
        ++slot;
    }
    MainWindows[slot] = window;
    window->MyMainWinIDNum = slot;

    auto* entry = new WindowDicGroupWindow();
    entry->SetIndex(slot);
    entry->SetText(QStringLiteral("Main window ") + QString::number(slot));
    entry->SetKeyboardShortcut(QString::number(slot));
    entry->SetVisible(true);
}

}  // namespace ThisAppModule
