#include "tools/AdvancedWindow.h"

#include "app/MainMenuBar.h"
#include "platform/SingleWindow.h"

namespace {
platform::SingleWindow<AdvancedWindow> single;
}  // namespace

AdvancedWindow* AdvancedWindow::Instance() {
    return single.Get([] { return new AdvancedWindow(); });
}

AdvancedWindow::AdvancedWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::Instance().ShareWith(this);
    setWindowTitle(QStringLiteral("Advanced"));
    resize(600, 400);
    show();
}

void AdvancedWindow::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}
