#pragma once

#include <functional>

class QGuiApplication;

/// The program and the desktop session's manager. A session's save is no end: the manager asks for one at a
/// logout that another program may still cancel, and at a desktop's "save session", which ends nothing. The
/// session's end comes afterwards as an end of its own (SIGTERM, the display's end, or the manager's quit).
namespace DesktopSession {

/// What a session's save asks of the manager (QSessionManager's calls, which only the manager can make).
struct Manager {
    /// Whether the user may be asked now; the manager lets one program ask at a time, and may say no.
    std::function<bool()> allowsInteraction;
    /// The user wants the session to go on: a logout under way is called off.
    std::function<void()> cancel;
};

/// A session's save: every window writes what its closing writes (the main windows their places and their
/// groups' files, the lookup window its files) and stays open. Edits of the dictionary edition not saved yet
/// are asked about when the manager lets the user be asked: Yes saves them as the quit's question does, No
/// leaves the index files as they are (the edits stay in the window, to be asked about again when it
/// closes), Cancel, or a save that failed, calls the logout off. When nobody may be asked, the index files
/// stay as they are.
void Save(const Manager& manager);

/// Follows the application's session manager: its requests to save go to Save, and the end of the session
/// it tells (a quit delivered to the application) closes every window without a question, as a signal does.
void Follow(QGuiApplication& application);

}  // namespace DesktopSession
