#include "reference/AboutWindow.h"

#include "appservices/AppVersion.h"
#include "appservices/ErrorReport.h"
#include "appservices/Resources.h"
#include "platform/ControlLayout.h"
#include "platform/Desktop.h"
#include "platform/Screens.h"
#include "platform/SingleWindow.h"
#include "reference/AboutCredits.h"

#include <QPainter>
#include <QShortcut>

namespace {

platform::SingleWindow<AboutWindow> single;

}  // namespace

std::function<QPixmap()> AboutWindow::LogoSource = [] { return Tamlin_Logo(); };
const QString AboutWindow::kMailAddress = QStringLiteral("folivant@tamlin-software.example");
const QString AboutWindow::kWebSite = QStringLiteral("https://tamlin-software.example/");

AboutWindow* AboutWindow::Instance() {
    return single.Get([] { return new AboutWindow(); });
}

AboutWindow* AboutWindow::Existing() {
    return single.Existing();
}

AboutWindow::AboutWindow() : ReferenceWindow(kDesignWidth, kDesignHeight) {
    // A movable modal box: a title bar to move it by, no close, minimise or zoom box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("About Folivant2"));
    setFixedSize(kDesignWidth, kDesignHeight + MenuBarHeight());
    CreateControls();
    const std::exception_ptr failure = ErrorReport::Caught([this] { Event_Open(); });
    show();
    ErrorReport::ReportWhenDone(failure);
}

void AboutWindow::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);
    using platform::Lock;
    auto bevel = [&](const QString& name, const QString& caption, int left) {
        auto* button = new BevelButton(content);
        button->setText(caption);
        button->setObjectName(name);
        place->Place(button, left, 193, 120, 22, Lock::Left | Lock::Top);
        return button;
    };

    Canvas1 = new WindowCanvas(content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setAttribute(Qt::WA_TranslucentBackground);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    place->Place(Canvas1, 0, 1, 567, 188, Lock::Top | Lock::Right);
    BevelButton1 = bevel(QStringLiteral("BevelButton1"), QStringLiteral("Copy mail adress"), 133);
    BevelButton2 = bevel(QStringLiteral("BevelButton2"), QStringLiteral("WEB site"), 254);
    PushButton1 = new QPushButton(QStringLiteral("Close"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    place->Place(PushButton1, 11, 726, 155, 20, Lock::Left | Lock::Bottom);
    BevelButton3 = bevel(QStringLiteral("BevelButton3"), QStringLiteral("Mail"), 11);

    Label2 = new QLabel(content);
    Label2->setTextInteractionFlags(Qt::NoTextInteraction);
    // It lies over the credits page: on the page's own colour, so that it reads as one line of it.
    Label2->setAutoFillBackground(true);
    QPalette page = Label2->palette();
    page.setColor(QPalette::Window, QColor(0xe8, 0xfe, 0xef));
    Label2->setPalette(page);
    Label2->setText(
        QStringLiteral("This is the version %1.%2.").arg(AppVersion::MajorVersion).arg(AppVersion::MinorVersion));
    place->Place(Label2, 178, 348, 377, 20, Lock::Left | Lock::Top);

    HTMLViewer1 = new QTextBrowser(content);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setOpenLinks(false);
    HTMLViewer1->setHtml(AboutCreditsPage());
    place->Place(HTMLViewer1, 11, 220, 545, 494, Lock::Left | Lock::Top);

    for (int index : {1, 0}) {
        auto* zoom = new ZoomBV(index, content);
        zoom->setText(QStringLiteral("A"));
        QFont font = zoom->font();
        if (index == 1) {
            font.setBold(true);
            font.setPointSize(18);
        } else {
            zoom->setToolTip(QStringLiteral("A"));
        }
        zoom->setFont(font);
        place->Place(zoom, index == 1 ? 428 : 493, 193, 60, 22, Lock::Left | Lock::Top);
        connect(zoom, &BevelButton::clicked, this, ErrorReport::Guarded([this, index](bool) { ZoomBV_Action(index); }));
        zoom_[static_cast<size_t>(index)] = zoom;
    }
    // Both lie inside the credits' rectangle (the button once the box is shortened): keep them readable
    // and clickable above it.
    Label2->raise();
    PushButton1->raise();

    Canvas1->Paint = [this](QPainter& g, const QRect&) { ErrorReport::Guard([&] { Canvas1_Paint(g); }); };
    connect(BevelButton1, &BevelButton::clicked, this, ErrorReport::Guarded([this](bool) { BevelButton1_Action(); }));
    connect(BevelButton2, &BevelButton::clicked, this, ErrorReport::Guarded([this](bool) { BevelButton2_Action(); }));
    connect(BevelButton3, &BevelButton::clicked, this, ErrorReport::Guarded([this](bool) { BevelButton3_Action(); }));
    connect(PushButton1, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { PushButton1_Action(); }));
    // The box's cancel button: Escape presses it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, PushButton1, &QPushButton::click);
}

void AboutWindow::Event_Open() {
    const QRect area = platform::ScreenAvailableArea(0);
    const int a = area.height();
    // The whole window has to fit, or "Close" ends up below the screen's edge: unlike a menu bar at the top of the
    // screen, this window's menu row is part of its height, and so is the frame the window manager puts around
    // it. That frame is known for sure only once the box is on screen; should it be larger than the one
    // expected, the box is shortened further then.
    const QMargins frame = Frame();
    const int added = MenuBarHeight() + frame.top() + frame.bottom();
    if (a < Height() + added - 20) {
        SetTop(area.top() + 20);
        SetHeight(a - 20 - added);
        FitOnceFramed(area);
    }
}

void AboutWindow::Canvas1_Paint(QPainter& g) {
    // No logo, no drawing: a missing picture is not worth a report at every paint.
    const QPixmap logo = LogoSource ? LogoSource() : QPixmap();
    if (logo.isNull()) {
        return;
    }
    g.drawPixmap(QRect(0, 0, Canvas1->width(), Canvas1->height()), logo, logo.rect());
}

void AboutWindow::BevelButton1_Action() {
    platform::desktop().SetClipboardText(QStringLiteral("mailto:") + kMailAddress);
}

void AboutWindow::BevelButton2_Action() {
    platform::desktop().ShowURL(kWebSite);
}

void AboutWindow::BevelButton3_Action() {
    platform::desktop().ShowURL(QStringLiteral("mailto:") + kMailAddress);
}

void AboutWindow::PushButton1_Action() {
    close();
}

void AboutWindow::ZoomBV_Action(int index) {
    if (index == 1) {
        HTMLViewer1->zoomIn(1);
    } else if (index == 0) {
        HTMLViewer1->zoomOut(1);
    }
}
