/*
 * Checks the text rules behind dictionary page entries: that CompareHeadwords sorts exactly as
 * UTF-8 bytes do, how an entry splits into file, extension and page number, how older entries
 * become the "file.pdf#page" form, and how TextKeyDictionary matches keys regardless of case. Each
 * test calls the functions directly on literal strings.
 */
#include "dictionary/HeadwordOrder.h"
#include "dictionary/PageEntry.h"
#include "dictionary/TextKeyDictionary.h"

#include <gtest/gtest.h>

using namespace dictionary;

namespace {

// Folds a comparison result to -1, 0 or 1, since QByteArray::compare only promises its sign;
// Sign(-7) gives -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(HeadwordOrder, IsTheByteOrderOfUtf8) {
    // Pairs chosen where UTF-16 order, letter order or locale order would disagree with UTF-8 bytes.
    const QString texts[] = {
        QString(),
        QStringLiteral("0"),
        QStringLiteral("001"),
        QStringLiteral("01=0=07"),
        QStringLiteral("="),
        QStringLiteral("ABACUS"),
        QStringLiteral("Abacus"),
        QStringLiteral("abacus"),
        QStringLiteral("abacu"),
        QStringLiteral("ÉCOLE"),
        QStringLiteral("Z"),
        QStringLiteral("ΑΓΑΠΗ"),
        QStringLiteral("ΑΓΑΠΗϛ"),
        QStringLiteral("カナ"),
        QString(QChar(0xFFFD)),
        QString(QChar(0xE000)),
        QString::fromUcs4(U"\U00010000"),
        QString::fromUcs4(U"a\U0001D11E"),
        QStringLiteral("a\uFF41"),
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            // Every ordered pair is checked, a text against itself included (0). For U+FFFD
            // against U+10000, UTF-16 puts the surrogate D800 first, but UTF-8 bytes EF BF BD sort
            // before F0 90 80 80, so -1 is expected.
            const int bytes = Sign(a.toUtf8().compare(b.toUtf8()));
            EXPECT_EQ(CompareHeadwords(a, b), bytes) << a.toStdString() << " vs " << b.toStdString();
        }
    }
}

TEST(PageEntry, FieldsOfAnEntry) {
    EXPECT_EQ(FilePartOf(QStringLiteral("Lexicon.pdf#012")), QStringLiteral("Lexicon.pdf"));
    // Only the part before the first '#' is the file; a name without '#' comes back whole.
    EXPECT_EQ(FilePartOf(QStringLiteral("a#3#4")), QStringLiteral("a"));
    EXPECT_EQ(FilePartOf(QStringLiteral("p0001.png")), QStringLiteral("p0001.png"));
    // The field between the first and second dot; a trailing dot or no dot gives empty text.
    EXPECT_EQ(SecondDotField(QStringLiteral("my.lexicon.pdf")), QStringLiteral("lexicon"));
    EXPECT_EQ(SecondDotField(QStringLiteral("Atlas.")), QString());
    EXPECT_EQ(SecondDotField(QStringLiteral("Atlas")), QString());
}

TEST(PageEntry, PageNumbersCountFromOne) {
    struct Case {
        const char* text;
        int page;
    };
    // Leading digits are read after a leading space, so "7.9" and "3#4" stop at the first
    // non-digit. Empty, non-numeric, zero and negative text give page 1, and a number past int
    // range is clamped to 2147483647.
    const Case cases[] = {{"007", 7}, {"12", 12}, {"7.9", 7}, {"3#4", 3}, {"", 1},
                          {"A", 1},   {"0", 1},   {"-3", 1},  {" 5", 5},  {"99999999999999999999", 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(PageNumberFromText(QString::fromUtf8(c.text)), c.page) << c.text;
    }
}

TEST(PageEntry, ArchiveSeparatorForms) {
    struct Case {
        const char* entry;
        const char* base;
        const char* zipEntry;
    };
    // The extension moves behind the page number: "book.png#12" gives base "book" and
    // "book/12.png". The base ends at the first dot, so "my.book.png#3" gives "my/3.book"; with no
    // dot, "a/b#5" ends in a bare dot.
    const Case cases[] = {
        {"book.png#12", "book", "book/12.png"},      {"book.png/12", "book", "book/12.png"},
        {"Atlas.jpg#007", "Atlas", "Atlas/007.jpg"}, {"my.book.png#3", "my", "my/3.book"},
        {"book.png#12#9", "book", "book/12.png"},    {"a/b#5", "a/b", "a/b/5."},  // "#" wins over "/" as the separator
    };
    for (const Case& c : cases) {
        const ArchivePage page = ParseArchiveSeparatorForm(QString::fromUtf8(c.entry));
        EXPECT_EQ(page.base, QString::fromUtf8(c.base)) << c.entry;
        EXPECT_EQ(page.entryName, QString::fromUtf8(c.zipEntry)) << c.entry;
    }
    EXPECT_TRUE(IsBareArchiveName(QStringLiteral("007.jpg")));
    EXPECT_FALSE(IsBareArchiveName(QStringLiteral("Atlas.jpg/007")));
}

TEST(PageEntry, OlderEntriesTakeThePdfPageForm) {
    // An entry naming its own file keeps that name's case with a lower-case ".pdf", and the second
    // argument goes unused; bare page numbers, with or without ".pdf" in any case, take the given
    // file.
    EXPECT_EQ(ConvertOlderPageEntries({"Lexicon.pdf/12", "LEXICON.PDF/13", "x/1"}, QStringLiteral("ignored.pdf")),
              (QStringList{"Lexicon.pdf#12", "LEXICON.pdf#13", "x.pdf#1"}));
    EXPECT_EQ(ConvertOlderPageEntries({"12", "12.pdf", "13.PDF"}, QStringLiteral("Lexicon.pdf")),
              (QStringList{"Lexicon.pdf#12", "Lexicon.pdf#12", "Lexicon.pdf#13"}));
    EXPECT_TRUE(ConvertOlderPageEntries({}, QStringLiteral("Lexicon.pdf")).isEmpty());
}

TEST(TextKeyDictionary, KeysIgnoreCaseAndKeepTheirFirstPlace) {
    TextKeyDictionary<int> map;
    map.Set(QStringLiteral("Lexicon.pdf#3"), 1);
    map.Set(QStringLiteral("Atlas"), 2);
    // A key differing only in case replaces the value (Lookup gives 3) but keeps its first
    // spelling and place; "#03" is a different key from "#3" because keys are text, not page
    // numbers.
    map.Set(QStringLiteral("lexicon.PDF#3"), 3);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map.Lookup(QStringLiteral("LEXICON.pdf#3")), 3);
    EXPECT_EQ(map.Key(0), QStringLiteral("Lexicon.pdf#3"));
    EXPECT_TRUE(map.HasKey(QStringLiteral("ATLAS")));
    EXPECT_FALSE(map.HasKey(QStringLiteral("Lexicon.pdf#03")));
    EXPECT_THROW(map.Lookup(QStringLiteral("none")), platform::NilObjectException);
    EXPECT_THROW(map.Key(2), platform::OutOfBoundsException);
}

}  // namespace
