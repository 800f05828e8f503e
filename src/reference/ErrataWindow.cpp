/*
 * Keeps one erratum window at a time and has it follow the erratum page of the main window that
 * owns it. The constructor lays out the controls and starts a two-second poll at once. Each tick
 * reads the page through Owner, which still answers from the last page it read after its main
 * window has gone. The tick then shows either the viewer or the "no erratum" label, and loads the
 * page only when its URL changed. load() loads without that check, the checkbox pauses the poll,
 * and closing stops it.
 */
#include "reference/ErrataWindow.h"

#include "appservices/ErrorReport.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/SingleWindow.h"
#include "reference/ErratumView.h"

#include <QShortcut>
#include <QUrl>

namespace {

// The one window that Instance and Existing hand out.
platform::SingleWindow<ErrataWindow> single;

}  // namespace

// set_ stays true after the QPointer goes null when the main window is destroyed, so IsNull tells
// whether an owner was ever given, not whether it still exists. Assigning nullptr clears set_ and
// empties last_.
ErrataWindow::Owner& ErrataWindow::Owner::operator=(MainWindow* window) {
    window_ = window;
    set_ = window != nullptr;
    last_ = window ? window->ErrataFi : FolderItem();
    return *this;
}

// Each call refreshes last_ while the main window lives, so last_ always holds the most recent
// page read.
FolderItem ErrataWindow::Owner::ErrataFi() {
    if (window_) {
        last_ = window_->ErrataFi;
    }
    return last_;
}

ErrataWindow* ErrataWindow::Instance() {
    // The constructor is private, so this lambda is the only place a window is made.
    return single.Get([] { return new ErrataWindow(); });
}

ErrataWindow* ErrataWindow::Existing() {
    return single.Existing();
}

ErrataWindow::ErrataWindow() : ReferenceWindow(kDesignWidth, kDesignHeight) {
    setWindowTitle(QStringLiteral("Errata"));
    // The menu bar's height is added so that 64 pixels of content stay visible.
    setMinimumSize(64, 64 + MenuBarHeight());
    setMaximumSize(32000, 32000);
    CreateControls();
}

void ErrataWindow::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);
    using platform::Lock;

    Viewer = new ErratumView(content);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setOpenLinks(true);
    // The viewer takes the 500 by 704 design area and is locked on all four sides, so it stretches
    // with the window. The controls below are locked to the bottom and keep the remaining 28-pixel
    // strip.
    place->Place(Viewer, 0, 0, 500, 704, Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    CloseBT = new QPushButton(QStringLiteral("Close"), content);
    CloseBT->setObjectName(QStringLiteral("CloseBT"));
    place->Place(CloseBT, 12, 708, 80, 20, Lock::Left | Lock::Bottom);
    // The window's cancel button: Escape presses it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, CloseBT, &QPushButton::click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kPollMs);

    CheckBox1 = new QCheckBox(QStringLiteral("Suspend auto reload."), content);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    place->Place(CheckBox1, 330, 708, 167, 20, Lock::Right | Lock::Bottom);

    NoErrataST = new QLabel(QStringLiteral("No erratum for the current page"), content);
    NoErrataST->setObjectName(QStringLiteral("NoErrataST"));
    NoErrataST->setTextInteractionFlags(Qt::NoTextInteraction);
    NoErrataST->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = NoErrataST->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 128));
    NoErrataST->setPalette(palette);
    // Hidden until a poll finds that the owner has no erratum page.
    NoErrataST->hide();
    place->Place(NoErrataST, 118, 708, 218, 20, Lock::Left | Lock::Bottom);

    connect(CloseBT, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { CloseBT_Action(); }));
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorReport::Guard([this] { Timer1_Action(); }); });
    connect(CheckBox1, &QCheckBox::toggled, this, ErrorReport::Guarded([this](bool) { CheckBox1_Action(); }));
    // The poll runs before any owner is set, and Timer1_Action returns at once until one is.
    Timer1->start();
}

QString ErrataWindow::URLOf(const FolderItem& file) {
    return QUrl::fromLocalFile(file.NativePath()).toString();
}

void ErrataWindow::LoadURL(const QString& url) {
    // The same source set again would not be read again.
    if (Viewer->source() == QUrl(url)) {
        Viewer->reload();
    } else {
        Viewer->setSource(QUrl(url));
    }
    // Recorded so that the poll skips a page that is already loaded.
    CurrentURLPath = url;
}

void ErrataWindow::load() {
    const FolderItem page = MyParentWindow.ErrataFi();
    if (page.IsNull()) {
        return;
    }
    // Unlike the poll, this neither compares with CurrentURLPath nor switches between the viewer
    // and the label.
    LoadURL(URLOf(page));
}

void ErrataWindow::Timer1_Action() {
    // A window that no main window has opened yet has nothing to follow.
    if (MyParentWindow.IsNull()) {
        return;
    }
    const FolderItem page = MyParentWindow.ErrataFi();
    if (page.IsNull()) {
        Viewer->hide();
        NoErrataST->show();
        return;
    }
    Viewer->show();
    NoErrataST->hide();
    const QString url = URLOf(page);
    // A URL that differs only in letter case from CurrentURLPath counts as the same page and is
    // not reloaded.
    if (url.compare(CurrentURLPath, Qt::CaseInsensitive) == 0) {
        return;
    }
    LoadURL(url);
}

void ErrataWindow::CheckBox1_Action() {
    if (CheckBox1->isChecked()) {
        Timer1->stop();
    } else {
        Timer1->start();
    }
}

void ErrataWindow::CloseBT_Action() {
    close();
}

void ErrataWindow::Event_Close() {
    // Stopped so that a closed window no longer reads its owner.
    Timer1->stop();
}
