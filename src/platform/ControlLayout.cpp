/*
 * Keeps controls at rectangles measured against the parent's size when the layout was made, and on
 * every resize of the parent shifts or stretches each one by how far the parent now differs from
 * that size. The event filter installed by the constructor runs Apply on each resize; Place and
 * Replace store a design rectangle and reapply at once, and SetGeometryNow sends hidden controls
 * the resize event Qt would hold back.
 */
#include "platform/ControlLayout.h"

#include <QCoreApplication>
#include <QResizeEvent>

namespace platform {

void SetGeometryNow(QWidget* control, const QRect& geometry) {
    const QSize before = control->size();
    control->setGeometry(geometry);
    // A visible control already gets its resize event from Qt; an unchanged size needs none.
    if (!control->isVisible() && control->size() != before) {
        QResizeEvent resized(control->size(), before);
        QCoreApplication::sendEvent(control, &resized);
    }
}

ControlLayout::ControlLayout(QWidget* parent) : QObject(parent), parent_(parent), designSize_(parent->size()) {
    parent->installEventFilter(this);
}

void ControlLayout::Place(QWidget* control, int left, int top, int width, int height, Locks locks) {
    // A control's design place is taken against the parent's design size.
    const QRect design(left, top, width, height);
    placed_.push_back({control, design, locks});
    SetGeometryNow(control, design);
    Apply();
}

void ControlLayout::Replace(QWidget* control, const QRect& geometry) {
    // How far the parent has grown past its design size, used to turn the given place back into a
    // design place that Apply will map forward again.
    const int dx = parent_->width() - designSize_.width();
    const int dy = parent_->height() - designSize_.height();
    for (Placed& placed : placed_) {
        if (placed.control == control) {
            // Stored as if the parent still had its design size.
            QRect design = geometry;
            // Inverse of Apply: with design width 800 and parent width 1000, dx is 200, so a
            // stretching control given width 500 is stored as 300 and Apply makes it 500 again.
            if (placed.locks.testFlag(Lock::Right)) {
                placed.locks.testFlag(Lock::Left) ? design.setWidth(design.width() - dx)
                                                  : design.moveLeft(design.left() - dx);
            }
            if (placed.locks.testFlag(Lock::Bottom)) {
                placed.locks.testFlag(Lock::Top) ? design.setHeight(design.height() - dy)
                                                 : design.moveTop(design.top() - dy);
            }
            placed.design = design;
        }
    }
    Apply();
}

void ControlLayout::Apply() {
    const int dx = parent_->width() - designSize_.width();
    const int dy = parent_->height() - designSize_.height();
    for (const Placed& placed : placed_) {
        // A control deleted since it was placed leaves a null QPointer; its entry stays and is
        // skipped.
        if (!placed.control) {
            continue;
        }
        QRect r = placed.design;
        if (placed.locks.testFlag(Lock::Right)) {
            if (placed.locks.testFlag(Lock::Left)) {
                // Clamped so a parent shrunk below its design size never gives a negative width.
                r.setWidth(qMax(0, r.width() + dx));
            } else {
                r.moveLeft(r.left() + dx);
            }
        }
        if (placed.locks.testFlag(Lock::Bottom)) {
            if (placed.locks.testFlag(Lock::Top)) {
                r.setHeight(qMax(0, r.height() + dy));
            } else {
                r.moveTop(r.top() + dy);
            }
        }
        SetGeometryNow(placed.control, r);
    }
}

bool ControlLayout::eventFilter(QObject* watched, QEvent* event) {
    // Returning the base result never swallows the resize, so the parent still handles it.
    if (watched == parent_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform
