#pragma once

#include <QRect>
#include <optional>
#include <vector>

namespace platform {

/// The number of screens (at least 1).
int ScreenCount();
/// The available area (what the desktop's panels leave free) of screen n, counted from 0 (the main
/// screen); an empty rectangle for a screen that does not exist.
QRect ScreenAvailableArea(int n);

/// The available area of the screen that shows most of the window; the main screen's when none shows any.
QRect AreaShowingMost(const QRect& window);

/// Where a window must stand so that its top row (`rowHeight` high across the window's width) can be seen
/// and grabbed: its own place when at least `shown` of that row lies on some screen's available area, else
/// the nearest place on the main screen that shows as much of the window as the screen can.
///
///     KeepTopRowOnScreen(QRect(-2000, 200, 800, 600), 40, QSize(200, 30))   // (0, 200) on a 1400-wide screen
QPoint KeepTopRowOnScreen(const QRect& window, int rowHeight, const QSize& shown);

/// Tests set the screens' available areas here; std::nullopt goes back to the real screens.
void OverrideScreens(std::optional<std::vector<QRect>> availableAreas);

}  // namespace platform
