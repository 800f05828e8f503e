/*
 * Tests NumberText's number reading and writing. Val and CDbl read the leading number of a text
 * and are checked against the same table. LeadingInteger truncates that number to a qint64.
 * FormatNumber pads a number with zeros to the length of a format, and NaturalLess orders texts by
 * comparing digit runs as numbers.
 */
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <vector>

namespace {

struct ValCase {
    const char16_t* text;
    double expected;
};

TEST(NumberTextTest, ValReadsOnlyTheLeadingNumber) {
    // Leading spaces and tabs are skipped, and the number stops at the first character that cannot
    // continue it. An exponent needs digits, "." is the only decimal point, and there is no NaN,
    // infinity or hex. Text with no number reads as 0.
    const ValCase cases[] = {
        {u"10 Greek", 10},
        {u"2b Late", 2},
        {u"-3 Notes", -3},
        {u"+7", 7},
        {u"0 Intro", 0},
        {u"Misc", 0},
        {u"", 0},
        {u"  12x", 12},
        {u"\t4", 4},
        {u"1.5e2x", 150},
        {u"2.5E-1", 0.25},
        {u"3.", 3},
        {u".5 half", 0.5},
        {u"-.5", -0.5},
        {u"2e", 2},  // an "e" without digits is not an exponent
        {u"2e+", 2},
        {u"7e-x", 7},
        {u"1,5", 1},  // "." is the only decimal separator, whatever the locale
        {u"12.34.56", 12.34},
        {u"nan", 0},
        {u"NaN5", 0},
        {u"inf", 0},
        {u"-Infinity", 0},
        {u"0x1A", 0},  // no hex: the leading "0" is the number
        {u"&h1A", 0},
        {u"+", 0},
        {u"-", 0},
        {u".", 0},
        {u"-.e3", 0},
        {u"\uFF11\uFF12", 0},  // full-width digits are not digits here
        {u"1\u00A0000", 1},
    };
    for (const ValCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(NumberText::Val(text), c.expected) << text.toStdString();
        // CDbl must give the same result as Val on every row.
        EXPECT_DOUBLE_EQ(NumberText::CDbl(text), c.expected) << text.toStdString();
    }
}

// Reading saturates instead of overflowing: too large gives the largest finite double with its
// sign, and too small gives 0.
TEST(NumberTextTest, ValStaysFiniteBeyondTheRangeOfADouble) {
    constexpr double max = std::numeric_limits<double>::max();
    EXPECT_EQ(NumberText::Val(QStringLiteral("1e400")), max);
    EXPECT_EQ(NumberText::Val(QStringLiteral("-1e99999999999999999999")), -max);
    EXPECT_EQ(NumberText::Val(QString(400, QLatin1Char('9'))), max);
    EXPECT_EQ(NumberText::Val(QStringLiteral("1e-400")), 0.0);
    EXPECT_EQ(NumberText::Val(QStringLiteral("0.0001e-400")), 0.0);
    EXPECT_EQ(NumberText::Val(QStringLiteral("1000e-400")), 0.0);
}

// Truncation goes toward zero, and a value outside the qint64 range is held to its nearest limit.
TEST(NumberTextTest, LeadingIntegerTruncatesTowardZeroAndHoldsToRange) {
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"2.9 x", 2},
        {"-2.9 x", -2},
        {"-0.5", 0},
        {"1e3", 1000},
        {"99999999999999999999 big", std::numeric_limits<qint64>::max()},
        {"-1e300", std::numeric_limits<qint64>::min()},
        {"abc", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::LeadingInteger(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// The format's length is the minimum digit count. The sign goes before the zeros, and a longer
// number is never cut.
TEST(NumberTextTest, FormatNumberPadsWithZerosToTheRunLength) {
    const struct {
        qint64 n;
        const char* format;
        const char* expected;
    } cases[] = {
        {7, "000", "007"},
        {250, "000", "250"},
        {12345, "000", "12345"},  // a longer number is written whole
        {0, "0", "0"},
        {0, "0000", "0000"},
        {5, "", "5"},
        {-7, "000", "-007"},
        {std::numeric_limits<qint64>::min(), "0", "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::FormatNumber(c.n, QString::fromLatin1(c.format)), QString::fromLatin1(c.expected))
            << c.n << " " << c.format;
    }
    EXPECT_EQ(NumberText::FormatNumber(7, QStringLiteral("000")), QStringLiteral("007"));
    EXPECT_EQ(NumberText::FormatNumber(qsizetype{42}, QStringLiteral("0000")), QStringLiteral("0042"));
    // Doubles are rounded before formatting (7.5 gives 8, 7.4 gives 7), -0.4 rounds to a zero with
    // no sign, and 1e300 is held to the qint64 maximum.
    EXPECT_EQ(NumberText::FormatNumber(7.5, QStringLiteral("000")), QStringLiteral("008"));
    EXPECT_EQ(NumberText::FormatNumber(7.4, QStringLiteral("000")), QStringLiteral("007"));
    EXPECT_EQ(NumberText::FormatNumber(-0.4, QStringLiteral("00")), QStringLiteral("00"));
    EXPECT_EQ(NumberText::FormatNumber(1e300, QStringLiteral("0")), QStringLiteral("9223372036854775807"));
}

TEST(NumberTextTest, NaturalOrderComparesDigitRunsAsNumbers) {
    // Each row is in ascending natural order.
    const std::vector<QStringList> rows = {
        {"1", "2", "9", "10", "11", "12", "100"},
        {"1-1", "1-2", "1-10", "2", "2-1", "10-1"},
        {"1", "1-1"},
        {"07", "7", "08"},  // equal numbers fall back to byte order
        {"a2", "a10", "b1"},
        {"99999999999999999999", "100000000000000000000"},
        {"", "0", "A", "a"},
    };
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            for (qsizetype j = 0; j < row.size(); ++j) {
                // Checking every ordered pair, including i == j, shows both that the order holds
                // and that no text is less than itself. This applies equally to equal numbers like
                // "07" and "7", and to runs too long for 64 bits.
                EXPECT_EQ(NumberText::NaturalLess(row[i], row[j]), i < j)
                    << row[i].toStdString() << " / " << row[j].toStdString();
            }
        }
    }
}

}  // namespace
