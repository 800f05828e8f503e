#include "platform/FirstPlacement.h"

#include "platform/FrameExtents.h"
#include "platform/Screens.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {

/// The lowest of `lowest` and `highest` wins where they cross: the edge a window is grabbed by stays on screen.
int Within(int value, int lowest, int highest) {
    return std::max(lowest, std::min(value, highest));
}

}  // namespace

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
    left_ = left ? left : left_;
    top_ = top ? top : top_;
    // On screen, or placed whole before: the window system takes the place as it stands.
    if (shown_ || window_->testAttribute(Qt::WA_Moved) || (left_ && top_)) {
        QRect g = window_->geometry();
        g.moveTo(left_.value_or(g.left()), top_.value_or(g.top()));
        left_.reset();
        top_.reset();
        window_->setGeometry(g);
    }
}

int FirstPlacement::Left() const {
    return left_ ? *left_ : window_->geometry().x();
}

int FirstPlacement::Top() const {
    return top_ ? *top_ : window_->geometry().y();
}

QMargins FirstPlacement::Frame() const {
    return ExpectedFrameMargins(window_);
}

bool FirstPlacement::eventFilter(QObject* watched, QEvent* event) {
    // Sent as the window is about to be shown, before the window system maps it: what is set now is where it
    // appears.
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
        Place();
        shown_ = true;
    }
    return QObject::eventFilter(watched, event);
}

void FirstPlacement::Place() {
    FirstPlaceAsked asked;
    asked.client = window_->geometry();
    if (left_) {
        asked.client.moveLeft(*left_);
    } else if (top_) {
        asked.client.moveTop(*top_);
    } else if (!window_->testAttribute(Qt::WA_Moved)) {
        return;  // no place given: the window manager's own, frame and all
    }
    asked.leftGiven = !top_;
    asked.topGiven = !left_;
    left_.reset();
    top_.reset();
    const QWidget* opener = QApplication::activeWindow();
    if (opener && opener != window_ && opener->isVisible()) {
        asked.opener = opener->geometry();
    }
    asked.frame = Frame();
    const QRect target = FirstPlace(asked);
    if (target.topLeft() != window_->geometry().topLeft() || !window_->testAttribute(Qt::WA_Moved)) {
        window_->setGeometry(QRect(target.topLeft(), window_->size()));
    }
}

QRect FirstPlace(const FirstPlaceAsked& asked) {
    QRect client = asked.client;
    const QRect screen = ScreenAvailableArea(0);
    if (!asked.topGiven) {
        client.moveTop(asked.opener ? asked.opener->top() : screen.top() + asked.frame.top());
    }
    if (!asked.leftGiven) {
        const QRect over = asked.opener ? *asked.opener : screen;
        client.moveLeft(over.left() + (over.width() - client.width()) / 2);
    }
    if (!asked.topGiven || !asked.leftGiven) {
        const QRect outer = client.marginsAdded(asked.frame);
        const QRect area = AreaShowingMost(outer);
        if (!asked.topGiven) {
            client.moveTop(Within(outer.top(), area.top(), area.bottom() + 1 - outer.height()) + asked.frame.top());
        }
        if (!asked.leftGiven) {
            client.moveLeft(Within(outer.left(), area.left(), area.right() + 1 - outer.width()) + asked.frame.left());
        }
    }
    return FrameOnScreen(client, asked.frame);
}

QRect FrameOnScreen(const QRect& client, const QMargins& frame) {
    const QRect outer = client.marginsAdded(frame);
    const QRect area = AreaShowingMost(outer);
    QPoint by;
    // The left border alone beyond the edge while the client area is inside: a place written where no window
    // manager framed the window. A window the user put partly beyond the edge stays there.
    if (outer.left() < area.left() && client.left() >= area.left()) {
        by.rx() = area.left() - outer.left();
    }
    // The title bar, by which the window is moved, always.
    if (outer.top() < area.top()) {
        by.ry() = area.top() - outer.top();
    }
    return client.translated(by);
}

}  // namespace platform
