#include "app/Ending.h"

#include "appservices/ErrorReport.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace Ending {

namespace {

/// The dialogs of an end without a user: every question is answered No (for the question about unsaved
/// edits: drop them), every chooser cancelled, and messages go to standard error.
class NoUserDialogs final : public platform::Dialogs {
  public:
    void MsgBox(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    platform::Answer AskYesNo(const QString&) override { return platform::Answer::No; }
    platform::Answer AskYesNoCancel(const QString&) override { return platform::Answer::No; }
    FolderItem GetOpenFolderItem(const QString&) override { return {}; }
    FolderItem SelectFolder(const QString&) override { return {}; }
};

bool AnyMainWindow() {
    for (const auto& window : ThisAppModule::MainWindows) {
        if (!window.isNull()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void StopAsking() {
    static NoUserDialogs noUser;
    platform::InstallDialogs(&noUser);
}

void Quit() {
    ErrorReport::Guard([] {
        QApplication::closeAllWindows();
        // A main window the user kept open (to save its edits) keeps the program running.
        if (!AnyMainWindow()) {
            QCoreApplication::quit();
        }
    });
}

void EndWithoutUser() {
    StopAsking();
    ErrorReport::Guard([] { QApplication::closeAllWindows(); });
    QCoreApplication::quit();
}

void CloseWhatIsLeft() {
    QList<QPointer<QWidget>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only the program's own windows, which go when closed; a menu or a dialog goes with its owner.
        if (!widget->parent() && widget->testAttribute(Qt::WA_DeleteOnClose)) {
            open << widget;
        }
    }
    if (open.isEmpty()) {
        return;
    }
    StopAsking();
    for (const QPointer<QWidget>& widget : open) {
        if (widget) {
            ErrorReport::Guard([&widget] { widget->close(); });
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace Ending
