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
    if (shown_) {
        // Mapped with north-west gravity, the window's position asked of the window manager is the frame's,
        // framed or not yet.
        window_->move(left.value_or(window_->x()), top.value_or(window_->y()));
        return;
    }
    // Not shown yet, nothing goes to the window system: a window whose native window exists already (made early)
    // may not know its frame yet, and a move would then be taken for the client area's place. The place is given
    // as the window is shown (Place).
    left_ = left ? left : left_;
    top_ = top ? top : top_;
    if (corner_ || (left_ && top_)) {
        corner_ = QPoint(left_.value_or(corner_ ? corner_->x() : 0), top_.value_or(corner_ ? corner_->y() : 0));
        left_.reset();
        top_.reset();
    }
}

int FirstPlacement::Left() const {
    return left_ ? *left_ : corner_ ? corner_->x() : window_->x();
}

int FirstPlacement::Top() const {
    return top_ ? *top_ : corner_ ? corner_->y() : window_->y();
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
        if (QWindow* handle = window_->windowHandle()) {
            handle->installEventFilter(this);
        }
    }
    // A window manager frames a window before it maps it: once it is exposed its frame is known.
    if (watched != window_ && watched == window_->windowHandle() && event->type() == QEvent::Expose && !framed_ &&
        window_->windowHandle()->isExposed()) {
        framed_ = true;
        watched->removeEventFilter(this);
        ShrinkIntoFitArea();
    }
    return QObject::eventFilter(watched, event);
}

void FirstPlacement::Place() {
    FirstPlaceAsked asked;
    asked.window = QRect(corner_.value_or(window_->pos()), window_->size().grownBy(Frame()));
    if (left_) {
        asked.window.moveLeft(*left_);
    } else if (top_) {
        asked.window.moveTop(*top_);
    } else if (!corner_ && !window_->testAttribute(Qt::WA_Moved)) {
        return;  // no place given: the window manager's own
    }
    asked.leftGiven = !top_;
    asked.topGiven = !left_;
    left_.reset();
    top_.reset();
    corner_.reset();
    const QWidget* opener = QApplication::activeWindow();
    if (opener && opener != window_ && opener->isVisible()) {
        asked.opener = opener->frameGeometry();
    }
    PutFrameAt(FirstPlace(asked));
}

void FirstPlacement::PutFrameAt(const QPoint& corner) {
    // The native window exists by now (made early, or as the window is about to be shown): a move alone would be
    // taken as the client area's place (static gravity, which some window managers do not even honour). The
    // native window is told the frame's place as well, which makes the window manager put the frame's corner there.
    window_->move(corner);
    if (QWindow* handle = window_->windowHandle()) {
        handle->setFramePosition(corner);
    }
}

void FirstPlacement::ShrinkIntoFitArea() {
    if (!fitArea_) {
        return;
    }
    const QRect area = *fitArea_;
    const QRect outer = window_->frameGeometry();
    const int width = window_->width() - std::max(0, outer.right() - area.right());
    const int height = window_->height() - std::max(0, outer.bottom() - area.bottom());
    if (width == window_->width() && height == window_->height()) {
        return;
    }
    // A window of a fixed size (the about box) takes a new fixed size.
    if (window_->minimumWidth() == window_->maximumWidth()) {
        window_->setFixedWidth(width);
    }
    if (window_->minimumHeight() == window_->maximumHeight()) {
        window_->setFixedHeight(height);
    }
    window_->resize(std::max(width, window_->minimumWidth()), std::max(height, window_->minimumHeight()));
}

QPoint FirstPlace(const FirstPlaceAsked& asked) {
    QRect window = asked.window;
    const QRect screen = ScreenAvailableArea(0);
    if (!asked.topGiven) {
        window.moveTop(asked.opener ? asked.opener->top() : screen.top());
    }
    if (!asked.leftGiven) {
        const QRect over = asked.opener ? *asked.opener : screen;
        window.moveLeft(over.left() + (over.width() - window.width()) / 2);
    }
    if (!asked.topGiven || !asked.leftGiven) {
        const QRect area = AreaShowingMost(window);
        if (!asked.topGiven) {
            window.moveTop(Within(window.top(), area.top(), area.bottom() + 1 - window.height()));
        }
        if (!asked.leftGiven) {
            window.moveLeft(Within(window.left(), area.left(), area.right() + 1 - window.width()));
        }
    }
    return TitleBarOnScreen(window).topLeft();
}

QRect TitleBarOnScreen(const QRect& window) {
    const QRect area = AreaShowingMost(window);
    return window.top() < area.top() ? window.translated(0, area.top() - window.top()) : window;
}

}  // namespace platform
