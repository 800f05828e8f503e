#pragma once

#include <memory>

class QWidget;
class QWindow;

namespace platform {

/// Keeps a floating window above every window of the program, whichever of them is raised, and above no
/// other program's: made for the window before it is first shown, kept as long as the window lives.
///
/// Under X11 the window is made transient for the screen's root window, which window managers read as
/// "transient for the whole window group" (all of the program's windows share one group): they keep it above
/// each of the group's windows without its being shown again, and give the keyboard to the window clicked.
/// Elsewhere the window stays as the platform makes it.
class AboveProgramWindows {
  public:
    explicit AboveProgramWindows(QWidget* window);
    ~AboveProgramWindows();
    AboveProgramWindows(const AboveProgramWindows&) = delete;
    AboveProgramWindows& operator=(const AboveProgramWindows&) = delete;

  private:
    /// The root window as Qt knows it, the window's transient parent; none off X11.
    std::unique_ptr<QWindow> desktop_;
};

}  // namespace platform
