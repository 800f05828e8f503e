#pragma once

#include "platform/Desktop.h"

#include <QStringList>

namespace testing_support {

/// Records what the program asks of the desktop. Installs itself while it lives.
class RecordingDesktop final : public platform::Desktop {
  public:
    RecordingDesktop();
    ~RecordingDesktop() override;

    void ShowURL(const QString& url) override { urls << url; }
    void Launch(const FolderItem& item) override { launched << item.NativePath(); }
    void SetClipboardText(const QString& text) override { clipboard = text; }
    QString ClipboardText() override { return clipboard; }

    QStringList urls;
    QStringList launched;
    QString clipboard;
};

}  // namespace testing_support
