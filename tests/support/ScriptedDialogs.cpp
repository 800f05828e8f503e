/*
 * Stands in for the program's dialogs while a test runs. Each message or question is recorded
 * through Show, questions take the next queued answer, and both choosers take the next queued
 * folder item. The constructor registers the object with platform::InstallDialogs and the
 * destructor hands in nullptr.
 */
#include "support/ScriptedDialogs.h"

namespace testing_support {

ScriptedDialogs::ScriptedDialogs() {
    platform::InstallDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    platform::InstallDialogs(nullptr);
}

void ScriptedDialogs::Show(const QString& text) {
    shown << text;
    if (onShown) {
        onShown(text);
    }
}

void ScriptedDialogs::MsgBox(const QString& text) {
    Show(text);
}

platform::Answer ScriptedDialogs::AskYesNo(const QString& text) {
    Show(text);
    // With no answer queued, a yes/no question gets No.
    if (answers.empty()) {
        return platform::Answer::No;
    }
    platform::Answer a = answers.front();
    answers.pop_front();
    return a;
}

platform::Answer ScriptedDialogs::AskYesNoCancel(const QString& text) {
    Show(text);
    if (answers.empty()) {
        return platform::Answer::Cancel;
    }
    platform::Answer a = answers.front();
    answers.pop_front();
    return a;
}

FolderItem ScriptedDialogs::GetOpenFolderItem(const QString& typeFilter) {
    openFilters << typeFilter;
    // The open dialog keeps its filter and then draws from the same chosen queue as SelectFolder,
    // so both choosers use up one shared list in order.
    return SelectFolder(QString());
}

FolderItem ScriptedDialogs::SelectFolder(const QString&) {
    if (chosen.empty()) {
        return {};
    }
    FolderItem item = chosen.front();
    chosen.pop_front();
    return item;
}

}  // namespace testing_support
