#include "platform/FrameExtents.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace platform {

namespace {

/// How long a window manager may take to answer, from the question. It answers within a few milliseconds when
/// it gets a processor, within a tenth of a second beside a machine's worth of busy processes, disk syncs and
/// memory churn (measured); this bounds the wait of a window's first show when it is starved further or does
/// not answer at all.
constexpr int kAnswerWaitMs = 500;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

/// Whether the window manager says, in the root window's list of what it supports (the reply to a question
/// about it), that it works out the frame of a window not shown yet.
bool AnswersFrameRequests(xcb_connection_t* connection, xcb_get_property_cookie_t supported, xcb_atom_t request) {
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, supported, nullptr));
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

xcb_get_property_cookie_t AskSupported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported) {
    return xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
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

/// What talking to the window manager about one window needs.
struct WindowManagerLink {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_window_t root = 0;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

/// A manager that left one question unanswered is not made to keep the next window waiting too.
bool unanswered = false;

/// The link for the window (its native window made now when it was not yet), or none where there is no window
/// manager that works out frames.
std::optional<WindowManagerLink> LinkFor(QWidget* window) {
    if (unanswered || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    WindowManagerLink link;
    link.connection = x11 ? x11->connection() : nullptr;
    if (!link.connection) {
        return std::nullopt;
    }
    // Names are the server's for as long as the connection lasts: asked once, all three in one round trip.
    static const auto atoms = [connection = link.connection] {
        const char* names[] = {"_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_NET_SUPPORTED"};
        xcb_intern_atom_cookie_t asked[3];
        for (int i = 0; i < 3; ++i) {
            asked[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        }
        std::array<xcb_atom_t, 3> got{};
        for (int i = 0; i < 3; ++i) {
            const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, asked[i], nullptr));
            got[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        return got;
    }();
    link.request = atoms[0];
    link.extents = atoms[1];
    if (link.request == XCB_ATOM_NONE || link.extents == XCB_ATOM_NONE || atoms[2] == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    link.window = static_cast<xcb_window_t>(window->winId());
    // The window's screen is nearly always the connection's first: its window manager is asked alongside.
    const xcb_window_t first = xcb_setup_roots_iterator(xcb_get_setup(link.connection)).data->root;
    const xcb_get_geometry_cookie_t where = xcb_get_geometry(link.connection, link.window);
    xcb_get_property_cookie_t supported = AskSupported(link.connection, first, atoms[2]);
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(link.connection, where, nullptr));
    if (!geometry) {
        std::free(xcb_get_property_reply(link.connection, supported, nullptr));
        return std::nullopt;
    }
    link.root = geometry->root;
    if (link.root != first) {
        std::free(xcb_get_property_reply(link.connection, supported, nullptr));
        supported = AskSupported(link.connection, link.root, atoms[2]);
    }
    if (!AnswersFrameRequests(link.connection, supported, link.request)) {
        return std::nullopt;
    }
    return link;
}

// Which native window was asked for, and until when its answer is awaited (kept on the widget).
constexpr char kAskedFor[] = "folivantFrameAskedFor";
constexpr char kAnswerDue[] = "folivantFrameAnswerDue";

void Ask(QWidget* window, const WindowManagerLink& link) {
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = link.window;
    ask.type = link.request;
    xcb_send_event(link.connection, 0, link.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(link.connection);
    window->setProperty(kAskedFor, QVariant::fromValue(quint32{link.window}));
    window->setProperty(kAnswerDue, QDeadlineTimer(kAnswerWaitMs).deadline());
}

std::optional<QMargins> AskWindowManager(QWidget* window) {
    const std::optional<WindowManagerLink> link = LinkFor(window);
    if (!link) {
        return std::nullopt;
    }
    if (const std::optional<QMargins> known = ReadExtents(link->connection, link->window, link->extents)) {
        return known;
    }
    if (window->property(kAskedFor).value<quint32>() != link->window) {
        Ask(window, *link);
    }
    QDeadlineTimer due;
    due.setDeadline(window->property(kAnswerDue).toLongLong());
    for (;;) {
        if (const std::optional<QMargins> answer = ReadExtents(link->connection, link->window, link->extents)) {
            return answer;
        }
        if (due.hasExpired()) {
            unanswered = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

QMargins ExpectedFrameMargins(QWidget* window) {
    // Under X11 only a mapped window has its frame, not one merely visible: that it is already as it is about
    // to be shown. A platform that frames windows itself knows the frame as soon as it has made the window.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!x11 && !window->windowHandle()) {
        window->winId();
    }
    if (window->windowHandle() && (window->testAttribute(Qt::WA_Mapped) || !x11)) {
        return window->windowHandle()->frameMargins();
    }
    if (const std::optional<QMargins> answer = AskWindowManager(window)) {
        return *answer;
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

void AskForFrameMargins(QWidget* window) {
    if (const std::optional<WindowManagerLink> link = LinkFor(window)) {
        Ask(window, *link);
    }
}

}  // namespace platform
