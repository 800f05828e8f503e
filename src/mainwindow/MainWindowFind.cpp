// Find in the PDF shown.
#include "mainwindow/MainWindow.h"

void MainWindow::SearchOptionBV_Action() {}

void MainWindow::SearchOptionBV_Open() {}

bool MainWindow::SearchPDF_KeyDown(const QString&) {
    return false;
}
