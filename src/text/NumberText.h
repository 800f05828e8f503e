#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <type_traits>

/// Number reading and writing as the index files and folder names are written: Val and CDbl read the
/// leading number of a text, FormatNumber pads it with zeros.
namespace NumberText {

/// The number a text begins with, 0 when it begins with none. Leading blanks and tabs are skipped; then
/// an optional sign, digits with an optional "." fraction, and an optional exponent ("e" or "E", an
/// optional sign, at least one digit). Only ASCII digits count and "." is the one decimal separator,
/// whatever the locale: "2b Late" gives 2, "-3 Notes" -3, "1.5e2x" 150, "Misc", "nan", "inf" and "0x1A"
/// give 0 (the last reads as the leading "0"). A number beyond the range of a double reads as the largest
/// double of its sign, so the result is always finite.
double Val(QStringView text);
inline double Val(const QString& text) {
    return Val(QStringView(text));
}

/// The same reading as Val.
inline double CDbl(QStringView text) {
    return Val(text);
}
inline double CDbl(const QString& text) {
    return Val(QStringView(text));
}

/// The leading number of the text truncated toward zero and held to the range of qint64.
qint64 LeadingInteger(QStringView text);

/// n written in decimal with at least as many digits as the format has characters (the format is a run
/// of "0"): FormatInteger(7, u"000") gives "007", -7 gives "-007", 12345 gives "12345". An empty format
/// writes the number plainly.
QString FormatInteger(qint64 n, QStringView format);
/// The same after rounding x to the nearest integer, halves away from zero (7.5 gives "008" for "000");
/// a value beyond the range of qint64 is held to it.
QString FormatRounded(double x, QStringView format);

/// n written with at least as many digits as the format of "0"s has, for any integer or floating-point n
/// (a floating-point n is rounded as by FormatRounded).
template <typename Number>
requires std::is_arithmetic_v<Number> QString FormatNumber(Number n, const QString& format) {
    if constexpr (std::is_floating_point_v<Number>) {
        return FormatRounded(static_cast<double>(n), QStringView(format));
    } else {
        return FormatInteger(static_cast<qint64>(n), QStringView(format));
    }
}

/// Natural order of names: runs of ASCII digits compare as the numbers they write, everything else in byte
/// order of the UTF-8 text, so "2" comes before "10" and "1-2" before "1-10". Names that differ only in
/// leading zeros ("7" and "07") fall back to plain byte order, so the order is total.
bool NaturalLess(const QString& a, const QString& b);

}  // namespace NumberText
