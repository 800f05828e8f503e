#include "app/DesktopSession.h"

#include "app/Ending.h"
#include "appservices/ErrorReport.h"
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "reference/DictionaryAppWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <vector>

namespace DesktopSession {

namespace {

/// What the windows' closing would write; a failure is reported and the others still write theirs.
void WriteWhatAQuitWrites() {
    for (const auto& window : ThisAppModule::MainWindows) {
        if (window) {
            ErrorReport::Guard([&window] { window->WriteDictionaryGroupPref(); });
            ErrorReport::Guard([&window] { window->MainWindowPrefs(1); });
        }
    }
    if (DictionaryAppWindow* lookup = DictionaryAppWindow::Existing()) {
        ErrorReport::Guard([lookup] {
            lookup->Pref(1);
            lookup->WriteStateFile();
        });
    }
}

/// False when the user wants the session to go on, or asked for a save that failed.
bool AskAboutUnsavedEdits(MainWindow& window) {
    const DicItem* d = window.CurrentDicItem();
    const QString name = d && !d->VelDictionaryFi.IsNull() ? d->VelDictionaryFi.Name() : QString();
    const platform::Answer answer = platform::dialogs().AskYesNoCancel(
        QStringLiteral("The desktop session is being saved, perhaps for a logout. The edits of the dictionary "
                       "\"%1\" are not saved yet. Do you want to save them?\n"
                       "Yes saves them, No leaves the dictionary's files as they are, Cancel calls a logout off.")
            .arg(name));
    switch (answer) {
        case platform::Answer::Cancel:
            return false;
        case platform::Answer::No:
            return true;
        case platform::Answer::Yes:
            break;
    }
    return window.Edit_SaveUnsaved();
}

/// A quit delivered to the application closes every window, and a window that refuses keeps the program
/// running. The program's own quits come once its windows have closed or stopped asking; one from elsewhere
/// is the session manager's end of the session, where a question would only keep the program from ending.
class QuitAsksNobody final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            Ending::StopAsking();
        }
        return false;
    }
};

}  // namespace

void Save(const Manager& manager) {
    {
        // The manager has let nobody be asked yet: a failure to write goes to the report file and standard
        // error, not into a message box.
        platform::Dialogs& before = platform::dialogs();
        Ending::StopAsking();
        WriteWhatAQuitWrites();
        platform::InstallDialogs(&before);
    }
    std::vector<QPointer<MainWindow>> unsaved;
    for (const auto& window : ThisAppModule::MainWindows) {
        if (window && (window->EditWordsUnsaved || window->EditContentsUnsaved)) {
            unsaved.emplace_back(window);
        }
    }
    // Asking the manager for the user makes it wait for this program: only when there is something to ask.
    if (unsaved.empty() || !manager.allowsInteraction()) {
        return;
    }
    for (const QPointer<MainWindow>& window : unsaved) {
        if (!window) {
            continue;
        }
        bool goOn = false;
        ErrorReport::Guard([&] { goOn = AskAboutUnsavedEdits(*window); });
        if (!goOn) {
            manager.cancel();
            return;
        }
    }
}

void Follow(QGuiApplication& application) {
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application, [](QSessionManager& manager) {
        Save({[&manager] { return manager.allowsInteraction(); }, [&manager] { manager.cancel(); }});
    });
    application.installEventFilter(new QuitAsksNobody(&application));
}

}  // namespace DesktopSession
