#pragma once

#include <QString>
#include <QStringList>

/// Printed page numbers as the page-number section of the index files holds them: decimal parts joined by
/// "=" ("095", "01=0=01"), each part zero-padded to the width of its place that the "format" file gives.
namespace page_numbers {

/// The format that writes the page numbers given back as they are: one run of "0" per "="-separated part,
/// as long as the narrowest number at that place ("095" ... "106" give "000", "01=0=01" gives "00=0=00",
/// "8", "9", "10" give "0"). Only texts made of such parts count, and of those the part count most of
/// them share; empty when none counts.
QString FormatOf(const QStringList& pageNumbers);

/// A typed page number cut into its parts at every character that is not a word character ("3-1-2" and
/// "3 1 2" give "3", "1", "2").
QStringList TypedParts(const QString& typed);

/// The line of lines that names the same page number as typed, the parts compared by value ("99" and
/// "099", "3-1-2" and "03=1=02"); empty when no line does.
QString ListedAs(const QString& typed, const QStringList& lines);

}  // namespace page_numbers
