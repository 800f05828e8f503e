// The desktop session: its save writes what a quit writes and ends nothing, edits not saved yet are asked
// about only when the session manager lets the program ask, and the session's end asks nothing.
#include "mainwindow/EditionFixture.h"

#include "app/DesktopSession.h"
#include "reference/DictionaryAppWindow.h"
#include "support/FailingFileOperations.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <optional>

namespace {

/// A session manager of the test's: it lets the program ask the user or not, and records what it is told.
struct ScriptedManager {
    bool allowsInteraction = true;
    int askedForInteraction = 0;
    int cancelled = 0;

    DesktopSession::Manager Calls() {
        return {[this] {
                    ++askedForInteraction;
                    return allowsInteraction;
                },
                [this] { ++cancelled; }};
    }
};

QByteArray Lines(const QList<int>& numbers, const char* separator, bool afterLast) {
    QByteArray bytes;
    for (int n : numbers) {
        bytes += QByteArray::number(n) + separator;
    }
    return afterLast ? bytes : bytes.chopped(static_cast<int>(std::strlen(separator)));
}

}  // namespace

class DesktopSessionTest : public EditionFixture {
  protected:
    /// A window on dictionary "D" of group "G" in edition mode, a headword edited and not saved.
    MainWindow* WindowWithUnsavedEdits() {
        WriteEdited(2, {}, {});
        MainWindow* window = OpenForEdition();
        window->EditTF(0)->setText("zz");
        EXPECT_TRUE(window->EditWordsUnsaved);
        dialogs.shown.clear();
        return window;
    }

    static bool StillOpen(const QPointer<MainWindow>& window) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window && window->isVisible() && ThisAppModule::MainWindows[window->MyMainWinIDNum] == window;
    }
};

TEST_F(DesktopSessionTest, TheManagersSaveRequestWritesWhatAQuitWritesAndClosesNothing) {
    const QPointer<MainWindow> window = WindowWithUnsavedEdits();
    const QString preferences = QStringLiteral("config/Tamlin_SoftWare/Folivant2/");
    // The lookup window rewrites its state file only when there is one.
    folder.WriteFile(preferences + "DitionaryAppWindowPref", "1\n2\n3\n4\n0\n");
    const QPointer<DictionaryAppWindow> lookup = DictionaryAppWindow::Instance();
    ASSERT_TRUE(lookup);
    window->SetLeft(40);
    window->SetTop(60);
    lookup->SetLeft(500);
    for (const QString& name : {preferences + "MainWindowPrefs", preferences + "DicAppWinPrefs", PrefPath("G")}) {
        QFile::remove(folder.PathOf(name));
    }
    const auto indexFiles = Files();

    // The application's own session manager, as the platform hands it a save request. Without a manager
    // of the desktop's it lets nobody be asked.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    QSessionManager* manager = application->findChild<QSessionManager*>();
    ASSERT_TRUE(manager);
    ASSERT_FALSE(manager->allowsInteraction());
    DesktopSession::Follow(*application);
    emit application->commitDataRequest(*manager);

    EXPECT_EQ(folder.ReadFile(preferences + "MainWindowPrefs"),
              Lines({window->Left(), window->Top(), window->Width(), window->Height(), 0}, "\n", false));
    EXPECT_EQ(ReadPref("G"), window->DictionaryGroupPref.join('\n').toUtf8());
    const QList<int> lookupPlace = {lookup->Left(), lookup->Top(), lookup->Width(), lookup->Height()};
    EXPECT_EQ(folder.ReadFile(preferences + "DicAppWinPrefs"), Lines(lookupPlace, "\n", false));
    EXPECT_EQ(folder.ReadFile(preferences + "DitionaryAppWindowPref"), Lines(lookupPlace + QList<int>{0}, "\n", true));

    // Nothing ends: every window stays open, the edits stay in the window, unsaved, the index files as they
    // were, and nobody was asked.
    EXPECT_TRUE(StillOpen(window));
    EXPECT_TRUE(lookup && lookup->isVisible());
    EXPECT_TRUE(window->EditWordsUnsaved);
    EXPECT_EQ(window->CurrentMode, 1);
    EXPECT_EQ(Files(), indexFiles);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    lookup->close();
}

TEST_F(DesktopSessionTest, AFileThatCannotBeWrittenIsReportedWithoutAMessageBoxAndTheOthersAreWritten) {
    const QPointer<MainWindow> window = WindowWithUnsavedEdits();
    // Something in the way of the group's file, which is written first.
    QFile::remove(folder.PathOf(PrefPath("G")));
    folder.MakeFolder(PrefPath("G") + "/in the way");
    const QString geometry = QStringLiteral("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
    QFile::remove(folder.PathOf(geometry));
    ScriptedManager manager;
    manager.allowsInteraction = false;
    DesktopSession::Save(manager.Calls());

    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(&platform::dialogs() == &dialogs) << "the dialogs were not given back";
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("Desktop/Folivant2-Error.txt")).contains("G.text"));
    EXPECT_TRUE(folder.ReadFile(geometry).startsWith(QByteArray::number(window->Left()) + '\n'));
    EXPECT_TRUE(StillOpen(window));
}

TEST_F(DesktopSessionTest, UnsavedEditsAreAskedAboutOnlyWhenTheManagerLetsTheUserBeAsked) {
    struct Case {
        const char* what;
        bool unsaved;
        bool allowed;                            ///< the manager lets the user be asked
        std::optional<platform::Answer> answer;  ///< asked exactly when set
        bool failingSave;
        bool saved;
        bool cancelled;  ///< the logout called off
    };
    const Case cases[] = {
        {"nothing unsaved: the manager is not even asked", false, true, {}, false, false, false},
        {"nobody may be asked: the files stay", true, false, {}, false, false, false},
        {"Yes saves", true, true, platform::Answer::Yes, false, true, false},
        {"No leaves the files and keeps the edits", true, true, platform::Answer::No, false, false, false},
        {"Cancel calls the logout off", true, true, platform::Answer::Cancel, false, false, true},
        {"a save that fails calls the logout off", true, true, platform::Answer::Yes, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPointer<MainWindow> window = WindowWithUnsavedEdits();
        if (!c.unsaved) {
            window->EditWordsUnsaved = false;
        }
        const auto before = Files();
        ScriptedManager manager;
        manager.allowsInteraction = c.allowed;
        if (c.answer) {
            dialogs.answers.push_back(*c.answer);
        }
        {
            std::optional<testing_support::FailingFileOperations> failing;
            if (c.failingSave) {
                failing.emplace(QList<int>{1});
            }
            DesktopSession::Save(manager.Calls());
        }

        EXPECT_EQ(manager.askedForInteraction, c.unsaved ? 1 : 0);
        ASSERT_FALSE(dialogs.shown.isEmpty() && c.answer) << "not asked";
        if (c.answer) {
            EXPECT_TRUE(dialogs.shown.front().contains("\"D\"")) << dialogs.shown.front().toStdString();
            EXPECT_EQ(dialogs.shown.size(), c.failingSave ? 2 : 1) << dialogs.shown.join('|').toStdString();
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
        }
        EXPECT_EQ(Read("VelDicHeadWord").contains("ZZ"), c.saved);
        if (!c.saved) {
            EXPECT_EQ(Files(), before);
        }
        EXPECT_EQ(window->EditWordsUnsaved, c.unsaved && !c.saved);
        EXPECT_EQ(manager.cancelled, c.cancelled ? 1 : 0);
        EXPECT_TRUE(StillOpen(window));
        Discard(window);
    }
}

// The session manager ends a session by a quit delivered to the application, long after its save asked
// what was to be asked: a question then would only keep the program from ending.
TEST_F(DesktopSessionTest, TheSessionsEndClosesAWindowWithUnsavedEditsWithoutAQuestion) {
    const QPointer<MainWindow> window = WindowWithUnsavedEdits();
    const auto before = Files();
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    DesktopSession::Follow(*application);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(application, &quit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::InstallDialogs(&dialogs);

    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(window.isNull()) << "the window stayed open";
    EXPECT_EQ(Files(), before);
}
