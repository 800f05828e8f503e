#include "reference/DictionaryAppWindow.h"

#include "app/ErrorReport.h"
#include "app/MainMenuBar.h"
#include "app/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include "platform/SingleWindow.h"

namespace {
platform::SingleWindow<DictionaryAppWindow> single;
constexpr int kStripHeight = 50;
}  // namespace

DictionaryAppWindow* DictionaryAppWindow::Instance() {
    return single.Get([] { return new DictionaryAppWindow(); });
}

DictionaryAppWindow* DictionaryAppWindow::Existing() {
    return single.Existing();
}

DictionaryAppWindow::DictionaryAppWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::Instance().InstallInto(menuBar());
    // Controls at fixed places, so the window can shrink to a strip without a layout holding it open.
    auto* content = new QWidget(this);
    setCentralWidget(content);
    content->resize(400, 300);
    auto* place = new platform::ControlLayout(content);
    TF = new QLineEdit(content);
    TF->setObjectName(QStringLiteral("TF"));
    LatinWordCB = new QCheckBox(QStringLiteral("Latin word"), content);
    LatinWordCB->setObjectName(QStringLiteral("LatinWordCB"));
    TA = new QTextEdit(content);
    TA->setObjectName(QStringLiteral("TA"));
    TA->setReadOnly(true);
    place->Place(TF, 10, 10, 280, 22, platform::Lock::Left | platform::Lock::Top | platform::Lock::Right);
    place->Place(LatinWordCB, 300, 10, 90, 22, platform::Lock::Top | platform::Lock::Right);
    place->Place(TA, 10, 40, 380, 250,
                 platform::Lock::Left | platform::Lock::Top | platform::Lock::Right | platform::Lock::Bottom);
    TF->installEventFilter(this);
    resize(400, 300 + MenuBarHeight());
    ErrorReport::Guard([this] { Event_Open(); });
    show();
}

DictionaryAppWindow::~DictionaryAppWindow() {
    // A window that goes without a close still must not be taken for an open one; a closed one may be
    // deleted after its successor has opened, and leaves the flag to it.
    if (!closed_) {
        ThisAppModule::DicAppWinShown = false;
    }
}

void DictionaryAppWindow::Event_Open() {
    ThisAppModule::DicAppWinShown = true;
}

void DictionaryAppWindow::Event_Close() {
    ThisAppModule::DicAppWinShown = false;
}

void DictionaryAppWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        ErrorReport::Guard([this] { Event_Close(); });
    }
    event->accept();
}

void DictionaryAppWindow::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

int DictionaryAppWindow::MenuBarHeight() const {
    const QWidget* bar = menuWidget();
    return bar ? bar->sizeHint().height() : 0;
}

int DictionaryAppWindow::Height() const {
    return height() - MenuBarHeight();
}

void DictionaryAppWindow::SetHeight(int height) {
    resize(width(), height + MenuBarHeight());
}

void DictionaryAppWindow::Minimize() {
    if (Height() == kStripHeight) {
        return;
    }
    MyHeight = Height();
    SetHeight(kStripHeight);
    if (MainWindow* active = ThisAppModule::ActiveMainWindow) {
        active->Show();
        if (active->SearchTF) {
            active->SearchTF->setFocus();
        }
    }
}

void DictionaryAppWindow::Search() {
    if (TF->text().isEmpty()) {
        return;
    }
    TF->selectAll();
    if (LatinWordCB->isChecked()) {
        // The outside Latin tool is not run from here yet.
        return;
    }
    // No definition service is reached from here yet, so no definition is ever found.
    TA->setPlainText(QStringLiteral("Sorry. No result !"));
}

bool DictionaryAppWindow::TF_KeyDown(int key) {
    if (key == Qt::Key_Tab) {
        if (MainWindow* active = ThisAppModule::ActiveMainWindow) {
            active->Show();
            if (active->SearchTF) {
                active->SearchTF->setFocus();
            }
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Search();
        return true;
    }
    return false;
}

bool DictionaryAppWindow::eventFilter(QObject* watched, QEvent* event) {
    // Tab is taken for focus moves before the field sees it, so it is caught here.
    if (watched == TF && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        bool taken = false;
        ErrorReport::Guard([&] { taken = TF_KeyDown(key); });
        if (taken) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
