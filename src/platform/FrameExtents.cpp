#include "platform/FrameExtents.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace platform {

namespace {

/// How long a window manager may take to answer. It answers within a millisecond when it gets a processor;
/// this bounds the wait of a window's first show when it is starved or does not answer at all.
constexpr int kAnswerWaitMs = 200;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

/// Whether the window manager says (in the root window's list of what it supports) that it works out the frame
/// of a window not shown yet.
bool AnswersFrameRequests(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32) {
        return false;  // no window manager, or one of another age
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == request) {
            return true;
        }
    }
    return false;
}

std::optional<QMargins> ReadExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    // Left, right, top, bottom.
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const auto side = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, 1000)); };
    return QMargins(side(v[0]), side(v[2]), side(v[1]), side(v[3]));
}

std::optional<QMargins> AskWindowManager(QWidget* window) {
    // A manager that left one question unanswered is not made to keep the next window waiting too.
    static bool unanswered = false;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (unanswered || !connection) {
        return std::nullopt;
    }
    // The native window as it will be shown (its type tells the manager which frame it gets); made now when
    // it was not yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (!geometry || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !AnswersFrameRequests(connection, geometry->root, request)) {
        return std::nullopt;
    }
    if (const std::optional<QMargins> known = ReadExtents(connection, id, extents)) {
        return known;
    }
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(connection);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    for (;;) {
        if (const std::optional<QMargins> answer = ReadExtents(connection, id, extents)) {
            return answer;
        }
        if (deadline.hasExpired()) {
            unanswered = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

QMargins ExpectedFrameMargins(QWidget* window) {
    if (window->isVisible() && window->windowHandle()) {
        return window->windowHandle()->frameMargins();
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const std::optional<QMargins> answer = AskWindowManager(window)) {
            return *answer;
        }
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowHandle()) {
            const QMargins margins = other->windowHandle()->frameMargins();
            if (!margins.isNull()) {
                return margins;
            }
        }
    }
    return {};
}

}  // namespace platform
