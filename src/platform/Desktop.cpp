/*
 * Hands out the desktop in use: an installed one, or a built-in one whose browser and launcher do
 * nothing and whose clipboard is a string kept in memory.
 */
#include "platform/Desktop.h"

namespace platform {
namespace {

class InertDesktop final : public Desktop {
  public:
    void ShowURL(const QString&) override {}
    void Launch(const FolderItem&) override {}
    void SetClipboardText(const QString& text) override { clipboard_ = text; }
    QString ClipboardText() override { return clipboard_; }

  private:
    QString clipboard_;
};

InertDesktop defaultDesktop;
Desktop* installed = nullptr;

}  // namespace

Desktop& desktop() {
    return installed ? *installed : defaultDesktop;
}

void InstallDesktop(Desktop* d) {
    installed = d;
}

}  // namespace platform
