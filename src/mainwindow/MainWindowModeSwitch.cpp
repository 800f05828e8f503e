// The switch between browse mode and dictionary edition mode, and the headword window's check box.
#include "display/HeadWordWin.h"
#include "mainwindow/MainWindow.h"

// Until edition mode exists, a dictionary that asks for it (one whose index files were just written)
// stays open in browse mode.
void MainWindow::ModeConfiguration(int) {}

void MainWindow::HeadwordWinCB_Action() {
    HeadWordWin* window = HeadWordWin::Instance();
    if (HeadwordWinCB->isChecked()) {
        window->show();
    } else {
        window->hide();
    }
}
