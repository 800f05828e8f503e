#pragma once

#include "platform/FolderItem.h"

#include <QString>

namespace platform {

/// What the program asks of the desktop: the browser, the file manager and the clipboard.
/// The application installs the Qt desktop; tests install a recording double.
class Desktop {
  public:
    virtual ~Desktop() = default;
    /// Opens a web address in the default browser.
    virtual void ShowURL(const QString& url) = 0;
    /// Opens a file or a folder with its default application.
    virtual void Launch(const FolderItem& item) = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    virtual QString ClipboardText() = 0;
};

/// The installed desktop; until one is installed, a desktop that does nothing.
Desktop& desktop();
/// Installs the desktop to use (not owned; nullptr goes back to the default).
void InstallDesktop(Desktop* desktop);

}  // namespace platform
