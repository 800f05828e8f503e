#include "mainwindow/ViewerHost.h"

#include "app/ErrorReport.h"

QWidget* ViewerHost::View() {
    if (!asked_ && GetView) {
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
