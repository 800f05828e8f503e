/*
 * Builds the frame the tool windows share: the program's menu bar over a content area of the
 * design size, Escape bound to a cancel button's click, and an event-loop turn that leaves user
 * input waiting.
 */
#include "tools/ToolWindowFrame.h"

#include "appservices/MainMenuBar.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

namespace tools {

QWidget* MakeToolWindowContent(QMainWindow* window, int width, int height) {
    MainMenuBar::Instance().InstallInto(window->menuBar());
    auto* content = new QWidget(window);
    window->setCentralWidget(content);
    content->resize(width, height);
    window->setMinimumSize(64, 64);
    // The bar's height is added so the content area keeps its full design height.
    window->resize(width, height + window->menuBar()->sizeHint().height());
    return content;
}

void MakeCancelButton(QMainWindow* window, QAbstractButton* button) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, button, &QAbstractButton::click);
}

void YieldToEventLoop() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tools
