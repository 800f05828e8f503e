#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

/// Where a top-level window opens the first time it is shown: mapped at its final place with its title bar on
/// the screen, never moved once it is there, under any window manager or none.
///
/// A window's Left and Top are those of the whole window, the frame the window manager puts around it (title
/// bar and borders) included, as Qt's QWidget::pos() gives them. A place given before the first show is where
/// the frame's top-left corner goes: Qt asks the window manager for north-west gravity then, which puts the
/// frame's corner at the point whatever the frame's size, so nobody needs to know the frame to place a window.
/// Its size matters only where a window must fit the screen (FitOnceFramed).
///
/// A place given before the first show waits for it (Left() and Top() tell it). A left edge or a top given alone
/// has the other one chosen as the window is about to be shown: level with the window it is opened from, or
/// centred over it.
/// Either way the title bar is then kept on the screen (FirstPlace). A window given no place at all is left to
/// the window manager. From the first show on a position is applied at once.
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
    /// The left edge or the top of the whole window, frame included: applied at once to a window on screen, else
    /// kept until the window is shown.
    void SetLeft(int left);
    void SetTop(int top);
    /// Where the whole window stands, a part still waiting for the first show included.
    int Left() const;
    int Top() const;
    /// The borders and title bar the window manager puts, or is about to put, around the window
    /// (ExpectedFrameMargins).
    QMargins Frame() const;
    /// The window was made to fit the area before its first show, with Frame() as the frame it would get. Once it
    /// is on screen and the window manager's frame is known, the window is shrunk (never moved) where that frame
    /// reaches past the area's right or bottom edge: a window manager may frame it more widely than thought.
    void FitOnceFramed(const QRect& area) { fitArea_ = area; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Give(std::optional<int> left, std::optional<int> top);
    void Place();
    void PutFrameAt(const QPoint& corner);
    void ShrinkIntoFitArea();

    QWidget* window_;
    bool shown_ = false;
    bool framed_ = false;
    // A coordinate given alone, and a place given whole, before the first show.
    std::optional<int> left_;
    std::optional<int> top_;
    std::optional<QPoint> corner_;
    std::optional<QRect> fitArea_;
};

/// What decides where a window first opens.
struct FirstPlaceAsked {
    QRect window;  ///< the whole window as it stands, frame included: its size, and its place where one was given
    bool leftGiven = true;
    bool topGiven = true;
    std::optional<QRect> opener;  ///< the whole window it is opened from; none: the main screen
};

/// Where the whole window (frame included) first opens. A coordinate not given is chosen: the top level with the
/// opener (the main screen's available top without one), the left edge centred over the opener (over the main
/// screen without one); the window is then kept within the screen's available area in that direction as far as
/// it fits. Whatever was given, the title bar is then kept on the screen (TitleBarOnScreen).
///
///     FirstPlace({QRect(720, 0, 502, 782), true, false, QRect(20, 100, 702, 600)})
///     // (720, 18) on a 1280 x 800 screen: level with the opener would reach past the bottom
QPoint FirstPlace(const FirstPlaceAsked& asked);

/// The whole window (frame included) moved down, where its top lies above the available area of the screen that
/// shows most of it, to that area's top: the title bar by which it is moved always shows. Its other edges are
/// left as they stand: a window the user put partly beyond a side of the screen stays there.
///
///     TitleBarOnScreen(QRect(780, -20, 502, 778))   // (780, 0, 502, 778)
QRect TitleBarOnScreen(const QRect& window);

}  // namespace platform
