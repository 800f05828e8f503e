// Opening and switching dictionaries: the dictionary pop-up, the dictionary change commands and the
// page-size selector.
#include "appservices/ErrorReport.h"
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "text/NumberText.h"

#include <QSignalBlocker>
#include <limits>

namespace {

/// The fields of a preference line, at least three: a missing flag reads as "0".
QStringList LineFields(const QString& line) {
    QStringList fields = line.split(QLatin1Char('\t'));
    while (fields.size() < 3) {
        fields << QStringLiteral("0");
    }
    return fields;
}

int FitWidthFlag(const QString& field) {
    const double value = NumberText::Val(field);
    if (value >= std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value <= std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

}  // namespace

void MainWindow::DicPU_Change() {
    const int row = DicPU->ListIndex();
    if (row == -1) {
        return;
    }
    const FolderItem folder = DicPU->RowTag(row);
    if (folder.IsNull() || !folder.Exists()) {
        // The pop-up must not name one dictionary while lookups go to another.
        const QString name = DicPU->List(row);
        {
            QSignalBlocker quiet(DicPU);
            DicPU->SetListIndex(CurrentDicItemNum);
        }
        platform::MsgBox(
            QStringLiteral("The folder of the dictionary \"%1\" is no longer in this dictionary group.").arg(name));
        return;
    }
    // A newer choice replaces a dictionary that still waits for its count.
    opening_ = platform::Job();
    unsetCursor();
    if (row < static_cast<int>(DicItems.size()) && !DicItems[row]) {
        const FolderItem pdf = DicItem::PdfToCount(folder);
        if (!pdf.IsNull()) {
            CountThenOpen(row, folder, pdf);
            return;
        }
    }
    const bool complete = ThisAppModule::isDicOrNot(folder);
    if (!StartBrowseMode(row, folder)) {
        return;
    }
    if (complete) {
        Search();
        SearchTF->setFocus();
    } else {
        ModeConfiguration(1);
    }
}

void MainWindow::CountThenOpen(int row, const FolderItem& folder, const FolderItem& pdf) {
    const int previous = CurrentDicItemNum;
    // Nothing is looked up in the dictionary shown in the pop-up, nor in the one before, until it opens.
    CurrentDicItemNum = row;
    setCursor(Qt::BusyCursor);
    opening_ = platform::CountPdfPagesBeside(
        this, pdf, [this, row, folder, pdf, previous](const platform::CountedPages& counted) {
            ErrorReport::Guard([&] {
                unsetCursor();
                // Another group, or another order of its dictionaries, since the choice.
                if (CurrentDicItemNum != row || row >= static_cast<int>(DicItems.size()) || DicItems[row] ||
                    !(DicPU->RowTag(row) == folder)) {
                    return;
                }
                CurrentDicItemNum = previous;
                const CountedPdf pages{pdf, counted.Get()};
                if (!StartBrowseMode(row, folder, &pages)) {
                    return;
                }
                // A folder that lacks an index file is never a complete dictionary: it goes to edition mode,
                // whose lists, if the user went there meanwhile, are made again for it.
                if (CurrentMode == 1) {
                    Edit_MakeLists();
                } else {
                    ModeConfiguration(1);
                }
            });
        });
}

bool MainWindow::StartBrowseMode(int row, const FolderItem& folder, const CountedPdf* counted) {
    if (row < 0 || row >= static_cast<int>(DicItems.size()) || row >= DictionaryGroupPref.size()) {
        return false;
    }
    const int previous = CurrentDicItemNum;
    CurrentDicItemNum = row;
    if (!DicItems[row]) {
        QStringList fields = LineFields(DictionaryGroupPref[row]);
        const bool opened = fields[1] == QLatin1String("1");
        const int fitWidth = FitWidthFlag(fields[2]);
        std::unique_ptr<DicItem> item;
        QString failure;
        try {
            item = std::make_unique<DicItem>(folder, opened, fitWidth,
                                             counted ? std::optional<CountedPdf>(*counted) : std::nullopt);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!item) {
            // Nothing of the dictionary is kept: its slot stays empty and its line unchanged, and the
            // window goes on with the dictionary that was open before.
            CurrentDicItemNum = previous;
            {
                QSignalBlocker quiet(DicPU);
                DicPU->SetListIndex(previous);
            }
            platform::MsgBox(
                QStringLiteral("The dictionary \"%1\" could not be opened.\n%2").arg(folder.NativePath(), failure));
            return false;
        }
        DicItems[row] = std::move(item);
        fields[1] = QStringLiteral("1");
        DictionaryGroupPref[row] = fields.join(QLatin1Char('\t'));
    }
    // Shown again at every opening, so the bar never shows another dictionary's contents titles (which
    // would jump to wrong pages), page form, language or page size.
    ShowDictionarySettings(*DicItems[row]);
    return true;
}

void MainWindow::ShowDictionarySettings(const DicItem& item) {
    PDFPageSizeSelection->SetSegmentSelected(0, item.PDFdisplaysize == 0);
    PDFPageSizeSelection->SetSegmentSelected(1, item.PDFdisplaysize != 0);
    PageTF->setText(QStringLiteral("Page form: ") + item.PageNumFormat);
    ContentsBV->DeleteAllRows();
    for (const QString& line : item.TOC) {
        ContentsBV->AddRow(line.section(QLatin1Char('\t'), 1, 1));
    }
    ContentsBV->setEnabled(!item.TOC.isEmpty());
    informationST->setText(item.language);
}

bool MainWindow::_ChangeDic_Action(int index) {
    if (index < 0 || index > 3) {
        return true;
    }
    // In edition mode a change would make the next save write one dictionary's headwords into another's
    // folder.
    if (CurrentMode != 0) {
        return true;
    }
    if (index == 2 || index == 3) {
        SearchTF->setText(QString());
    }
    const int n = DicPU->ListCount();
    if (n == 0) {
        return true;
    }
    const int i = DicPU->ListIndex();
    int target = 0;
    if (index == 0 || index == 2) {
        target = (i == -1 || i == n - 1) ? 0 : i + 1;
    } else {
        target = (i == -1 || i == 0) ? n - 1 : i - 1;
    }
    DicPU->SetListIndex(target);
    return true;
}

void MainWindow::PDFPageSizeSelection_Action(int) {
    const int flag = PDFPageSizeSelection->SelectedSegment() == 0 ? 0 : 1;
    DicItem* item = CurrentDicItem();
    if (!item || CurrentDicItemNum >= DictionaryGroupPref.size()) {
        return;
    }
    item->PDFdisplaysize = flag;
    const QStringList fields = LineFields(DictionaryGroupPref[CurrentDicItemNum]);
    DictionaryGroupPref[CurrentDicItemNum] =
        fields[0] + QLatin1Char('\t') + fields[1] + QLatin1Char('\t') + QString::number(flag);
    ShowPagePicture(*item);
}
