// The window's commands that open the dictionary tools, and their enabling rule.
#include "appservices/MenuItem.h"
#include "mainwindow/MainWindow.h"
#include "tools/ChangeDictionaryOrderDlg.h"
#include "tools/ExpDicDlg.h"

bool MainWindow::_DictionarySetdictionarygroup_Action() {
    // Checked again here: a command can arrive without the menu having been brought up to date. In
    // edition mode the dialog would take the edited dictionary's slot from under the edition lists.
    if (DicGrPU->ListIndex() == -1 || CurrentMode != 0) {
        return true;
    }
    ChangeDictionaryOrderDlg* dialog = ChangeDictionaryOrderDlg::Instance();
    dialog->ObjMainWindow = this;
    dialog->MakeList();
    dialog->Show();
    return true;
}

bool MainWindow::_DictionaryExportdictionaries_Action() {
    ExpDicDlg::Instance()->Show();
    return true;
}

void MainWindow::EnableToolCommands() {
    if (MenuItem* item = DictionarySetdictionarygroup()) {
        item->SetEnabled(DicGrPU->ListIndex() != -1 && CurrentMode == 0);
    }
}
