// The edition lists: the three lists of the edition tab filled from the open dictionary's index files.
#include "dictionary/DicItem.h"
#include "dictionary/IndexFile.h"
#include "dictionary/TextKeyDictionary.h"
#include "mainwindow/MainWindow.h"
#include "platform/FolderDescriptor.h"
#include "text/NumberText.h"
#include "text/StringModule.h"

#include <QTreeWidgetItem>

namespace {

/// Appends rows at once (one by one, a list of thousands of pages would lay itself out thousands of times).
void AddRows(Listbox* list, const QStringList& column0, const QStringList& column1, qsizetype from, qsizetype to) {
    QList<QTreeWidgetItem*> rows;
    rows.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        rows << new QTreeWidgetItem(QStringList{column0[i], column1.value(i)});
    }
    list->addTopLevelItems(rows);
}

}  // namespace

int MainWindow::Edit_MakeList_edit_TreatFi(DicItem& item, QStringList& headwords, QStringList& entries) {
    headwords << dictionary::ReadIndexFileAt(EditFolder.get(), item.VelDicHeadWord);
    for (const QString& line : dictionary::ReadIndexFileAt(EditFolder.get(), item.VelDicImage)) {
        if (!line.isEmpty()) {
            entries << line;
        }
    }
    while (headwords.size() < entries.size()) {
        headwords << QString();
    }
    dictionary::TextKeyDictionary<bool> seen;
    for (const QString& entry : entries) {
        if (seen.HasKey(entry)) {
            return static_cast<int>(entries.size() / 2) - 1;
        }
        seen.Set(entry, true);
    }
    return -1;
}

void MainWindow::Edit_MakeLists() {
    // Until the files are read whole, nothing may be saved: an empty or partial list must never replace a
    // full file.
    for (int i = 0; i < 3; ++i) {
        SaveBT(i)->setEnabled(false);
    }
    EditWordsUnsaved = false;
    EditContentsUnsaved = false;
    DicItem* d = CurrentDicItem();
    EditFolder = platform::Descriptor();
    if (!d) {
        return;
    }
    EditFolder = platform::OpenChosenFolder(d->VelDictionaryFi.NativePath());
    QStringList headwords;
    QStringList entries;
    const int k = Edit_MakeList_edit_TreatFi(*d, headwords, entries);
    const qsizetype n = entries.size();

    AddRows(LB(1), entries, headwords, 0, k + 1);
    AddRows(LB(0), entries, headwords, k + 1, n);
    if (k == -1) {
        const QString format = StringModule::mStrMod_GetFormatOfNumber(n);
        QStringList numbers;
        for (qsizetype i = 0; i < n; ++i) {
            numbers << NumberText::FormatNumber(i + 1, format);
        }
        AddRows(LB(1), entries, numbers, 0, n);
        d->DicImage += QStringList(d->DicImage);
    }

    Listbox* words = LB(0);
    Listbox* contents = LB(2);
    dictionary::TextKeyDictionary<int> rowOfEntry;
    QStringList wordEntries;
    for (int r = 0; r < words->ListCount(); ++r) {
        wordEntries << words->Cell(r, 0);
        rowOfEntry.Set(wordEntries.last(), r);
    }
    AddRows(contents, wordEntries, {}, 0, wordEntries.size());
    const bool anyPage = LB(0)->ListCount() + LB(1)->ListCount() > 0;
    SaveBT(0)->setEnabled(anyPage);
    SaveBT(1)->setEnabled(anyPage);

    if (!d->VelDicTOC.IsNull() && platform::PresentAt(EditFolder.get(), d->VelDicTOC.Name())) {
        for (const QString& line : dictionary::ReadIndexFileAt(EditFolder.get(), d->VelDicTOC)) {
            // A line without a TAB has no title field, so it gives no title.
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() >= 2 && rowOfEntry.HasKey(fields[0])) {
                contents->SetCell(rowOfEntry.Lookup(fields[0]), 1, fields[1]);
            }
        }
    }
    SaveBT(2)->setEnabled(contents->ListCount() > 0);

    for (int i : {2, 1, 0}) {
        if (LB(i)->ListCount() > 0) {
            LB(i)->SetListIndex(0);
        }
    }
}
