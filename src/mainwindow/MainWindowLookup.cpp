// Lookup: from the typed word to the search key, the dictionary's page and its report line.
#include "dictionary/DicItem.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PageNumbers.h"
#include "text/NumberText.h"
#include "text/StringModule.h"

namespace {

// The whole language name must match, though letter case may differ: "GREEK" and "Greek" both
// pass, while "Greek2" does not.
bool IsLanguage(const DicItem& item, const char* language) {
    return item.language.compare(QLatin1String(language), Qt::CaseInsensitive) == 0;
}

// Only ASCII 0 to 9 count here, so a full-width digit typed first does not start the page-number
// path. It is taken as a word instead, and the digits become half-width only in Search_WordKey.
bool StartsWithAsciiDigit(const QString& text) {
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

}  // namespace

void MainWindow::Search() {
    const QString typed = SearchTF->text();
    if (typed.isEmpty() || DicPU->ListIndex() == -1 || CurrentDicItemNum == -1) {
        return;
    }
    DicItem* item = CurrentDicItem();
    if (!item) {
        return;
    }
    // A Greek dictionary never takes the page-number path, so digits typed there are looked up as
    // a word key.
    const QString key = IsLanguage(*item, "greek") ? Search_WordKey(typed, *item) : Search_MakeSearchWord(typed, *item);
    item->SearchWord = key;
    CurrentSearchInfo = item->Search();
    ShowPagePicture(*item);
}

QString MainWindow::Search_MakeSearchWord(const QString& typed, const DicItem& item) {
    if (typed.isEmpty()) {
        return QString();
    }
    // This path needs a format and a leading digit. If the formatted text is empty (the part
    // counts differ) or is not among HeadWords, page_numbers::ListedAs is asked, and its answer
    // replaces the formatted one only when it is not empty.
    if (!item.PageNumFormat.isEmpty() && StartsWithAsciiDigit(typed)) {
        QString pageNumber = Search_FormatSearchWord(typed, item.PageNumFormat);
        // A format written before the numbers were renumbered gives them another width or part count: a
        // number the list holds is still found there.
        if (pageNumber.isEmpty() || !item.HeadWords.contains(pageNumber)) {
            const QString listed = page_numbers::ListedAs(typed, item.HeadWords);
            if (!listed.isEmpty()) {
                pageNumber = listed;
            }
        }
        if (!pageNumber.isEmpty()) {
            // The field is emptied only on a page-number hit, and the number is returned as it is,
            // with none of the word rules applied.
            SearchTF->setText(QString());
            return pageNumber;
        }
    }
    return Search_WordKey(typed, item);
}

QString MainWindow::Search_WordKey(const QString& typed, const DicItem& item) {
    using namespace StringModule;
    if (IsLanguage(item, "greek")) {
        return mStrMod_GreekUppercase(mStrMod_ConvertGreek_LtToGr(typed));
    }
    // With no "__NUM__" in the text, indexOf gives -1 and left(-1) keeps the whole string.
    // "rosa__NUM__2" becomes "rosa".
    QString s = typed.left(typed.indexOf(QStringLiteral("__NUM__")));
    s = mStrMod_ConvertKataToHira(
        mStrMod_ZenToHan_Space(mStrMod_ZenToHan_Num(mStrMod_ZenToHan_Mark(mStrMod_ZenToHan_Alph(s)))));
    s = s.toLower();
    // The language rules run on lowercased text, so they match lowercase letters. For
    // Mittelhochdeutsch, "Fride" becomes "fride" and then "vride".
    if (IsLanguage(item, "Mittelhochdeutsch")) {
        s.replace(QStringLiteral("œ"), QStringLiteral("o"), Qt::CaseInsensitive);
        s.replace(QStringLiteral("æ"), QStringLiteral("a"), Qt::CaseInsensitive);
        if (s.startsWith(QLatin1Char('f'))) {
            s.replace(0, 1, QStringLiteral("v"));
        }
        if (s.startsWith(QLatin1Char('c'))) {
            s.replace(0, 1, QStringLiteral("z"));
        }
    } else if (IsLanguage(item, "Spanish")) {
        s.replace(QStringLiteral("ch"), QStringLiteral("cʃ"));
        s.replace(QStringLiteral("ll"), QStringLiteral("lʎ"));
    } else if (IsLanguage(item, "IJUV")) {
        s.replace(QStringLiteral("j"), QStringLiteral("i"));
        s.replace(QStringLiteral("v"), QStringLiteral("u"));
    } else if (IsLanguage(item, "UV")) {
        s.replace(QStringLiteral("v"), QStringLiteral("u"));
    }
    // Accents are taken off after the language rules, so those rules still see the accented
    // letters.
    s = mStrMod_RemoveAccentFromLetters(s);
    s.replace(QStringLiteral("ι"), QStringLiteral("Ι"));
    s.replace(QStringLiteral("μ"), QStringLiteral("Μ"));
    s.replace(QStringLiteral("ς"), QStringLiteral("Σ"));
    s.replace(QStringLiteral("ϛ"), QStringLiteral("Σ"));
    return s.toUpper();
}

QString MainWindow::Search_FormatSearchWord(const QString& text, const QString& format) {
    QStringList parts = page_numbers::TypedParts(text);
    const QStringList formats = format.split(QLatin1Char('='));
    // A typed number with two parts against a format "000=00=0" of three parts gives an empty
    // result.
    if (parts.size() != formats.size()) {
        return QString();
    }
    for (int i = 0; i < parts.size(); ++i) {
        parts[i] = NumberText::FormatInteger(NumberText::LeadingInteger(parts[i]), formats[i]);
    }
    return parts.join(QLatin1Char('='));
}

void MainWindow::SearchBT_Action() {
    Search();
}

bool MainWindow::SearchTF_KeyDown(const QString& key) {
    // An empty key reads as code 0 and is left to the field. Code 30 also goes on to the field,
    // after moving the focus; code 31 is taken here.
    const int code = key.isEmpty() ? 0 : key[0].unicode();
    if (code == 30) {
        // A hidden canvas would take the keys out of sight, and the typing with them.
        if (Viewer_Canvas->isVisible()) {
            Viewer_Canvas->setFocus();
        }
        return false;
    }
    return code == 31;
}

void MainWindow::SearchTF_TextChange() {
    const QString typed = SearchTF->text();
    if (typed.isEmpty() || CurrentDicItemNum == -1) {
        return;
    }
    const DicItem* item = CurrentDicItem();
    // The Greek preview is written only when the text changes; an empty field leaves the label as
    // it was.
    if (item && IsLanguage(*item, "greek")) {
        informationST->setText(StringModule::mStrMod_ConvertGreek_LtToGr(typed));
    }
}
