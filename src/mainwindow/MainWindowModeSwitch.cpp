// The switch between browse mode and dictionary edition mode, and the headword window's check box.
#include "appservices/ThisAppModule.h"
#include "display/HeadWordWin.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"

#include <algorithm>

namespace {

/// The edition panel takes the window's left part; the page view gives up that much of its width.
constexpr int kEditionPanelRoom = 400;

}  // namespace

QWidget* MainWindow::ViewerInUse() const {
    return ViewerIndex == 0 ? static_cast<QWidget*>(viewer) : Viewer_Canvas;
}

QWidget* MainWindow::KeyboardHome() const {
    if (CurrentMode == 0) {
        return SearchTF;
    }
    const int tab = EditTabPanel->Value();
    return tab == 1 ? static_cast<QWidget*>(RecountTF) : EditTF(tab == 2 ? 2 : 0);
}

void MainWindow::GiveChosenTabTheKeyboard() {
    // In browse mode the panel is out of sight and the search field keeps the keys.
    if (CurrentMode == 1) {
        KeyboardHome()->setFocus();
    }
}

void MainWindow::ModeConfiguration(int mode) {
    if (DicGrPU->ListIndex() == -1 || DicPU->ListIndex() == -1) {
        return;
    }
    // The viewer in use is the one moved both ways: the other lies hidden at 5 x 5, and moving it instead
    // would leave the page under the edition panel.
    if (mode == 0) {
        if (CurrentMode == 0) {
            return;
        }
        if (!Edit_AskToSaveChanges()) {
            return;
        }
        // Choices made since the group was chosen (a page width, an opened dictionary) live in its lines
        // only: saved before the lines are read back, or they would be lost for good at the next save.
        WriteDictionaryGroupPref();
        for (int i = 0; i < 3; ++i) {
            LB(i)->DeleteAllRows();
        }
        EditFolder = platform::Descriptor();
        for (int i = 0; i < 3; ++i) {
            EditTF(i)->setText(QString());
        }
        QWidget* page = ViewerInUse();
        EditTabPanel->hide();
        QRect panel = EditTabPanel->geometry();
        panel.moveLeft(-405);
        panel.setHeight(std::max(0, page->y() + page->height() - 20));
        layout_->Replace(EditTabPanel, panel);
        BrowsePL->setEnabled(true);
        BrowsePL->setVisible(true);
        QRect bounds = page->geometry();
        bounds.moveLeft(0);
        bounds.setWidth(Width());
        layout_->Replace(page, bounds);
        MakeDicPU(DicGrPU->RowTag(DicGrPU->ListIndex()));
        DicPU->SetListIndex(CurrentDicItemNum);
        CurrentMode = 0;
        if (ThisAppModule::HeadWordWinShown) {
            if (HeadWordWin* window = HeadWordWin::Existing()) {
                window->close();
            }
        }
        // The field that had the keyboard is gone with the edition panel.
        KeyboardHome()->setFocus();
        return;
    }
    setWindowTitle(QString());
    if (CurrentMode == 1) {
        return;
    }
    const bool active = isActiveWindow();
    BrowsePL->setEnabled(false);
    BrowsePL->setVisible(false);
    QWidget* page = ViewerInUse();
    QRect bounds = page->geometry();
    bounds.moveLeft(bounds.left() + kEditionPanelRoom);
    bounds.setWidth(std::max(0, bounds.width() - kEditionPanelRoom));
    layout_->Replace(page, bounds);
    QRect panel = EditTabPanel->geometry();
    panel.moveLeft(5);
    layout_->Replace(EditTabPanel, panel);
    EditTabPanel->setVisible(true);
    CurrentMode = 1;
    Edit_MakeLists();
    // The fill shows its first page, which may have switched the viewers: the one parked at 0 x 0 no
    // longer tells where the page lies.
    const QPoint place(Left() + ViewerInUse()->x() + 10, Top() + 15);
    HeadWordWin* window = HeadWordWin::Instance(this, place);
    window->SetTop(place.y());
    window->SetLeft(place.x());
    window->show();
    // The search field that had the keyboard is hidden with the browse bar: the edition's field takes it. The
    // headword window only shows what is typed; a platform that activates it when it shows gives the keys
    // back to this window.
    KeyboardHome()->setFocus();
    if (active && !isActiveWindow()) {
        activateWindow();
    }
}

bool MainWindow::_FileEditDictionaryMode_Action() {
    ModeConfiguration(1);
    return true;
}

bool MainWindow::_FileBrowsemode_Action() {
    ModeConfiguration(0);
    return true;
}

void MainWindow::HeadwordWinCB_Action() {
    HeadWordWin* window = HeadWordWin::Instance(this);
    if (HeadwordWinCB->isChecked()) {
        window->show();
    } else {
        window->hide();
    }
}

void MainWindow::HeadWordWinFollowsThisWindow() {
    // Only a window in dictionary edition mode shows the strip; a window being browsed leaves it where it is.
    if (CurrentMode != 1) {
        return;
    }
    if (HeadWordWin* window = HeadWordWin::Existing()) {
        window->Serve(this);
    }
}

void MainWindow::HeadWordWinLeavesThisWindow() {
    HeadWordWin* window = HeadWordWin::Existing();
    if (!window || window->Served() != this) {
        return;
    }
    // The strip outlives the window that showed it: another window in dictionary edition mode takes it over.
    const auto inEdition = [this](MainWindow* other) { return other && other != this && other->CurrentMode == 1; };
    MainWindow* heir = inEdition(ThisAppModule::ActiveMainWindow) ? ThisAppModule::ActiveMainWindow : nullptr;
    for (int i = 1; !heir && i < static_cast<int>(ThisAppModule::MainWindows.size()); ++i) {
        if (inEdition(ThisAppModule::MainWindows[i])) {
            heir = ThisAppModule::MainWindows[i];
        }
    }
    if (heir) {
        window->Serve(heir);
    }
}
