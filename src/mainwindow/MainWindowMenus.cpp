// The window's menu commands, bound by item name while the window is built, and its enabling rule.
#include "appservices/MenuItem.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QLineEdit>

void MainWindow::AddMenuHandlers() {
    auto bind = [this](const char* name, std::function<bool(int)> handler) {
        handlers_.Bind(QLatin1String(name), std::move(handler));
    };
    bind("PageManipulation", [this](int index) { return _PageManipulation_Action(index); });
    bind("DictionarySetdictionarygroup", [this](int) { return _DictionarySetdictionarygroup_Action(); });
    bind("FileEditDictionaryMode", [this](int) { return _FileEditDictionaryMode_Action(); });
    bind("FileBrowsemode", [this](int) { return _FileBrowsemode_Action(); });
    bind("ChangeDic", [this](int index) { return _ChangeDic_Action(index); });
    bind("EditSearchPDF", [this](int) { return _EditSearchPDF_Action(); });
    bind("DicAppWinfromPDF", [this](int) { return _DicAppWinfromPDF_Action(); });
    bind("EditSelectAll", [this](int) { return _EditSelectAll_Action(); });
    bind("EditStartSearch", [this](int) { return _EditStartSearch_Action(); });
    bind("DictionaryExportdictionaries", [this](int) { return _DictionaryExportdictionaries_Action(); });
    bind("DictionaryOpenDictionaryGroupFolder", [this](int) { return _DictionaryOpenDictionaryGroupFolder_Action(); });
    bind("DicAppWinLatin", [this](int) { return _DicAppWinLatin_Action(); });
}

bool MainWindow::_EditSelectAll_Action() {
    // A focused text field carries out Select All itself; the window has nothing of its own to select.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && field->window() == this) {
        field->selectAll();
    }
    return true;
}

namespace {

void SetEnabled(MenuItem* item, bool enabled) {
    // Every item the rule names is in the bar; a missing one must not stop the rest of the rule.
    if (item) {
        item->SetEnabled(enabled);
    }
}

}  // namespace

void MainWindow::Event_EnableMenuItems() {
    const bool browsing = CurrentMode == 0;
    const bool pageCommands = ViewerIndex != 0 || PDFView != nullptr;
    for (int code = 0; code <= 7; ++code) {
        SetEnabled(PageManipulation(code), pageCommands);
    }
    EnableToolCommands();
    SetEnabled(FileEditDictionaryMode(), CurrentDicItemNum != -1 && browsing);
    SetEnabled(FileBrowsemode(), CurrentDicItemNum != -1 && !browsing);
    const bool haveDictionaries = DicPU->ListCount() != 0;
    // In edition mode another dictionary would make the next save write into its folder.
    for (int index = 0; index <= 3; ++index) {
        SetEnabled(ChangeDic(index), browsing && (index < 2 ? haveDictionaries : true));
    }
    SetEnabled(DicAppWinfromPDF(), browsing && DicPU->ListIndex() != -1);
    SetEnabled(EditStartSearch(), true);
}
