#pragma once

#include "appservices/MenuHandlers.h"
#include "controls/ControlKinds.h"
#include "mainwindow/FindField.h"
#include "mainwindow/RecentPdfDocuments.h"
#include "mainwindow/ViewerHost.h"
#include "platform/BackgroundJob.h"
#include "platform/Descriptor.h"
#include "platform/FolderItem.h"

#include <QMainWindow>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

class DicItem;
struct CountedPdf;
class MenuItem;
class MyPDFView;
class NewSmartCanvas;
class QTimer;
namespace platform {
class ControlLayout;
class FirstPlacement;
class PdfDocument;
class PdfOpener;
class PdfSelection;
}  // namespace platform

/// The program's main document window, in browse mode or dictionary edition mode. Only
/// ThisAppModule::MakeMainWindow makes one; it is built, reads its geometry file and shows itself
/// inside the constructor, and gets its slot afterwards.
///
/// One class over several files, one file per group of members; each group has its own section below,
/// which names its file. The browsing side's files and the edition side's files stand apart.
///
/// Left and Top are the screen position of the whole window, the window manager's frame included (where its
/// title bar begins); Width and Height are the size of the content below the menu bar, so the design's 700 by
/// 550 holds whatever the height of the menu bar row. Controls are placed in the coordinates of that content.
/// The window opens where its geometry file puts it, its title bar on the screen (platform::FirstPlacement).
class MainWindow : public QMainWindow, public MenuHandlerHost {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 700;
    static constexpr int kDesignHeight = 550;

    MainWindow();
    ~MainWindow() override;

    // ===== State of the window (MainWindow.cpp) ============================================================

    /// One slot per row of DicPU, same order: that row's dictionary once it has been opened, else empty.
    std::vector<std::unique_ptr<DicItem>> DicItems;
    /// Row of DicPU whose dictionary is open; -1: none.
    int CurrentDicItemNum = -1;
    /// The PDF document given to the PDF view last; empty when none is open.
    std::shared_ptr<platform::PdfDocument> PDFdoc;
    /// The PDF view; made while the window's controls are made, so never nullptr afterwards.
    MyPDFView* PDFView = nullptr;
    /// The window's slot (1 to 9) and the index of its Window-menu entry; 0 while it is being built.
    int MyMainWinIDNum = 0;
    /// The lines of the current group's preference file, one per row of DicPU, same order.
    QStringList DictionaryGroupPref;
    /// The current group's preference file; the null item until a group is chosen.
    FolderItem DictionaryGroupPrefFi;
    /// 0 browse mode, 1 dictionary edition mode.
    int CurrentMode = 0;
    /// True while an edition list fills an edit field, so that the field's change handler ignores it.
    bool ProtectEditTF = false;
    /// The last headword accepted by the "Next" button of the tab "Word".
    QString EditPrevWord;
    /// The erratum page of the open dictionary's current page; the null item when none.
    FolderItem ErrataFi;
    /// The viewer in use: 0 the PDF view, 1 the picture canvas.
    int ViewerIndex = 0;
    /// The report line of the last lookup: the first part of the window title.
    QString CurrentSearchInfo;
    /// Native path of the file PDFdoc was opened from.
    QString PDFdocFiPath;

    /// The dictionary of slot CurrentDicItemNum; nullptr when no dictionary is open there.
    DicItem* CurrentDicItem() const;

    // ===== Controls (MainWindowControls.cpp) ===============================================================
    // Every control under its name; the nine control arrays through accessors by index.

    QFrame* BrowsePL = nullptr;
    QLineEdit* PageTF = nullptr;
    BevelButton* ErrataBV = nullptr;
    BevelButton* ContentsBV = nullptr;
    BevelButton* SearchOptionBV = nullptr;
    /// The find-in-PDF field.
    FindField* SearchPDF = nullptr;
    SegmentedControl* PDFPageSizeSelection = nullptr;
    QPushButton* SearchBT = nullptr;
    QLineEdit* SearchTF = nullptr;
    PopupMenu* DicPU = nullptr;
    PopupMenu* DicGrPU = nullptr;
    /// A text field used as a label.
    QLineEdit* informationST = nullptr;
    BevelButton* LaunchBV = nullptr;
    BevelButton* WebBV = nullptr;
    WindowCanvas* Canvas1 = nullptr;
    QLabel* VersionST = nullptr;
    UpDownArrows* ScrollUpDownArrows = nullptr;
    QLineEdit* ScrollTF = nullptr;
    /// The host of the PDF view.
    ViewerHost* viewer = nullptr;
    QTimer* Timer1 = nullptr;
    TabPanel* EditTabPanel = nullptr;
    BevelButton* RecountBV = nullptr;
    QLineEdit* RecountTF = nullptr;
    QCheckBox* HeadwordWinCB = nullptr;
    SegmentedControl* FiveKSel = nullptr;
    QLabel* ThanksST = nullptr;
    NewSmartCanvas* Viewer_Canvas = nullptr;
    QCheckBox* CanvasModeCB = nullptr;

    /// The page buttons 0 to 3 (their index is the page command code).
    BevelButton* PageBT(int index) const;
    /// The edition lists 0 to 2 ("Word", "Page number", "Table of contents").
    Listbox* LB(int index) const;
    QPushButton* EditBT(int index) const;
    QLineEdit* EditTF(int index) const;
    BevelButton* SaveBT(int index) const;
    BevelButton* ImportBT(int index) const;
    BevelButton* ExportBT(int index) const;
    QLabel* InfoLabel(int index) const;
    /// Elements 0 and 1.
    QLabel* ST(int index) const;

    /// One made control: its name, its index in its control array (-1 for a single control) and its tab
    /// order among its parent's children (-1 for none).
    struct CreatedControl {
        QString name;
        int index;
        QObject* control;
        int tabOrder;
    };
    /// Every control in the order it was made.
    const std::vector<CreatedControl>& CreatedControls() const { return controls_; }
    /// The control of that name and index; nullptr when none.
    QObject* Control(const QString& name, int index = -1) const;

    // ===== Window events and the geometry file (MainWindow.cpp, MainWindowPrefs.cpp) =======================

    void Event_Open();
    void Event_Activate();
    void Event_Close();
    void Event_Resizing() {}
    void Event_MouseMove(int x, int y);
    /// 0 reads the geometry file "MainWindowPrefs" into this window; any other value writes it.
    void MainWindowPrefs(int x);
    void FiveKSel_Action(int segmentIndex);

    // ===== Menu-item access (MainWindowMenuItems.cpp) ======================================================
    // One accessor per item of the menu bar; nullptr when the bar has no such item.

    MenuItem* SpecialMenu(int index) const;
    MenuItem* SpecialBurstapdffile() const;
    MenuItem* UntitledSeparator5() const;
    MenuItem* MoveTo2dWin() const;
    MenuItem* FitToScreen() const;
    MenuItem* SpecialMinimizeMainWindow() const;
    MenuItem* SpecialSearchonDicAppWin() const;
    MenuItem* DicAppWinfromTF() const;
    MenuItem* DicAppWinfromPDF() const;
    MenuItem* DicAppWinLatin() const;
    MenuItem* DicAppWinMinimize() const;
    MenuItem* SpecialDictionaryAppWindow() const;
    MenuItem* UntitledSeparator0() const;
    MenuItem* SpecialAdvanced() const;
    MenuItem* UntitledSeparator4() const;
    MenuItem* SpecialOpenpreferencesfolder() const;
    MenuItem* WindosManipulation() const;
    MenuItem* WindowDicGroupWindow(int index) const;
    MenuItem* DictionaryManipulation() const;
    MenuItem* DictionaryExportdictionaries() const;
    MenuItem* DictionaryOpenDictionaryGroupFolder() const;
    MenuItem* DictionarySetdictionarygroup() const;
    MenuItem* UntitledSeparator() const;
    MenuItem* ChangeDic(int index) const;
    MenuItem* PDFMenu(int index) const;
    MenuItem* PDFOpenwithSkim() const;
    MenuItem* UntitledSeparator3() const;
    MenuItem* PageManipulation(int index) const;
    MenuItem* EditMenu() const;
    MenuItem* EditSearchPDF() const;
    MenuItem* EditStartSearch() const;
    MenuItem* EditSelectAll() const;
    MenuItem* EditSeparator2() const;
    MenuItem* EditClear() const;
    MenuItem* EditPaste() const;
    MenuItem* EditCopy() const;
    MenuItem* EditCut() const;
    MenuItem* EditSeparator1() const;
    MenuItem* EditUndo() const;
    MenuItem* FileMenu() const;
    MenuItem* FileQuit() const;
    MenuItem* UntitledSeparator2() const;
    MenuItem* FileBrowsemode() const;
    MenuItem* FileEditDictionaryMode() const;
    MenuItem* UntitledSeparator1() const;
    MenuItem* FileNewmainwindow() const;

    // ===== Dictionary groups (MainWindowGroups.cpp) ========================================================

    bool DicGrPU_MouseDown(int x, int y);
    void DicGrPU_Change();
    /// Rebuilds DicPU, DictionaryGroupPref and DicItems from the group's preference file and folder, and
    /// opens the group's first dictionary.
    void MakeDicPU(const FolderItem& group);
    /// Writes the current group's preference file whole; nothing while no file is bound.
    void WriteDictionaryGroupPref();

    // ===== Opening and switching dictionaries (MainWindowOpening.cpp) ======================================

    void DicPU_Change();
    /// Makes the row's dictionary current, opening it on its first choice, and shows its settings.
    /// False when it could not be opened (the user has been told). counted: the pages of the PDF that the
    /// opening writes missing index files from, counted beforehand.
    bool StartBrowseMode(int row, const FolderItem& folder, const CountedPdf* counted = nullptr);
    /// True while a dictionary chosen waits for the pages of its PDF to be counted before it opens.
    bool IsOpeningDictionary() const { return opening_.Running(); }
    bool _ChangeDic_Action(int index);
    void PDFPageSizeSelection_Action(int segmentIndex);

    // ===== Lookup (MainWindowLookup.cpp) ===================================================================

    void Search();
    QString Search_MakeSearchWord(const QString& typed, const DicItem& item);
    /// The key of a typed word, page numbers aside: in a Greek dictionary the Greek capitals of its
    /// transliteration, in any other the lookup's folding (full-width forms, lower case, the language's
    /// letter rules, accents, upper case). The edition stores its headwords with it, so that a lookup of
    /// the same word finds them.
    static QString Search_WordKey(const QString& typed, const DicItem& item);
    static QString Search_FormatSearchWord(const QString& text, const QString& format);
    void SearchBT_Action();
    /// True when the key is consumed.
    bool SearchTF_KeyDown(const QString& key);
    void SearchTF_TextChange();

    // ===== Page display and viewer switch (MainWindowShowPage.cpp) =========================================

    /// Shows the dictionary's current page in the viewer its viewer mode asks for.
    void ShowPagePicture(DicItem& item);
    void SwitchViewer();
    void CanvasModeCB_Action();
    void CanvasModeCB_Open();
    /// Answers the viewer host's request for its view: makes the window's MyPDFView.
    QWidget* viewer_GetView();
    void viewer_MouseDrag(int x, int y);
    void ScrollUpDownArrows_Up();
    void ScrollUpDownArrows_Down();
    void ScrollTF_TextChange();

    // ===== Page commands (MainWindowPageCommands.cpp) ======================================================

    /// Carries out a page command: 0 previous page, 1 next page, 2 page top, 3 page bottom, 4 forward,
    /// 5 backward, 6 first page, 7 last page.
    void PDFPage(int code);
    /// 0 puts the PDF view at the top of its current page, any other value at its bottom.
    void PDFPageUpDown(int where);
    void PageBT_Action(int index);
    bool _PageManipulation_Action(int index);
    /// At the first (code 0) or last (code 1) page of the PDF on screen, moves the dictionary to the
    /// neighbouring entry when that names a page of another file (a book in several volumes); true then.
    bool StepIntoNeighbouringFile(DicItem& item, int code);

    // ===== Status line, errata and contents (MainWindowStatusLine.cpp) =====================================

    void Timer1_Action();
    void ErrataBV_Action();
    void ContentsBV_Action();
    /// The erratum window's left edge for this window: beside it when the screen leaves room, else near
    /// the screen's right edge; moved left as far as it takes to stand wholly on the screen.
    int ErrataWindowLeft() const;
    /// True when the page on screen is the dictionary's current page (or it has none yet).
    bool IsShownPageOf(const DicItem& item) const;
    /// True while the PDF of the page asked for last is being opened (its page then comes by itself).
    bool IsOpeningPdf() const { return !openingPdfPath_.isEmpty(); }
    /// Two native paths name the same file: compared exactly once links and relative parts are resolved,
    /// since Linux file names differ by letter case.
    static bool SameFile(const QString& a, const QString& b);

    // ===== Menus (MainWindowMenus.cpp) =====================================================================

    void Event_EnableMenuItems() override;
    MenuHandlerTable& MenuHandlers() override { return handlers_; }
    bool _EditSelectAll_Action();

    // ===== Find in PDF (MainWindowFind.cpp) ================================================================

    void SearchOptionBV_Action();
    void SearchOptionBV_Open();
    /// True when the key is consumed.
    bool SearchPDF_KeyDown(const QString& key);
    /// True while a find runs (its hit, or the end of the document, not shown yet).
    bool IsFinding() const { return find_.Running(); }
    /// How often the find field shows how far a find has come, in ms.
    static constexpr int kFindProgressPeriodMs = 100;
    bool _EditSearchPDF_Action();
    bool _EditStartSearch_Action();

    // ===== Outside dictionaries and companion windows (MainWindowOutsideLinks.cpp) =========================

    void LaunchBV_Action();
    void LaunchBV_Open();
    void WebBV_Open();
    void WebBV_Action();
    void Canvas1_Paint(QPainter& g, const QRect& areas);
    void Canvas1_DoubleClick(int x, int y);
    bool Canvas1_MouseDown(int x, int y);
    void Canvas1_MouseUp(int x, int y);
    void VersionST_Open();
    /// Opens the DEAF bibliography's entry of the abbreviation selected in the PDF view.
    void ShowDEAFabb();
    bool _DicAppWinfromPDF_Action();
    bool _DicAppWinLatin_Action();
    bool _DictionaryOpenDictionaryGroupFolder_Action();

    // ===== Mode switch (MainWindowModeSwitch.cpp) ==========================================================

    /// 0 browse mode; any other value dictionary edition mode. Nothing while no group row or no dictionary
    /// row is selected.
    void ModeConfiguration(int mode);
    bool _FileEditDictionaryMode_Action();
    bool _FileBrowsemode_Action();
    void HeadwordWinCB_Action();
    /// The viewer now shown: the PDF view's host or the picture canvas.
    QWidget* ViewerInUse() const;
    /// The field that takes the keyboard in the mode the window is in: the search field in browse mode; in
    /// dictionary edition mode the field of the tab shown that the user types into (its edit field, or on tab
    /// "Page number" the first page number).
    QWidget* KeyboardHome() const;
    /// In dictionary edition mode, gives the keyboard to the field of the tab shown.
    void GiveChosenTabTheKeyboard();
    /// The headword window floats above the window in dictionary edition mode that the user works in: this
    /// one once it is active, another in that mode when this one closes.
    void HeadWordWinFollowsThisWindow();
    void HeadWordWinLeavesThisWindow();

    // ===== Edition side (MainWindowEdit*.cpp) ==============================================================
    // The lists (MainWindowEditLists.cpp), the editing cycle (MainWindowEditing.cpp), renumbering
    // (MainWindowRenumber.cpp), saving and the question about unsaved edits (MainWindowEditSave.cpp).

    /// Fills the three edition lists from the open dictionary's index files (one row per page: column 0 its
    /// page entry, column 1 the tab's value) and selects the first row of each. The Save buttons are enabled
    /// only for lists whose files were read whole, so a failed fill can never be saved over full files.
    void Edit_MakeLists();
    /// Reads VelDicHeadWord (every line, padded with empty lines to one per entry) and the non-empty lines of
    /// VelDicImage; returns the index of the last entry of the page-number section, -1 for the one-section
    /// form. Throws platform::IOException when either file cannot be read.
    int Edit_MakeList_edit_TreatFi(DicItem& item, QStringList& headwords, QStringList& entries);
    void LB_Change(int index);
    void EditBT_Action(int index);
    void EditTF_TextChange(int index);
    void SaveBT_Action(int index);
    void RecountBV_Action();
    /// Edits not saved yet: of the tabs "Word" and "Page number" (one save writes both), and of the tab
    /// "Table of contents".
    bool EditWordsUnsaved = false;
    bool EditContentsUnsaved = false;
    /// The folder of the dictionary being edited, reached once as the lists are filled: the lists are read and
    /// every save written below it, so edits land in the folder they were read from even when it was moved
    /// aside since and another put at its place. Let go when edition mode ends.
    platform::Descriptor EditFolder;
    /// Before unsaved edits would be dropped (leaving edition mode, closing the window, quitting): asks
    /// Save / Don't save / Cancel. True when the window may go on: nothing was unsaved, the edits were
    /// saved, or the user dropped them; false when the user cancelled or a save failed.
    bool Edit_AskToSaveChanges();
    /// Saves the lists whose edits are not saved yet; true when all of them were written (a failure is told
    /// to the user).
    bool Edit_SaveUnsaved();
    /// Writes VelDicHeadWord and VelDicImage together (the former files kept as backups), and with them
    /// "format" when the folder has none or when it no longer describes the page numbers saved (the former
    /// one kept as a backup); true when written. A failure is told to the user and leaves the files as they
    /// were.
    bool Edit_SaveWords();
    /// Writes VelDicTOC (the former file kept as a backup); true when written, else the user is told.
    bool Edit_SaveContents();

    // ===== Dictionary tools (MainWindowToolCommands.cpp) ===================================================

    /// Opens the order dialog on this window's group; nothing without a group or in edition mode.
    bool _DictionarySetdictionarygroup_Action();
    /// Opens the export dialog.
    bool _DictionaryExportdictionaries_Action();
    /// "Set dictionary group ..." is enabled while a group is chosen, in browse mode only.
    void EnableToolCommands();

    // ===== Window operations the application's commands use (MainWindow.cpp) ==============================

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    int MinWidth() const { return kDesignWidth; }
    int MinHeight() const { return kDesignHeight; }
    /// Makes the window visible and brings it to the front.
    void Show();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Building (MainWindow.cpp, MainWindowControls.cpp, MainWindowMenus.cpp).
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void AddMenuHandlers();
    int MenuBarHeight() const;

    /// Records a made control under its name (and index) and places it in its parent's layout.
    void AddControl(QWidget* control, const QString& name, int index, platform::ControlLayout* layout, int left,
                    int top, int width, int height, int locks, int tabOrder);
    void MakeList(int index, int width, int height);
    QPushButton* MakeEditButton(int index, QWidget* parent, platform::ControlLayout* layout, int left, int top,
                                const QString& caption, int tabOrder);
    QLineEdit* MakeEditField(int index, QWidget* parent, platform::ControlLayout* layout, int left, int top, int width,
                             int tabOrder);
    void MakeSaveButton(int index);
    /// Links the tab order of each parent's children by their tab order numbers.
    void ApplyTabOrder();
    /// The element of a control array, of the kind the accessor returns; throws when there is none.
    template <class Kind>
    Kind* Element(const char* name, int index) const;

    /// Rows of DicPU, lines of DictionaryGroupPref and slots of DicItems emptied together.
    void ClearGroupState();
    /// Selects the row of DicGrPU that names the group shown (none when it is not listed), running nothing.
    void SelectShownGroupRow();
    /// Shows the dictionary's current page in the PDF view; false (the user told) when it cannot. A PDF
    /// that is not open yet is opened beside the window thread, and the dictionary's page shown when it
    /// comes.
    bool ShowPdfPage(DicItem& item);
    /// Asks the canvas for the item's page (page `page` of its file; a page still inside its archive is
    /// extracted by the canvas).
    void ShowInCanvas(DicItem& item, int page);
    /// Shows the item's page of an open document in the PDF view; false (the user told) when it has none.
    bool ShowPdfPageOf(const std::shared_ptr<platform::PdfDocument>& document, const DicItem& item);
    /// An opening started by ShowPdfPage has ended.
    void PdfOpened(quint64 request, const QString& path, const std::shared_ptr<platform::PdfDocument>& document);
    /// Tells that the PDF cannot be opened, once in one action however many times the action asks.
    void TellUnopenablePdf(const QString& path);
    /// True when the dictionary's page file exists or is still to be extracted from its archive; else the
    /// page area is emptied and the user told.
    bool PageFileIsThere(const DicItem& item);
    /// Nothing on screen in either viewer.
    void ClearPageArea();
    /// This window's folder for the pages it extracts from archives, emptied of the page before.
    FolderItem OwnPageFolder();
    /// Shows the settings of the opened dictionary in the browse bar.
    void ShowDictionarySettings(const DicItem& item);
    /// Opens a dictionary that lacks index files once the pages of the PDF they are written from are
    /// counted beside the window thread, then goes into edition mode.
    void CountThenOpen(int row, const FolderItem& folder, const FolderItem& pdf);
    /// The count of CountThenOpen; a newer choice of a dictionary replaces it.
    platform::Job opening_;

    /// Opens the dictionaries' PDFs; made when the first is opened.
    platform::PdfOpener* pdfOpener_ = nullptr;
    RecentPdfDocuments recentPdfs_;
    /// The PDF being opened for the page area (empty when none) and the number of the request, which a
    /// later request or a cleared page area makes stale.
    QString openingPdfPath_;
    quint64 pdfRequest_ = 0;
    /// Page commands given while that PDF opens: they are meant for its page, not for the book on screen.
    std::vector<int> pageCommandsWhileOpening_;
    /// The PDF whose failure to open has been told in the action under way.
    QString toldUnopenablePdf_;
    /// The name of this window's folder in "Folivant2-temp"; empty until the first page is extracted there.
    QString pageFolderName_;

    QWidget* content_ = nullptr;
    platform::ControlLayout* layout_ = nullptr;
    platform::FirstPlacement* placement_;
    platform::ControlLayout* barLayout_ = nullptr;
    std::vector<platform::ControlLayout*> pageLayouts_;
    std::vector<CreatedControl> controls_;
    MenuHandlerTable handlers_;
    bool closed_ = false;
    /// Where the last find ran out of hits (the document's serial and the page shown then), so that the next
    /// Return there starts again from the document's beginning; serial 0 while the last find found a hit.
    quint64 findEndedInDocument_ = 0;
    int findEndedOnPage_ = -1;
    /// The find under way: it reads the pages' text beside the window thread. A newer find, another book or
    /// the window's end drops it.
    platform::Job find_;
    /// The index of the page the find under way has come to, written beside the window.
    std::shared_ptr<std::atomic<int>> findReached_;
    int findPages_ = 0;
    /// Shows in the find field how far the find has come, from its first period on: a find that ends
    /// sooner shows nothing of it.
    QTimer* findProgress_ = nullptr;
    /// Shows what a find asked for on that page of that document found, unless the book changed meanwhile.
    void ShowFound(const std::shared_ptr<platform::PdfDocument>& document, int page, platform::PdfSelection found);
    /// Made at the first find: the timer of its progress, and the field's notice ended by a new text.
    void MakeFindProgress();
    void ShowFindProgress();
    /// Takes away the signs of a find under way (the field's count, the view's busy pointer).
    void EndFindProgress();
    /// Stops the find under way, if any, and takes away what the field shows of it.
    void StopFind();
};
