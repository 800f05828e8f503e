#include "display/HeadWordWin.h"

#include "app/ThisAppModule.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

namespace {
QPointer<HeadWordWin> theWindow;
}

HeadWordWin* HeadWordWin::Instance() {
    if (theWindow.isNull()) {
        theWindow = new HeadWordWin();
        theWindow->show();
    }
    return theWindow.data();
}

HeadWordWin* HeadWordWin::Existing() {
    return theWindow.data();
}

HeadWordWin::HeadWordWin() : QWidget(nullptr) {
    Layout();
    CreateControls();
    Event_Open();
}

HeadWordWin::~HeadWordWin() {
    // A window destroyed without being closed (the program ending) leaves the flag right as well.
    Event_Close();
}

void HeadWordWin::Layout() {
    // A floating strip: a tool window kept above the main windows, with the usual title-bar buttons.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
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

void HeadWordWin::SetLeft(int left) {
    QRect area = geometry();
    area.moveLeft(left);
    setGeometry(area);
}

void HeadWordWin::SetTop(int top) {
    QRect area = geometry();
    area.moveTop(top);
    setGeometry(area);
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
        // Closed means gone, even before the deferred deletion: the next request makes a new window.
        if (theWindow == this) {
            theWindow.clear();
        }
    }
}
