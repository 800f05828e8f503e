#pragma once

#include <QString>
#include <QStringList>

/// The forms of a page entry (one line of VelDicImage) and the numbers written into index files.
namespace dictionary {

/// The text before the first "#", or the whole entry when it holds none: "Lexicon.pdf#012" gives
/// "Lexicon.pdf"; it names a child of mImg.
QString FilePartOf(const QString& entry);

/// The second "."-separated field of a text, empty when it holds no ".": "my.lexicon.pdf" gives "lexicon".
QString SecondDotField(const QString& text);

/// The page named by the text after a "#": its leading number, fraction cut off ("007" and "7.9" give 7).
/// A page counts from 1, so a text without a number ("", "A") or a number below 1 gives 1; a number
/// beyond the largest integer gives the largest integer.
int PageNumberFromText(const QString& text);

/// Where a page entry of an archive dictionary in the separator form ("Atlas.jpg#007" or "Atlas.jpg/007")
/// points: the archive's base name and the picture's entry name inside it.
struct ArchivePage {
    QString base;       ///< "Atlas": the first "."-field of the text before the separator
    QString entryName;  ///< "Atlas/007.jpg": base, "/", page as written, ".", the SECOND "."-field
};
/// The separator is "#" when the entry holds one, else "/".
ArchivePage ParseArchiveSeparatorForm(const QString& entry);

/// True for an entry of an archive dictionary that holds neither "#" nor "/" ("007.jpg").
bool IsBareArchiveName(const QString& entry);

/// Older page entries brought to the PDF-page form. When the first entry's file part holds "/", every
/// entry loses its first ".pdf" (any letter case) and its first "/" becomes ".pdf#" ("Lexicon.pdf/12"
/// gives "Lexicon.pdf#12"); otherwise every entry becomes firstPdfName, "#" and the entry less its first
/// ".pdf" ("12" and "12.pdf" give "Lexicon.pdf#12").
QStringList ConvertOlderPageEntries(const QStringList& entries, const QString& firstPdfName);

}  // namespace dictionary
