/*
 * Builds the pop-ups' texts and web addresses from the header's site constants. Each address is a
 * host joined directly to a fixed path; only the Anglo-Norman row and the DEAF bibliography add
 * text the user chose, percent-encoded first so that it stays one piece of the address.
 */
#include "mainwindow/OutsideSites.h"

#include <QUrl>

namespace OutsideSites {

namespace {

// Plain concatenation: the path brings its own leading slash, and an empty path gives the host
// alone.
QString Site(const char* host, const char* path) {
    return QLatin1String(host) + QLatin1String(path);
}

// Every character outside letters, digits and "-._~" is percent-encoded, so blanks, slashes, "?"
// and "#" cannot split the address.
QString Encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

}  // namespace

QString WebRowText(int row) {
    static const char* const kTexts[kWebRowCount] = {
        "AND:          Anglo-normand ditctionary",
        "DMF:          Dictionnaire du Moyen Français",
        "DEAF:        Dictionniare étymologique de l'ancien français",
        "FEW:          Französisches Etymologisches Wörterbuch",
        "DOM:         Dictionnaire de l'Occitan Médiéval",
        "CNRTL:      Centre national de ressources textuelles et lexicales",
        "DECT:        Dictionnaire Électronique de Chrétien de Troyes",
        "Du Cange: Glossarium mediæ et infimæ latinitatis",
    };
    // Rows outside 0 to kWebRowCount-1 give an empty text instead of reading past the table.
    return row >= 0 && row < kWebRowCount ? QString::fromUtf8(kTexts[row]) : QString();
}

QString WebAddress(int row, const QString& typedWord) {
    switch (row) {
        case 0:
            return typedWord.isEmpty() ? Site(kAngloNormanDictionary, "/gate/index.shtml?")
                                       : Site(kAngloNormanDictionary, "/D/") + Encoded(typedWord);
        case 1:
            return Site(kAtilf, "/dmf/");
        case 2:
            return Site(kDeafServer, "");
        case 3:
            return Site(kFewReader, "/lecteurFEW/index.php/");
        case 4:
            return Site(kDom, "/dom.php");
        case 5:
            return Site(kCnrtl, "/definition/");
        case 6:
            return Site(kAtilf, "/dect/");
        case 7:
            return Site(kDuCange, "");
        default:
            return QString();
    }
}

QString DeafBibliographyAddress(const QString& selectedText) {
    QString abbreviation = selectedText;
    abbreviation.remove(QLatin1Char('-'));
    abbreviation.remove(QLatin1Char(' '));
    // The first character is read only after the emptiness test, so a selection of hyphens and
    // blanks alone lands on the index page.
    if (abbreviation.isEmpty() || !IsAsciiLetter(abbreviation[0])) {
        return Site(kDeafProjectPage, "/fr/bibl_neu.php");
    }
    return Site(kDeafProjectPage, "/fr/bibl/bib99") + abbreviation[0].toLower() + QStringLiteral(".php#") +
           Encoded(abbreviation);
}

}  // namespace OutsideSites
