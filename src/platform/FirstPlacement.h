#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

/// Where a top-level window opens the first time it is shown: mapped at its final place, its whole frame (the
/// window manager's title bar and borders) on the screen, never moved once it is there.
///
/// X11 takes a window's position whole or not at all, and what Qt hands it is the place of the client area. So a
/// left edge or a top given alone before the first show waits (Left() and Top() tell it), and as the window is
/// about to be shown the other one is chosen: level with the window it is opened from, or centred over it, and
/// kept on the screen with its frame. Both given, they go to the window system as they stand. Either way the
/// frame the window manager is about to add (platform::ExpectedFrameMargins) is kept on the screen
/// (FrameOnScreen): the title bar always shows. A window given no place at all is left to the window manager.
/// From the first show on a position is applied at once.
///
///     auto* placement = new platform::FirstPlacement(window);
///     placement->SetLeft(720);   // the top: level with the window it is opened from
///     window->show();
class FirstPlacement : public QObject {
    Q_OBJECT
  public:
    /// Watches the window (a top-level widget not shown yet); a child of the window, it goes with it.
    explicit FirstPlacement(QWidget* window);

    /// Whether the window has been shown at least once.
    bool Shown() const { return shown_; }
    /// The left edge or the top of the window's client area: applied at once to a window on screen, or
    /// together with the other one given before the first show; else kept until the window is shown.
    void SetLeft(int left);
    void SetTop(int top);
    /// Where the window's client area stands, a part still waiting for the first show included.
    int Left() const;
    int Top() const;
    /// The borders and title bar the window manager puts, or is about to put, around the window
    /// (ExpectedFrameMargins).
    QMargins Frame() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Give(std::optional<int> left, std::optional<int> top);
    void Place();

    QWidget* window_;
    bool shown_ = false;
    std::optional<int> left_;
    std::optional<int> top_;
};

/// What decides where a window first opens.
struct FirstPlaceAsked {
    QRect client;  ///< the client area as it stands: its size, and its place where one was given
    bool leftGiven = true;
    bool topGiven = true;
    std::optional<QRect> opener;  ///< the client area of the window it is opened from; none: the main screen
    QMargins frame;               ///< what the window manager adds around it
};

/// The client area a window first opens at. A coordinate not given is chosen: the top level with the opener
/// (below the main screen's top, frame included, without one), the left edge centred over the opener (over the
/// main screen without one); the frame is then kept within the screen's available area in that direction as
/// far as it fits. Whatever was given, the frame is then kept on the screen (FrameOnScreen).
///
///     FirstPlace({QRect(720, 0, 500, 757), true, false, QRect(20, 120, 700, 575), QMargins(1, 20, 1, 5)})
///     // (720, 38, 500, 757) on a 1280 x 800 screen: level with the opener would reach past the bottom
QRect FirstPlace(const FirstPlaceAsked& asked);

/// The client area `client` moved so that a frame with the given margins around it begins on the available area
/// of the screen that shows most of that frame: its top (the title bar) always, its left edge where only the
/// frame's border lies beyond it. The right and bottom borders are left to a window's own fitting: they hold
/// nothing to grab it by.
///
///     FrameOnScreen(QRect(780, 0, 500, 753), QMargins(1, 20, 1, 5))   // (780, 20, 500, 753)
///     FrameOnScreen(QRect(0, 300, 500, 300), QMargins(1, 20, 1, 5))   // (1, 300, 500, 300)
QRect FrameOnScreen(const QRect& client, const QMargins& frame);

}  // namespace platform
