/*
 * Hands out the dialogs in use: an installed set, or a fallback that prints every message and
 * question to standard error, answers each question with No or Cancel, and returns an empty item
 * from both choosers.
 */
#include "platform/Dialogs.h"

#include <cstdio>

namespace platform {
namespace {

class StandardErrorDialogs final : public Dialogs {
  public:
    // The text goes out as UTF-8, one line per message.
    void MsgBox(const QString& text) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
    Answer AskYesNo(const QString& text) override {
        MsgBox(text);
        return Answer::No;
    }
    // AskYesNoTitled is not overridden here, so it reaches AskYesNo and only the text is printed,
    // without the title.
    Answer AskYesNoCancel(const QString& text) override {
        MsgBox(text);
        return Answer::Cancel;
    }
    FolderItem GetOpenFolderItem(const QString&) override { return {}; }
    FolderItem SelectFolder(const QString&) override { return {}; }
};

StandardErrorDialogs defaultDialogs;
Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs() {
    return installed ? *installed : defaultDialogs;
}

void InstallDialogs(Dialogs* d) {
    installed = d;
}

void MsgBox(const QString& text) {
    dialogs().MsgBox(text);
}

}  // namespace platform
