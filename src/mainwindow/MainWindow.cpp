#include "mainwindow/MainWindow.h"

#include "appservices/ErrorReport.h"
#include "appservices/MainMenuBar.h"
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/ControlLayout.h"
#include "platform/FirstPlacement.h"
#include "platform/PageFileFolder.h"
#include "platform/PlatformErrors.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <exception>

MainWindow::MainWindow() : placement_(new platform::FirstPlacement(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    // A bad geometry file is reported, but does not keep the window (or any later one) from opening: it opens
    // with what the file gave up to the damage, and the next close writes a sound file again. The report waits
    // until the window is on screen and has its slot: a report standing alone would be the program's last window,
    // and answering it would end the program before it ever showed a window.
    const std::exception_ptr unreadable = ErrorReport::Caught([this] { Event_Open(); });
    show();
    ErrorReport::ReportWhenDone(unreadable);
}

MainWindow::~MainWindow() = default;

DicItem* MainWindow::CurrentDicItem() const {
    if (CurrentDicItemNum < 0 || CurrentDicItemNum >= static_cast<int>(DicItems.size())) {
        return nullptr;
    }
    return DicItems[CurrentDicItemNum].get();
}

void MainWindow::Layout() {
    MainMenuBar::Instance().InstallInto(menuBar());
    content_ = new QWidget(this);
    setCentralWidget(content_);
    content_->resize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight + MenuBarHeight());
    setMinimumSize(kDesignWidth, kDesignHeight + MenuBarHeight());
    setMaximumSize(32000, 32000);
    setWindowTitle(QString());
    setMouseTracking(true);
    content_->setMouseTracking(true);
    layout_ = new platform::ControlLayout(content_);
}

int MainWindow::MenuBarHeight() const {
    const QWidget* bar = menuWidget();
    return bar ? bar->sizeHint().height() : 0;
}

void MainWindow::Event_Open() {
    MainWindowPrefs(0);
}

void MainWindow::Event_Activate() {
    ThisAppModule::ActiveMainWindow = this;
    // In dictionary edition mode the search field is hidden with the browse bar: the keys go to the field the
    // user types into there.
    if (SearchTF) {
        KeyboardHome()->setFocus();
        HeadWordWinFollowsThisWindow();
    }
}

void MainWindow::Event_Close() {
    // The window always gives back its slot, its entry and the active-window reference, so a failed
    // write can neither leave a dead window in the slot table nor block a slot for the rest of the run.
    // The first failure is reported once all of that is done.
    std::exception_ptr failure;
    try {
        // Index 0 is the menu's hidden template, never a window's entry.
        MenuItem* entry = MyMainWinIDNum > 0 ? WindowDicGroupWindow(MyMainWinIDNum) : nullptr;
        if (!entry) {
            throw platform::NilObjectException(
                QStringLiteral("The Window-menu entry %1 is missing.").arg(MyMainWinIDNum));
        }
        entry->Close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (MyMainWinIDNum > 0 && MyMainWinIDNum < static_cast<int>(ThisAppModule::MainWindows.size()) &&
        ThisAppModule::MainWindows[MyMainWinIDNum] == this) {
        ThisAppModule::MainWindows[MyMainWinIDNum] = nullptr;
    }
    if (!failure) {
        try {
            WriteDictionaryGroupPref();
            MainWindowPrefs(1);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (ThisAppModule::ActiveMainWindow == this) {
        ThisAppModule::ActiveMainWindow = nullptr;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void MainWindow::Event_MouseMove(int, int) {
    if (ViewerIndex == 0) {
        if (viewer) {
            viewer->setVisible(true);
        }
    } else if (Viewer_Canvas) {
        Viewer_Canvas->setVisible(true);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        bool mayClose = true;
        ErrorReport::Guard([&] { mayClose = Edit_AskToSaveChanges(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
        closed_ = true;
        ErrorReport::Guard([this] { Event_Close(); });
        ErrorReport::Guard([this] { HeadWordWinLeavesThisWindow(); });
        // The pages this window extracted are its own: nobody else shows them.
        ErrorReport::Guard([this] { platform::RemoveOwnPageFolder(pageFolderName_); });
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ErrorReport::Guard([this] { Event_Activate(); });
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    QMainWindow::mouseMoveEvent(event);
    const QPoint at = content_->mapFrom(this, event->position().toPoint());
    ErrorReport::Guard([this, at] { Event_MouseMove(at.x(), at.y()); });
}

int MainWindow::Left() const {
    return placement_->Left();
}
int MainWindow::Top() const {
    return placement_->Top();
}
int MainWindow::Width() const {
    return geometry().width();
}
int MainWindow::Height() const {
    return geometry().height() - MenuBarHeight();
}

void MainWindow::SetLeft(int left) {
    placement_->SetLeft(left);
}

void MainWindow::SetTop(int top) {
    placement_->SetTop(top);
}

// A size leaves the place alone: a window given none keeps the window manager's (see FirstPlacement).
void MainWindow::SetWidth(int width) {
    resize(width, height());
}

void MainWindow::SetHeight(int height) {
    resize(width(), height + MenuBarHeight());
}

void MainWindow::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}
