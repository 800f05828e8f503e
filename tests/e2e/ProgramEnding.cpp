// How the harness sees the program end, and closes its windows as a window manager would.
#include "e2e/ProgramUnderXvfb.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <QByteArray>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace e2e {

// Gives a running program up to the given time to end on its own; one that does not is killed with
// all its descendants. A program that did not end, or was ended by a signal, yields -1 with the
// reason logged; otherwise its exit code. An already ended program skips the wait.
int ProgramUnderXvfb::WaitForEnd(int milliseconds) {
    if (program_.state() != QProcess::NotRunning && !program_.waitForFinished(milliseconds)) {
        log_ += QStringLiteral("The program did not end.\n");
        KillProgram();
        return -1;
    }
    if (program_.exitStatus() != QProcess::NormalExit) {
        log_ += QStringLiteral("The program was ended by a signal.\n");
        return -1;
    }
    return program_.exitCode();
}

namespace {

// Interns the name, creating the atom if it is new (only_if_exists is 0), and yields XCB_ATOM_NONE
// when no reply comes; the reply is freed with free, as xcb expects.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

// Asks the window to close, the way a window manager does, by a WM_PROTOCOLS client message
// carrying WM_DELETE_WINDOW. The id must be decimal, since toUInt reads base 10. It returns false
// for an id that is not a number, a display that cannot be reached, or a send the server refused.
bool ProgramUnderXvfb::CloseWindow(const QString& windowId) {
    bool isNumber = false;
    const xcb_window_t window = windowId.toUInt(&isNumber);
    if (!isNumber) {
        return false;
    }
    // xcb_connect returns a connection object even on failure, so that object must still be
    // disconnected.
    xcb_connection_t* connection = xcb_connect(display_.Name().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sending =
        xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // An X server that sees a client hang up drops the requests it has not read yet, which a busy server may
    // not have: the message is sent only once the server has answered a request made after it (the check's
    // round trip), and only then may the connection go.
    xcb_generic_error_t* error = xcb_request_check(connection, sending);
    const bool sent = error == nullptr && !xcb_connection_has_error(connection);
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}

}  // namespace e2e

namespace e2e {

// The clipboard state shared by the owner and the Run thread. The constructor fills in the
// connection, window and atoms before the thread starts; after that, saved, holding, saving and
// savingNow are touched only on that thread, while stop and ready are atomic because the other
// thread reads or writes them.
struct ClipboardManager::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    QByteArray saved;
    bool holding = false;  ///< owns the clipboard with the saved text
    // The SAVE_TARGETS request from the program, kept until its text has been converted and the
    // request can be answered.
    xcb_selection_request_event_t saving{};
    bool savingNow = false;
    std::thread thread;

    xcb_atom_t clipboard = 0, manager = 0, saveTargets = 0, targets = 0, utf8 = 0, property = 0;

    // Sends SelectionNotify to the requestor, where a property of XCB_ATOM_NONE means a refusal.
    // It flushes because Run flushes nothing itself.
    void Reply(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection);
    }

    // A program that hands off its clipboard asks CLIPBOARD_MANAGER for SAVE_TARGETS. This asks
    // for CLIPBOARD as UTF8_STRING into this window's own property, and Converted finishes the
    // save once the conversion is notified.
    void Request(const xcb_selection_request_event_t& request) {
        if (request.selection == manager && request.target == saveTargets) {
            // Take the text over from the program, then answer it.
            saving = request;
            savingNow = true;
            xcb_convert_selection(connection, window, clipboard, utf8, property, request.time);
            xcb_flush(connection);
            return;
        }
        if (request.selection == clipboard && holding) {
            // A requestor that gives no property gets the answer in a property named after the
            // target.
            const xcb_atom_t answer = request.property ? request.property : request.target;
            if (request.target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, answer, XCB_ATOM_ATOM, 32, 2,
                                    offered);
                Reply(request, answer);
                return;
            }
            if (request.target == utf8 || request.target == XCB_ATOM_STRING) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, answer, request.target, 8,
                                    static_cast<uint32_t>(saved.size()), saved.constData());
                Reply(request, answer);
                return;
            }
        }
        // Any other selection or target, and any CLIPBOARD request made before a save succeeded,
        // is refused.
        Reply(request, XCB_ATOM_NONE);
    }

    // Only the notification answering this manager's own conversion counts. The property is read
    // and deleted, CLIPBOARD is taken over, and the program is answered with success while holding
    // is set, including a holding left from an earlier save.
    void Converted(const xcb_selection_notify_event_t& notify) {
        if (!savingNow) {
            return;
        }
        savingNow = false;
        if (notify.property != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 1, window, property, XCB_ATOM_ANY, 0, 1 << 20), nullptr);
            if (reply) {
                saved = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
                std::free(reply);
                xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
                holding = true;
            }
        }
        Reply(saving, holding ? saving.property : xcb_atom_t{XCB_ATOM_NONE});
    }

    // Polls for at most 50 ms at a time, so a stop set by the destructor is seen within about that
    // long. It drains every queued event and ends when the connection fails.
    void Run() {
        const int fd = xcb_get_file_descriptor(connection);
        while (!stop) {
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                // Masking with 0x7f clears the sent-event bit, so events that arrived through
                // SendEvent are handled the same way.
                switch (event->response_type & 0x7f) {
                    case XCB_SELECTION_REQUEST:
                        Request(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                        break;
                    case XCB_SELECTION_NOTIFY:
                        Converted(*reinterpret_cast<xcb_selection_notify_event_t*>(event));
                        break;
                    default:
                        break;
                }
                std::free(event);
            }
            if (xcb_connection_has_error(connection)) {
                return;
            }
        }
    }
};

// Owns CLIPBOARD_MANAGER through an unmapped input-only window. If the connection fails, it
// returns with no thread started and ready false. The owner is read back after being set, a round
// trip that also flushes the requests before it.
ClipboardManager::ClipboardManager(const QString& display) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(s.connection)) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(s.connection)).data;
    s.window = xcb_generate_id(s.connection);
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    s.clipboard = Atom(s.connection, "CLIPBOARD");
    s.manager = Atom(s.connection, "CLIPBOARD_MANAGER");
    s.saveTargets = Atom(s.connection, "SAVE_TARGETS");
    s.targets = Atom(s.connection, "TARGETS");
    s.utf8 = Atom(s.connection, "UTF8_STRING");
    s.property = Atom(s.connection, "E2E_CLIPBOARD_SAVED");
    xcb_set_selection_owner(s.connection, s.window, s.manager, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(s.connection, xcb_get_selection_owner(s.connection, s.manager), nullptr);
    s.ready = owner && owner->owner == s.window;
    std::free(owner);
    // The thread takes State by reference; it stays at one address because it lives behind state_
    // and the thread is joined before state_ is destroyed.
    s.thread = std::thread([&s] { s.Run(); });
}

// The thread must be joined before the connection it polls is closed.
ClipboardManager::~ClipboardManager() {
    state_->stop = true;
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
    xcb_disconnect(state_->connection);
}

// Tells whether this manager held CLIPBOARD_MANAGER when the owner was read back at construction.
bool ClipboardManager::Ready() {
    return state_->ready;
}

}  // namespace e2e
