#include "display/HeadWordWin.h"

#include "appservices/MainMenuBar.h"
#include "appservices/ThisAppModule.h"
#include "platform/FirstPlacement.h"
#include "platform/SingleWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QWindow>
#include <utility>

namespace {
platform::SingleWindow<HeadWordWin> single;
}

HeadWordWin* HeadWordWin::Instance(QWidget* mainWindow, std::optional<QPoint> place) {
    HeadWordWin* window = single.Get([mainWindow, place] {
        auto* made = new HeadWordWin();
        // Tied to its main window, and placed, before the window system first sees it.
        made->Serve(mainWindow);
        if (place) {
            made->SetTop(place->y());
            made->SetLeft(place->x());
        }
        made->show();
        return made;
    });
    window->Serve(mainWindow);
    return window;
}

HeadWordWin* HeadWordWin::Existing() {
    return single.Existing();
}

HeadWordWin::HeadWordWin() : QWidget(nullptr), placement_(new platform::FirstPlacement(this)) {
    Layout();
    CreateControls();
    // The strip has no bar row; were a platform to put it in front anyway, the bar's commands still answer
    // their keys.
    MainMenuBar::Instance().ShareWith(this);
    Event_Open();
}

HeadWordWin::~HeadWordWin() {
    // A window destroyed without being closed (the program ending) leaves the flag right as well.
    Event_Close();
}

void HeadWordWin::Layout() {
    // A floating strip: a tool window that belongs to the main window it serves (Serve), so the window
    // manager keeps it above that window, and above no other application's (a stays-on-top window would
    // cover them all).
    // It shows what is typed in the main window, which keeps the keyboard: the strip takes no keys, neither
    // when it appears nor when it is clicked.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString());
    resize(420, 44);
    setMinimumSize(64, 32);
    setMaximumSize(32000, 32000);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
}

void HeadWordWin::CreateControls() {
    st_ = new QLabel(QStringLiteral("Input"), this);
    st_->setObjectName(QStringLiteral("ST"));
    QFont font = st_->font();  // the platform's system font
    font.setPointSize(24);
    font.setBold(true);
    st_->setFont(font);
    QPalette colours = st_->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    st_->setPalette(colours);
    st_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    st_->setWordWrap(false);
    st_->setTextInteractionFlags(Qt::NoTextInteraction);
    st_->setTextFormat(Qt::PlainText);
    // Locked to all four edges: 12 pixels from the left, 10 from the right, the whole height.
    st_->setGeometry(12, 0, width() - 22, height());
}

void HeadWordWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    st_->setGeometry(12, 0, width() - 22, height());
}

void HeadWordWin::Serve(QWidget* mainWindow) {
    QWindow* owner = mainWindow ? mainWindow->window()->windowHandle() : nullptr;
    if (!owner) {
        return;
    }
    served_ = mainWindow->window();
    if (!windowHandle()) {
        create();
    }
    QWindow* own = windowHandle();
    if (own->transientParent() == owner) {
        return;
    }
    own->setTransientParent(owner);
    // The window system reads whom a window belongs to when the window is shown: a strip on screen is shown
    // again, in its place, without taking the keyboard.
    if (isVisible()) {
        keysBeforeShowingAgain_ = QApplication::activeWindow();
        hide();
        show();
    }
}

QWidget* HeadWordWin::Served() const {
    return served_.data();
}

void HeadWordWin::SetLeft(int left) {
    placement_->SetLeft(left);
}

void HeadWordWin::SetTop(int top) {
    placement_->SetTop(top);
}

void HeadWordWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    // A platform that activates every window it shows, whatever the window asks, makes the strip shown
    // again the window that takes the keys: they go back to the window that had them. Only that next change
    // of the active window is the showing's.
    QPointer<QWidget> hadTheKeys = std::exchange(keysBeforeShowingAgain_, nullptr);
    if (hadTheKeys && QApplication::activeWindow() == this) {
        hadTheKeys->activateWindow();
    }
}

void HeadWordWin::closeEvent(QCloseEvent* event) {
    Event_Close();
    QWidget::closeEvent(event);
}

void HeadWordWin::Event_Open() {
    ThisAppModule::HeadWordWinShown = true;
}

void HeadWordWin::Event_Close() {
    if (!closed_) {
        closed_ = true;
        ThisAppModule::HeadWordWinShown = false;
    }
}
