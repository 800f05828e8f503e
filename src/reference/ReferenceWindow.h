#pragma once

#include "appservices/MenuHandlers.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>

namespace platform {
class FirstPlacement;
}

/// What the reference windows share: the program's one menu bar as their own, a content area of the
/// design size below it, their place and size as the program reads and keeps them (below), and a close step
/// that runs once.
///
/// Left and Top are the screen position of the whole window, the window manager's frame included; Width and
/// Height the size of the content below the menu bar, so a design size holds whatever the height of that row.
/// Before the window is first shown a left edge or a top given alone waits for the show, where the other is
/// chosen, and the window opens there with its title bar on the screen (platform::FirstPlacement).
class ReferenceWindow : public QMainWindow, public MenuHandlerHost {
    Q_OBJECT
  public:
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    /// Makes the window visible and brings it to the front.
    void Show();
    /// Whether the window has been shown at least once.
    bool ShownBefore() const;

    MenuHandlerTable& MenuHandlers() override { return handlers_; }

  protected:
    /// Installs the menu bar and gives the content area the design size.
    ReferenceWindow(int designWidth, int designHeight);
    int MenuBarHeight() const;
    /// The frame the window manager puts, or is about to put, around the window.
    QMargins Frame() const;
    /// The window was made to fit the area before its first show: shrunk into it once its real frame is known.
    void FitOnceFramed(const QRect& area);
    /// The window's closing step; runs once, inside the error guard.
    virtual void Event_Close() {}
    void closeEvent(QCloseEvent* event) override;

    MenuHandlerTable handlers_;

  private:
    bool closed_ = false;
    platform::FirstPlacement* placement_;
};
