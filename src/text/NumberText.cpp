/*
 * Reads the leading number of a text and writes integers padded with zeros. Val copies the
 * accepted characters into an ASCII string and hands it to std::from_chars; while scanning it
 * tracks the decimal position of the first significant digit, so an out-of-range result can be
 * held to the largest double or to zero. LeadingInteger, FormatInteger and FormatRounded clamp to
 * qint64. NaturalLess walks the UTF-8 bytes of two names side by side.
 */
#include "text/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace NumberText {
namespace {

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds to a decimal exponent without overflowing: exponents far beyond a double's range all mean the same.
long long SaturatedExponent(long long value, int digit) {
    constexpr long long limit = 1'000'000'000LL;
    // Past a billion the exponent stops growing, so a run of any length cannot overflow long long;
    // that value is already far beyond any double exponent.
    return value > limit ? value : value * 10 + digit;
}

}  // namespace

double Val(QStringView text) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) {
        ++i;
    }

    std::string ascii;  // the accepted number, without a "+" (from_chars refuses one)
    bool negative = false;
    // Only a "-" goes into the ASCII text; a "+" is skipped because from_chars refuses it.
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        if (negative) {
            ascii += '-';
        }
        ++i;
    }

    // Decimal position of the first significant digit, to tell an overflow from an underflow later.
    long long magnitude = 0;
    bool seenSignificant = false;
    int mantissaDigits = 0;
    // Magnitude counts integer digits from the first nonzero one: "00123" gives 3.
    while (i < size && IsAsciiDigit(text[i])) {
        ascii += static_cast<char>(text[i].unicode());
        if (text[i] != QLatin1Char('0')) {
            seenSignificant = true;
        }
        if (seenSignificant) {
            ++magnitude;
        }
        ++mantissaDigits;
        ++i;
    }
    if (i < size && text[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        std::string fraction;
        // Zeros before the first significant fraction digit lower the magnitude: "0.005" gives -2,
        // while "12.5" keeps 2.
        long long fractionMagnitude = magnitude;
        bool fractionSignificant = seenSignificant;
        while (j < size && IsAsciiDigit(text[j])) {
            fraction += static_cast<char>(text[j].unicode());
            if (!fractionSignificant) {
                if (text[j] == QLatin1Char('0')) {
                    --fractionMagnitude;
                } else {
                    fractionSignificant = true;
                }
            }
            ++j;
        }
        // A "." counts only with a digit on at least one side; a lone "." leaves mantissaDigits at
        // 0 and Val returns 0.
        if (mantissaDigits > 0 || !fraction.empty()) {
            ascii += '.';
            ascii += fraction;
            mantissaDigits += static_cast<int>(fraction.size());
            magnitude = fractionMagnitude;
            seenSignificant = fractionSignificant;
            i = j;
        }
    }
    if (mantissaDigits == 0) {
        return 0.0;
    }
    // All digits zero: the exponent is never read, and "-0.00" gives -0.0.
    if (!seenSignificant) {
        return negative ? -0.0 : 0.0;
    }

    // An exponent counts only when at least one digit follows the "e" and its sign.
    long long exponent = 0;
    if (i < size && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        bool exponentNegative = false;
        if (j < size && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            exponentNegative = text[j] == QLatin1Char('-');
            ++j;
        }
        // Without a digit after "e" and its sign, as in "3e+x", the "e" is not part of the number
        // and 3 is read.
        if (j < size && IsAsciiDigit(text[j])) {
            ascii += exponentNegative ? "e-" : "e";
            while (j < size && IsAsciiDigit(text[j])) {
                const int digit = text[j].unicode() - '0';
                ascii += static_cast<char>('0' + digit);
                exponent = SaturatedExponent(exponent, digit);
                ++j;
            }
            if (exponentNegative) {
                exponent = -exponent;
            }
        }
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Overflow or underflow follows from where the first significant digit lands: "1e400"
        // gives 1 + 400 > 0, the largest double; "1e-400" gives 1 - 400 < 0, zero.
        const bool overflow = magnitude + exponent > 0;
        const double held = overflow ? std::numeric_limits<double>::max() : 0.0;
        return negative ? -held : held;
    }
    if (error != std::errc{}) {
        return 0.0;
    }
    return value;
}

qint64 LeadingInteger(QStringView text) {
    const double value = std::trunc(Val(text));
    // 2^63 is exactly representable; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // After truncation, a value at or above 2^63 cannot be cast, so it is held to the qint64
    // maximum.
    if (value >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(value);
}

QString FormatInteger(qint64 n, QStringView format) {
    // The magnitude as unsigned, so the most negative value has one too.
    const quint64 magnitude = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    QString digits = QString::number(magnitude);
    // Only digits count against the format's length, so the sign comes on top: -7 with "000" gives
    // "-007".
    if (digits.size() < format.size()) {
        digits.prepend(QString(format.size() - digits.size(), QLatin1Char('0')));
    }
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString FormatRounded(double x, QStringView format) {
    // NaN writes as zero, since it can neither be rounded nor compared against the limits.
    if (std::isnan(x)) {
        return FormatInteger(0, format);
    }
    const double rounded = std::round(x);
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit) {
        return FormatInteger(std::numeric_limits<qint64>::max(), format);
    }
    if (rounded < -limit) {
        return FormatInteger(std::numeric_limits<qint64>::min(), format);
    }
    return FormatInteger(static_cast<qint64>(rounded), format);
}

namespace {
bool IsDigitByte(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool NaturalLess(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        if (IsDigitByte(x[i]) && IsDigitByte(y[j])) {
            // Numbers of any length: leading zeros aside, the longer run is the larger number.
            while (i < x.size() && x[i] == '0') {
                ++i;
            }
            while (j < y.size() && y[j] == '0') {
                ++j;
            }
            const qsizetype startX = i;
            const qsizetype startY = j;
            while (i < x.size() && IsDigitByte(x[i])) {
                ++i;
            }
            while (j < y.size() && IsDigitByte(y[j])) {
                ++j;
            }
            const QByteArrayView runX(x.constData() + startX, i - startX);
            const QByteArrayView runY(y.constData() + startY, j - startY);
            // Runs of different length: the longer is the larger number, "10" against "9" gives 2
            // > 1.
            if (runX.size() != runY.size()) {
                return runX.size() < runY.size();
            }
            if (const int order = runX.compare(runY); order != 0) {
                return order < 0;
            }
            // Equal runs: comparison resumes after them, so "1-2" and "1-10" meet again at the
            // "-".
            continue;
        }
        if (x[i] != y[j]) {
            // Bytes compare as unsigned, so multibyte UTF-8 characters sort after ASCII.
            return static_cast<uchar>(x[i]) < static_cast<uchar>(y[j]);
        }
        ++i;
        ++j;
    }
    if (i < x.size() || j < y.size()) {
        // One name ran out first: it is the prefix and comes first.
        return i == x.size();
    }
    // The names are equal by this order, which happens only when digit runs differ in leading
    // zeros: "07" against "7" compares bytes, and "0" < "7".
    return x < y;
}

}  // namespace NumberText
