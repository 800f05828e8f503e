// The one budget for the characters every open document keeps: who gives way when a page does not fit.
#include "platform/pdf/PdfTextBudget.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <memory>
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

TEST(PdfTextBudget, ThePagesOfTheDocumentUsedLongestAgoGiveWayLastPagesFirst) {
    const struct {
        const char* name;
        qint64 limit;
        std::vector<Step> steps;
        QString kept;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto budget = std::make_shared<PdfTextBudget>(c.limit);
        std::map<char, std::unique_ptr<PdfTextBudget::Share>> shares;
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
}

}  // namespace
