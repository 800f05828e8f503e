/*
 * Draws a short notice in placeholder grey at the right end of a line field, left of any visible
 * direct-child tool button, and reserves the notice's width plus a gap as a right text margin so
 * typed text stops before it. ShowNotice stores the text, sets that margin and asks for a repaint;
 * paintEvent draws the notice after the field paints itself.
 */
#include "mainwindow/FindField.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>

namespace {
/// Room between the typed text and the notice.
constexpr int kGap = 4;
}  // namespace

FindField::FindField(QWidget* parent) : QLineEdit(parent) {}

QFont FindField::NoticeFont() const {
    QFont small = font();
    // A font sized in pixels reports a point size of -1, so only point sizes shrink: 10 pt becomes
    // 8.5 pt.
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
    }
    return small;
}

void FindField::ShowNotice(const QString& notice) {
    // An unchanged notice skips the margin reset and the repaint.
    if (notice == notice_) {
        return;
    }
    notice_ = notice;
    // The typed text ends where the notice begins, so the two never overlap.
    const int room = notice.isEmpty() ? 0 : QFontMetrics(NoticeFont()).horizontalAdvance(notice) + kGap;
    setTextMargins(0, 0, room, 0);
    update();
}

void FindField::paintEvent(QPaintEvent* event) {
    // The base field paints first, so the notice lands on top of it.
    QLineEdit::paintEvent(event);
    if (notice_.isEmpty()) {
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    int right = contents.right();
    // Left of the clear button while it shows.
    for (const QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisible()) {
            right = std::min(right, button->geometry().left() - 1);
        }
    }
    const QFont small = NoticeFont();
    const int width = QFontMetrics(small).horizontalAdvance(notice_);
    QPainter painter(this);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Right 200 and width 40 give x 160 with width 41, spanning 160 to 200, so the right-aligned
    // text ends at right.
    painter.drawText(QRect(right - width, contents.top(), width + 1, contents.height()),
                     Qt::AlignRight | Qt::AlignVCenter, notice_);
}
