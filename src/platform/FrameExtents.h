#pragma once

#include <QMargins>

class QWidget;

namespace platform {

/// The borders and the title bar that the window manager puts, or is about to put, around the top-level window,
/// for a window that must fit the screen before it is first shown. Nothing is asked of the window manager
/// (one may answer late, or not at all, and the first show must not wait for it): a window on screen tells its
/// own; before that it is taken to be framed as another window of this program on screen is. With no window
/// manager, or before any window is framed, they are empty. A platform that frames windows itself (offscreen)
/// tells its own at once.
QMargins ExpectedFrameMargins(QWidget* window);

}  // namespace platform
