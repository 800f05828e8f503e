#include "e2e/WindowMoveWatch.h"

#include <fcntl.h>
#include <xcb/xcb.h>
#include <cstdlib>

namespace e2e {

WindowMoveWatch::WindowMoveWatch(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    // Not handed to the program and the tools the test starts: they have no business on this connection.
    ::fcntl(xcb_get_file_descriptor(connection), F_SETFD, FD_CLOEXEC);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
}

WindowMoveWatch::~WindowMoveWatch() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

QStringList WindowMoveWatch::MovesOnScreen() {
    if (!connection_) {
        return {QStringLiteral("the display could not be watched")};
    }
    // What the connection holds first: a round trip to a server that has gone breaks the connection, and xcb
    // then gives none of the events it had.
    ReadEvents();
    if (!xcb_connection_has_error(connection_)) {
        // A round trip: every event the server made before it is in the queue after it.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        ReadEvents();
    }
    lost_ = lost_ || xcb_connection_has_error(connection_);
    return lost_ ? moves_ + QStringList{QStringLiteral("the display went away before the last moves were read")}
                 : moves_;
}

void WindowMoveWatch::ReadEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                // A window the program places itself, past the window manager (a menu, a drag's picture that
                // follows the pointer), moves on purpose.
                if (!created->override_redirect) {
                    windows_[created->window] = Seen{QPoint(created->x, created->y), false};
                }
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                const auto seen = windows_.find(configured->window);
                const QPoint at(configured->x, configured->y);
                if (seen != windows_.end()) {
                    if (seen->second.mapped && seen->second.at != at) {
                        moves_ << QStringLiteral("window %1: %2,%3 -> %4,%5")
                                      .arg(configured->window)
                                      .arg(seen->second.at.x())
                                      .arg(seen->second.at.y())
                                      .arg(at.x())
                                      .arg(at.y());
                    }
                    seen->second.at = at;
                }
                break;
            }
            case XCB_MAP_NOTIFY:
                Mapped(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, true);
                break;
            case XCB_UNMAP_NOTIFY:
                Mapped(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window, false);
                break;
            case XCB_REPARENT_NOTIFY:
                // Into a window manager's frame: from now on the frame is the window on screen.
                windows_.erase(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
                break;
            case XCB_DESTROY_NOTIFY:
                windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            default:
                break;
        }
        std::free(event);
    }
}

void WindowMoveWatch::Mapped(unsigned window, bool mapped) {
    // A window made before the watch began is not known, nor where it stood.
    if (const auto seen = windows_.find(window); seen != windows_.end()) {
        seen->second.mapped = mapped;
    }
}

}  // namespace e2e
