#pragma once

#include "app/AppFixture.h"
#include "platform/Definitions.h"
#include "reference/DictionaryAppWindow.h"
#include "reference/LatinTool.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <vector>

/// A definition service that knows a few words and records every lookup it is asked, session by session.
class ScriptedDefinitions final : public platform::DefinitionService {
  public:
    ScriptedDefinitions() { platform::InstallDefinitions(this); }
    ~ScriptedDefinitions() override { platform::InstallDefinitions(nullptr); }

    std::unique_ptr<platform::DefinitionSession> OpenSession() override {
        ++sessions;
        return std::make_unique<Session>(*this);
    }

    QMap<QString, QString> known;
    /// Every text asked, in order (the part of the text given by start and length).
    QStringList asked;
    /// Lengths asked, in order.
    std::vector<int> lengths;
    int sessions = 0;
    /// When set, the lookup with this text fails with this line.
    QString failOn;
    QString failure = QStringLiteral("No dictionary server answers at 127.0.0.1:2628.");

  private:
    class Session final : public platform::DefinitionSession {
      public:
        explicit Session(ScriptedDefinitions& owner) : owner_(owner) {}
        void TextDefinition(const QString& text, int start, int length, Answer answer) override {
            // Answered from the event loop, as the real service answers.
            QTimer::singleShot(0, &context_,
                               [answer = std::move(answer), d = Lookup(text, start, length)] { answer(d); });
        }

      private:
        platform::Definition Lookup(const QString& text, int start, int length) {
            const QString part = text.mid(start, length);
            owner_.asked << part;
            owner_.lengths.push_back(length);
            if (!owner_.failOn.isEmpty() && part == owner_.failOn) {
                return {platform::Definition::Outcome::Failed, owner_.failure};
            }
            if (length > 0 && owner_.known.contains(part)) {
                return {platform::Definition::Outcome::Found, owner_.known.value(part)};
            }
            return {};
        }

        ScriptedDefinitions& owner_;
        QObject context_;
    };
};

/// Lets the event loop run until the lookup window's lookup has been answered; false when it never was.
inline bool WaitForLookup(const DictionaryAppWindow* lookup, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (lookup->LookupUnderWay() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return !lookup->LookupUnderWay();
}

/// An application with its folders, a private temporary folder, one 1600 x 1000 screen, a scripted
/// definition service and the Latin tool's settings restored afterwards.
class ReferenceFixture : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
        temporaryFolder = folder.MakeFolder(QStringLiteral("tmp"));
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporaryFolder));
        platform::OverrideScreens(std::vector<QRect>{QRect(0, 0, 1600, 1000)});
    }

    void TearDown() override {
        if (DictionaryAppWindow* lookup = DictionaryAppWindow::Existing()) {
            lookup->close();
        }
        AppFixture::TearDown();
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
        LatinTool::ProgramName = LatinTool::kProgramName;
        LatinTool::FallbackPath = LatinTool::kDefaultFallbackPath;
        LatinTool::TimeoutMs = 10000;
    }

    /// A stand-in for the Latin tool: a shell program with the given body, used in place of the real one.
    QString InstallStubTool(const QByteArray& body) {
        const QString path = folder.WriteFile(QStringLiteral("tool/words"), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        LatinTool::ProgramName = QStringLiteral("folivant-no-such-latin-tool");
        LatinTool::FallbackPath = path;
        return path;
    }
    void MakeToolMissing() {
        LatinTool::ProgramName = QStringLiteral("folivant-no-such-latin-tool");
        LatinTool::FallbackPath = folder.PathOf(QStringLiteral("no/such/words"));
    }

    /// The lookup window, opened and settled (shown, its first focus given), so that waiting for an answer
    /// changes nothing else in it.
    static DictionaryAppWindow* SettledLookupWindow() {
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        EXPECT_TRUE(QTest::qWaitForWindowActive(lookup, 60000));
        QTest::qWait(20);
        return lookup;
    }
    /// Searches the word field and waits for the answer.
    static void SearchAndWait(DictionaryAppWindow* lookup) {
        lookup->Search();
        EXPECT_TRUE(WaitForLookup(lookup));
    }

    QString PrefsPath(const QString& name) const { return ThisAppModule::MyPreferencesFolder.Child(name).NativePath(); }

    ScriptedDefinitions service;
    QString temporaryFolder;
};
