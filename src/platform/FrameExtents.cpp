#include "platform/FrameExtents.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

QMargins ExpectedFrameMargins(QWidget* window) {
    // Under X11 the frame is the window manager's, known once it has framed the window. A platform that frames
    // windows itself knows it as soon as it has made the window.
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !window->windowHandle()) {
        window->winId();
    }
    if (const QWindow* own = window->windowHandle()) {
        if (const QMargins margins = own->frameMargins(); !margins.isNull()) {
            return margins;
        }
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowHandle()) {
            if (const QMargins margins = other->windowHandle()->frameMargins(); !margins.isNull()) {
                return margins;
            }
        }
    }
    return {};
}

}  // namespace platform
