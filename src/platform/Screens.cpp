/*
 * Answers screen questions for window placement, from Qt's screens or from areas a test set
 * through OverrideScreens, which every query checks first. Screens are indexed with the primary
 * one first. The placement helpers loop over ScreenCount and ScreenAvailableArea and fall back to
 * screen 0 when no screen qualifies.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {
namespace {

// A function-local static holding the override; nullopt means the real screens.
std::optional<std::vector<QRect>>& overridden() {
    static std::optional<std::vector<QRect>> areas;
    return areas;
}

}  // namespace

int ScreenCount() {
    // An override is taken as it is, so an empty one gives a count of 0, unlike the real screens'
    // minimum of 1.
    if (overridden()) {
        return static_cast<int>(overridden()->size());
    }
    return qMax(1, static_cast<int>(QGuiApplication::screens().size()));
}

QRect ScreenAvailableArea(int n) {
    if (overridden()) {
        return n >= 0 && n < static_cast<int>(overridden()->size()) ? (*overridden())[static_cast<size_t>(n)] : QRect();
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (n < 0 || n >= screens.size()) {
        return {};
    }
    // The main screen comes first: it is screen 0.
    QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> ordered{primary};
    for (QScreen* screen : screens) {
        if (screen != primary) {
            ordered << screen;
        }
    }
    return ordered[n]->availableGeometry();
}

// Only a strictly larger overlap replaces the best, so ties go to the lower index, and no overlap
// at all keeps screen 0.
QRect AreaShowingMost(const QRect& window) {
    QRect best = ScreenAvailableArea(0);
    qint64 bestArea = 0;
    for (int n = 0; n < ScreenCount(); ++n) {
        const QRect shown = window.intersected(ScreenAvailableArea(n));
        const qint64 area = qint64{shown.width()} * shown.height();
        if (area > bestArea) {
            bestArea = area;
            best = ScreenAvailableArea(n);
        }
    }
    return best;
}

// Each screen is checked on its own: a row split across two screens passes only if one part is big
// enough. Otherwise the window is clamped into screen 0. With screen (0, 0, 1400, 900) and window
// (100, 800, 800, 600), y becomes min(800, 900 − 600) = 300 while x stays 100; a window wider than
// the screen gets its left edge.
QPoint KeepTopRowOnScreen(const QRect& window, int rowHeight, const QSize& shown) {
    const QRect topRow(window.left(), window.top(), window.width(), rowHeight);
    for (int n = 0; n < ScreenCount(); ++n) {
        const QRect part = topRow.intersected(ScreenAvailableArea(n));
        if (part.width() >= shown.width() && part.height() >= shown.height()) {
            return window.topLeft();
        }
    }
    const QRect screen = ScreenAvailableArea(0);
    return {
        screen.left() + qMax(0, qMin(window.left() - screen.left(), screen.width() - window.width())),
        screen.top() + qMax(0, qMin(window.top() - screen.top(), screen.height() - qMax(rowHeight, window.height())))};
}

void OverrideScreens(std::optional<std::vector<QRect>> availableAreas) {
    overridden() = std::move(availableAreas);
}

}  // namespace platform
