#include "display/HeadWordWin.h"

#include "appservices/MainMenuBar.h"
#include "appservices/ThisAppModule.h"
#include "platform/SingleWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QResizeEvent>

namespace {
platform::SingleWindow<HeadWordWin> single;
}

HeadWordWin* HeadWordWin::Instance() {
    return single.Get([] {
        auto* window = new HeadWordWin();
        window->show();
        return window;
    });
}

HeadWordWin* HeadWordWin::Existing() {
    return single.Existing();
}

HeadWordWin::HeadWordWin() : QWidget(nullptr) {
    Layout();
    CreateControls();
    // The strip has no bar row; the bar's commands still answer their keys while it is in front.
    MainMenuBar::Instance().ShareWith(this);
    Event_Open();
}

HeadWordWin::~HeadWordWin() {
    // A window destroyed without being closed (the program ending) leaves the flag right as well.
    Event_Close();
}

void HeadWordWin::Layout() {
    // A floating strip: a tool window of the program, which keeps it above the program's own windows
    // and no others (a stays-on-top window would cover every other application too).
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // It shows what is typed in the main window, which keeps the keyboard when it appears.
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
    }
}
