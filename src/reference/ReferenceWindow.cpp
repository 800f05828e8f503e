#include "reference/ReferenceWindow.h"

#include "appservices/ErrorReport.h"
#include "appservices/MainMenuBar.h"

#include <QCloseEvent>
#include <QMenuBar>

ReferenceWindow::ReferenceWindow(int designWidth, int designHeight) {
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

void ReferenceWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        ErrorReport::Guard([this] { Event_Close(); });
    }
    event->accept();
}

void ReferenceWindow::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

int ReferenceWindow::Left() const {
    return geometry().x();
}

int ReferenceWindow::Top() const {
    return geometry().y();
}

int ReferenceWindow::Width() const {
    return geometry().width();
}

int ReferenceWindow::Height() const {
    return geometry().height() - MenuBarHeight();
}

void ReferenceWindow::SetLeft(int left) {
    QRect g = geometry();
    g.moveLeft(left);
    setGeometry(g);
}

void ReferenceWindow::SetTop(int top) {
    QRect g = geometry();
    g.moveTop(top);
    setGeometry(g);
}

void ReferenceWindow::SetWidth(int width) {
    QRect g = geometry();
    g.setWidth(width);
    setGeometry(g);
}

void ReferenceWindow::SetHeight(int height) {
    // A fixed-size window (the about box) changes its fixed height.
    if (minimumHeight() == maximumHeight()) {
        setFixedHeight(height + MenuBarHeight());
        return;
    }
    QRect g = geometry();
    g.setHeight(height + MenuBarHeight());
    setGeometry(g);
}
