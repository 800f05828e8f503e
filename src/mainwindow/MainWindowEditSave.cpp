// Saving the edition lists into the dictionary folder, and the question about edits not saved yet.
//
// Every save replaces its files through dictionary::ReplaceIndexFiles: the new contents are written beside
// the files first, the former files keep a backup name, and VelDicHeadWord, VelDicImage and "format" change
// together or not at all, so headwords never stand beside page entries of another layout, nor page numbers
// beside a format of other numbers. Every save works below the folder the lists were read from (EditFolder).
#include "dictionary/DicItem.h"
#include "dictionary/IndexFile.h"
#include "dictionary/IndexFileReplace.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PageNumbers.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"
#include "text/StringModule.h"

namespace {

/// The first line of a format file in the open folder; a file that cannot be read gives none, so it is written
/// afresh.
QString FirstLine(int folder, const FolderItem& file) {
    try {
        return dictionary::ReadIndexFileAt(folder, file).value(0);
    } catch (const platform::PlatformException&) {
        return QString();
    }
}

QString DictionaryName(const DicItem& d) {
    return d.VelDictionaryFi.IsNull() ? QString() : d.VelDictionaryFi.Name();
}

}  // namespace

void MainWindow::SaveBT_Action(int index) {
    if (index == 2) {
        Edit_SaveContents();
    } else {
        Edit_SaveWords();
    }
}

bool MainWindow::Edit_SaveWords() {
    DicItem* d = CurrentDicItem();
    if (!d) {
        return false;
    }
    Listbox* pages = LB(1);
    Listbox* words = LB(0);
    // The Save buttons are enabled only after the index files were read whole into rows.
    if (!SaveBT(0)->isEnabled() || pages->ListCount() + words->ListCount() == 0) {
        platform::MsgBox(QStringLiteral("The headwords of \"%1\" were not read whole, so they are not saved: "
                                        "saving would replace the index files with less than they hold.")
                             .arg(DictionaryName(*d)));
        return false;
    }
    // The page entries are written from the rows themselves, so line i of both files always names one page.
    QStringList headwordLines;
    QStringList entryLines;
    for (Listbox* list : {pages, words}) {
        for (int r = 0; r < list->ListCount(); ++r) {
            entryLines << list->Cell(r, 0);
            headwordLines << list->Cell(r, 1);
        }
    }
    const FolderItem folder = d->VelDictionaryFi;
    const int reached = EditFolder.get();
    // The spelling a file already has in the folder is the one replaced, so no second file appears beside it.
    const auto child = [&](const char* name) {
        return folder.ExactChild(platform::ChildNameAt(reached, QLatin1String(name)));
    };
    const FolderItem headwordFile = child("VelDicHeadWord");
    const FolderItem entryFile = child("VelDicImage");
    std::vector<dictionary::IndexFileChange> changes{
        {headwordFile, dictionary::IndexFileBytes(headwordLines), true},
        {entryFile, dictionary::IndexFileBytes(entryLines), true},
    };
    // The lookup pads a typed page number as "format" says: after a renumbering (a wider count, a single
    // number where the index builder wrote three parts) the file must describe the numbers saved, or "99"
    // would be sought as "99" among "095" ... "106".
    const FolderItem formatFile = child("format");
    QStringList pageNumbers;
    for (int r = 0; r < pages->ListCount(); ++r) {
        pageNumbers << pages->Cell(r, 1);
    }
    const QString format = page_numbers::FormatOf(pageNumbers);
    if (!platform::PresentAt(reached, formatFile.Name())) {
        const QString run = format.isEmpty() ? StringModule::mStrMod_GetFormatOfNumber(words->ListCount()) : format;
        changes.push_back({folder.ExactChild(QStringLiteral("format")), run.toUtf8(), false});
    } else if (!format.isEmpty() && FirstLine(reached, formatFile) != format) {
        changes.push_back({formatFile, format.toUtf8(), true});
    }
    try {
        dictionary::ReplaceIndexFiles(reached, changes);
    } catch (const platform::PlatformException& e) {
        platform::MsgBox(QStringLiteral("The headwords and page numbers of \"%1\" were not saved.\n%2")
                             .arg(DictionaryName(*d), e.Message()));
        return false;
    }
    d->VelDicHeadWord = headwordFile;
    d->VelDicImage = entryFile;
    if (!format.isEmpty()) {
        d->PageNumFormat = format;
    }
    EditWordsUnsaved = false;
    return true;
}

bool MainWindow::Edit_SaveContents() {
    DicItem* d = CurrentDicItem();
    if (!d) {
        return false;
    }
    Listbox* contents = LB(2);
    if (!SaveBT(2)->isEnabled() || contents->ListCount() == 0) {
        platform::MsgBox(QStringLiteral("The table of contents of \"%1\" was not read whole, so it is not saved: "
                                        "saving would drop its titles.")
                             .arg(DictionaryName(*d)));
        return false;
    }
    QStringList lines;
    for (int r = 0; r < contents->ListCount(); ++r) {
        const QString title = contents->Cell(r, 1);
        if (!title.isEmpty()) {
            lines << contents->Cell(r, 0) + QLatin1Char('\t') + title;
        }
    }
    const FolderItem file =
        d->VelDictionaryFi.ExactChild(platform::ChildNameAt(EditFolder.get(), QStringLiteral("VelDicTOC")));
    try {
        dictionary::ReplaceIndexFiles(EditFolder.get(), {{file, dictionary::IndexFileBytes(lines), true}});
    } catch (const platform::PlatformException& e) {
        platform::MsgBox(
            QStringLiteral("The table of contents of \"%1\" was not saved.\n%2").arg(DictionaryName(*d), e.Message()));
        return false;
    }
    d->VelDicTOC = file;
    EditContentsUnsaved = false;
    return true;
}

bool MainWindow::Edit_AskToSaveChanges() {
    if (!EditWordsUnsaved && !EditContentsUnsaved) {
        return true;
    }
    const DicItem* d = CurrentDicItem();
    const platform::Answer answer = platform::dialogs().AskYesNoCancel(
        QStringLiteral("The edits of the dictionary \"%1\" are not saved yet. Do you want to save them?\n"
                       "Yes saves them, No drops them, Cancel goes back to the edition.")
            .arg(d ? DictionaryName(*d) : QString()));
    if (answer == platform::Answer::Cancel) {
        return false;
    }
    if (answer == platform::Answer::No) {
        EditWordsUnsaved = false;
        EditContentsUnsaved = false;
        return true;
    }
    return Edit_SaveUnsaved();
}

bool MainWindow::Edit_SaveUnsaved() {
    const bool wordsSaved = !EditWordsUnsaved || Edit_SaveWords();
    const bool contentsSaved = !EditContentsUnsaved || Edit_SaveContents();
    return wordsSaved && contentsSaved;
}
