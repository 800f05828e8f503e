// The window's way to its menu bar's items: one accessor per item, by name, and by name and index for the
// members of an item set (and the two menus that carry an index).
#include "appservices/MainMenuBar.h"
#include "mainwindow/MainWindow.h"

namespace {

// Each call asks MainMenuBar for the item anew and keeps no pointer. The name passed must be the
// item's name as the menu bar holds it.
MenuItem* Item(const char* name) {
    return MainMenuBar::Instance().Lookup(QLatin1String(name));
}

// For item sets, the index picks the member. Two items under one name are told apart only by it.
MenuItem* Item(const char* name, int index) {
    return MainMenuBar::Instance().Lookup(QLatin1String(name), index);
}

}  // namespace

// SpecialMenu, PDFMenu and PageManipulation take an index, like the sets ChangeDic and
// WindowDicGroupWindow.
MenuItem* MainWindow::SpecialMenu(int index) const {
    return Item("SpecialMenu", index);
}

MenuItem* MainWindow::SpecialBurstapdffile() const {
    return Item("SpecialBurstapdffile");
}

MenuItem* MainWindow::UntitledSeparator5() const {
    return Item("UntitledSeparator5");
}

MenuItem* MainWindow::MoveTo2dWin() const {
    return Item("MoveTo2dWin");
}

MenuItem* MainWindow::FitToScreen() const {
    return Item("FitToScreen");
}

MenuItem* MainWindow::SpecialMinimizeMainWindow() const {
    return Item("SpecialMinimizeMainWindow");
}

MenuItem* MainWindow::SpecialSearchonDicAppWin() const {
    return Item("SpecialSearchonDicAppWin");
}

MenuItem* MainWindow::DicAppWinfromTF() const {
    return Item("DicAppWinfromTF");
}

MenuItem* MainWindow::DicAppWinfromPDF() const {
    return Item("DicAppWinfromPDF");
}

MenuItem* MainWindow::DicAppWinLatin() const {
    return Item("DicAppWinLatin");
}

MenuItem* MainWindow::DicAppWinMinimize() const {
    return Item("DicAppWinMinimize");
}

MenuItem* MainWindow::SpecialDictionaryAppWindow() const {
    return Item("SpecialDictionaryAppWindow");
}

// The separators are distinct items, each with its own name: UntitledSeparator and
// UntitledSeparator0 to UntitledSeparator5. Swapping two names reaches the other separator.
MenuItem* MainWindow::UntitledSeparator0() const {
    return Item("UntitledSeparator0");
}

MenuItem* MainWindow::SpecialAdvanced() const {
    return Item("SpecialAdvanced");
}

MenuItem* MainWindow::UntitledSeparator4() const {
    return Item("UntitledSeparator4");
}

MenuItem* MainWindow::SpecialOpenpreferencesfolder() const {
    return Item("SpecialOpenpreferencesfolder");
}

MenuItem* MainWindow::WindosManipulation() const {
    return Item("WindosManipulation");
}

// Index 0 is the Window menu's hidden template. DicGrPU_Change calls this only with MyMainWinIDNum
// above 0, so a window retitles just its own entry.
MenuItem* MainWindow::WindowDicGroupWindow(int index) const {
    return Item("WindowDicGroupWindow", index);
}

MenuItem* MainWindow::DictionaryManipulation() const {
    return Item("DictionaryManipulation");
}

MenuItem* MainWindow::DictionaryExportdictionaries() const {
    return Item("DictionaryExportdictionaries");
}

MenuItem* MainWindow::DictionaryOpenDictionaryGroupFolder() const {
    return Item("DictionaryOpenDictionaryGroupFolder");
}

MenuItem* MainWindow::DictionarySetdictionarygroup() const {
    return Item("DictionarySetdictionarygroup");
}

MenuItem* MainWindow::UntitledSeparator() const {
    return Item("UntitledSeparator");
}

MenuItem* MainWindow::ChangeDic(int index) const {
    return Item("ChangeDic", index);
}

MenuItem* MainWindow::PDFMenu(int index) const {
    return Item("PDFMenu", index);
}

MenuItem* MainWindow::PDFOpenwithSkim() const {
    return Item("PDFOpenwithSkim");
}

MenuItem* MainWindow::UntitledSeparator3() const {
    return Item("UntitledSeparator3");
}

MenuItem* MainWindow::PageManipulation(int index) const {
    return Item("PageManipulation", index);
}

MenuItem* MainWindow::EditMenu() const {
    return Item("EditMenu");
}

// _EditSearchPDF_Action moves the focus to SearchPDF, the find field of the PDF shown.
MenuItem* MainWindow::EditSearchPDF() const {
    return Item("EditSearchPDF");
}

// _EditStartSearch_Action moves the focus to SearchTF, the field the lookup reads.
MenuItem* MainWindow::EditStartSearch() const {
    return Item("EditStartSearch");
}

MenuItem* MainWindow::EditSelectAll() const {
    return Item("EditSelectAll");
}

MenuItem* MainWindow::EditSeparator2() const {
    return Item("EditSeparator2");
}

MenuItem* MainWindow::EditClear() const {
    return Item("EditClear");
}

MenuItem* MainWindow::EditPaste() const {
    return Item("EditPaste");
}

MenuItem* MainWindow::EditCopy() const {
    return Item("EditCopy");
}

MenuItem* MainWindow::EditCut() const {
    return Item("EditCut");
}

MenuItem* MainWindow::EditSeparator1() const {
    return Item("EditSeparator1");
}

MenuItem* MainWindow::EditUndo() const {
    return Item("EditUndo");
}

MenuItem* MainWindow::FileMenu() const {
    return Item("FileMenu");
}

MenuItem* MainWindow::FileQuit() const {
    return Item("FileQuit");
}

MenuItem* MainWindow::UntitledSeparator2() const {
    return Item("UntitledSeparator2");
}

MenuItem* MainWindow::FileBrowsemode() const {
    return Item("FileBrowsemode");
}

// FileBrowsemode and FileEditDictionaryMode are two separate items looked up by their own names.
MenuItem* MainWindow::FileEditDictionaryMode() const {
    return Item("FileEditDictionaryMode");
}

MenuItem* MainWindow::UntitledSeparator1() const {
    return Item("UntitledSeparator1");
}

MenuItem* MainWindow::FileNewmainwindow() const {
    return Item("FileNewmainwindow");
}
