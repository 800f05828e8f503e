#include "platform/AboveProgramWindows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

AboveProgramWindows::AboveProgramWindows(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    // A desktop-type window is no new window: Qt hands it the screen's root window, so nothing is made on the
    // server and nothing is ever shown.
    desktop_ = std::make_unique<QWindow>();
    desktop_->setFlags(Qt::Desktop);
    desktop_->create();
    // The window system reads whom a window belongs to when the window is first shown.
    window->winId();
    window->windowHandle()->setTransientParent(desktop_.get());
}

AboveProgramWindows::~AboveProgramWindows() = default;

}  // namespace platform
