#pragma once

#include "appservices/MenuItem.h"

/// A Window-menu entry: one per open main window, told apart by its index (the window's slot). Made
/// with the hidden template's settings and placed into the Window menu at once; the maker then sets
/// its index, text, shortcut and visibility.
class WindowDicGroupWindow : public MenuItem {
    Q_OBJECT
  public:
    WindowDicGroupWindow();
};
