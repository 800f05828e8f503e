#pragma once

#include <QMargins>

class QWidget;

namespace platform {

/// The borders and the title bar that the window manager puts around the top-level window, known before the
/// window is first shown, so that it can be mapped where its whole frame lies on the screen instead of being
/// moved once it is there.
///
/// A window on screen tells its own. Before that, under X11, the window manager is asked to work them out for
/// the window as it stands (the window system's way for exactly this need); a manager that does not answer
/// soon is taken to frame it as it framed another window of this program on screen. With no window manager,
/// or on a platform that frames nothing, they are empty.
///
/// The first show waits for the answer (at most a moment: a manager that does not answer in time is taken not to
/// answer at all this run); AskForFrameMargins() asks early, so that the answer comes while the window is built.
QMargins ExpectedFrameMargins(QWidget* window);

/// Asks the window manager now, without waiting, for the frame of the window as it stands (its kind of window
/// set: changing it later makes a new native window, asked again): ExpectedFrameMargins() then reads the answer.
/// Nothing on a platform that frames nothing.
void AskForFrameMargins(QWidget* window);

}  // namespace platform
