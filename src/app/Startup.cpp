#include "app/Startup.h"

#include "app/App.h"
#include "app/ErrorReport.h"
#include "app/FolivantApplication.h"
#include "app/MainMenuBar.h"
#include "app/Resources.h"
#include "app/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StateHook.h"
#include "platform/BackgroundJob.h"
#include "platform/PopplerPageCount.h"
#include "platform/QtDialogs.h"
#include "platform/RunMark.h"
#include "platform/pdf/PdfLibrary.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

void RunFolivant(int argc, char** argv) {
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
    app.Event_Close();
    // Every window has closed and written its files. Work beside the window may still be inside a library
    // (poppler refusing a broken book can take a minute): nothing waits for it, and the process ends without
    // running the destructors of the libraries' globals under it.
    platform::StopAllJobs();
    std::fflush(nullptr);
    std::quick_exit(code);
}
