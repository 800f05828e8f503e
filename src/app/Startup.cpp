#include "app/Startup.h"

#include "app/App.h"
#include "app/DesktopSession.h"
#include "app/Ending.h"
#include "app/FolivantApplication.h"
#include "appservices/ErrorReport.h"
#include "appservices/MainMenuBar.h"
#include "appservices/Resources.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StateHook.h"
#include "platform/BackgroundJob.h"
#include "platform/EndingSignals.h"
#include "platform/LeftoversSweep.h"
#include "platform/PopplerPageCount.h"
#include "platform/QtDialogs.h"
#include "platform/RunMark.h"
#include "platform/Shell.h"
#include "platform/pdf/PdfLibrary.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

/// The program from its start to the end of its teardown: every window closed and destroyed, the application
/// object and all it owns (the split among them) destroyed, the platform's application last, which hands the
/// clipboard to the desktop's clipboard manager. Returns the exit code.
int RunProgram(int argc, char** argv) {
    // Module globals have their start values already. High-resolution screens are supported by Qt 6
    // without a declaration of ours.
    FolivantApplication platformApplication(argc, argv);
    platformApplication.setApplicationName(QStringLiteral("Folivant2"));
    platformApplication.setApplicationVersion(QStringLiteral("2.5.0"));

    // The services the rest of the program reaches through platform/: the dialogs, the desktop and the PDF
    // page counter.
    platform::QtDialogs dialogs;
    platform::QtDesktop desktop;
    platform::InstallDialogs(&dialogs);
    platform::InstallDesktop(&desktop);
    platform::InstallPopplerPageCounter();
    platform::KeepPdfLibraryLoaded();
    // What runs that crashed or were killed left in the private temporary folder (page folders, render files).
    platform::RemoveLeftoversOfEndedRunsBeside();

    FileTypes1::Pdf();

    App app;
    app._ApplicationAddMenuHandlers();

    // A signal quits as File > Quit does, with nobody to answer a question; one that came while the program
    // was starting is read at the event loop's first turn.
    platform::EndingSignals endingSignals([](int) { Ending::EndWithoutUser(); });
    DesktopSession::Follow(platformApplication);
    QObject::connect(&platformApplication, &QCoreApplication::aboutToQuit, &app, [] { Ending::CloseWhatIsLeft(); });
    // Qt's own quit on the last window's close waits while anything holds a quit lock (a file dialog's
    // helpers may, after the dialog has gone): the program would run on without a window.
    QObject::connect(&platformApplication, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::quit(); });
    StartStateHookIfAsked();

    const bool quitAfterStart = qEnvironmentVariableIsSet(kQuitAfterStartVariable);
    QTimer::singleShot(0, &app, [&app, quitAfterStart] {
        ErrorReport::Guard([&app] { app.Event_Open(); });
        // Without a window there is no menu bar on this platform, so nothing would be left to quit
        // with: a start-up that ended before its first main window ends the program.
        bool anyMainWindow = false;
        for (const auto& window : ThisAppModule::MainWindows) {
            anyMainWindow = anyMainWindow || !window.isNull();
        }
        if (!anyMainWindow) {
            QCoreApplication::quit();
            return;
        }
        if (quitAfterStart) {
            QTimer::singleShot(0, &app, [] {
                QApplication::closeAllWindows();
                QCoreApplication::quit();
            });
        }
    });
    const int code = platformApplication.exec();
    Ending::CloseWhatIsLeft();
    app.Event_Close();
    // Work beside the window may still be inside a library (poppler refusing a broken book can take a
    // minute): it is told to stop, and nothing waits for it.
    platform::StopAllJobs();
    return code;
}

}  // namespace

void RunFolivant(int argc, char** argv) {
    // First of all, before anything that takes time or leaves something behind (the run's hold): a signal
    // that comes from here on ends the program as a quit does, however early.
    platform::CatchEndingSignals();
    const int code = RunProgram(argc, argv);
    // Whatever outside program is still running ends now, with all it started.
    platform::EndAllPrograms();
    platform::LetGoOfRunHold();
    // A job still inside a library must not see the library's globals destroyed under it: the process ends
    // without the destructors of the globals, all else having been torn down.
    std::fflush(nullptr);
    std::quick_exit(code);
}
