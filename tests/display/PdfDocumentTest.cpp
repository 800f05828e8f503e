#include "DisplayFixtures.h"
#include "platform/pdf/PdfDocument.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using platform::kPdfFindCaseInsensitive;
using platform::kPdfFindLiteral;
using platform::PdfDocument;
using platform::PdfPage;
using platform::PdfSelection;
using platform::PdfTextBudget;
using testing_support::TestFolder;

namespace {

class PdfDocumentTest : public ::testing::Test {
  protected:
    std::shared_ptr<PdfDocument> Open(const QStringList& pages) { return display_testing::OpenTextPdf(folder, pages); }
    TestFolder folder;
};

TEST_F(PdfDocumentTest, PagesOutsideTheDocumentAreNil) {
    auto doc = Open({"one", "two"});
    ASSERT_TRUE(doc->isOpen());
    EXPECT_EQ(doc->pageCount(), 2);
    EXPECT_EQ(doc->indexForPage(doc->pageAtIndex(1)), 1);
    for (int index : {-1, 2, 1000}) {
        PdfPage page = doc->pageAtIndex(index);
        EXPECT_TRUE(page.isNull());
        EXPECT_EQ(doc->indexForPage(page), -1);
        EXPECT_TRUE(page.size().isEmpty());
        EXPECT_TRUE(page.selectionForWordAtPoint(1, 1).isNull());
    }
    auto other = Open({"x"});
    EXPECT_EQ(doc->indexForPage(other->pageAtIndex(0)), -1);
    EXPECT_NEAR(doc->pageAtIndex(0).size().width(), 419.5, 1.0);  // A5
}

TEST_F(PdfDocumentTest, BrokenOrMissingFilesGiveAnEmptyDocument) {
    auto missing = PdfDocument::Open(FolderItem(folder.PathOf("none.pdf")));
    auto broken = PdfDocument::Open(FolderItem(folder.WriteFile("broken.pdf", "%PDF-1.4 garbage")));
    auto null = PdfDocument::Open(FolderItem());
    for (const auto& doc : {missing, broken, null}) {
        EXPECT_FALSE(doc->isOpen());
        EXPECT_EQ(doc->pageCount(), 0);
        EXPECT_TRUE(doc->pageAtIndex(0).isNull());
        EXPECT_TRUE(doc->findStringFromSelection("a", {}, kPdfFindCaseInsensitive).isNull());
        EXPECT_TRUE(doc->renderPage(0, 72, 72, true, nullptr).isNull());
    }
}

TEST_F(PdfDocumentTest, FindsInDocumentOrderWithBothOptions) {
    auto doc = Open({"Chevalier de la rose", "nothing here", "le chevalier noir\nun autre chevalier"});
    struct Case {
        int options;
        QStringList expected;  // "page:text" of each hit in turn
    };
    for (const Case& c : {Case{kPdfFindCaseInsensitive, {"0:Chevalier", "2:chevalier", "2:chevalier"}},
                          Case{kPdfFindLiteral, {"2:chevalier", "2:chevalier"}}}) {
        SCOPED_TRACE(c.options);
        QStringList hits;
        PdfSelection start;
        for (int i = 0; i < 10; ++i) {
            PdfSelection hit = doc->findStringFromSelection("chevalier", start, c.options);
            if (hit.isNull()) {
                break;
            }
            hits << QString("%1:%2").arg(hit.ranges().first().page).arg(hit.stringValue());
            start = hit;
        }
        EXPECT_EQ(hits, c.expected);
        // After the last hit: nil; a nil start begins again at the top (the wrap-around).
        EXPECT_TRUE(doc->findStringFromSelection("chevalier", start, c.options).isNull());
        EXPECT_EQ(doc->findStringFromSelection("chevalier", {}, c.options).ranges().first().page,
                  c.options == kPdfFindLiteral ? 2 : 0);
    }
    EXPECT_TRUE(doc->findStringFromSelection("", {}, kPdfFindCaseInsensitive).isNull());
    // Words across a blank are found as they read.
    EXPECT_EQ(doc->findStringFromSelection("de la", {}, kPdfFindLiteral).stringValue(), "de la");
}

TEST_F(PdfDocumentTest, AFindAskedToStopEndsWithoutItsHit) {
    auto doc = Open({"one", "two", "the hit"});
    int asked = 0;
    const auto stopAtTheThirdPage = [&asked] { return ++asked > 2; };
    EXPECT_TRUE(doc->findStringFromSelection("hit", {}, kPdfFindCaseInsensitive, stopAtTheThirdPage).isNull());
    // A page the stopped find passed is found with the boxes of its characters.
    const PdfSelection two = doc->findStringFromSelection("two", {}, kPdfFindCaseInsensitive);
    EXPECT_EQ(two.stringValue(), "two");
    EXPECT_FALSE(two.boundsForPage(1).isEmpty());
    EXPECT_EQ(doc->findStringFromPage("hit", 1, kPdfFindCaseInsensitive, [] { return false; }).stringValue(), "hit");
}

TEST_F(PdfDocumentTest, WithoutTheLiteralOptionEquivalentAccentsMatch) {
    const QString composed = QString::fromUtf8("Le caf\u00e9 Ol\u00e9 cafe");
    const QString decomposed = QString::fromUtf8("caf") + QChar(u'e') + QChar(0x0301);
    auto doc = Open({composed});
    ASSERT_TRUE(doc->pageAtIndex(0).string().contains(QString::fromUtf8("caf\u00e9")));
    struct Case {
        QString needle;
        int options;
        QString expected;  // the text found, "" for none
    };
    const QString cafeAcute = QString::fromUtf8("caf\u00e9");
    const std::vector<Case> cases = {
        {decomposed, kPdfFindCaseInsensitive, cafeAcute},
        {decomposed.toUpper(), kPdfFindCaseInsensitive, cafeAcute},
        {decomposed, 0, cafeAcute},
        {decomposed, kPdfFindLiteral, ""},
        {cafeAcute, kPdfFindLiteral, cafeAcute},
        {cafeAcute.toUpper(), kPdfFindLiteral, ""},
        // A plain letter is not the accented one: "cafe" skips "café" and finds the last word.
        {"cafe", kPdfFindCaseInsensitive, "cafe"},
        {QString::fromUtf8("OL\u00c9"), kPdfFindCaseInsensitive, QString::fromUtf8("Ol\u00e9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.needle + " / " + QString::number(c.options)).toStdString());
        PdfSelection hit = doc->findStringFromSelection(c.needle, {}, c.options);
        EXPECT_EQ(hit.stringValue(), c.expected);
    }
    // Going on from a hit found through an equivalent spelling finds the next one, then none.
    PdfSelection first = doc->findStringFromSelection("caf", {}, kPdfFindCaseInsensitive);
    PdfSelection second = doc->findStringFromSelection("caf", first, kPdfFindCaseInsensitive);
    EXPECT_EQ(second.ranges().first().begin, composed.lastIndexOf("cafe"));
    EXPECT_TRUE(doc->findStringFromSelection("caf", second, kPdfFindCaseInsensitive).isNull());
    // A page of plain letters alone: an accented letter is not its plain letter there either.
    auto plain = Open({"un cafe noir"});
    EXPECT_TRUE(plain->findStringFromSelection(cafeAcute, {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_TRUE(plain->findStringFromSelection(decomposed, {}, 0).isNull());
    EXPECT_EQ(plain->findStringFromSelection("CAFE N", {}, kPdfFindCaseInsensitive).stringValue(), "cafe n");
}

TEST_F(PdfDocumentTest, WordAtAPointInPageSpace) {
    auto doc = Open({"Alpha Beta"});
    PdfPage page = doc->pageAtIndex(0);
    const double height = page.size().height();
    // The fixture's first line lies about 57 to 73 points below the top of the page, from x 50 (its
    // 10-point margin included).
    PdfSelection alpha = page.selectionForWordAtPoint(55, height - 65);
    EXPECT_EQ(alpha.stringValue(), "Alpha");
    EXPECT_EQ(page.selectionForWordAtPoint(100, height - 65).stringValue(), "Beta");
    EXPECT_TRUE(page.selectionForWordAtPoint(55, 65).isNull()) << "y counts from the bottom";
    EXPECT_TRUE(page.selectionForWordAtPoint(1, 1).isNull());
    EXPECT_EQ(alpha.firstPage(), page);

    PdfSelection colored = alpha;
    colored.setColorValue(QColor::fromRgbF(1.0, 0.5, 0.2, 1.0));
    EXPECT_EQ(colored.colorValue(), QColor::fromRgbF(1.0, 0.5, 0.2, 1.0));
    EXPECT_FALSE(alpha.colorValue().isValid());
}

TEST_F(PdfDocumentTest, RenderingCanBeCancelled) {
    auto doc = Open({"one"});
    std::atomic<bool> cancel{true};
    bool aborted = false;
    EXPECT_TRUE(doc->renderPage(0, 72, 72, true, &cancel, &aborted).isNull());
    EXPECT_TRUE(aborted);
    cancel = false;
    QImage image = doc->renderPage(0, 144, 144, true, &cancel, &aborted);
    EXPECT_FALSE(aborted);
    EXPECT_NEAR(image.width(), 839, 2);
}

/// Counts the pages finds read from the file, in every thread.
std::atomic<int> pagesReadFromTheFile{0};

TEST_F(PdfDocumentTest, TheTextOfEveryPageIsReadOnceAndOnlyTheLastPagesUsedKeepTheirBoxes) {
    QStringList pages;
    qint64 bytes = 0;
    for (int i = 0; i < 40; ++i) {
        pages << QString("page %1 text").arg(i);
        bytes += pages.last().size();  // one byte a Latin-1 character
    }
    auto doc = Open(pages);
    pagesReadFromTheFile = 0;
    PdfDocument::SetPauseBeforeReadingForTests([](int) { ++pagesReadFromTheFile; });
    std::vector<int> reached;
    EXPECT_TRUE(
        doc->findStringFromPage("absent", 3, kPdfFindCaseInsensitive, {}, [&](int index) { reached.push_back(index); })
            .isNull());
    EXPECT_EQ(reached.size(), 37u);
    EXPECT_EQ(reached.front(), 3);
    EXPECT_EQ(reached.back(), 39);
    EXPECT_TRUE(doc->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_EQ(pagesReadFromTheFile.load(), 40);
    EXPECT_EQ(doc->keptTextBytes(), bytes);
    // Every page asked with its boxes, more than are kept so: the others keep their characters all the same.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(doc->textLayout(i)->text(), pages[i]);
    }
    EXPECT_EQ(doc->keptLayouts(), PdfDocument::kKeptLayouts);
    EXPECT_EQ(doc->keptTextBytes(), bytes);
    pagesReadFromTheFile = 0;
    EXPECT_TRUE(doc->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_EQ(pagesReadFromTheFile.load(), 0);
    // A hit on a page that lost its boxes is shown with them.
    const PdfSelection hit = doc->findStringFromSelection("page 0 ", {}, kPdfFindCaseInsensitive);
    EXPECT_FALSE(hit.boundsForPage(0).isEmpty());
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
}

std::mutex pagesReadMutex;
std::vector<int> pagesRead;

/// Records the page a find reads from the file, in any thread.
void RecordPageRead(int index) {
    std::lock_guard<std::mutex> lock(pagesReadMutex);
    pagesRead.push_back(index);
}

/// The pages finds read since the last call.
std::vector<int> TakePagesRead() {
    std::lock_guard<std::mutex> lock(pagesReadMutex);
    return std::exchange(pagesRead, {});
}

struct Hit {
    int page;
    int begin;
    int end;
    bool operator==(const Hit&) const = default;
};

/// Every hit of text in the document, from its beginning on, as Return after Return finds them.
std::vector<Hit> EveryHit(PdfDocument& doc, const QString& text, int options) {
    std::vector<Hit> hits;
    for (PdfSelection hit = doc.findStringFromSelection(text, {}, options); !hit.isNull() && hits.size() < 100;
         hit = doc.findStringFromSelection(text, hit, options)) {
        const PdfSelection::Range& range = hit.ranges().first();
        hits.push_back({range.page, range.begin, range.end});
    }
    return hits;
}

TEST_F(PdfDocumentTest, PagesKeepTheirCharactersCompactlyAndFindWhatTheyFoundWhenRead) {
    // Latin-1 pages, with and without accented letters, and pages that need two bytes a character.
    const QStringList pages = {
        QString::fromUtf8("Alpha caf\u00e9 na\u00efve Stra\u00dfe alpha"),
        QString::fromUtf8(
            "\u0391\u03bb\u03c6\u03b1 \u03bb\u03cc\u03b3\u03bf\u03c2 alpha \u039b\u038c\u0393\u039f\u03a3"),
        QString::fromUtf8("\u65e5\u672c\u8a9e\u306e\u8f9e\u66f8 caf\u00e9 \u8f9e\u66f8"),
        QStringLiteral("plain page ALPHA cafe"),
        QString::fromUtf8("OL\u00c9 \u00e0 la caf\u00e9t\u00e9ria"),
    };
    auto fresh = Open(pages);
    std::vector<QString> texts;
    qint64 compactBytes = 0;
    qint64 wideBytes = 0;
    for (int i = 0; i < fresh->pageCount(); ++i) {
        texts.push_back(fresh->textLayout(i)->text());
        compactBytes += texts.back().size() * (QtPrivate::isLatin1(QStringView(texts.back())) ? 1 : 2);
        wideBytes += texts.back().size() * 2;
    }
    ASSERT_TRUE(texts[1].contains(QString::fromUtf8("\u03bb\u03cc\u03b3\u03bf\u03c2")));
    ASSERT_TRUE(texts[2].contains(QString::fromUtf8("\u8f9e\u66f8")));

    struct Case {
        QString text;
        int options;
        std::vector<Hit> expected;  // empty: checked against the other books only
    };
    const int jisho = static_cast<int>(texts[2].indexOf(QString::fromUtf8("\u8f9e\u66f8")));
    const int lastJisho = static_cast<int>(texts[2].lastIndexOf(QString::fromUtf8("\u8f9e\u66f8")));
    const std::vector<Case> cases = {
        {QStringLiteral("alpha"), kPdfFindCaseInsensitive, {}},
        {QStringLiteral("ALPHA"), kPdfFindLiteral, {{3, 11, 16}}},
        {QString::fromUtf8("caf\u00e9"), kPdfFindCaseInsensitive, {}},
        {QString::fromUtf8("cafe\u0301"), 0, {}},
        {QString::fromUtf8("\u00e9"), kPdfFindLiteral, {}},
        {QString::fromUtf8("ol\u00e9"), kPdfFindCaseInsensitive, {{4, 0, 3}}},
        {QString::fromUtf8("\u03bb\u03cc\u03b3\u03bf\u03c2"), kPdfFindCaseInsensitive, {}},
        {QString::fromUtf8("\u8f9e\u66f8"), kPdfFindLiteral, {{2, jisho, jisho + 2}, {2, lastJisho, lastJisho + 2}}},
    };
    // Every page kept in the budget at one byte a Latin-1 character, which two bytes a character exceed;
    // and a book that keeps no page's characters, whose every find reads them from the file, as when read.
    auto compact = Open(pages);
    compact->setTextBudgetForTests(std::make_shared<PdfTextBudget>(compactBytes));
    ASSERT_GT(wideBytes, compactBytes);
    auto keepingNone = Open(pages);
    keepingNone->setTextBudgetForTests(std::make_shared<PdfTextBudget>(0));
    PdfDocument::SetPauseBeforeReadingForTests(RecordPageRead);
    EXPECT_TRUE(compact->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_EQ(TakePagesRead(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(compact->keptTextBytes(), compactBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + " / " + QString::number(c.options)).toStdString());
        const std::vector<Hit> read = EveryHit(*keepingNone, c.text, c.options);
        EXPECT_FALSE(read.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(read, c.expected);
        }
        TakePagesRead();
        EXPECT_EQ(EveryHit(*compact, c.text, c.options), read);
        // A page is read again only for the boxes of a hit on it, never to look for the text.
        for (int page : TakePagesRead()) {
            EXPECT_TRUE(std::any_of(read.begin(), read.end(), [&](const Hit& hit) { return hit.page == page; }))
                << "page " << page << " read again";
        }
    }
    EXPECT_TRUE(compact->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_TRUE(TakePagesRead().empty());
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
}

/// A book of that many pages, each with its number, and "mark" on every third page.
QStringList Book(const QString& name, int pages) {
    QStringList texts;
    for (int i = 0; i < pages; ++i) {
        texts << QStringLiteral("%1 page %2 of the book%3").arg(name).arg(i).arg(i % 3 == 0 ? " mark" : "");
    }
    return texts;
}

/// The bytes a find keeps of the book's pages (one a character: they are all Latin-1).
qint64 TextBytes(PdfDocument& doc) {
    qint64 bytes = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        bytes += doc.pageAtIndex(i).string().size();
    }
    return bytes;
}

/// The budget the finds of a test share, and the most it ever held when a find read a page from the file.
std::shared_ptr<PdfTextBudget> sharedBudget;
std::atomic<qint64> mostKept{0};

void RecordPageReadAndTheBudget(int index) {
    RecordPageRead(index);
    const qint64 kept = sharedBudget->bytes();
    for (qint64 most = mostKept.load(); kept > most && !mostKept.compare_exchange_weak(most, kept);) {
    }
}

TEST_F(PdfDocumentTest, EveryDocumentKeepsItsTextInOneBudgetAndTheOneUsedJustBeforeGivesWay) {
    const QStringList pagesA = Book("A", 9);
    const QStringList pagesB = Book("B", 9);
    const QStringList pagesC = Book("C", 9);
    auto a = Open(pagesA);
    auto b = Open(pagesB);
    auto c = Open(pagesC);
    const qint64 bytesA = TextBytes(*Open(pagesA));
    const qint64 bytesB = TextBytes(*Open(pagesB));
    const qint64 bytesC = TextBytes(*Open(pagesC));
    // Room for two books and half of the third.
    sharedBudget = std::make_shared<PdfTextBudget>(bytesA + bytesB + bytesC / 2);
    mostKept = 0;
    for (const auto& doc : {a, b, c}) {
        doc->setTextBudgetForTests(sharedBudget);
    }
    // What a book that keeps nothing finds, reading every page from the file at each find.
    std::vector<std::vector<Hit>> expected;
    for (const QStringList& pages : {pagesA, pagesB, pagesC}) {
        auto keepingNone = Open(pages);
        keepingNone->setTextBudgetForTests(std::make_shared<PdfTextBudget>(0));
        expected.push_back(EveryHit(*keepingNone, "MARK", kPdfFindCaseInsensitive));
        ASSERT_EQ(expected.back().size(), 3u);
    }
    PdfDocument::SetPauseBeforeReadingForTests(RecordPageReadAndTheBudget);
    TakePagesRead();

    EXPECT_TRUE(a->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_TRUE(b->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_EQ(TakePagesRead().size(), 18u);
    EXPECT_EQ(a->keptTextBytes(), bytesA);
    EXPECT_EQ(b->keptTextBytes(), bytesB);
    // A used again, from what it keeps: A is now the book used last.
    EXPECT_TRUE(a->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_TRUE(TakePagesRead().empty());

    // Both were used since C was opened: they take turns with it, and the one used last gives way.
    EXPECT_TRUE(c->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    EXPECT_EQ(TakePagesRead().size(), 9u);
    EXPECT_EQ(c->keptTextBytes(), bytesC);
    EXPECT_EQ(b->keptTextBytes(), bytesB);
    EXPECT_GT(a->keptTextBytes(), 0);
    EXPECT_LT(a->keptTextBytes(), bytesA);
    EXPECT_LE(sharedBudget->bytes(), sharedBudget->limit());
    EXPECT_EQ(sharedBudget->bytes(), a->keptTextBytes() + b->keptTextBytes() + c->keptTextBytes());

    // A gave up its last pages: a find reads those again, and those alone.
    EXPECT_TRUE(a->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
    const std::vector<int> readAgain = TakePagesRead();
    ASSERT_FALSE(readAgain.empty());
    EXPECT_EQ(readAgain.back(), 8);
    EXPECT_EQ(static_cast<int>(readAgain.size()), 9 - readAgain.front());

    // Whatever each book keeps, its finds find what they found when it kept nothing.
    EXPECT_EQ(EveryHit(*a, "MARK", kPdfFindCaseInsensitive), expected[0]);
    EXPECT_EQ(EveryHit(*b, "MARK", kPdfFindCaseInsensitive), expected[1]);
    EXPECT_EQ(EveryHit(*c, "MARK", kPdfFindCaseInsensitive), expected[2]);
    EXPECT_LE(mostKept.load(), sharedBudget->limit());
    EXPECT_LE(sharedBudget->bytes(), sharedBudget->limit());
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
    // Closed, the books give their room back.
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(sharedBudget->bytes(), 0);
    sharedBudget.reset();
}

TEST_F(PdfDocumentTest, FindsGoingRoundFourBooksReadAgainAboutWhatDoesNotFitAndFindWhatTheyFound) {
    constexpr int kBooks = 4;
    constexpr int kPages = 12;
    constexpr int kRounds = 7;
    // Pages of one length each, so that room for half a book is room for half its pages.
    std::vector<QStringList> texts;
    std::vector<std::shared_ptr<PdfDocument>> books;
    for (int book = 0; book < kBooks; ++book) {
        QStringList pages;
        for (int i = 0; i < kPages; ++i) {
            pages << QStringLiteral("%1 page %2 of the book %3")
                         .arg(QChar('A' + book))
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(i % 3 == 0 ? "mark" : "tree");
        }
        texts.push_back(pages);
        books.push_back(Open(pages));
    }
    const qint64 pageBytes = TextBytes(*Open(texts[0])) / kPages;
    ASSERT_EQ(TextBytes(*Open(texts[0])), pageBytes * kPages);
    // Room for three books and a half.
    sharedBudget = std::make_shared<PdfTextBudget>(pageBytes * (kBooks * kPages - kPages / 2));
    constexpr int kExcess = kPages / 2;
    mostKept = 0;
    std::vector<std::vector<Hit>> expected;
    for (int book = 0; book < kBooks; ++book) {
        books[book]->setTextBudgetForTests(sharedBudget);
        auto keepingNone = Open(texts[book]);
        keepingNone->setTextBudgetForTests(std::make_shared<PdfTextBudget>(0));
        expected.push_back(EveryHit(*keepingNone, "MARK", kPdfFindCaseInsensitive));
        ASSERT_EQ(expected.back().size(), 4u);
    }
    PdfDocument::SetPauseBeforeReadingForTests(RecordPageReadAndTheBudget);
    TakePagesRead();
    int readAfterTheFirstRound = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int book = 0; book < kBooks; ++book) {
            SCOPED_TRACE(QString("round %1 book %2").arg(round).arg(book).toStdString());
            EXPECT_TRUE(books[book]->findStringFromSelection("absent", {}, kPdfFindCaseInsensitive).isNull());
            const int read = static_cast<int>(TakePagesRead().size());
            if (round == 0) {
                EXPECT_EQ(read, kPages);
            } else {
                // No find reads more than what does not fit.
                EXPECT_LE(read, kExcess);
                readAfterTheFirstRound += read;
            }
        }
    }
    // About what does not fit, each round (see the budget's own test): never every book at every find.
    EXPECT_LE(readAfterTheFirstRound, kExcess * (kRounds - 1) * kBooks / (kBooks - 1) + kExcess);
    // Last: a hit keeps its page's boxes, whose characters a find takes without reading the page again.
    for (int book = 0; book < kBooks; ++book) {
        EXPECT_EQ(EveryHit(*books[book], "MARK", kPdfFindCaseInsensitive), expected[book]) << book;
    }
    EXPECT_LE(mostKept.load(), sharedBudget->limit());
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
    books.clear();
    EXPECT_EQ(sharedBudget->bytes(), 0);
    sharedBudget.reset();
}

TEST_F(PdfDocumentTest, FindsInTwoBooksAtOnceStayWithinTheirOneBudgetAndFindWhatTheyFound) {
    const QStringList pagesA = Book("A", 24);
    const QStringList pagesB = Book("B", 24);
    auto a = Open(pagesA);
    auto b = Open(pagesB);
    // Less than one book: each find lets go of the other's pages as it goes.
    sharedBudget = std::make_shared<PdfTextBudget>(TextBytes(*Open(pagesA)) / 3);
    mostKept = 0;
    a->setTextBudgetForTests(sharedBudget);
    b->setTextBudgetForTests(sharedBudget);
    const std::vector<Hit> expectedA = EveryHit(*a, "MARK", kPdfFindCaseInsensitive);
    const std::vector<Hit> expectedB = EveryHit(*b, "MARK", kPdfFindCaseInsensitive);
    ASSERT_EQ(expectedA.size(), 8u);
    ASSERT_EQ(expectedB.size(), 8u);
    PdfDocument::SetPauseBeforeReadingForTests(RecordPageReadAndTheBudget);
    std::atomic<int> differences{0};
    const auto findOften = [&differences](PdfDocument* doc, const std::vector<Hit>* expected) {
        for (int round = 0; round < 6; ++round) {
            differences += EveryHit(*doc, "MARK", kPdfFindCaseInsensitive) == *expected ? 0 : 1;
            differences += doc->findStringFromSelection("absent", {}, kPdfFindLiteral).isNull() ? 0 : 1;
        }
    };
    std::thread inA(findOften, a.get(), &expectedA);
    std::thread inB(findOften, b.get(), &expectedB);
    inA.join();
    inB.join();
    PdfDocument::SetPauseBeforeReadingForTests(nullptr);
    TakePagesRead();
    EXPECT_EQ(differences.load(), 0);
    EXPECT_LE(mostKept.load(), sharedBudget->limit());
    EXPECT_LE(sharedBudget->bytes(), sharedBudget->limit());
    EXPECT_GT(sharedBudget->bytes(), 0);
    sharedBudget.reset();
}

}  // namespace
