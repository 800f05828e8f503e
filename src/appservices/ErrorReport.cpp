#include "appservices/ErrorReport.h"

#include "platform/PlatformErrors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace ErrorReport {

namespace {

ReportWriter reportWriter = nullptr;

}  // namespace

void SetReportWriter(ReportWriter writer) {
    reportWriter = writer;
}

QString MessageOf(const std::exception_ptr& failure) {
    return platform::MessageOf(failure);
}

void ReportFailure(const QString& message) {
    // The report's message box runs a nested event loop, in which a repeating timer that keeps failing
    // would stack one box on another without end; while a report is open, a further failure goes to
    // standard error only.
    static bool reporting = false;
    bool handled = false;
    if (!reporting) {
        reporting = true;
        try {
            if (reportWriter) {
                handled = reportWriter(message);
            }
        } catch (...) {
            // The report itself must never end the program.
            handled = false;
        }
        reporting = false;
    }
    if (!handled) {
        // What the report could not take is left on standard error; the program goes on.
        qWarning().noquote() << "Folivant2: unhandled failure:" << message;
    }
}

void ReportCurrentException() {
    ReportFailure(MessageOf(std::current_exception()));
}

std::exception_ptr Caught(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void ReportWhenDone(const std::exception_ptr& failure) {
    if (!failure) {
        return;
    }
    const QString message = MessageOf(failure);
    if (!QCoreApplication::instance()) {
        ReportFailure(message);
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [message] { ReportFailure(message); });
}

void Guard(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace ErrorReport
