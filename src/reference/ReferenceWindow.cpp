/*
 * Implements the reference windows on top of QMainWindow. The constructor installs the program's
 * menu bar and sizes the content area. Left, Top, SetLeft, SetTop and the frame calls go to the
 * platform::FirstPlacement made here. Width, Height and their setters work on the window's own
 * geometry, with the menu bar's height left out of heights.
 */
#include "reference/ReferenceWindow.h"

#include "appservices/ErrorReport.h"
#include "appservices/MainMenuBar.h"
#include "platform/FirstPlacement.h"

#include <QCloseEvent>
#include <QMenuBar>

// The design height plus the menu bar's height, so the content area below the bar gets exactly the
// design size.
ReferenceWindow::ReferenceWindow(int designWidth, int designHeight) : placement_(new platform::FirstPlacement(this)) {
    MainMenuBar::Instance().InstallInto(menuBar());
    auto* content = new QWidget(this);
    setCentralWidget(content);
    content->resize(designWidth, designHeight);
    resize(designWidth, designHeight + MenuBarHeight());
}

int ReferenceWindow::MenuBarHeight() const {
    const QWidget* bar = menuWidget();
    return bar ? bar->sizeHint().height() : 0;
}

// closed_ is set before Event_Close runs, so a close event that comes again, even from inside
// Event_Close, does not repeat the step; the event is accepted every time.
void ReferenceWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        ErrorReport::Guard([this] { Event_Close(); });
    }
    event->accept();
}

void ReferenceWindow::Show() {
    // A minimized window is restored first, since show() alone would leave it minimized.
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

QMargins ReferenceWindow::Frame() const {
    return placement_->Frame();
}

void ReferenceWindow::FitOnceFramed(const QRect& area) {
    placement_->FitOnceFramed(area);
}

bool ReferenceWindow::ShownBefore() const {
    return placement_->Shown();
}

int ReferenceWindow::Left() const {
    return placement_->Left();
}

int ReferenceWindow::Top() const {
    return placement_->Top();
}

int ReferenceWindow::Width() const {
    return geometry().width();
}

// The menu bar row is taken off: a geometry 400 high under a bar 24 high gives 376.
int ReferenceWindow::Height() const {
    return geometry().height() - MenuBarHeight();
}

void ReferenceWindow::SetLeft(int left) {
    placement_->SetLeft(left);
}

void ReferenceWindow::SetTop(int top) {
    placement_->SetTop(top);
}

// A size leaves the place alone: a window given none keeps the window manager's (see FirstPlacement).
void ReferenceWindow::SetWidth(int width) {
    resize(width, height());
}

void ReferenceWindow::SetHeight(int height) {
    // A fixed-size window (the about box) changes its fixed height.
    if (minimumHeight() == maximumHeight()) {
        // The fixed height covers the menu bar too, as resize does below.
        setFixedHeight(height + MenuBarHeight());
        return;
    }
    resize(width(), height + MenuBarHeight());
}
