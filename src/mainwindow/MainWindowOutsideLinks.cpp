// Outside on-line dictionaries, page functions, the logo and the version.
#include "mainwindow/MainWindow.h"

void MainWindow::LaunchBV_Action() {}

void MainWindow::LaunchBV_Open() {}

void MainWindow::WebBV_Open() {}

void MainWindow::WebBV_Action() {}

void MainWindow::Canvas1_Paint(QPainter&, const QRect&) {}

void MainWindow::Canvas1_DoubleClick(int, int) {}

bool MainWindow::Canvas1_MouseDown(int, int) {
    return false;
}

void MainWindow::Canvas1_MouseUp(int, int) {}

void MainWindow::VersionST_Open() {}
