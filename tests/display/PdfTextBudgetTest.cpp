// The one budget for the characters every open document keeps: who gives way when a page does not fit.
#include "platform/pdf/PdfTextBudget.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using platform::PdfPageTexts;
using platform::PdfTextBudget;

namespace {

/// One step of a case: a document keeps a page of that many bytes (expecting it kept or not), looks a page
/// up (size 0), or is closed (size -1).
struct Step {
    char document;
    int index;
    int size;
    bool kept = true;
};

/// The pages each document keeps, as "A:0,1 B: C:2" (a document closed is left out).
QString Kept(std::map<char, std::unique_ptr<PdfTextBudget::Share>>& shares) {
    QStringList documents;
    for (auto& [name, share] : shares) {
        if (!share) {
            continue;
        }
        QStringList pages;
        for (int index = 0; index < 8; ++index) {
            if (share->contains(index)) {
                pages << QString::number(index);
            }
        }
        documents << QString(QLatin1Char(name)) + QLatin1Char(':') + pages.join(QLatin1Char(','));
    }
    return documents.join(QLatin1Char(' '));
}

struct Case {
    const char* name;
    qint64 limit;
    std::vector<Step> steps;
    QString kept;
};

/// Runs the steps of a case on a budget of its own and checks what each document keeps in the end. With
/// openFirst, every document of the case is open before the first step; otherwise each opens at its first step.
void RunCase(const Case& c, bool openFirst) {
    SCOPED_TRACE(c.name);
    auto budget = std::make_shared<PdfTextBudget>(c.limit);
    std::map<char, std::unique_ptr<PdfTextBudget::Share>> shares;
    if (openFirst) {
        for (const Step& step : c.steps) {
            if (!shares[step.document]) {
                shares[step.document] = std::make_unique<PdfTextBudget::Share>(budget, 8);
            }
        }
    }
    for (const Step& step : c.steps) {
        std::unique_ptr<PdfTextBudget::Share>& share = shares[step.document];
        if (!share && step.size >= 0) {
            share = std::make_unique<PdfTextBudget::Share>(budget, 8);
        }
        if (step.size < 0) {
            share.reset();
        } else if (step.size == 0) {
            EXPECT_TRUE(share->page(step.index));
        } else {
            const PdfPageTexts::Page page(QString(step.size, QLatin1Char('a')));
            EXPECT_EQ(share->keep(step.index, page), step.kept) << step.document << step.index;
            if (step.kept) {
                EXPECT_EQ(share->page(step.index)->text(), page.text());
            }
        }
        qint64 sum = 0;
        for (auto& [name, kept] : shares) {
            sum += kept ? kept->bytes() : 0;
        }
        EXPECT_EQ(budget->bytes(), sum);
        EXPECT_LE(budget->bytes(), c.limit);
    }
    EXPECT_EQ(Kept(shares), c.kept);
}

TEST(PdfTextBudget, ThePagesOfTheDocumentUsedLongestAgoGiveWayLastPagesFirst) {
    const Case cases[] = {
        {"within the budget every page is kept", 100, {{'A', 0, 30}, {'A', 1, 30}, {'B', 0, 30}}, "A:0,1 B:0"},
        {"the document used longest ago gives way, its last page first",
         100,
         {{'A', 0, 30}, {'A', 1, 30}, {'B', 0, 30}, {'B', 1, 30}},
         "A:0 B:0,1"},
        {"looking a page up makes a document the one used last",
         100,
         {{'A', 0, 30}, {'B', 0, 30}, {'A', 0, 0}, {'C', 0, 30}, {'C', 1, 30}},
         "A:0 B: C:0,1"},
        {"when the one used longest ago has nothing left, the next gives way",
         100,
         {{'A', 0, 20}, {'B', 0, 20}, {'C', 0, 20}, {'D', 0, 20}, {'E', 0, 50}},
         "A: B: C:0 D:0 E:0"},
        {"a document never lets its own pages go for another of its pages",
         100,
         {{'A', 0, 60}, {'A', 1, 60, false}, {'A', 2, 40}},
         "A:0,2"},
        {"a page that does not fit even alone takes nothing from the others",
         100,
         {{'A', 0, 50}, {'B', 0, 120, false}},
         "A:0 B:"},
        {"a page kept already takes no room again", 100, {{'A', 0, 60}, {'A', 0, 60}, {'B', 0, 40}}, "A:0 B:0"},
        {"a page outside the book takes nothing", 100, {{'A', 0, 60}, {'B', 8, 60, false}}, "A:0 B:"},
        {"a document closed gives its room back",
         100,
         {{'A', 0, 60}, {'B', 0, 30}, {'A', 0, -1}, {'B', 1, 70}},
         "B:0,1"},
        {"a budget of nothing keeps nothing", 0, {{'A', 0, 1, false}}, "A:"},
    };
    for (const Case& c : cases) {
        RunCase(c, false);
    }
}

TEST(PdfTextBudget, DocumentsTakingTurnsLetTheOneUsedLastGiveWayAndIdleOnesGoFirst) {
    // Every document is open before the first step, as the books of windows the user goes round.
    const Case cases[] = {
        {"going round, the book used just before gives way, not the one the next turn needs",
         100,
         {{'A', 0, 30}, {'B', 0, 30}, {'C', 0, 30}, {'D', 0, 30}},
         "A:0 B:0 C: D:0"},
        {"the book giving way gives all its pages before another gives any",
         100,
         {{'A', 0, 20}, {'A', 1, 20}, {'B', 0, 20}, {'B', 1, 20}, {'C', 0, 20}, {'D', 0, 50}},
         "A:0,1 B: C: D:0"},
        {"a book not used since the one asking was last used gives way first, the one used longest ago",
         100,
         {{'C', 0, 30}, {'D', 0, 20}, {'A', 0, 20}, {'B', 0, 30}, {'A', 0, 0}, {'A', 1, 30}},
         "A:0,1 B:0 C: D:0"},
        {"a lookup is a use: of the books used in turn, the one looked up last gives way",
         100,
         {{'A', 0, 40}, {'B', 0, 40}, {'C', 0, 10}, {'A', 0, 0}, {'B', 0, 0}, {'C', 1, 30}},
         "A:0 B: C:0,1"},
    };
    for (const Case& c : cases) {
        RunCase(c, true);
    }
}

/// The pages read from the file by each find of a round of finds in N books that go round, each find reading
/// every page of its book that its book does not keep.
std::vector<std::vector<int>> ReadsOfRounds(int books, int pages, qint64 pageBytes, qint64 limit, int rounds) {
    auto budget = std::make_shared<PdfTextBudget>(limit);
    std::vector<std::unique_ptr<PdfTextBudget::Share>> shares;
    for (int book = 0; book < books; ++book) {
        shares.push_back(std::make_unique<PdfTextBudget::Share>(budget, pages));
    }
    const PdfPageTexts::Page page(QString(static_cast<qsizetype>(pageBytes), QLatin1Char('a')));
    std::vector<std::vector<int>> reads(rounds, std::vector<int>(books, 0));
    for (int round = 0; round < rounds; ++round) {
        for (int book = 0; book < books; ++book) {
            for (int index = 0; index < pages; ++index) {
                if (!shares[book]->page(index)) {
                    ++reads[round][book];
                    shares[book]->keep(index, page);
                }
            }
            EXPECT_LE(budget->bytes(), limit);
        }
    }
    return reads;
}

TEST(PdfTextBudget, FindsGoingRoundTheBooksReadAgainAboutWhatDoesNotFit) {
    constexpr int kBooks = 4;
    constexpr int kPages = 10;
    constexpr int kRounds = 9;
    constexpr qint64 kPageBytes = 100;
    const struct {
        const char* name;
        int roomInPages;
    } cases[] = {
        {"room for all the books but one", (kBooks - 1) * kPages},
        {"room for all but half a book", kBooks * kPages - kPages / 2},
        {"room for all but one page", kBooks * kPages - 1},
        {"room for two books of four", 2 * kPages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<int>> reads =
            ReadsOfRounds(kBooks, kPages, kPageBytes, c.roomInPages * kPageBytes, kRounds);
        const int excess = kBooks * kPages - c.roomInPages;
        int readAfterTheFirstRound = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (int book = 0; book < kBooks; ++book) {
                // The first round reads every book; after it no find reads more than what does not fit, nor
                // more than its own book.
                EXPECT_EQ(reads[0][book], kPages);
                if (round > 0) {
                    EXPECT_LE(reads[round][book], std::min(excess, kPages)) << "round " << round << " book " << book;
                    readAfterTheFirstRound += reads[round][book];
                }
            }
        }
        // Together the rounds after the first read again about what does not fit, each round: the books whose
        // room is taken in turn stay whole for a turn of the others, so that it is read again about once for every
        // books - 1 finds. Finds that took the pages of the book the next one needs would read it at every find.
        EXPECT_LE(readAfterTheFirstRound, excess * (kRounds - 1) * kBooks / (kBooks - 1) + excess);
    }
}

TEST(PdfTextBudget, TwoThreadsUsingFourDocumentsNeverTakeTheBudgetOverItsBytes) {
    constexpr qint64 kLimit = 2000;
    constexpr int kPages = 40;
    auto budget = std::make_shared<PdfTextBudget>(kLimit);
    std::vector<std::unique_ptr<PdfTextBudget::Share>> shares;
    for (int i = 0; i < 4; ++i) {
        shares.push_back(std::make_unique<PdfTextBudget::Share>(budget, kPages));
    }
    std::atomic<bool> done{false};
    std::atomic<qint64> most{0};
    std::atomic<int> wrongText{0};
    std::thread watcher([&] {
        // Once more after the end: however late this thread ran, it sees the budget as the finds left it.
        bool last = false;
        do {
            last = done;
            const qint64 kept = budget->bytes();
            for (qint64 seen = most.load(); kept > seen && !most.compare_exchange_weak(seen, kept);) {
            }
        } while (!last);
    });
    // Each thread goes round two documents of its own, keeping pages of sizes that differ by page.
    const auto goRound = [&](int first) {
        for (int round = 0; round < 150; ++round) {
            for (int doc = first; doc < first + 2; ++doc) {
                for (int index = 0; index < kPages; ++index) {
                    const QString text(10 + (index * 7 + doc * 3) % 60, QLatin1Char('a' + doc));
                    if (const std::optional<PdfPageTexts::Page> kept = shares[doc]->page(index)) {
                        wrongText += kept->text() == text ? 0 : 1;
                    } else {
                        shares[doc]->keep(index, PdfPageTexts::Page(text));
                    }
                }
            }
        }
    };
    std::thread one(goRound, 0);
    std::thread other(goRound, 2);
    one.join();
    other.join();
    done = true;
    watcher.join();
    EXPECT_EQ(wrongText.load(), 0);
    EXPECT_LE(most.load(), kLimit);
    EXPECT_GT(most.load(), kLimit / 2);
    qint64 sum = 0;
    for (auto& share : shares) {
        sum += share->bytes();
    }
    EXPECT_EQ(budget->bytes(), sum);
    shares.clear();
    EXPECT_EQ(budget->bytes(), 0);
}

TEST(PdfTextBudget, TheProgramsBudgetIsAnEighthOfTheMachinesMemoryWithinBounds) {
    constexpr qint64 kGiB = qint64{1024} * 1024 * 1024;
    const struct {
        qint64 memory;
        qint64 bytes;
    } cases[] = {
        {0, PdfTextBudget::kLeastBytes},
        {kGiB, PdfTextBudget::kLeastBytes},
        {4 * kGiB, kGiB / 2},
        {6 * kGiB, 6 * kGiB / 8},
        {8 * kGiB, kGiB},
        {64 * kGiB, PdfTextBudget::kMostBytes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PdfTextBudget::BytesForMemory(c.memory), c.bytes) << c.memory;
    }
    EXPECT_GE(PdfTextBudget::Program()->limit(), PdfTextBudget::kLeastBytes);
    EXPECT_LE(PdfTextBudget::Program()->limit(), PdfTextBudget::kMostBytes);
}

}  // namespace
