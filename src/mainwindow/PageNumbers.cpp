/*
 * Reads and matches printed page numbers written as digit runs joined by "=". PartsOf is the
 * common gate: a line that is not such a number counts neither toward a derived format nor as a
 * match for a typed number, which is compared part by part by value.
 */
#include "mainwindow/PageNumbers.h"

#include "text/NumberText.h"

#include <QRegularExpression>
#include <map>
#include <vector>

namespace page_numbers {

namespace {

/// The parts of a page number as the index files write it; none when the text is not one.
QStringList PartsOf(const QString& line) {
    // Anchored at both ends: "12a", "=12", "1==2" and an empty line all give no parts.
    static const QRegularExpression number(QStringLiteral("^[0-9]+(=[0-9]+)*$"));
    return number.match(line).hasMatch() ? line.split(QLatin1Char('=')) : QStringList();
}

}  // namespace

QString FormatOf(const QStringList& pageNumbers) {
    std::vector<QStringList> numbers;
    std::map<qsizetype, int> byPartCount;
    qsizetype partCount = 0;
    for (const QString& line : pageNumbers) {
        QStringList parts = PartsOf(line);
        if (parts.isEmpty()) {
            continue;
        }
        // Only a strictly higher count takes over, so on a tie the part count reaching it first
        // stays: "1=2", "3", "4", "5=6" give partCount 1, because one part reaches two lines
        // before two parts do.
        const int count = ++byPartCount[parts.size()];
        if (count > byPartCount[partCount]) {
            partCount = parts.size();
        }
        numbers.push_back(std::move(parts));
    }
    if (numbers.empty()) {
        return QString();
    }
    std::vector<qsizetype> widths(static_cast<size_t>(partCount), 0);
    for (const QStringList& parts : numbers) {
        if (parts.size() != partCount) {
            continue;
        }
        for (qsizetype i = 0; i < partCount; ++i) {
            qsizetype& width = widths[static_cast<size_t>(i)];
            // Width 0 marks a place not yet seen; a matched part is never empty, so the first real
            // width always replaces it.
            width = width == 0 ? parts[i].size() : std::min(width, parts[i].size());
        }
    }
    QStringList runs;
    for (const qsizetype width : widths) {
        runs << QString(width, QLatin1Char('0'));
    }
    return runs.join(QLatin1Char('='));
}

QStringList TypedParts(const QString& typed) {
    static const QRegularExpression nonWord(QStringLiteral("\\W"));
    QString marked = typed;
    marked.replace(nonWord, QStringLiteral("="));
    return marked.split(QLatin1Char('='));
}

QString ListedAs(const QString& typed, const QStringList& lines) {
    std::vector<qint64> wanted;
    // Every typed part counts as a place, even the empty one between two separators in a row:
    // "3--1" has three parts and can match only three-part lines.
    for (const QString& part : TypedParts(typed)) {
        wanted.push_back(NumberText::LeadingInteger(part));
    }
    for (const QString& line : lines) {
        const QStringList parts = PartsOf(line);
        if (parts.size() != static_cast<qsizetype>(wanted.size())) {
            continue;
        }
        bool same = true;
        for (qsizetype i = 0; same && i < parts.size(); ++i) {
            same = NumberText::LeadingInteger(parts[i]) == wanted[static_cast<size_t>(i)];
        }
        if (same) {
            return line;
        }
    }
    return QString();
}

}  // namespace page_numbers
