// The page commands: the page buttons and the page menu.
#include "mainwindow/MainWindow.h"

void MainWindow::PageBT_Action(int) {}
