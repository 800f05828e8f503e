// The lookup window's frame, controls, search, collapse and keys.
#include "reference/DictionaryAppWindow.h"

#include "appservices/ErrorReport.h"
#include "appservices/MainMenuBar.h"
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/Definitions.h"
#include "platform/SingleWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

platform::SingleWindow<DictionaryAppWindow> single;

const QString kNoResult = QStringLiteral("Sorry. No result !");

QString HelpText() {
    return QStringLiteral("Via this window you can search only one dictionary selected on Dictionary.app.") +
           QLatin1Char('\n') + QStringLiteral("You can switch LatinWord chekbox value by \"command/control + L\".");
}

void SetBackground(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}

/// Brings the main window forward and puts the keyboard into its search field.
void HandToMainWindow(MainWindow* window) {
    window->Show();
    if (window->SearchTF) {
        window->SearchTF->setFocus();
    }
}

}  // namespace

DictionaryAppWindow* DictionaryAppWindow::Instance() {
    return single.Get([] { return new DictionaryAppWindow(); });
}

DictionaryAppWindow* DictionaryAppWindow::Existing() {
    return single.Existing();
}

DictionaryAppWindow::DictionaryAppWindow() : ReferenceWindow(kDesignWidth, kDesignHeight) {
    Layout();
    CreateControls();
    // A damaged geometry file is reported once the window is on screen, which then opens at its default place.
    const std::exception_ptr unreadable = ErrorReport::Caught([this] { Event_Open(); });
    // A floating window does not keep the program running: when the last main window closes, the
    // program ends without closing it, so it closes itself to keep its geometry.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    aboveMainWindows_ = std::make_unique<platform::AboveProgramWindows>(this);
    show();
    ErrorReport::ReportWhenDone(unreadable);
}

DictionaryAppWindow::~DictionaryAppWindow() {
    // A window that goes without a close still must not be taken for an open one; a closed window
    // deleted after a new one opened leaves the new one's state alone.
    const DictionaryAppWindow* open = Existing();
    if (!open || open == this) {
        ThisAppModule::DicAppWinShown = false;
    }
}

void DictionaryAppWindow::Layout() {
    // A floating window: it stays above every main window, whichever the user works in, and above no other
    // program's (a stays-on-top window would cover them all). The user clicks into it to type, so it takes
    // the keyboard as any window does.
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Dictionary"));
    // The collapse goes below the minimum height, so the strip's height is the floor here.
    setMinimumSize(kMinimumSize, kStripHeight + MenuBarHeight());
    setMaximumSize(kMaximumSize, kMaximumSize);
    handlers_.Bind(QStringLiteral("DicAppWinLatin"), [this](int) {
        LatinWordCB->setChecked(!LatinWordCB->isChecked());
        return true;
    });
}

void DictionaryAppWindow::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);
    using platform::Lock;

    TA = new SlicedTextEdit(content);
    TA->setObjectName(QStringLiteral("TA"));
    TA->setAcceptRichText(true);
    TA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TA->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TA->setTabChangesFocus(true);
    SetBackground(TA, QColor(253, 220, 247));
    TA->setPlainText(HelpText());
    place->Place(TA, 0, 50, 378, 550, Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    TF = new QLineEdit(content);
    TF->setObjectName(QStringLiteral("TF"));
    SetBackground(TF, QColor(185, 255, 193));
    place->Place(TF, 113, 26, 265, 22, Lock::Left | Lock::Top);

    MinimizeBV = new QPushButton(QStringLiteral("Minimize this window"), content);
    MinimizeBV->setObjectName(QStringLiteral("MinimizeBV"));
    place->Place(MinimizeBV, 0, 0, 169, 22, Lock::Left | Lock::Top);

    OKBV = new QPushButton(QStringLiteral("OK"), content);
    OKBV->setObjectName(QStringLiteral("OKBV"));
    place->Place(OKBV, 0, 27, 109, 22, Lock::Left | Lock::Top);

    LatinWordCB = new QCheckBox(QStringLiteral("LatinWord"), content);
    LatinWordCB->setObjectName(QStringLiteral("LatinWordCB"));
    place->Place(LatinWordCB, 181, 0, 159, 20, Lock::Left | Lock::Top);

    setTabOrder(TA, TF);
    setTabOrder(TF, MinimizeBV);
    setTabOrder(MinimizeBV, OKBV);
    setTabOrder(OKBV, LatinWordCB);

    TF->installEventFilter(this);
    connect(MinimizeBV, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { MinimizeBV_Action(); }));
    connect(OKBV, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { OKBV_Action(); }));
    connect(LatinWordCB, &QCheckBox::toggled, this, ErrorReport::Guarded([this](bool) { LatinWordCB_Action(); }));
}

void DictionaryAppWindow::Event_EnableMenuItems() {
    if (MenuItem* latin = MainMenuBar::Instance().Lookup(QStringLiteral("DicAppWinLatin"))) {
        latin->SetEnabled(true);
    }
}

void DictionaryAppWindow::Minimize() {
    if (Height() == kStripHeight) {
        return;
    }
    SetHeight(kStripHeight);
    if (MainWindow* active = ThisAppModule::ActiveMainWindow) {
        HandToMainWindow(active);
    }
}

void DictionaryAppWindow::MinimizeBV_Action() {
    Minimize();
}

void DictionaryAppWindow::OKBV_Action() {
    Search();
}

void DictionaryAppWindow::Search() {
    if (TF->text().isEmpty()) {
        return;
    }
    TF->selectAll();
    AbandonLookup();
    if (LatinWordCB->isChecked()) {
        mLatinWORDS(TF->text());
        return;
    }
    // Taken now: the user may type on while the answers come.
    searchText_ = TF->text();
    searchStart_ = TF->selectionStart();
    searchLength_ = TF->selectionLength();
    searchPass_ = 0;
    // One conversation for the whole search: a server that cannot be reached is waited for once.
    session_ = platform::definitions().OpenSession();
    AskBeginning();
}

void DictionaryAppWindow::AskBeginning() {
    TA->ShowText(kNoResult);
    session_->TextDefinition(searchText_, searchStart_, searchLength_ - searchPass_,
                             [this](const platform::Definition& d) { ErrorReport::Guard([&] { TakeDefinition(d); }); });
}

void DictionaryAppWindow::TakeDefinition(const platform::Definition& d) {
    if (d.found() || d.failed()) {
        TA->ShowText(d.text);
        session_.reset();
        return;
    }
    ++searchPass_;
    if (searchPass_ > searchLength_) {
        session_.reset();
        return;
    }
    AskBeginning();
}

void DictionaryAppWindow::AbandonLookup() {
    session_.reset();
    latinRun_.reset();
}

bool DictionaryAppWindow::TF_KeyDown(int key) {
    if (key == Qt::Key_Tab) {
        if (MainWindow* active = ThisAppModule::ActiveMainWindow) {
            active->activateWindow();
            active->Show();
        }
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Search();
        return true;
    }
    return false;
}

bool DictionaryAppWindow::eventFilter(QObject* watched, QEvent* event) {
    // Tab is taken for focus moves before the field sees it, so the field's keys are read here.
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
