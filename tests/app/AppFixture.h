#pragma once

#include "app/App.h"
#include "app/MainWindowMaker.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"
#include "platform/Screens.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>

/// Runs the event loop until the condition holds; false when it did not within a limit that only a hang
/// reaches, also on a machine busy with other work.
inline bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 60000) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

/// A fresh application for one test: the program's folder, the configuration folder and the Desktop
/// in a temporary folder, scripted dialogs, a recording desktop and empty application state. Every main
/// window left open is closed afterwards.
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = folder.MakeFolder(QStringLiteral("program"));
        configFolder = folder.MakeFolder(QStringLiteral("config"));
        desktopFolder = folder.MakeFolder(QStringLiteral("Desktop"));
        Override(platform::SpecialFolder::ApplicationFolder, programFolder);
        Override(platform::SpecialFolder::Preferences, configFolder);
        Override(platform::SpecialFolder::Desktop, desktopFolder);
        platform::OverrideSpecialFolder(platform::SpecialFolder::ApplicationData,
                                        FolderItem(folder.PathOf(QStringLiteral("data"))));
        ResetState();
        app = std::make_unique<App>();
        app->_ApplicationAddMenuHandlers();
    }

    void TearDown() override {
        CloseAllMainWindows();
        app.reset();
        ResetState();
        platform::OverrideScreens(std::nullopt);
        for (auto kind : {platform::SpecialFolder::ApplicationFolder, platform::SpecialFolder::Preferences,
                          platform::SpecialFolder::Desktop, platform::SpecialFolder::ApplicationData}) {
            platform::OverrideSpecialFolder(kind, std::nullopt);
        }
    }

    static void Override(platform::SpecialFolder kind, const QString& path) {
        platform::OverrideSpecialFolder(kind, FolderItem(path));
    }

    static void ResetState() {
        for (auto& slot : ThisAppModule::MainWindows) {
            slot = nullptr;
        }
        ThisAppModule::ActiveMainWindow = nullptr;
        ThisAppModule::FiveK = false;
        ThisAppModule::DicGroupeFolder = FolderItem();
        ThisAppModule::MyPreferencesFolder = FolderItem();
        ThisAppModule::MyDicGroupPrefFolder = FolderItem();
        ThisAppModule::DicAppWinShown = false;
        ThisAppModule::PictExtDic.reset();
    }

    static void CloseAllMainWindows() {
        for (const auto& slot : ThisAppModule::MainWindows) {
            if (slot) {
                slot->close();
            }
        }
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The state a finished start-up leaves, without making a window.
    void OpenFolders() {
        ThisAppModule::OpenThisAppModule();
        ThisAppModule::DicGroupeFolder = FolderItem(folder.MakeFolder(QStringLiteral("program/DictionaryGroupFolder")));
        ThisAppModule::MyPreferencesFolder =
            FolderItem(folder.MakeFolder(QStringLiteral("config/Tamlin_SoftWare/Folivant2")));
        ThisAppModule::MyDicGroupPrefFolder =
            FolderItem(folder.MakeFolder(QStringLiteral("config/Tamlin_SoftWare/Folivant2/DictionaryGroup")));
    }

    /// Makes a main window; the one in the highest filled slot afterwards.
    static MainWindow* NewWindow() {
        ThisAppModule::MakeMainWindow();
        for (int i = 9; i >= 1; --i) {
            if (ThisAppModule::MainWindows[i]) {
                return ThisAppModule::MainWindows[i];
            }
        }
        return nullptr;
    }

    int OpenSlotCount() const {
        int count = 0;
        for (const auto& slot : ThisAppModule::MainWindows) {
            count += slot ? 1 : 0;
        }
        return count;
    }

    testing_support::TestFolder folder;
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingDesktop desktop;
    QString programFolder;
    QString configFolder;
    QString desktopFolder;
    std::unique_ptr<App> app;
};
