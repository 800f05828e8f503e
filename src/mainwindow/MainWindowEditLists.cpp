// The edition side: the three lists, their edit fields and buttons, and saving the index files.
#include "mainwindow/MainWindow.h"

void MainWindow::LB_Change(int) {}

void MainWindow::EditBT_Action(int) {}

void MainWindow::EditTF_TextChange(int) {}

void MainWindow::SaveBT_Action(int) {}

void MainWindow::RecountBV_Action() {}

void MainWindow::Edit_MakeLists() {}
