// The window's menu commands, bound by item name while the window is built, and its enabling rule.
#include "app/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/PlatformErrors.h"

void MainWindow::AddMenuHandlers() {
    handlers_.Bind(QStringLiteral("ChangeDic"), [this](int index) { return _ChangeDic_Action(index); });
    handlers_.Bind(QStringLiteral("DictionaryOpenDictionaryGroupFolder"), [](int) {
        if (ThisAppModule::DicGroupeFolder.IsNull()) {
            throw platform::NilObjectException(QStringLiteral("DicGroupeFolder is not set."));
        }
        platform::desktop().Launch(ThisAppModule::DicGroupeFolder);
        return true;
    });
    handlers_.Bind(QStringLiteral("DictionarySetdictionarygroup"),
                   [this](int) { return _DictionarySetdictionarygroup_Action(); });
    handlers_.Bind(QStringLiteral("DictionaryExportdictionaries"),
                   [this](int) { return _DictionaryExportdictionaries_Action(); });
}

void MainWindow::Event_EnableMenuItems() {
    EnableToolCommands();
}
