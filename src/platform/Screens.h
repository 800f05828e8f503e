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

/// Tests set the screens' available areas here; std::nullopt goes back to the real screens.
void OverrideScreens(std::optional<std::vector<QRect>> availableAreas);

}  // namespace platform
