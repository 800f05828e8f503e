// The main window's controls: made in a fixed order, each at its design place with its edge locks, texts,
// settings, tab order and handlers; and the accessors that reach them by name and index.
#include "appservices/ErrorReport.h"
#include "appservices/Resources.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/PlatformErrors.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <map>

using ErrorReport::Guarded;
using platform::Lock;

namespace {

// The lock bits are kept as plain ints so they can be OR-ed into the int that AddControl takes and
// that Locks::fromInt turns back into locks. For example, L | T locks a control to the left and
// top edges, while the viewer host's L | T | R | B locks all four.
constexpr int L = static_cast<int>(Lock::Left);
constexpr int T = static_cast<int>(Lock::Top);
constexpr int R = static_cast<int>(Lock::Right);
constexpr int B = static_cast<int>(Lock::Bottom);

// The browse bar lies at (2, 1); its children's design places are given in window coordinates.
constexpr int kBarLeft = 2;
// onBar subtracts this pair from every bar control's design place. For example, the page-top
// button designed at (9, 32) is placed at (7, 31) inside the bar.
constexpr int kBarTop = 1;

// An invalid background, such as the default QColor() the labels pass, leaves the palette's Base
// as it was, while the text colour is still set. Both Text and WindowText are set so that line
// edits and labels alike draw in the given colour.
void SetColors(QWidget* control, const QColor& background, const QColor& text) {
    QPalette palette = control->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Base, background);
    }
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    control->setPalette(palette);
}

// The result is one string with embedded line breaks. ThanksST shows it bold and with word wrap.
QString CreditsText() {
    // Twenty-five lines, as the window's design has them.
    return QStringLiteral(
        "Folivant2\n"
        "印刷された辞書をページごとに読むためのソフトウェア\n"
        "A reader for printed dictionaries scanned page by page\n"
        "\n"
        "辞書グループを選び、辞書を選び、単語を入力してください。\n"
        "Choose a dictionary group, then a dictionary, and type a word.\n"
        "The page on which that word must stand comes on screen.\n"
        "\n"
        "謝辞 / Acknowledgements\n"
        "\n"
        "古い辞書をスキャンし公開してくださった図書館と研究者の皆様に感謝します。\n"
        "Our thanks go to the libraries and scholars who scanned\n"
        "and published the old dictionaries this program is made for.\n"
        "\n"
        "This program is built on the work of others:\n"
        "Qt, for its windows and controls;\n"
        "poppler, for reading and drawing PDF pages;\n"
        "libzip, for reading page pictures in zip archives;\n"
        "pdftk, for splitting PDF files into pages.\n"
        "\n"
        "これらのプログラムの作者の皆様に感謝します。\n"
        "We thank their authors.\n"
        "\n"
        "Tamlin SoftWare\n"
        "Folivant2 2.5");
}

// Index 0 is the "Word" tab and 1 the "Page number" tab. Any other index falls to the
// table-of-contents text, whether it is 2 or out of range.
QString InfoText(int index) {
    switch (index) {
        case 0:
            return QStringLiteral(
                "The words you input will be automatically modified to adapt them to the rules of VelDictioary: "
                "the word must be composed of the majsucles without diacritical marks. ");
        case 1:
            return QStringLiteral(
                "When the pdf page numbers differ from the original book page numbers, 1) select the first page of "
                "the book 2) input the number of the page 3) push the \"recount ...\" button. ");
        default:
            return QStringLiteral(
                "\"Table of contens\" (VelDicTOC) is not always necessary. But by using this optional file, you can "
                "go easily to the page which contains a map, a table of abbreivations, bibliography, intoduction, "
                "etc. ");
    }
}

}  // namespace

// The control is recorded in controls_ with its name, index and tab order, so that Control() and
// ApplyTabOrder can find it later. Its design rectangle and locks go to the given layout. The tab
// order is only stored here; it takes effect when ApplyTabOrder runs, once every control exists.
void MainWindow::AddControl(QWidget* control, const QString& name, int index, platform::ControlLayout* layout, int left,
                            int top, int width, int height, int locks, int tabOrder) {
    control->setObjectName(name);
    // Control() returns the first record that matches. If a name and index were ever recorded
    // twice, the later control could not be reached by name.
    controls_.push_back({name, index, control, tabOrder});
    layout->Place(control, left, top, width, height, platform::Locks::fromInt(locks));
}

// The order is needed. _CreateControls1 uses the edition panel's pages and pageLayouts_, which
// _CreateControls0 makes. ApplyTabOrder sees only what is already in controls_. The open handlers
// may reach any control through the accessors, which throw for a control that is not yet recorded.
void MainWindow::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    ApplyTabOrder();
    // The controls' open events, once every control exists.
    ErrorReport::Guard([this] { SearchOptionBV_Open(); });
    ErrorReport::Guard([this] { LaunchBV_Open(); });
    ErrorReport::Guard([this] { WebBV_Open(); });
    ErrorReport::Guard([this] { VersionST_Open(); });
    ErrorReport::Guard([this] { CanvasModeCB_Open(); });
}

void MainWindow::_CreateControls0() {
    // 1: the browse bar, which holds the browse controls.
    BrowsePL = new QFrame(content_);
    BrowsePL->setFrameShape(QFrame::StyledPanel);
    BrowsePL->setMouseTracking(true);
    // The bar itself goes into the window's layout_, at the (2, 1) that kBarLeft and kBarTop
    // repeat. Its children go into barLayout_, whose coordinates are relative to the bar.
    AddControl(BrowsePL, QStringLiteral("BrowsePL"), -1, layout_, 2, 1, 695, 58, L | T, 30);
    barLayout_ = new platform::ControlLayout(BrowsePL);
    // Every bar control is locked to the left and top. Its index is -1 except for the page
    // buttons, which share one name and are told apart by index.
    auto onBar = [this](QWidget* control, const char* name, int index, int left, int top, int width, int height,
                        int tabOrder) {
        AddControl(control, QLatin1String(name), index, barLayout_, left - kBarLeft, top - kBarTop, width, height,
                   L | T, tabOrder);
    };

    // 2 to 5: the page buttons, from left to right page top, previous, next, page bottom.
    struct PageButton {
        // The index that PageBT(index) finds the button by, and that PageBT_Action receives.
        int index;
        int left;
        int tabOrder;
        QPixmap (*icon)();
    };
    // Screen order is not index order. From left to right the indexes are 2, 0, 1, 3, so PageBT(0)
    // is the previous-page button at x 35 and PageBT(2) the page-top button at x 9. Tab orders 1
    // to 4 follow the screen order.
    for (const PageButton& design : {PageButton{2, 9, 1, &GoTopsmall}, PageButton{0, 35, 2, &GoBacksmall},
                                     PageButton{1, 60, 3, &GoForwardsmall}, PageButton{3, 86, 4, &GoBottomsmall}}) {
        auto* button = new MainWindowPageBT(design.index, BrowsePL);
        button->setIcon(QIcon(design.icon()));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        onBar(button, "PageBT", design.index, design.left, 32, 25, 22, design.tabOrder);
        // Each lambda captures its button's own index by value, so all four buttons share one
        // handler that still knows which button was pressed.
        connect(button, &BevelButton::Action, this,
                Guarded([this, index = design.index](auto&&...) { PageBT_Action(index); }));
    }

    // 6
    PageTF = new QLineEdit(BrowsePL);
    PageTF->setReadOnly(true);
    PageTF->setAlignment(Qt::AlignCenter);
    SetColors(PageTF, QColor(0xE6, 0xE6, 0xE6), QColor(0x00, 0x40, 0x80));
    PageTF->setToolTip(QStringLiteral("Format to use to get the page image "));
    // Tab order 5 is also given to the viewer host, but the two have different parents.
    // ApplyTabOrder chains each parent's children apart, so the orders never meet.
    onBar(PageTF, "PageTF", -1, 382, 7, 120, 22, 5);

    // 7, 8
    ErrataBV = new BevelButton(BrowsePL);
    ErrataBV->setText(QStringLiteral("Errata"));
    // Errata and Table start disabled; only code elsewhere can enable them.
    ErrataBV->setEnabled(false);
    onBar(ErrataBV, "ErrataBV", -1, 504, 7, 50, 22, 6);
    connect(ErrataBV, &BevelButton::Action, this, Guarded([this](auto&&...) { ErrataBV_Action(); }));

    ContentsBV = new BevelButton(BrowsePL);
    ContentsBV->setText(QStringLiteral("Table"));
    ContentsBV->setEnabled(false);
    ContentsBV->MakeMenuButton();
    onBar(ContentsBV, "ContentsBV", -1, 504, 32, 50, 22, 7);
    connect(ContentsBV, &BevelButton::Action, this, Guarded([this](auto&&...) { ContentsBV_Action(); }));

    // 9, 10: the find in the PDF and its options.
    SearchOptionBV = new BevelButton(BrowsePL);
    SearchOptionBV->MakeMenuButton();
    onBar(SearchOptionBV, "SearchOptionBV", -1, 339, 32, 22, 22, 8);
    connect(SearchOptionBV, &BevelButton::Action, this, Guarded([this](auto&&...) { SearchOptionBV_Action(); }));

    SearchPDF = new FindField(BrowsePL);
    SearchPDF->setClearButtonEnabled(true);
    onBar(SearchPDF, "SearchPDF", -1, 362, 32, 140, 22, 9);
    // SearchPDF's key presses reach eventFilter first, which hands them to SearchPDF_KeyDown.
    SearchPDF->installEventFilter(this);

    // 11: whole page (segment 0) or page width (segment 1).
    PDFPageSizeSelection = new SegmentedControl(BrowsePL);
    // The control is placed before it has segments. Two segments of width 30 then make up the 60
    // of the design width, and SizeToFit sizes it to them.
    onBar(PDFPageSizeSelection, "PDFPageSizeSelection", -1, 144, 32, 60, 24, 11);
    PDFPageSizeSelection->AddSegment(QString(), cmd_FillHeight(), true, 30);
    PDFPageSizeSelection->AddSegment(QString(), cmd_FillWidth(), false, 30);
    PDFPageSizeSelection->SizeToFit();
    connect(PDFPageSizeSelection, &SegmentedControl::Action, this,
            Guarded([this](int segment) { PDFPageSizeSelection_Action(segment); }));

    // 12, 13: the lookup.
    SearchBT = new QPushButton(QStringLiteral("OK"), BrowsePL);
    // Outside a dialog the default flag alone does not bring Return to this button. eventFilter
    // therefore clicks it when Return is pressed in SearchTF.
    SearchBT->setDefault(true);
    onBar(SearchBT, "SearchBT", -1, 339, 8, 40, 20, 12);
    connect(SearchBT, &QPushButton::clicked, this, Guarded([this](auto&&...) { SearchBT_Action(); }));

    SearchTF = new QLineEdit(BrowsePL);
    onBar(SearchTF, "SearchTF", -1, 216, 7, 120, 22, 13);
    connect(SearchTF, &QLineEdit::textChanged, this, Guarded([this](auto&&...) { SearchTF_TextChange(); }));
    // Keys typed in SearchTF go through eventFilter, which gives SearchTF_KeyDown the first say
    // and then handles Return.
    SearchTF->installEventFilter(this);

    // 14, 15: the dictionaries of the group, and the groups.
    DicPU = new PopupMenu(BrowsePL);
    onBar(DicPU, "DicPU", -1, 111, 8, 100, 20, 14);
    connect(DicPU, &PopupMenu::Change, this, Guarded([this](auto&&...) { DicPU_Change(); }));

    DicGrPU = new PopupMenu(BrowsePL);
    onBar(DicGrPU, "DicGrPU", -1, 7, 8, 100, 20, 15);
    connect(DicGrPU, &PopupMenu::Change, this, Guarded([this](auto&&...) { DicGrPU_Change(); }));
    // consumed starts false, so if the handler fails before returning, the press counts as not
    // consumed.
    DicGrPU->MouseDown = [this](int x, int y) {
        bool consumed = false;
        ErrorReport::Guard([&] { consumed = DicGrPU_MouseDown(x, y); });
        return consumed;
    };

    // 16: a text field used as a label.
    informationST = new QLineEdit(BrowsePL);
    SetColors(informationST, QColor(0xE6, 0xE6, 0xE6), QColor(0x00, 0x40, 0x80));
    // With tab order 0 this field comes first in the bar's tab chain, ahead of the page buttons at
    // 1 to 4.
    onBar(informationST, "informationST", -1, 216, 32, 120, 21, 0);

    // 17, 18: the outside dictionaries and page functions.
    LaunchBV = new BevelButton(BrowsePL);
    LaunchBV->setText(QStringLiteral("Func."));
    LaunchBV->MakeMenuButton();
    onBar(LaunchBV, "LaunchBV", -1, 557, 7, 50, 22, 16);
    connect(LaunchBV, &BevelButton::Action, this, Guarded([this](auto&&...) { LaunchBV_Action(); }));

    WebBV = new BevelButton(BrowsePL);
    WebBV->setText(QStringLiteral("WEB"));
    WebBV->MakeMenuButton();
    // Gaps in the tab orders (16 here, then 19, 20) do not matter: ApplyTabOrder uses only their
    // relative order.
    onBar(WebBV, "WebBV", -1, 557, 32, 50, 22, 19);
    connect(WebBV, &BevelButton::Action, this, Guarded([this](auto&&...) { WebBV_Action(); }));

    // 19, 20: the logo and the version.
    Canvas1 = new WindowCanvas(BrowsePL);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    // Tab order 20 is kept, but with no focus policy the Tab key passes over the logo.
    onBar(Canvas1, "Canvas1", -1, 610, 7, 80, 30, 20);
    Canvas1->Paint = [this](QPainter& g, const QRect& areas) { ErrorReport::Guard([&] { Canvas1_Paint(g, areas); }); };
    Canvas1->DoubleClick = [this](int x, int y) { ErrorReport::Guard([&] { Canvas1_DoubleClick(x, y); }); };
    // consumed stays false when the guarded handler fails, as with DicGrPU above.
    Canvas1->MouseDown = [this](int x, int y) {
        bool consumed = false;
        ErrorReport::Guard([&] { consumed = Canvas1_MouseDown(x, y); });
        return consumed;
    };
    Canvas1->MouseUp = [this](int x, int y) { ErrorReport::Guard([&] { Canvas1_MouseUp(x, y); }); };

    VersionST = new QLabel(QStringLiteral("0000"), BrowsePL);
    VersionST->setAlignment(Qt::AlignCenter);
    VersionST->setTextInteractionFlags(Qt::NoTextInteraction);
    SetColors(VersionST, QColor(), QColor(0x10, 0x7F, 0x40));
    onBar(VersionST, "VersionST", -1, 610, 33, 80, 20, 21);

    // 21, 22: the picture canvas's scrolling, hidden until the canvas is in use.
    ScrollUpDownArrows = new UpDownArrows(BrowsePL);
    ScrollUpDownArrows->setFocusPolicy(Qt::NoFocus);
    ScrollUpDownArrows->setToolTip(QStringLiteral("Vertical scroll"));
    // The arrows and ScrollTF have tab orders 23 and 24, so while shown they come last in the
    // bar's chain.
    onBar(ScrollUpDownArrows, "ScrollUpDownArrows", -1, 113, 32, 13, 23, 23);
    ScrollUpDownArrows->hide();
    connect(ScrollUpDownArrows, &UpDownArrows::Up, this, Guarded([this](auto&&...) { ScrollUpDownArrows_Up(); }));
    connect(ScrollUpDownArrows, &UpDownArrows::Down, this, Guarded([this](auto&&...) { ScrollUpDownArrows_Down(); }));

    // The field starts at 4, inside the range 1 to 9 that its tooltip gives.
    ScrollTF = new QLineEdit(QStringLiteral("4"), BrowsePL);
    SetColors(ScrollTF, QColor(25, 25, 25), QColor(0x80, 0xFE, 0x07));
    ScrollTF->setToolTip(QStringLiteral("Scroll speed (1-9)"));
    onBar(ScrollTF, "ScrollTF", -1, 127, 32, 18, 22, 24);
    ScrollTF->hide();
    connect(ScrollTF, &QLineEdit::textChanged, this, Guarded([this](auto&&...) { ScrollTF_TextChange(); }));

    // 23: the PDF view's host fills the window below the bar. It stays enabled (a disabled host would also
    // switch off the view it holds); it is hidden until a viewer is shown. The host asks for its view now,
    // so the window has its PDF view from the start and a first lookup made from the keyboard reaches it.
    viewer = new ViewerHost(content_);
    // The host receives null when viewer_GetView fails inside the guard.
    viewer->GetView = [this](ViewerHost*) {
        QWidget* view = nullptr;
        ErrorReport::Guard([&] { view = viewer_GetView(); });
        return view;
    };
    viewer->MouseDrag = [this](int x, int y) { ErrorReport::Guard([&] { viewer_MouseDrag(x, y); }); };
    // The bar ends at 59 (top 1 plus height 58), so the host starts just below it at 60. With all
    // four locks it grows with the window in both directions.
    AddControl(viewer, QStringLiteral("viewer"), -1, layout_, 0, 60, 700, 490, L | T | R | B, 5);
    viewer->hide();
    viewer->View();

    // 24: the status line's timer, running from now on.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // The timer has no design place, so it bypasses AddControl and is recorded directly.
    // Control("Timer1", -1) still finds it, while ApplyTabOrder skips it both for its tab order of
    // -1 and because it is not a widget.
    controls_.push_back({QStringLiteral("Timer1"), -1, Timer1, -1});
    // Timer1_Action runs every 500 ms from here on.
    connect(Timer1, &QTimer::timeout, this, Guarded([this](auto&&...) { Timer1_Action(); }));
    Timer1->start();

    // 25: the edition panel waits hidden beyond the window's left edge until the mode switch moves it in.
    EditTabPanel = new TabPanel(content_);
    // With left -364 and width 373, the panel's right edge lies at x 9. The L | T | B locks
    // stretch its height with the window.
    AddControl(EditTabPanel, QStringLiteral("EditTabPanel"), -1, layout_, -364, 7, 373, 540, L | T | B, 27);
    for (const QString& title :
         {QStringLiteral("Word"), QStringLiteral("Page number"), QStringLiteral("Table of contents")}) {
        EditTabPanel->AddTab(title);
        // Each layout is pushed right after its tab is added, and TabCount() - 1 is that new tab.
        // So pageLayouts_[0], [1] and [2] belong to "Word", "Page number" and "Table of contents".
        pageLayouts_.push_back(new platform::ControlLayout(EditTabPanel->Page(EditTabPanel->TabCount() - 1)));
    }
    // The first tab is chosen before Change is connected, so whatever this choice raises reaches
    // no handler yet.
    EditTabPanel->SetValue(0);
    EditTabPanel->hide();
    // The field that had the keyboard hides with its tab: the chosen tab's field takes it, as the user
    // goes on typing there. A click on the tab already chosen brings the keys back to its field too.
    connect(EditTabPanel, &TabPanel::Change, this, Guarded([this](auto&&...) { GiveChosenTabTheKeyboard(); }));
    // When another tab is clicked, the check leaves the work to the Change handler, so the
    // keyboard is not handed over twice for one click.
    connect(EditTabPanel->TabBar(), &QTabBar::tabBarClicked, this, Guarded([this](int tab) {
                if (tab == EditTabPanel->Value()) {
                    GiveChosenTabTheKeyboard();
                }
            }));

    // 26 to 30.
    MakeList(0, 390, 323);
    // Page-number list: narrower and taller than the other two.
    MakeList(1, 365, 350);
    MakeEditButton(0, EditTabPanel->Page(0), pageLayouts_[0], 4, 61, QStringLiteral("Next"), 1);
    // The field's Return handler looks up EditBT(index) only when Return is pressed. The button
    // and field can therefore be made in either order, as tab 2 shows below.
    MakeEditField(0, EditTabPanel->Page(0), pageLayouts_[0], 74, 61, 320, 2);
    // The "Page number" tab's save button ends the first half; tab 0's begins the second.
    MakeSaveButton(1);
}

void MainWindow::_CreateControls1() {
    // 31 to 35.
    MakeSaveButton(0);
    MakeList(2, 390, 323);
    MakeEditField(2, EditTabPanel->Page(2), pageLayouts_[2], 73, 61, 320, 1);
    MakeEditButton(2, EditTabPanel->Page(2), pageLayouts_[2], 4, 61, QStringLiteral("Next"), 2);
    MakeSaveButton(2);

    // 36 to 41: hidden, without a handler.
    struct PortButton {
        // Whether to make an import or an export button; it picks the subclass, the caption, the
        // name and the tab order.
        bool import;
        int index;
        int left;
    };
    // Each tab gets one import and one export button, always 73 pixels apart. On tabs 0 and 2 the
    // export button spans 251 to 321 and the import button starts at 324; on tab 1 both are
    // shifted 27 to the left.
    for (const PortButton& design : {PortButton{true, 2, 324}, PortButton{false, 2, 251}, PortButton{true, 1, 297},
                                     PortButton{false, 1, 224}, PortButton{true, 0, 324}, PortButton{false, 0, 251}}) {
        QWidget* page = EditTabPanel->Page(design.index);
        // The cast is needed because both branches of the conditional operator must have one
        // common type.
        BevelButton* button = design.import ? static_cast<BevelButton*>(new MainWindowImportBT(design.index, page))
                                            : new MainWindowExportBT(design.index, page);
        button->setText(design.import ? QStringLiteral("Import") : QStringLiteral("Export"));
        // All import buttons share one name, and so do all export buttons. ImportBT(i) and
        // ExportBT(i) tell them apart by tab index. Import takes tab order 4 and export 5, just
        // after the save button's 3.
        AddControl(button, design.import ? QStringLiteral("ImportBT") : QStringLiteral("ExportBT"), design.index,
                   pageLayouts_[design.index], design.left, 511, 70, 22, L | B, design.import ? 4 : 5);
        button->hide();
    }

    // 42, 43: the page-number tab's renumbering.
    RecountBV = new BevelButton(EditTabPanel->Page(1));
    RecountBV->setText(QStringLiteral("Recount the page num from the selection"));
    AddControl(RecountBV, QStringLiteral("RecountBV"), -1, pageLayouts_[1], 5, 60, 269, 22, L | T, 6);
    connect(RecountBV, &BevelButton::Action, this, Guarded([this](auto&&...) { RecountBV_Action(); }));

    // The renumbering starts from 1 unless the user types another number.
    RecountTF = new QLineEdit(QStringLiteral("1"), EditTabPanel->Page(1));
    RecountTF->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddControl(RecountTF, QStringLiteral("RecountTF"), -1, pageLayouts_[1], 287, 60, 80, 22, L | T, 7);

    // 44 to 46: the explanations of the three tabs.
    struct Info {
        int index;
        int top;
        int width;
        int height;
        int tabOrder;
    };
    // Each info label is locked to the left and bottom, so it keeps its distance from the panel's
    // lower edge. Tabs 0 and 2 place theirs at 420, tab 1 at 443.
    for (const Info& design : {Info{2, 420, 390, 70, 6}, Info{1, 443, 350, 60, 8}, Info{0, 420, 390, 60, 6}}) {
        auto* label = new MainWindowInfoLabel(design.index, EditTabPanel->Page(design.index));
        label->setText(InfoText(design.index));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        AddControl(label, QStringLiteral("InfoLabel"), design.index, pageLayouts_[design.index], 6, design.top,
                   design.width, design.height, L | B, design.tabOrder);
    }

    // 47, 48: on the tabs "Word" and "Table of contents".
    for (int index : {0, 1}) {
        // The label's index is 0 or 1 while its tab is 0 or 2. So ST(1) lies on the
        // table-of-contents tab, and ST(2) throws.
        const int tab = index == 0 ? 0 : 2;
        auto* label = new MainWindowST(index, EditTabPanel->Page(tab));
        label->setText(QStringLiteral("You can edit the selected item on the list."));
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        SetColors(label, QColor(), QColor(0x80, 0x00, 0x00));
        AddControl(label, QStringLiteral("ST"), index, pageLayouts_[tab], 4, 37, 390, 20, L | T, 7);
    }

    // 49
    HeadwordWinCB = new QCheckBox(QStringLiteral("Show input on the PDF."), EditTabPanel->Page(0));
    // It is checked before toggled is connected, so HeadwordWinCB_Action does not run at creation.
    HeadwordWinCB->setChecked(true);
    AddControl(HeadwordWinCB, QStringLiteral("HeadwordWinCB"), -1, pageLayouts_[0], 4, 486, 218, 20, L | B, 8);
    connect(HeadwordWinCB, &QCheckBox::toggled, this, Guarded([this](bool) { HeadwordWinCB_Action(); }));

    // 50, 51: the page-number tab's edit field and button lie hidden outside the window.
    MakeEditField(1, content_, layout_, -298, 559, 298, 28)->hide();
    // EditTF(1) finds the field just recorded, under index 1.
    EditTF(1)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeEditButton(1, content_, layout_, -360, 559, QStringLiteral("OK"), 29)->hide();

    // 52: the 5K switch lies hidden beyond the window's right and top edges; the user never sees it.
    FiveKSel = new SegmentedControl(content_);
    // With R | B locks, the switch keeps its distance from the right and bottom edges as the
    // window is resized.
    AddControl(FiveKSel, QStringLiteral("FiveKSel"), -1, layout_, 775, -53, 50, 35, R | B, 31);
    // Its single segment takes the full design width of 50.
    FiveKSel->AddSegment(QStringLiteral("5K"), QPixmap(), false, 50);
    FiveKSel->SizeToFit();
    FiveKSel->hide();
    connect(FiveKSel, &SegmentedControl::Action, this, Guarded([this](int segment) { FiveKSel_Action(segment); }));

    // 53: the credits, over the page area until a group is chosen.
    ThanksST = new QLabel(CreditsText(), content_);
    QFont bold = ThanksST->font();
    bold.setBold(true);
    ThanksST->setFont(bold);
    ThanksST->setWordWrap(true);
    ThanksST->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ThanksST->setTextInteractionFlags(Qt::NoTextInteraction);
    SetColors(ThanksST, QColor(), QColor(128, 0, 128));
    // Locked left, top and right, the credits widen with the window, while their height stays 495.
    AddControl(ThanksST, QStringLiteral("ThanksST"), -1, layout_, 37, 55, 650, 495, L | T | R, 33);

    // 54: the picture canvas waits hidden beyond the window's right edge.
    Viewer_Canvas = new NewSmartCanvas(content_);
    Viewer_Canvas->setFocusPolicy(Qt::NoFocus);
    // It starts 10 pixels to the right of the viewer host's right edge at 700. With all four locks
    // it keeps that distance as the window is resized.
    AddControl(Viewer_Canvas, QStringLiteral("Viewer_Canvas"), -1, layout_, 710, 60, 146, 77, L | T | R | B, 34);
    Viewer_Canvas->hide();
    // Besides being hidden, it is also disabled until code elsewhere turns it on.
    Viewer_Canvas->setEnabled(false);
    Viewer_Canvas->AddString_Size = 14;
    Viewer_Canvas->AddString_font = QStringLiteral("Times");
    Viewer_Canvas->AddStringBox_font = QStringLiteral("Times");
    Viewer_Canvas->AddStringBox_Size = 14;
    Viewer_Canvas->AddStringBox_Color = QColor(0, 0, 0);
    Viewer_Canvas->AddString_Color = QColor(0, 0, 0);
    Viewer_Canvas->AddString_EmphColor = QColor(0, 0, 0);
    Viewer_Canvas->AddString_EmphLine = -1;
    Viewer_Canvas->AddStringBox_BoxColor = QColor(0, 0, 0);
    // The status line names the page on screen: a page that arrives is named at once, not half a second on.
    connect(Viewer_Canvas, &NewSmartCanvas::PageShown, this, Guarded([this](auto&&...) { Timer1_Action(); }));

    // 55: the viewer switch, a box that only code sets, beyond the window's right edge.
    CanvasModeCB = new QCheckBox(QStringLiteral("Canvas"), content_);
    // false is also the starting state, and it is set before toggled is connected, so
    // CanvasModeCB_Action does not run here.
    CanvasModeCB->setChecked(false);
    // Shown but out of sight: were it to take the keyboard (when the field that had it hides with its tab),
    // the keys typed would be lost and a Space would switch the viewer behind the user's back.
    CanvasModeCB->setFocusPolicy(Qt::NoFocus);
    AddControl(CanvasModeCB, QStringLiteral("CanvasModeCB"), -1, layout_, 709, 28, 17, 20, T | R, 35);
    CanvasModeCB->hide();
    connect(CanvasModeCB, &QCheckBox::toggled, this, Guarded([this](bool) { CanvasModeCB_Action(); }));
}

void MainWindow::MakeList(int index, int width, int height) {
    // index must be 0, 1 or 2, since this table, EditTabPanel's pages and pageLayouts_ each have
    // three entries.
    static const char* const kSecondHeadings[] = {"Word", "Page number", "Contents"};
    auto* list = new MainWindowLB(index, EditTabPanel->Page(index));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("PDF page"), QLatin1String(kSecondHeadings[index])});
    // Every list is named "LB" and has tab order 0, so it comes first in its page's tab chain. The
    // T | B locks let its height follow the panel's.
    AddControl(list, QStringLiteral("LB"), index, pageLayouts_[index], 4, 85, width, height, L | T | B, 0);
    // index is captured by value, so each list reports its own tab to LB_Change.
    connect(list, &Listbox::Change, this, Guarded([this, index](auto&&...) { LB_Change(index); }));
}

// The button is returned so that callers, like the hidden page-number one, can act on it. Its size
// is always 60 by 20.
QPushButton* MainWindow::MakeEditButton(int index, QWidget* parent, platform::ControlLayout* layout, int left, int top,
                                        const QString& caption, int tabOrder) {
    auto* button = new MainWindowEditBT(index, parent);
    button->setText(caption);
    button->setDefault(true);
    // Reached by Tab, never taken by a click: after "Next" the next word typed must go into the field.
    button->setFocusPolicy(Qt::TabFocus);
    AddControl(button, QStringLiteral("EditBT"), index, layout, left, top, 60, 20, L | T, tabOrder);
    connect(button, &QPushButton::clicked, this, Guarded([this, index](auto&&...) { EditBT_Action(index); }));
    return button;
}

QLineEdit* MainWindow::MakeEditField(int index, QWidget* parent, platform::ControlLayout* layout, int left, int top,
                                     int width, int tabOrder) {
    auto* field = new MainWindowEditTF(index, parent);
    // Every edit field is 22 high; only its place, width, parent and layout vary.
    AddControl(field, QStringLiteral("EditTF"), index, layout, left, top, width, 22, L | T, tabOrder);
    connect(field, &QLineEdit::textChanged, this, Guarded([this, index](auto&&...) { EditTF_TextChange(index); }));
    // The tab's default button: a window outside a dialog gives Return to none, so the field presses it.
    connect(field, &QLineEdit::returnPressed, this, Guarded([this, index](auto&&...) { EditBT(index)->click(); }));
    return field;
}

// Each save button lies at (4, 511) on its tab, locked to the left and bottom, with tab order 3.
void MainWindow::MakeSaveButton(int index) {
    auto* button = new MainWindowSaveBT(index, EditTabPanel->Page(index));
    button->setText(QStringLiteral("Save"));
    AddControl(button, QStringLiteral("SaveBT"), index, pageLayouts_[index], 4, 511, 132, 22, L | B, 3);
    connect(button, &BevelButton::Action, this, Guarded([this, index](auto&&...) { SaveBT_Action(index); }));
}

// Controls are grouped by parent widget, and each group is chained apart in tab order. stable_sort
// keeps creation order between equal tab orders. Traced for the "Word" page, the chain runs LB(0)
// 0, EditBT(0) 1, EditTF(0) 2, SaveBT(0) 3, ImportBT 4, ExportBT 5, InfoLabel 6, ST(0) 7,
// HeadwordWinCB 8.
void MainWindow::ApplyTabOrder() {
    std::map<QWidget*, std::vector<std::pair<int, QWidget*>>> byParent;
    for (const CreatedControl& made : controls_) {
        auto* widget = qobject_cast<QWidget*>(made.control);
        // Entries that are not widgets, like Timer1, or have a negative tab order, are left out of
        // every chain.
        if (widget && made.tabOrder >= 0) {
            byParent[widget->parentWidget()].push_back({made.tabOrder, widget});
        }
    }
    for (auto& [parent, children] : byParent) {
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Starting from 1 links each widget to the one before it. A parent with a single widget
        // sets no order.
        for (size_t i = 1; i < children.size(); ++i) {
            QWidget::setTabOrder(children[i - 1].second, children[i].second);
        }
    }
}

// The search is linear, and the first record whose index and name both match wins. nullptr means
// no such control.
QObject* MainWindow::Control(const QString& name, int index) const {
    for (const CreatedControl& made : controls_) {
        if (made.index == index && made.name == name) {
            return made.control;
        }
    }
    return nullptr;
}

template <class Kind>
Kind* MainWindow::Element(const char* name, int index) const {
    // qobject_cast gives null for a missing control and also for one of another class. Both cases
    // throw: asking for LB(3), for instance, reports "The window has no control LB(3)."
    auto* element = qobject_cast<Kind*>(Control(QLatin1String(name), index));
    if (!element) {
        throw platform::OutOfBoundsException(
            QStringLiteral("The window has no control %1(%2).").arg(QLatin1String(name)).arg(index));
    }
    return element;
}

BevelButton* MainWindow::PageBT(int index) const {
    return Element<BevelButton>("PageBT", index);
}
Listbox* MainWindow::LB(int index) const {
    return Element<Listbox>("LB", index);
}
QPushButton* MainWindow::EditBT(int index) const {
    return Element<QPushButton>("EditBT", index);
}
QLineEdit* MainWindow::EditTF(int index) const {
    return Element<QLineEdit>("EditTF", index);
}
BevelButton* MainWindow::SaveBT(int index) const {
    return Element<BevelButton>("SaveBT", index);
}
BevelButton* MainWindow::ImportBT(int index) const {
    return Element<BevelButton>("ImportBT", index);
}
BevelButton* MainWindow::ExportBT(int index) const {
    return Element<BevelButton>("ExportBT", index);
}
QLabel* MainWindow::InfoLabel(int index) const {
    return Element<QLabel>("InfoLabel", index);
}
// Only ST(0) and ST(1) exist; see their creation.
QLabel* MainWindow::ST(int index) const {
    return Element<QLabel>("ST", index);
}

// Only key presses in SearchTF and SearchPDF are handled here. Every other event, and every key
// the handlers leave alone, goes on to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == SearchTF || watched == SearchPDF)) {
        const QString key = KeyText(static_cast<QKeyEvent*>(event));
        bool consumed = false;
        // consumed stays false when the handler fails inside its guard, so Return can still reach
        // the check below.
        ErrorReport::Guard([&] { consumed = watched == SearchTF ? SearchTF_KeyDown(key) : SearchPDF_KeyDown(key); });
        if (consumed) {
            return true;
        }
        // Return in the search field presses the window's default button.
        if (watched == SearchTF && (key == QString(QChar(13)) || key == QString(QChar(3)))) {
            SearchBT->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
