#pragma once

#include "platform/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace testing_support {

/// Answers dialogs from a script and records every text shown. Installs itself while it lives.
class ScriptedDialogs final : public platform::Dialogs {
  public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void MsgBox(const QString& text) override;
    platform::Answer AskYesNo(const QString& text) override;
    platform::Answer AskYesNoCancel(const QString& text) override;
    FolderItem GetOpenFolderItem(const QString& typeFilter) override;
    FolderItem SelectFolder(const QString& prompt) override;

    /// Every message and question shown, in order.
    QStringList shown;
    /// Called with each message or question as it is shown, when set: what stands on the screen then.
    std::function<void(const QString&)> onShown;
    /// Filters passed to the open-file dialog, in order.
    QStringList openFilters;
    /// Answers for the questions, taken from the front; No (Cancel where offered) when empty.
    std::deque<platform::Answer> answers;
    /// Items the choosers return, taken from the front; the null item (cancelled) when empty.
    std::deque<FolderItem> chosen;

  private:
    void Show(const QString& text);
};

}  // namespace testing_support
