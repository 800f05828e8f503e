#pragma once

#include "platform/FolderItem.h"

#include <QString>

namespace platform {

enum class Answer { Yes, No, Cancel };

/// The modal dialogs the program shows. The application installs the Qt dialogs; tests install a
/// scripted double that answers and records.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    /// A message box with one OK button.
    virtual void MsgBox(const QString& text) = 0;
    /// A question with Yes and No buttons.
    virtual Answer AskYesNo(const QString& text) = 0;
    /// The same question under a title of its own (a double records it as AskYesNo does).
    virtual Answer AskYesNoTitled(const QString& title, const QString& text) {
        (void)title;
        return AskYesNo(text);
    }
    /// A question with Yes, No and Cancel buttons.
    virtual Answer AskYesNoCancel(const QString& text) = 0;
    /// An open-file dialog limited to the given file types (for example "*.pdf"); null when cancelled.
    virtual FolderItem GetOpenFolderItem(const QString& typeFilter) = 0;
    /// A choose-folder dialog; null when cancelled.
    virtual FolderItem SelectFolder(const QString& prompt) = 0;
};

/// The installed dialogs. Until something is installed, messages go to standard error and every
/// question is answered No (Cancel where offered) and every chooser cancelled.
Dialogs& dialogs();
/// Installs the dialogs to use (not owned; nullptr goes back to the default).
void InstallDialogs(Dialogs* dialogs);

/// Shortcut for dialogs().MsgBox(text).
void MsgBox(const QString& text);

}  // namespace platform
