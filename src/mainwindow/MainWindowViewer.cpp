// The window's PDF view and the headword window switch.
#include "display/HeadWordWin.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"

// Made on the first call only, filling the viewer widget at its current size; every later call
// returns that same view.
QWidget* MainWindow::viewer_GetView() {
    if (!PDFView) {
        PDFView = new MyPDFView(0, 0, viewer->width(), viewer->height(), viewer);
    }
    return PDFView;
}

void MainWindow::HeadwordWinCB_Action() {
    HeadWordWin* window = HeadWordWin::Instance();
    // The box's check state alone decides which.
    if (HeadwordWinCB->isChecked()) {
        window->show();
    } else {
        window->hide();
    }
}
