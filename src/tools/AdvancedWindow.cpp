#include "tools/AdvancedWindow.h"

#include <QPointer>

namespace {
QPointer<AdvancedWindow> single;
}  // namespace

AdvancedWindow* AdvancedWindow::Instance() {
    if (!single) {
        single = new AdvancedWindow();
    }
    return single;
}

AdvancedWindow::AdvancedWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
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
