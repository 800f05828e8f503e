/*
 * Catches any exception escaping an event's delivery, reports it, and answers the event as
 * unhandled so the event loop continues.
 */
#include "app/FolivantApplication.h"

#include "appservices/ErrorReport.h"

FolivantApplication::FolivantApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool FolivantApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorReport::ReportCurrentException();
        return false;
    }
}
