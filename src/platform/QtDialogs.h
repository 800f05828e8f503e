#pragma once

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

namespace platform {

/// The real modal dialogs, over QMessageBox and QFileDialog.
class QtDialogs final : public Dialogs {
  public:
    void MsgBox(const QString& text) override;
    Answer AskYesNo(const QString& text) override;
    Answer AskYesNoTitled(const QString& title, const QString& text) override;
    Answer AskYesNoCancel(const QString& text) override;
    FolderItem GetOpenFolderItem(const QString& typeFilter) override;
    FolderItem SelectFolder(const QString& prompt) override;
};

/// The real desktop, over QDesktopServices and QClipboard.
class QtDesktop final : public Desktop {
  public:
    void ShowURL(const QString& url) override;
    void Launch(const FolderItem& item) override;
    void SetClipboardText(const QString& text) override;
    QString ClipboardText() override;
};

}  // namespace platform
