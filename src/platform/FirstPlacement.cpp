#include "platform/FirstPlacement.h"

#include "platform/Screens.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

FirstPlacement::FirstPlacement(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void FirstPlacement::SetLeft(int left) {
    Give(left, std::nullopt);
}

void FirstPlacement::SetTop(int top) {
    Give(std::nullopt, top);
}

void FirstPlacement::Give(std::optional<int> left, std::optional<int> top) {
    if (placed_) {
        QRect g = window_->geometry();
        g.moveTo(left.value_or(g.left()), top.value_or(g.top()));
        window_->setGeometry(g);
        return;
    }
    left_ = left ? left : left_;
    top_ = top ? top : top_;
    if (!shown_ && left_ && top_) {
        // Both known before the window is shown: they go to the window system with it.
        window_->setGeometry(QRect(QPoint(*left_, *top_), window_->size()));
        left_.reset();
        top_.reset();
    }
}

int FirstPlacement::Left() const {
    return left_ ? *left_ : window_->geometry().x();
}

int FirstPlacement::Top() const {
    return top_ ? *top_ : window_->geometry().y();
}

bool FirstPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
        // Sent as the window is about to be shown, before the window system sees it.
        shown_ = true;
        QWindow* handle = window_->windowHandle();
        if (QGuiApplication::platformName() == QLatin1String("xcb") && handle) {
            // The window manager frames and places the window once it is mapped; the window is exposed after.
            handle->installEventFilter(this);
        } else {
            Place();
        }
    } else if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !placed_ &&
               window_->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        Place();
    }
    return QObject::eventFilter(watched, event);
}

void FirstPlacement::Place() {
    placed_ = true;
    const bool waited = left_ || top_;
    QRect target = window_->geometry();
    if (left_) {
        target.moveLeft(*left_);
    }
    if (top_) {
        target.moveTop(*top_);
    }
    left_.reset();
    top_.reset();
    // A window the platform placed by itself stands where its window manager put it, frame and all.
    if (!waited && !window_->testAttribute(Qt::WA_Moved)) {
        return;
    }
    const QWindow* handle = window_->windowHandle();
    target = FrameTopOnScreen(target, handle ? handle->frameMargins() : QMargins());
    if (target.topLeft() != window_->geometry().topLeft()) {
        window_->setGeometry(QRect(target.topLeft(), window_->size()));
    }
}

QRect FrameTopOnScreen(const QRect& client, const QMargins& frame) {
    const QRect outer = client.marginsAdded(frame);
    const QRect area = AreaShowingMost(outer);
    if (outer.top() >= area.top()) {
        return client;
    }
    return client.translated(0, area.top() - outer.top());
}

}  // namespace platform
