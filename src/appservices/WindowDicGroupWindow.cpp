/*
 * Builds a Window-menu entry with the hidden template's settings and has the main menu bar install
 * it.
 */
#include "appservices/WindowDicGroupWindow.h"

#include "appservices/MainMenuBar.h"

WindowDicGroupWindow::WindowDicGroupWindow() : MenuItem(QStringLiteral("WindowDicGroupWindow")) {
    SetAutoEnabled(true);
    SetIndex(0);
    SetText(QStringLiteral("MainWindow"));
    SetVisible(false);
    SetKeyboardShortcut(QString());
    MainMenuBar::Instance().InstallClone(this);
}
