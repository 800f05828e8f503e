#include "DictionaryFixture.h"

namespace {

// Page entries p0.png, p1.png ... so the chosen index shows in the file name as well.
QStringList PictureEntries(qsizetype count) {
    QStringList entries;
    for (qsizetype i = 0; i < count; ++i) {
        entries << QStringLiteral("p%1.png").arg(i);
    }
    return entries;
}

class DicItemSearch : public DictionaryFixture {
  protected:
    std::unique_ptr<DicItem> OpenWith(const QStringList& headwords) {
        WriteIndex(headwords, PictureEntries(headwords.size()));
        return Open();
    }
};

struct SearchCase {
    QStringList headwords;
    QString key;
    int chosen;  ///< -1: "No reusult."
};

TEST_F(DicItemSearch, ChoosesTheLastHeadwordNotAfterTheKey) {
    const QStringList abbc{"a", "b", "b", "", "c"};
    const SearchCase cases[] = {
        {abbc, "b", 2},  // the last of a run of equal headwords
        {abbc, "bb", 2},
        {abbc, "0", 0},  // before every headword
        {abbc, "z", 4},  // after every headword
        {{"", "b"}, "a", 0},
        {{"a", "", ""}, "b", 0},  // scanned back from the end over empty headwords
        {{"", "", "a"}, "", 0},
        {{"", ""}, "", 1},
        {{}, "x", -1},
        {{"", ""}, "a", -1},
        {{"Apple", "apple"}, "Banana", 0},  // capitals before small letters
        {{"001", "002", "ABACUS"}, "003", 1},
        {{"Z", QStringLiteral("É"), QStringLiteral("Ω")}, QStringLiteral("ÉCOLE"), 1},
        // U+FFFD < U+FFFE < U+10000 in UTF-8, though UTF-16 puts the surrogate pair first.
        {{QString(QChar(0xFFFD)), QString::fromUcs4(U"\U00010000")}, QString(QChar(0xFFFE)), 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.headwords.join(QLatin1Char('|')).toStdString() + " / key " + c.key.toStdString());
        std::unique_ptr<DicItem> dic = OpenWith(c.headwords);
        dic->SearchWord = c.key;
        const QString report = dic->Search();
        EXPECT_EQ(dic->CurrentNum, c.chosen);
        if (c.chosen < 0) {
            EXPECT_EQ(report, QStringLiteral("No reusult."));
        } else {
            EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("p%1.png").arg(c.chosen));
        }
    }
}

TEST_F(DicItemSearch, ReportLineOfAHit) {
    WriteIndex({"ant", "bee"}, {"book.pdf#012", "book.pdf#013"});
    std::unique_ptr<DicItem> dic = Open();
    dic->SearchWord = QStringLiteral("apple");
    EXPECT_EQ(dic->Search(), QStringLiteral("◆ ORIGINAL SEARCH ◆ word: apple; hit: ant; Image: book.pdf#012 12"));

    WriteIndex({"", "b"}, {"p.png", "q.png"});
    dic = Open();
    dic->SearchWord = QStringLiteral("a");
    EXPECT_EQ(dic->Search(), QStringLiteral("◆ ORIGINAL SEARCH ◆ word: a; hit: ; Image: p.png 1"));
}

TEST_F(DicItemSearch, NoResultKeepsThePageShownBefore) {
    // VelDicHeadWord longer than VelDicImage: an index beyond the page entries chooses nothing.
    WriteIndex({"a", "b", "c"}, {"book.pdf#4", "book.pdf#5"});
    std::unique_ptr<DicItem> dic = Open();
    dic->SearchWord = QStringLiteral("a");
    dic->Search();
    ASSERT_EQ(dic->PdfPageNum, 4);
    dic->SearchWord = QStringLiteral("z");
    EXPECT_EQ(dic->Search(), QStringLiteral("No reusult."));
    EXPECT_EQ(dic->CurrentNum, -1);
    EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("book.pdf"));
    EXPECT_TRUE(dic->PdfPageMode);
    EXPECT_EQ(dic->PdfPageNum, 4);
}

TEST_F(DicItemSearch, OneAndTwoSectionFormsAreOneAscendingList) {
    // The book of three printed pages 1 to 3 with headwords on pages 2 and 3, in both forms.
    const QStringList pages{"L.pdf#1", "L.pdf#2", "L.pdf#3"};
    const struct {
        const char* form;
        QStringList headwords;
        QStringList entries;
        const char* key;
        int chosen;
        int page;
    } cases[] = {
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "2", 1, 2},
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "3", 2, 3},
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "9", 2, 3},  // beyond the last page
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "0", 0, 1},  // before the first
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "A", 2, 3},  // before every word
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "ABACUS", 4, 2},
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "ACA", 4, 2},
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "ZEUS", 5, 3},    // the last page
        {"two sections", {"1", "2", "3", "", "ABACUS", "ACCIPERE"}, pages + pages, "abacus", 5, 3},  // case counts
        {"one section", {"", "ABACUS", "ACCIPERE"}, pages, "ABACUS", 1, 2},
        {"one section", {"", "ABACUS", "ACCIPERE"}, pages, "A", 0, 1},
        {"one section", {"", "ABACUS", "ACCIPERE"}, pages, "2", 0, 1},  // no page numbers to land on
        {"one section", {"", "ABACUS", "ACCIPERE"}, pages, "ZEUS", 2, 3},
        {"one section", {"", "ABACUS", "ACCIPERE"}, pages, "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " / key " + c.key);
        WriteIndex(c.headwords, c.entries);
        std::unique_ptr<DicItem> dic = Open();
        dic->SearchWord = QString::fromUtf8(c.key);
        dic->Search();
        EXPECT_EQ(dic->CurrentNum, c.chosen);
        EXPECT_TRUE(dic->PdfPageMode);
        EXPECT_EQ(dic->PdfPageNum, c.page);
    }
}

TEST_F(DicItemSearch, TwoSectionFilesOfPageNumbersThenHeadwords) {
    QStringList headwords;
    QStringList entries;
    for (int page = 1; page <= 300; ++page) {
        headwords << QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0'));
        entries << QStringLiteral("Lexicon.pdf#%1").arg(page, 3, 10, QLatin1Char('0'));
    }
    for (int page = 1; page <= 300; ++page) {
        // Headwords on every third page only, ascending: B000, B003, ...
        headwords << (page % 3 == 1 ? QStringLiteral("B%1").arg(page, 3, 10, QLatin1Char('0')) : QString());
    }
    WriteIndex(headwords, entries + entries);
    std::unique_ptr<DicItem> dic = Open();

    const struct {
        const char* key;
        int chosen;
        int page;
    } cases[] = {
        {"015", 14, 15},  {"999", 299, 300}, {"A", 299, 300},  // sorts before the first headword
        {"B001", 300, 1}, {"B002", 300, 1},  {"B005", 303, 4},
        {"C", 597, 298},  {"B004", 303, 4},  // equal: the page of that headword
    };
    for (const auto& c : cases) {
        dic->SearchWord = QString::fromUtf8(c.key);
        dic->Search();
        EXPECT_EQ(dic->CurrentNum, c.chosen) << c.key;
        EXPECT_EQ(dic->PdfPageNum, c.page) << c.key;
    }
}

}  // namespace
