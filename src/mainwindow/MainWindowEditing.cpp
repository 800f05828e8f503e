// The editing cycle of the edition lists: choosing a row, typing its value, "Next" with the ascending check.
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "display/HeadWordWin.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "text/StringModule.h"

#include <QLabel>

namespace {

bool IsGreek(const DicItem& d) {
    return d.language.compare(QLatin1String("greek"), Qt::CaseInsensitive) == 0;
}

/// Each value is written as one line of an index file (a title also as one TAB-separated field), so a line
/// end typed or pasted into a value would shift every value after it by a page.
QString OneLine(QString text, int tab) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    if (tab == 2) {
        text.remove(QLatin1Char('\t'));
    }
    return text;
}

void ShowInHeadWordWin(const QString& text) {
    if (!ThisAppModule::HeadWordWinShown) {
        return;
    }
    if (HeadWordWin* window = HeadWordWin::Existing()) {
        window->ST()->setText(text);
    }
}

}  // namespace

void MainWindow::LB_Change(int index) {
    DicItem* d = CurrentDicItem();
    Listbox* list = LB(index);
    const int row = list->ListIndex();
    if (row < 0 || !d) {
        return;
    }
    const QString entry = list->Cell(row, 0);
    const QString value = list->Cell(row, 1);
    ProtectEditTF = true;
    QString shown = value;
    if (index == 0) {
        if (IsGreek(*d)) {
            shown = StringModule::mStrMod_ConvertGreek_GrToLt(value).toLower();
            InfoLabel(0)->setText(StringModule::mStrMod_GreekLowercase(value));
        } else {
            shown = value.toLower();
        }
    }
    EditTF(index)->setText(shown);
    ShowInHeadWordWin(EditTF(index)->text());
    ProtectEditTF = false;
    setWindowTitle(QStringLiteral("PDF Page: ") + entry + QStringLiteral(" //Head Word: ") + value);
    d->GetPictureFi(entry);
    ShowPagePicture(*d);
}

void MainWindow::EditTF_TextChange(int index) {
    DicItem* d = CurrentDicItem();
    if (ProtectEditTF || !d) {
        return;
    }
    QLineEdit* field = EditTF(index);
    const QString typed = OneLine(field->text(), index);
    if (typed != field->text()) {
        // The field sets its text again without the line ends, which runs this handler once more.
        field->setText(typed);
        return;
    }
    QString value = typed;
    if (index == 0) {
        if (IsGreek(*d)) {
            InfoLabel(0)->setText(StringModule::mStrMod_ConvertGreek_LtToGr(typed));
        }
        // Stored as a lookup of the same word will seek it, the language's letter rules included.
        value = Search_WordKey(typed, *d);
    }
    // With no row chosen the typed text belongs to no page, and no row changes.
    Listbox* list = LB(index);
    const int row = list->ListIndex();
    if (row >= 0 && list->Cell(row, 1) != value) {
        list->SetCell(row, 1, value);
        (index == 2 ? EditContentsUnsaved : EditWordsUnsaved) = true;
    }
    ShowInHeadWordWin(value);
}

void MainWindow::EditBT_Action(int index) {
    Listbox* list = LB(index);
    const int count = list->ListCount();
    if (count == 0) {
        return;
    }
    const int row = list->ListIndex();
    if (index == 0 && row > 0) {
        const QString word = list->Cell(row, 1);
        if (QString::compare(EditPrevWord, word, Qt::CaseInsensitive) < 0) {
            EditPrevWord = word;
        } else if (!word.isEmpty()) {
            const platform::Answer answer = platform::dialogs().AskYesNoTitled(
                QStringLiteral("An Error ?"),
                QStringLiteral(
                    "The word of current item is bigger than the previous one: the VelDictionary will not be "
                    "able to function properly. Do you want to modify the word ?"));
            if (answer == platform::Answer::Yes) {
                return;
            }
        }
    }
    if (row == count - 1) {
        EditPrevWord.clear();
        list->SetListIndex(0);
    } else {
        list->SetListIndex(row + 1);
    }
}
