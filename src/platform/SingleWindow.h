#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

/// The one instance of a window kind that exists at most once (the lookup window, the index builder,
/// the tool and reference windows, the headword strip). Get() hands out the open window and makes one
/// when there is none; closing the window destroys it. From its close on the window is no longer handed
/// out, even before Qt has deleted it: asking again in the same turn makes a new window.
///
///     namespace { platform::SingleWindow<AdvancedWindow> single; }
///     AdvancedWindow* AdvancedWindow::Instance() { return single.Get([] { return new AdvancedWindow(); }); }
///
/// A hidden window is still open and is handed out (the headword strip hides and shows again).
template <class Window>
class SingleWindow {
  public:
    /// The open window, or nullptr; never makes one.
    Window* Existing() const { return IsOpen() ? window_.data() : nullptr; }

    /// The open window; make() builds a new one (returning it) when there is none. A failure in make()
    /// goes on to the caller and leaves no window behind.
    template <class Make>
    Window* Get(Make make) {
        if (!IsOpen()) {
            window_ = make();
            window_->setAttribute(Qt::WA_DeleteOnClose);
        }
        return window_.data();
    }

  private:
    // Qt takes WA_DeleteOnClose off a window whose close went through, as it schedules the deletion.
    bool IsOpen() const { return window_ && window_->testAttribute(Qt::WA_DeleteOnClose); }

    QPointer<Window> window_;
};

}  // namespace platform
