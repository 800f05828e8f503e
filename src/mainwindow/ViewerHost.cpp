/*
 * Makes the hosted view once, on first show or first View() call, through GetView, keeps it
 * filling the host on each resize, and passes mouse moves made with a button held over the host to
 * MouseDrag.
 */
#include "mainwindow/ViewerHost.h"

#include "appservices/ErrorReport.h"

#include <QMouseEvent>

QWidget* ViewerHost::View() {
    if (!asked_ && GetView) {
        // Set before calling GetView, so GetView runs at most once, even when it gives no view.
        asked_ = true;
        view_ = GetView(this);
        if (view_) {
            view_->setGeometry(0, 0, width(), height());
            view_->show();
        }
    }
    return view_;
}

void ViewerHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ErrorReport::Guard([this] { View(); });
}

void ViewerHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) {
        view_->setGeometry(0, 0, width(), height());
    }
}

void ViewerHost::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Moves with no button held are not reported, so MouseDrag sees drags only.
    if (MouseDrag && event->buttons() != Qt::NoButton) {
        MouseDrag(event->position().toPoint().x(), event->position().toPoint().y());
    }
}
