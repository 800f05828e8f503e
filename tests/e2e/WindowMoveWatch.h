#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <map>

struct xcb_connection_t;

namespace e2e {

/// Watches the top-level windows of an X display (a window manager's frames, or the windows themselves without
/// one) and tells every move of a window while it is on screen: a window that appears in one place and then
/// jumps to another. A window placed before it is mapped, moved while hidden or only resized is no move; nor is a
/// window that bypasses the window manager (override-redirect: menus, a drag's picture), which moves on purpose.
class WindowMoveWatch {
  public:
    /// Watches the display from now on; Watching() is false when it could not be reached.
    explicit WindowMoveWatch(const QString& display);
    ~WindowMoveWatch();
    WindowMoveWatch(const WindowMoveWatch&) = delete;
    WindowMoveWatch& operator=(const WindowMoveWatch&) = delete;

    bool Watching() const { return connection_ != nullptr; }
    /// Every move of a window on screen so far, as "window <id>: x,y -> x,y", after the X server has handed over
    /// all it did until now. The events are read only here: read before the server goes, they stay told after;
    /// once it has gone, a line says that the moves since the last read are not known.
    QStringList MovesOnScreen();

  private:
    /// Takes in the events read from the connection so far.
    void ReadEvents();
    void Mapped(unsigned window, bool mapped);

    struct Seen {
        QPoint at;
        bool mapped = false;
    };
    xcb_connection_t* connection_ = nullptr;
    std::map<unsigned, Seen> windows_;
    QStringList moves_;
    bool lost_ = false;
};

}  // namespace e2e
