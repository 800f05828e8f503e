#pragma once

#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

/// Where a top-level window opens the first time it is shown, so that its whole frame (the window manager's
/// title bar and borders) opens on the screen.
///
/// An X11 window manager frames a window only as the window is first shown: until then the program knows
/// neither where the manager would put it nor how high a title bar it adds. X11 takes a window's position
/// whole or not at all, and what Qt hands it is the place of the client area: a left edge given alone would
/// take a top along (0 for a window never placed), and the manager would hang the title bar above that, out
/// of the screen and out of reach of the mouse.
///
/// So before the first show a left edge or a top given alone waits (Left() and Top() tell it): the window
/// opens where the platform puts any new window (under X11, where the window manager puts it), then the part
/// given is applied. Both given, they go to the window system with the window. Either way, once the window is
/// on screen, a frame whose top lies above its screen's available area is moved down until the title bar
/// shows. From the first show on a position is applied at once: the window system knows the frame by then.
///
///     auto* placement = new platform::FirstPlacement(window);
///     placement->SetLeft(720);   // the top is the window manager's
///     window->show();
class FirstPlacement : public QObject {
    Q_OBJECT
  public:
    /// Watches the window (a top-level widget not shown yet); a child of the window, it goes with it.
    explicit FirstPlacement(QWidget* window);

    /// Whether the window has been shown at least once.
    bool Shown() const { return shown_; }
    /// The left edge or the top of the window's client area: applied at once to a window on screen, or
    /// together with the other one given before the first show; else kept until the window is on screen.
    void SetLeft(int left);
    void SetTop(int top);
    /// Where the window's client area stands, a part still waiting for the first show included.
    int Left() const;
    int Top() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// Moves the window, or keeps what it cannot apply yet.
    void Give(std::optional<int> left, std::optional<int> top);
    /// Applies the part still waiting and brings the frame's top onto the screen.
    void Place();

    QWidget* window_;
    bool shown_ = false;
    bool placed_ = false;
    std::optional<int> left_;
    std::optional<int> top_;
};

/// The client area `client` moved down so that a frame with the given margins around it begins no higher
/// than the top of the available area of the screen that shows most of that frame.
///
///     FrameTopOnScreen(QRect(780, 0, 500, 753), QMargins(1, 20, 1, 5))   // (780, 20, 500, 753)
QRect FrameTopOnScreen(const QRect& client, const QMargins& frame);

}  // namespace platform
