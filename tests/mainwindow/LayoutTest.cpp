// The main window as it stands once built: every control under its name and index, at its design place
// (and where its edge locks take it when the window grows), in creation order, with its texts, settings,
// tab order and start state; and the PDF view made with the window.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTimer>
#include <set>

namespace {

// Chooses the origin a Place is measured from: Window entries go through InWindow, and Panel
// entries are offsets from EditTabPanel's top-left corner, found with mapTo.
enum class Frame { Window, Panel };

// One expected position of a control at the design size and after growing the content to 1000 x
// 800. The two rectangles together show the edge locks. For example, viewer goes from 700 x 490 to
// 1000 x 740, so both its width and height follow the window (+300, +250). SaveBT's top goes from
// 511 to 761, so only its top edge follows the bottom, and its size stays.
struct Place {
    const char* name;
    // -1 marks a control that is not an array element. Describe prints such a control without an
    // index, and Control is asked for it with -1.
    int index;
    Frame frame;
    QRect design;  // at 700 x 550
    QRect grown;   // at 1000 x 800
};

// Window coordinates for the window's and the browse bar's controls; offsets from the edition panel's
// top-left corner for the panel's controls.
const Place kPlaces[] = {
    {"BrowsePL", -1, Frame::Window, {2, 1, 695, 58}, {2, 1, 695, 58}},
    {"PageBT", 2, Frame::Window, {9, 32, 25, 22}, {9, 32, 25, 22}},
    {"PageBT", 0, Frame::Window, {35, 32, 25, 22}, {35, 32, 25, 22}},
    {"PageBT", 1, Frame::Window, {60, 32, 25, 22}, {60, 32, 25, 22}},
    {"PageBT", 3, Frame::Window, {86, 32, 25, 22}, {86, 32, 25, 22}},
    {"PageTF", -1, Frame::Window, {382, 7, 120, 22}, {382, 7, 120, 22}},
    {"ErrataBV", -1, Frame::Window, {504, 7, 50, 22}, {504, 7, 50, 22}},
    {"ContentsBV", -1, Frame::Window, {504, 32, 50, 22}, {504, 32, 50, 22}},
    {"SearchOptionBV", -1, Frame::Window, {339, 32, 22, 22}, {339, 32, 22, 22}},
    {"SearchPDF", -1, Frame::Window, {362, 32, 140, 22}, {362, 32, 140, 22}},
    {"PDFPageSizeSelection", -1, Frame::Window, {144, 32, 60, 24}, {144, 32, 60, 24}},
    {"SearchBT", -1, Frame::Window, {339, 8, 40, 20}, {339, 8, 40, 20}},
    {"SearchTF", -1, Frame::Window, {216, 7, 120, 22}, {216, 7, 120, 22}},
    {"DicPU", -1, Frame::Window, {111, 8, 100, 20}, {111, 8, 100, 20}},
    {"DicGrPU", -1, Frame::Window, {7, 8, 100, 20}, {7, 8, 100, 20}},
    {"informationST", -1, Frame::Window, {216, 32, 120, 21}, {216, 32, 120, 21}},
    {"LaunchBV", -1, Frame::Window, {557, 7, 50, 22}, {557, 7, 50, 22}},
    {"WebBV", -1, Frame::Window, {557, 32, 50, 22}, {557, 32, 50, 22}},
    {"Canvas1", -1, Frame::Window, {610, 7, 80, 30}, {610, 7, 80, 30}},
    {"VersionST", -1, Frame::Window, {610, 33, 80, 20}, {610, 33, 80, 20}},
    {"ScrollUpDownArrows", -1, Frame::Window, {113, 32, 13, 23}, {113, 32, 13, 23}},
    {"ScrollTF", -1, Frame::Window, {127, 32, 18, 22}, {127, 32, 18, 22}},
    {"viewer", -1, Frame::Window, {0, 60, 700, 490}, {0, 60, 1000, 740}},
    {"EditTabPanel", -1, Frame::Window, {-364, 7, 373, 540}, {-364, 7, 373, 790}},
    {"LB", 0, Frame::Panel, {4, 85, 390, 323}, {4, 85, 390, 573}},
    {"LB", 1, Frame::Panel, {4, 85, 365, 350}, {4, 85, 365, 600}},
    {"EditBT", 0, Frame::Panel, {4, 61, 60, 20}, {4, 61, 60, 20}},
    {"EditTF", 0, Frame::Panel, {74, 61, 320, 22}, {74, 61, 320, 22}},
    {"SaveBT", 1, Frame::Panel, {4, 511, 132, 22}, {4, 761, 132, 22}},
    {"SaveBT", 0, Frame::Panel, {4, 511, 132, 22}, {4, 761, 132, 22}},
    {"LB", 2, Frame::Panel, {4, 85, 390, 323}, {4, 85, 390, 573}},
    {"EditTF", 2, Frame::Panel, {73, 61, 320, 22}, {73, 61, 320, 22}},
    {"EditBT", 2, Frame::Panel, {4, 61, 60, 20}, {4, 61, 60, 20}},
    {"SaveBT", 2, Frame::Panel, {4, 511, 132, 22}, {4, 761, 132, 22}},
    {"ImportBT", 2, Frame::Panel, {324, 511, 70, 22}, {324, 761, 70, 22}},
    {"ExportBT", 2, Frame::Panel, {251, 511, 70, 22}, {251, 761, 70, 22}},
    {"ImportBT", 1, Frame::Panel, {297, 511, 70, 22}, {297, 761, 70, 22}},
    {"ExportBT", 1, Frame::Panel, {224, 511, 70, 22}, {224, 761, 70, 22}},
    {"ImportBT", 0, Frame::Panel, {324, 511, 70, 22}, {324, 761, 70, 22}},
    {"ExportBT", 0, Frame::Panel, {251, 511, 70, 22}, {251, 761, 70, 22}},
    {"RecountBV", -1, Frame::Panel, {5, 60, 269, 22}, {5, 60, 269, 22}},
    {"RecountTF", -1, Frame::Panel, {287, 60, 80, 22}, {287, 60, 80, 22}},
    {"InfoLabel", 2, Frame::Panel, {6, 420, 390, 70}, {6, 670, 390, 70}},
    {"InfoLabel", 1, Frame::Panel, {6, 443, 350, 60}, {6, 693, 350, 60}},
    {"InfoLabel", 0, Frame::Panel, {6, 420, 390, 60}, {6, 670, 390, 60}},
    {"ST", 0, Frame::Panel, {4, 37, 390, 20}, {4, 37, 390, 20}},
    {"ST", 1, Frame::Panel, {4, 37, 390, 20}, {4, 37, 390, 20}},
    {"HeadwordWinCB", -1, Frame::Panel, {4, 486, 218, 20}, {4, 736, 218, 20}},
    {"EditTF", 1, Frame::Window, {-298, 559, 298, 22}, {-298, 559, 298, 22}},
    {"EditBT", 1, Frame::Window, {-360, 559, 60, 20}, {-360, 559, 60, 20}},
    {"FiveKSel", -1, Frame::Window, {775, -53, 50, 35}, {1075, 197, 50, 35}},
    {"ThanksST", -1, Frame::Window, {37, 55, 650, 495}, {37, 55, 950, 495}},
    {"Viewer_Canvas", -1, Frame::Window, {710, 60, 146, 77}, {710, 60, 446, 327}},
    {"CanvasModeCB", -1, Frame::Window, {709, 28, 17, 20}, {1009, 28, 17, 20}},
};

/// Creation order (Timer1 between the viewer's host and the edition panel), tab order and start state.
struct Made {
    // Entries appear in the expected creation order. This list holds the same controls as kPlaces
    // in the same order, plus Timer1.
    const char* name;
    int index;
    // Compared exactly as recorded, and the values are not unique. viewer and PageTF both have 5.
    // Controls on the edition panel's pages count again from 0. Timer1 has -1.
    int tabOrder;
    // Compared with !isHidden(), so this is the control's own hidden flag. For example, LB(0) is
    // true although its EditTabPanel is false.
    bool visible;
    // Compared with isEnabledTo(parentWidget), so a disabled ancestor does not count. Only
    // ErrataBV, ContentsBV and Viewer_Canvas start disabled.
    bool enabled;
    const char* page;  // the edition panel's tab that holds it; nullptr elsewhere
};

// 55 entries under 37 names. The arrays supply the 18 extra elements: PageBT has 4 elements (3
// extra), ST has 2 (1 extra), and each of LB, EditBT, EditTF, SaveBT, ImportBT, ExportBT and
// InfoLabel has 3 (2 extra each). EditTF(1) and EditBT(1) differ from their siblings: they sit on
// no page, hidden, with window tab orders 28 and 29.
const Made kMade[] = {
    {"BrowsePL", -1, 30, true, true, nullptr},
    {"PageBT", 2, 1, true, true, nullptr},
    {"PageBT", 0, 2, true, true, nullptr},
    {"PageBT", 1, 3, true, true, nullptr},
    {"PageBT", 3, 4, true, true, nullptr},
    {"PageTF", -1, 5, true, true, nullptr},
    {"ErrataBV", -1, 6, true, false, nullptr},
    {"ContentsBV", -1, 7, true, false, nullptr},
    {"SearchOptionBV", -1, 8, true, true, nullptr},
    {"SearchPDF", -1, 9, true, true, nullptr},
    {"PDFPageSizeSelection", -1, 11, true, true, nullptr},
    {"SearchBT", -1, 12, true, true, nullptr},
    {"SearchTF", -1, 13, true, true, nullptr},
    {"DicPU", -1, 14, true, true, nullptr},
    {"DicGrPU", -1, 15, true, true, nullptr},
    {"informationST", -1, 0, true, true, nullptr},
    {"LaunchBV", -1, 16, true, true, nullptr},
    {"WebBV", -1, 19, true, true, nullptr},
    {"Canvas1", -1, 20, true, true, nullptr},
    {"VersionST", -1, 21, true, true, nullptr},
    {"ScrollUpDownArrows", -1, 23, false, true, nullptr},
    {"ScrollTF", -1, 24, false, true, nullptr},
    {"viewer", -1, 5, false, true, nullptr},
    {"Timer1", -1, -1, true, true, nullptr},
    {"EditTabPanel", -1, 27, false, true, nullptr},
    {"LB", 0, 0, true, true, "Word"},
    {"LB", 1, 0, true, true, "Page number"},
    {"EditBT", 0, 1, true, true, "Word"},
    {"EditTF", 0, 2, true, true, "Word"},
    {"SaveBT", 1, 3, true, true, "Page number"},
    {"SaveBT", 0, 3, true, true, "Word"},
    {"LB", 2, 0, true, true, "Table of contents"},
    {"EditTF", 2, 1, true, true, "Table of contents"},
    {"EditBT", 2, 2, true, true, "Table of contents"},
    {"SaveBT", 2, 3, true, true, "Table of contents"},
    {"ImportBT", 2, 4, false, true, "Table of contents"},
    {"ExportBT", 2, 5, false, true, "Table of contents"},
    {"ImportBT", 1, 4, false, true, "Page number"},
    {"ExportBT", 1, 5, false, true, "Page number"},
    {"ImportBT", 0, 4, false, true, "Word"},
    {"ExportBT", 0, 5, false, true, "Word"},
    {"RecountBV", -1, 6, true, true, "Page number"},
    {"RecountTF", -1, 7, true, true, "Page number"},
    {"InfoLabel", 2, 6, true, true, "Table of contents"},
    {"InfoLabel", 1, 8, true, true, "Page number"},
    {"InfoLabel", 0, 6, true, true, "Word"},
    {"ST", 0, 7, true, true, "Word"},
    {"ST", 1, 7, true, true, "Table of contents"},
    {"HeadwordWinCB", -1, 8, true, true, "Word"},
    {"EditTF", 1, 28, false, true, nullptr},
    {"EditBT", 1, 29, false, true, nullptr},
    {"FiveKSel", -1, 31, false, true, nullptr},
    {"ThanksST", -1, 33, true, true, nullptr},
    {"Viewer_Canvas", -1, 34, false, false, nullptr},
    {"CanvasModeCB", -1, 35, true, true, nullptr},  // its open event shows it, still beyond the right edge
};

// Gives the label used in failure traces. For example, ("PageBT", 2) gives "PageBT(2)", and
// ("viewer", -1) gives "viewer".
QString Describe(const char* name, int index) {
    return index < 0 ? QLatin1String(name) : QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace

class LayoutTest : public MainWindowFixture {
  protected:
    // Returns null both when Control knows no such name and index and when the object found is not
    // a QWidget. The callers' ASSERT_TRUE stops on either case.
    QWidget* Widget(MainWindow* window, const char* name, int index) {
        return qobject_cast<QWidget*>(window->Control(QLatin1String(name), index));
    }

    // Checks every kPlaces entry against one of its two rectangles. A failing ASSERT_TRUE leaves
    // only this helper, so a missing control skips the entries after it for this call, while the
    // test goes on.
    void ExpectPlaces(MainWindow* window, bool grown) {
        for (const Place& place : kPlaces) {
            SCOPED_TRACE(Describe(place.name, place.index).toStdString());
            QWidget* control = Widget(window, place.name, place.index);
            ASSERT_TRUE(control);
            // Measuring panel controls from the panel's own corner keeps their numbers independent
            // of where the panel sits. The panel itself is placed at x -364, mostly left of the
            // window.
            const QRect at = place.frame == Frame::Window
                                 ? InWindow(window, control)
                                 : QRect(control->mapTo(window->EditTabPanel, QPoint(0, 0)), control->size());
            EXPECT_EQ(at, grown ? place.grown : place.design);
        }
    }
};

// The round trip 700x550 → 1000x800 → 700x550 checks that growing and shrinking lead back to the
// same layout, not just that the grown layout is right.
TEST_F(LayoutTest, EveryControlSitsAtItsPlaceAtTheDesignSizeAndWhenGrown) {
    MainWindow* window = NewWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Width(), 700);
    EXPECT_EQ(window->Height(), 550);
    EXPECT_EQ(window->minimumWidth(), 700);
    ExpectPlaces(window, false);

    // A resize that fails must stop the test before any place is compared against the grown
    // rectangles.
    ASSERT_TRUE(ResizeContent(window, 1000, 800));
    ExpectPlaces(window, true);

    // Back to the design size, everything is where it started.
    ASSERT_TRUE(ResizeContent(window, 700, 550));
    ExpectPlaces(window, false);
}

TEST_F(LayoutTest, ControlsAreMadeInOrderWithTheirTabOrderAndStartState) {
    MainWindow* window = NewWindow();
    const auto& made = window->CreatedControls();
    // The size must match before the loop indexes kMade[i]. A longer list would read past the
    // table.
    ASSERT_EQ(made.size(), std::size(kMade));
    for (size_t i = 0; i < made.size(); ++i) {
        const Made& expected = kMade[i];
        // Positions in the trace are counted from 1, matching the "55 elements" count below.
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(i + 1).arg(Describe(expected.name, expected.index)).toStdString());
        EXPECT_EQ(made[i].name, QLatin1String(expected.name));
        EXPECT_EQ(made[i].index, expected.index);
        EXPECT_EQ(made[i].tabOrder, expected.tabOrder);
        auto* widget = qobject_cast<QWidget*>(made[i].control);
        // Objects that are not widgets, Timer1 in this table, are checked only for name, index and
        // tab order.
        if (!widget) {
            continue;
        }
        EXPECT_EQ(widget->objectName(), QLatin1String(expected.name));
        EXPECT_EQ(!widget->isHidden(), expected.visible);
        EXPECT_EQ(widget->isEnabledTo(widget->parentWidget()), expected.enabled);
        if (expected.page) {
            // The parent's objectName must equal the tab title, for example "Page number". The
            // panel's tab pages are evidently named after their titles.
            EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(expected.page));
        }
    }
    // 37 names, 55 elements.
    std::set<QString> names;
    // Array elements share a name, so the set collapses 55 entries to 37.
    for (const auto& control : made) {
        names.insert(control.name);
    }
    EXPECT_EQ(names.size(), 37u);
}

// Each array accessor returns the element whose Index equals the position asked for. PageBT has 4
// elements, most others have 3, and ST has 2. Any position past the end throws
// platform::OutOfBoundsException, for example ST(2) and PageBT(4).
TEST_F(LayoutTest, ArraysAreReachedByNameAndIndex) {
    MainWindow* window = NewWindow();
    for (int i = 0; i < 4; ++i) {
        // The typed accessor and the generic Control lookup must reach the same object.
        EXPECT_EQ(static_cast<QObject*>(window->PageBT(i)), window->Control(QStringLiteral("PageBT"), i));
        EXPECT_EQ(static_cast<MainWindowPageBT*>(window->PageBT(i))->Index, i);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<MainWindowLB*>(window->LB(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowEditBT*>(window->EditBT(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowEditTF*>(window->EditTF(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowSaveBT*>(window->SaveBT(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowImportBT*>(window->ImportBT(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowExportBT*>(window->ExportBT(i))->Index, i);
        EXPECT_EQ(static_cast<MainWindowInfoLabel*>(window->InfoLabel(i))->Index, i);
    }
    EXPECT_EQ(static_cast<MainWindowST*>(window->ST(1))->Index, 1);
    EXPECT_THROW(window->ST(2), platform::OutOfBoundsException);
    EXPECT_THROW(window->PageBT(4), platform::OutOfBoundsException);
}

// Reads the start-up text, selection, colour and setting of each control named below on a freshly
// built window.
TEST_F(LayoutTest, TextsAndSettings) {
    MainWindow* window = NewWindow();
    struct Text {
        QString shown;
        QString expected;
    };
    // Each entry pairs the shown text with the exact expected string, including trailing spaces
    // such as the one after the PageTF tool tip. Both the window title and SearchTF start empty.
    const Text texts[] = {
        {window->ErrataBV->text(), "Errata"},
        {window->ContentsBV->text(), "Table"},
        {window->SearchBT->text(), "OK"},
        {window->LaunchBV->text(), "Func."},
        {window->WebBV->text(), "WEB"},
        {window->VersionST->text(), "v. 2.5."},
        {window->ScrollTF->text(), "4"},
        {window->RecountTF->text(), "1"},
        {window->RecountBV->text(), "Recount the page num from the selection"},
        {window->PageTF->toolTip(), "Format to use to get the page image "},
        {window->ScrollTF->toolTip(), "Scroll speed (1-9)"},
        {window->ScrollUpDownArrows->toolTip(), "Vertical scroll"},
        {window->EditBT(0)->text(), "Next"},
        {window->EditBT(1)->text(), "OK"},
        {window->EditBT(2)->text(), "Next"},
        {window->SaveBT(1)->text(), "Save"},
        {window->ImportBT(0)->text(), "Import"},
        {window->ExportBT(2)->text(), "Export"},
        {window->ST(0)->text(), "You can edit the selected item on the list."},
        {window->ST(1)->text(), "You can edit the selected item on the list."},
        {window->HeadwordWinCB->text(), "Show input on the PDF."},
        {window->CanvasModeCB->text(), "Canvas"},
        {window->FiveKSel->SegmentTitle(0), "5K"},
        {window->LB(0)->headerItem()->text(1), "Word"},
        {window->LB(1)->headerItem()->text(1), "Page number"},
        {window->LB(2)->headerItem()->text(1), "Contents"},
        {window->LB(2)->headerItem()->text(0), "PDF page"},
        {window->InfoLabel(0)->text(),
         "The words you input will be automatically modified to adapt them to the rules of VelDictioary: the word "
         "must be composed of the majsucles without diacritical marks. "},
        {window->InfoLabel(1)->text(),
         "When the pdf page numbers differ from the original book page numbers, 1) select the first page of the "
         "book 2) input the number of the page 3) push the \"recount ...\" button. "},
        {window->InfoLabel(2)->text(),
         "\"Table of contens\" (VelDicTOC) is not always necessary. But by using this optional file, you can go "
         "easily to the page which contains a map, a table of abbreivations, bibliography, intoduction, etc. "},
        {window->windowTitle(), ""},
        {window->SearchTF->text(), ""},
    };
    // No trace is added here, so a failure is told apart by the two strings gtest prints.
    for (const Text& text : texts) {
        EXPECT_EQ(text.shown, text.expected);
    }
    // Counts the pieces of the text split at '\n', so 25 means 24 line breaks.
    EXPECT_EQ(window->ThanksST->text().split('\n').size(), 25);

    // The three tab titles are the same names that kMade expects as the parent pages. Value 0
    // means the "Word" tab is selected at start.
    EXPECT_EQ(window->EditTabPanel->TabCount(), 3);
    EXPECT_EQ(window->EditTabPanel->TabTitle(0), "Word");
    EXPECT_EQ(window->EditTabPanel->TabTitle(1), "Page number");
    EXPECT_EQ(window->EditTabPanel->TabTitle(2), "Table of contents");
    EXPECT_EQ(window->EditTabPanel->Value(), 0);

    // Fonts: the system font throughout, the credits in bold.
    EXPECT_TRUE(window->ThanksST->font().bold());
    // This and the next check cover only two of the non-credit controls.
    EXPECT_FALSE(window->SearchTF->font().bold());
    EXPECT_FALSE(window->VersionST->font().bold());

    struct Colour {
        const QWidget* control;
        QPalette::ColorRole role;
        QColor expected;
    };
    // Each entry checks one palette role of one control against an exact colour. PageTF and
    // informationST share the same Base and Text pair.
    const Colour colours[] = {
        {window->PageTF, QPalette::Base, QColor(0xE6, 0xE6, 0xE6)},
        {window->PageTF, QPalette::Text, QColor(0x00, 0x40, 0x80)},
        {window->informationST, QPalette::Base, QColor(0xE6, 0xE6, 0xE6)},
        {window->informationST, QPalette::Text, QColor(0x00, 0x40, 0x80)},
        {window->VersionST, QPalette::WindowText, QColor(0x10, 0x7F, 0x40)},
        {window->ScrollTF, QPalette::Base, QColor(25, 25, 25)},
        {window->ScrollTF, QPalette::Text, QColor(0x80, 0xFE, 0x07)},
        {window->ThanksST, QPalette::WindowText, QColor(128, 0, 128)},
        {window->ST(0), QPalette::WindowText, QColor(0x80, 0x00, 0x00)},
    };
    // The trace uses the control's objectName, so the two PageTF rows give the same label and
    // differ only in role.
    for (const Colour& colour : colours) {
        SCOPED_TRACE(colour.control->objectName().toStdString());
        EXPECT_EQ(colour.control->palette().color(colour.role), colour.expected);
    }

    EXPECT_TRUE(window->PageTF->isReadOnly());
    EXPECT_FALSE(window->informationST->isReadOnly());
    // Masking keeps only the horizontal flags, so a vertical alignment flag set alongside does not
    // break the comparison.
    EXPECT_EQ(window->RecountTF->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(window->EditTF(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(window->HeadwordWinCB->isChecked());
    EXPECT_FALSE(window->CanvasModeCB->isChecked());
    // The count is asserted first so SegmentSelected is never asked about a segment that does not
    // exist. The first of the two segments starts selected.
    ASSERT_EQ(window->PDFPageSizeSelection->SegmentCount(), 2);
    EXPECT_TRUE(window->PDFPageSizeSelection->SegmentSelected(0));
    EXPECT_FALSE(window->PDFPageSizeSelection->SegmentSelected(1));
    // FiveKSel has one segment, which starts unselected.
    ASSERT_EQ(window->FiveKSel->SegmentCount(), 1);
    EXPECT_FALSE(window->FiveKSel->SegmentSelected(0));
    EXPECT_TRUE(window->ContentsBV->HasMenu());
    EXPECT_TRUE(window->SearchOptionBV->HasMenu());
    EXPECT_FALSE(window->ErrataBV->HasMenu());
    EXPECT_EQ(window->DicPU->ListCount(), 0);
    EXPECT_EQ(window->DicGrPU->ListCount(), 0);
    // The timer already runs once the window is built, every 500 ms. LookupTest calls
    // Timer1_Action directly to update the title.
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 500);
    EXPECT_FALSE(window->PageBT(0)->icon().isNull());
    // Checks that the picture canvas's AddString_Size starts at 14.
    EXPECT_EQ(window->Viewer_Canvas->AddString_Size, 14);
}

// Checks that the focus chain, starting from informationST, reaches the bar's controls in tab
// order.
TEST_F(LayoutTest, TabFollowsTheTabOrderOfTheBrowseBar) {
    MainWindow* window = NewWindow();
    // From the information field on, the bar's focusable controls in their tab order.
    const QList<QWidget*> expected = {
        window->informationST, window->PageBT(2),      window->PageBT(0), window->PageBT(1), window->PageBT(3),
        window->PageTF,        window->SearchOptionBV, window->SearchPDF, window->SearchBT,  window->SearchTF,
        window->DicPU,         window->DicGrPU,        window->LaunchBV,  window->WebBV};
    // Follows nextInFocusChain from informationST and records each expected widget the first time
    // it is met. Widgets that are not listed, such as PDFPageSizeSelection, are passed over and
    // not checked. The 200-step cap ends a chain that loops without reaching every listed widget,
    // and the comparison then fails on the shorter list.
    QList<QWidget*> chain;
    QWidget* at = window->informationST;
    for (int step = 0; step < 200 && chain.size() < expected.size(); ++step) {
        if (expected.contains(at) && !chain.contains(at)) {
            chain << at;
        }
        at = at->nextInFocusChain();
    }
    EXPECT_EQ(chain, expected);
}

// The PDF view must exist right after construction, inside the still hidden viewer.
TEST_F(LayoutTest, ThePdfViewExistsOnceTheWindowIsBuilt) {
    MainWindow* window = NewWindow();
    ASSERT_TRUE(window->PDFView);
    // Made by its host's request, before any mouse move and while the host is still hidden.
    EXPECT_TRUE(window->viewer->isHidden());
    EXPECT_EQ(window->viewer->View(), static_cast<QWidget*>(window->PDFView));
    EXPECT_EQ(window->PDFView->parentWidget(), window->viewer);
    // Matches the viewer's design rectangle of 700 x 490, so the view fills its host.
    EXPECT_EQ(window->PDFView->size(), QSize(700, 490));
}

// The first mouse move shows the PDF host and leaves the picture canvas hidden.
TEST_F(LayoutTest, MouseMovesShowTheViewerInUse) {
    MainWindow* window = NewWindow();
    window->Event_MouseMove(10, 10);
    EXPECT_FALSE(window->viewer->isHidden());
    EXPECT_TRUE(window->Viewer_Canvas->isHidden());
}
