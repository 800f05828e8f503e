#pragma once

/// The ways the program ends. Every one ends alike: the windows close and write their files, the event loop
/// ends, and the program is torn down as usual (RunFolivant); outside programs end with it.
namespace Ending {

/// File > Quit: every window closes (a main window with unsaved edits asks first and may stay open); the
/// program ends once no main window is left.
void Quit();

/// An end that nobody can be asked about: a signal (SIGTERM, SIGINT, SIGHUP) or the session's end. Every
/// window closes without a question (unsaved edition changes are dropped: the index files stay as they were,
/// never half written) and the program ends.
void EndWithoutUser();

/// Until other dialogs are installed, nobody is asked anything: every question is answered No (for the
/// question about unsaved edits: drop them), every chooser cancelled, and messages go to standard error. For
/// an end under way, and for work done while nobody may be asked (a session's save).
void StopAsking();

/// Closes what is still open once the event loop has ended (a window hidden, a quit from elsewhere), without
/// a question, so that every window's closing work is done before the application goes.
void CloseWhatIsLeft();

}  // namespace Ending
