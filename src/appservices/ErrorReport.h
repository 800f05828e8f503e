#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

/// Every handler the program binds (controls, menus, timers, window events) runs inside Guard, so a
/// failure that no code handles reaches the application's error report and the program goes on.
namespace ErrorReport {

/// Runs the work; a failure escaping it is reported and not passed on.
void Guard(const std::function<void()>& work);

/// Runs the work; a failure escaping it is given back, to be reported later (ReportWhenDone), not passed on.
///
///     const std::exception_ptr failure = ErrorReport::Caught([this] { Event_Open(); });
///     show();
///     ErrorReport::ReportWhenDone(failure);   // over the window, once it is made and on screen
std::exception_ptr Caught(const std::function<void()>& work);

/// Reports the failure from the event loop, once what runs now is done: a window that failed to read something
/// as it was made is reported over that window once it stands, made and known to the program, not while it is
/// still being made (with nothing on the screen to stand over, and ended by whatever the report's own event
/// loop lets happen meanwhile). Nothing for none.
void ReportWhenDone(const std::exception_ptr& failure);

/// Reports the failure now being handled (call from inside a catch block).
void ReportCurrentException();

/// Reports a failure by its message text.
void ReportFailure(const QString& message);

/// Who shows and writes the report (the application object, which stands above every window); it answers
/// whether both were done. Without one, or when it fails, the failure goes to standard error. A plain
/// function: a failure may still be reported while the process ends, when objects are being destroyed.
using ReportWriter = bool (*)(const QString& message);
void SetReportWriter(ReportWriter writer);

/// The message text of a failure.
QString MessageOf(const std::exception_ptr& failure);

/// Wraps a handler for connect(): the returned callable runs it inside Guard with the signal's arguments.
template <class Handler>
auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        Guard([&] { handler(std::forward<decltype(args)>(args)...); });
    };
}

}  // namespace ErrorReport
