// The dictionary-group preference file of the window's current group.
#include "mainwindow/MainWindow.h"

void MainWindow::WriteDictionaryGroupPref() {
    // No group can be chosen yet in this window, so no group file is ever bound: nothing to write.
}
