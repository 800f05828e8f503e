/*
 * Splits page-entry text into its parts: the file part before "#", a page number held to the int
 * range from 1 up, and an archive's base and entry names. It also rewrites lists of older entries
 * into the "name.pdf#page" form. Every function works only on QString sections.
 * ConvertOlderPageEntries picks one form from the first entry and applies it to every entry.
 */
#include "dictionary/PageEntry.h"

#include "text/NumberText.h"

#include <algorithm>
#include <limits>

namespace dictionary {

QString FilePartOf(const QString& entry) {
    return entry.section(QLatin1Char('#'), 0, 0);
}

QString SecondDotField(const QString& text) {
    return text.section(QLatin1Char('.'), 1, 1);
}

int PageNumberFromText(const QString& text) {
    // The number stays 64 bits wide until the clamp, so a value beyond int is cut to the int range
    // rather than wrapped by the cast.
    const qint64 page = NumberText::LeadingInteger(text);
    return static_cast<int>(std::clamp<qint64>(page, 1, std::numeric_limits<int>::max()));
}

ArchivePage ParseArchiveSeparatorForm(const QString& entry) {
    // With a "#" present, a "/" before it stays in the first part: "a/Atlas.jpg#007" gives base
    // "a/Atlas" and entry name "a/Atlas/007.jpg".
    const QChar separator = entry.contains(QLatin1Char('#')) ? QLatin1Char('#') : QLatin1Char('/');
    const QString first = entry.section(separator, 0, 0);
    const QString page = entry.section(separator, 1, 1);
    ArchivePage result;
    result.base = first.section(QLatin1Char('.'), 0, 0);
    result.entryName = result.base + QLatin1Char('/') + page + QLatin1Char('.') + SecondDotField(first);
    return result;
}

bool IsBareArchiveName(const QString& entry) {
    return !entry.contains(QLatin1Char('#')) && !entry.contains(QLatin1Char('/'));
}

namespace {
QString WithoutFirstPdf(const QString& entry) {
    const qsizetype at = entry.indexOf(QLatin1String(".pdf"), 0, Qt::CaseInsensitive);
    // The 4 skips the characters of ".pdf" in whatever case matched: "12.PDF" gives "12".
    return at < 0 ? entry : entry.left(at) + entry.mid(at + 4);
}
}  // namespace

QStringList ConvertOlderPageEntries(const QStringList& entries, const QString& firstPdfName) {
    QStringList converted;
    if (entries.isEmpty()) {
        return converted;
    }
    converted.reserve(entries.size());
    // The form is chosen from the first entry only, and later entries follow it even when they
    // look otherwise.
    const bool fileNameAndPage = FilePartOf(entries.first()).contains(QLatin1Char('/'));
    for (const QString& entry : entries) {
        QString text = WithoutFirstPdf(entry);
        if (fileNameAndPage) {
            const qsizetype slash = text.indexOf(QLatin1Char('/'));
            if (slash >= 0) {
                // "Lexicon.pdf/12" has lost ".pdf" by now ("Lexicon/12"), so its first slash turns
                // it back into "Lexicon.pdf#12"; an entry without a slash passes on as stripped.
                text = text.left(slash) + QLatin1String(".pdf#") + text.mid(slash + 1);
            }
            converted << text;
        } else {
            converted << firstPdfName + QLatin1Char('#') + text;
        }
    }
    return converted;
}

}  // namespace dictionary
