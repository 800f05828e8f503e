// The main window's controls, placed as the window's design gives them.
#include "app/ErrorReport.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"

#include <QTabBar>

using platform::Lock;

void MainWindow::CreateControls() {
    // The browse bar; its children's design places are window coordinates less the bar's (2, 1).
    BrowsePL = new QFrame(content_);
    BrowsePL->setFrameShape(QFrame::StyledPanel);
    BrowsePL->setMouseTracking(true);
    layout_->Place(BrowsePL, 2, 1, 695, 58, Lock::Left | Lock::Top);
    auto* bar = new platform::ControlLayout(BrowsePL);

    SearchTF = new QLineEdit(BrowsePL);
    SearchTF->setObjectName(QStringLiteral("SearchTF"));
    bar->Place(SearchTF, 216 - 2, 7 - 1, 120, 22, Lock::Left | Lock::Top);

    // The PDF view's host fills the window below the bar. It stays enabled (the design marks it
    // disabled, which here would also switch off the view it holds); it is hidden until first used.
    viewer = new ViewerHost(content_);
    viewer->setObjectName(QStringLiteral("viewer"));
    viewer->GetView = [this](ViewerHost*) { return viewer_GetView(); };
    layout_->Place(viewer, 0, 60, 700, 490, Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);
    viewer->hide();

    // The edition panel waits beyond the window's left edge until the mode switch moves it in.
    EditTabPanel = new QTabWidget(content_);
    EditTabPanel->setObjectName(QStringLiteral("EditTabPanel"));
    for (const QString& title :
         {QStringLiteral("Word"), QStringLiteral("Page number"), QStringLiteral("Table of contents")}) {
        EditTabPanel->addTab(new QWidget(), title);
    }
    EditTabPanel->setCurrentIndex(0);
    layout_->Place(EditTabPanel, -364, 7, 373, 540, Lock::Left | Lock::Top | Lock::Bottom);
    EditTabPanel->hide();
    // Design places on the panel count from its top-left corner; a page starts below the tab bar.
    const int pageTop = EditTabPanel->tabBar()->sizeHint().height();
    QWidget* wordPage = EditTabPanel->widget(0);
    wordPage->resize(373, 540 - pageTop);
    auto* wordLayout = new platform::ControlLayout(wordPage);

    HeadwordWinCB = new QCheckBox(QStringLiteral("Show input on the PDF."), wordPage);
    HeadwordWinCB->setObjectName(QStringLiteral("HeadwordWinCB"));
    HeadwordWinCB->setChecked(true);
    wordLayout->Place(HeadwordWinCB, 4, 486 - pageTop, 218, 20, Lock::Left | Lock::Bottom);
    connect(HeadwordWinCB, &QCheckBox::toggled, this, ErrorReport::Guarded([this](bool) { HeadwordWinCB_Action(); }));

    // The 5K switch lies hidden beyond the window's right and top edges; the user never sees it.
    FiveKSel = new QToolButton(content_);
    FiveKSel->setObjectName(QStringLiteral("FiveKSel"));
    FiveKSel->setText(QStringLiteral("5K"));
    FiveKSel->setCheckable(true);
    FiveKSel->setChecked(false);
    layout_->Place(FiveKSel, 775, -53, 50, 35, Lock::Right | Lock::Bottom);
    FiveKSel->hide();
    connect(FiveKSel, &QToolButton::clicked, this, ErrorReport::Guarded([this](bool) { FiveKSel_Action(0); }));
}
