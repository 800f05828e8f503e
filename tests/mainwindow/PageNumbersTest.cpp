// Printed page numbers: the format that describes a list of them, and a typed number found in a list.
#include "mainwindow/PageNumbers.h"

#include <gtest/gtest.h>

TEST(PageNumbersTest, TheFormatDescribesTheNumbersGiven) {
    struct Case {
        QStringList numbers;
        QString format;
    };
    const Case cases[] = {
        {{"095", "096", "106"}, "000"},
        {{"01=0=01", "01=0=02", "12=3=10"}, "00=0=00"},
        {{"8", "9", "10", "11"}, "0"},
        {{"", "0600", "1099", ""}, "0000"},
        // Only page numbers count, and of those the part count most of them share.
        {{"xii", "1", "2", "3=4", "", "10"}, "0"},
        {{"1=2", "3", "4=5"}, "0=0"},
        {{"", "iv", "12a"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page_numbers::FormatOf(c.numbers), c.format) << c.numbers.join(',').toStdString();
    }
}

TEST(PageNumbersTest, ATypedNumberIsFoundByTheValuesOfItsParts) {
    const QStringList lines{"1", "ABBAYE", "095", "099", "03=1=02", "100"};
    struct Case {
        QString typed;
        QString line;
    };
    const Case cases[] = {
        {"99", "099"}, {"099", "099"}, {"0099", "099"}, {"3-1-2", "03=1=02"}, {"3 1 2", "03=1=02"},
        {"1", "1"},    {"98", ""},     {"3-1", ""},     {"abbaye", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page_numbers::ListedAs(c.typed, lines), c.line) << c.typed.toStdString();
    }
}
