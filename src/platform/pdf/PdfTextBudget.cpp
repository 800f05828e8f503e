/*
 * Shares one byte limit among the page texts of many documents. Each Share holds a PdfPageTexts
 * and adds itself to the budget, which keeps the total bytes_, a use clock and the list of shares
 * under one mutex. Share::keep marks its share used, then takes pages from the ends of other
 * shares, chosen by GivingWayTo, until the new page fits. Use stamps used_ and before_ so that
 * GivingWayTo can tell idle documents from those taking turns. A Share that is destroyed takes
 * itself and its bytes out of the budget.
 */
#include "platform/pdf/PdfTextBudget.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform {

qint64 PdfTextBudget::BytesForMemory(qint64 physicalBytes) {
    // 4 GiB gives 512 MiB, 16 GiB gives 2 GiB clamped to 1 GiB, and 0 (memory unknown) gives 256
    // MiB.
    return std::clamp(physicalBytes / 8, kLeastBytes, kMostBytes);
}

const std::shared_ptr<PdfTextBudget>& PdfTextBudget::Program() {
    // Never destroyed: a document let go in a worker thread at the program's end still leaves it.
    static const auto* program = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // A machine that does not tell its memory gets the least budget.
        const qint64 physical = pages > 0 && pageSize > 0 ? qint64{pages} * pageSize : 0;
        // The shared_ptr lives on the heap and is never deleted, so no destructor runs at exit.
        return new std::shared_ptr<PdfTextBudget>(std::make_shared<PdfTextBudget>(BytesForMemory(physical)));
    }();
    return *program;
}

qint64 PdfTextBudget::bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

PdfTextBudget::Share* PdfTextBudget::GivingWayTo(const Share* share) const {
    Share* idle = nullptr;
    Share* inTurn = nullptr;
    for (Share* other : shares_) {
        // The asker itself and shares that keep nothing are skipped: they have no room to give.
        if (other == share || other->texts_.bytes() == 0) {
            continue;
        }
        // With the asker's before_ at 10, a share used at 7 is idle and goes before one used at
        // 12. Among idle shares the smallest used_ goes first; among the others the largest does.
        if (other->used_ <= share->before_) {
            if (!idle || other->used_ < idle->used_) {
                idle = other;
            }
        } else if (!inTurn || other->used_ > inTurn->used_) {
            inTurn = other;
        }
    }
    return idle ? idle : inTurn;
}

PdfTextBudget::Share::Share(std::shared_ptr<PdfTextBudget> budget, int pages)
    : budget_(std::move(budget)), texts_(pages) {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    // Making a share counts as its first use on the budget's clock.
    used_ = ++budget_->clock_;
    budget_->shares_.push_back(this);
}

PdfTextBudget::Share::~Share() {
    // leaving is declared before the lock, so the characters swapped into it are freed after the
    // mutex is let go.
    PdfPageTexts leaving(0);
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    std::erase(budget_->shares_, this);
    // usedLast_ must never name a share that is gone.
    if (budget_->usedLast_ == this) {
        budget_->usedLast_ = nullptr;
    }
    budget_->bytes_ -= texts_.bytes();
    std::swap(leaving, texts_);
}

void PdfTextBudget::Share::Use() {
    // before_ moves only when another share was used in between. If A is used at 3, B at 4 and A
    // at 5 and 6, A's before_ stays 3, so B (used at 4) counts as taking turns with A.
    if (budget_->usedLast_ != this) {
        before_ = used_;
        budget_->usedLast_ = this;
    }
    used_ = ++budget_->clock_;
}

std::optional<PdfPageTexts::Page> PdfTextBudget::Share::page(int index) {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    // A lookup counts as a use; contains does not.
    Use();
    return texts_.page(index);
}

bool PdfTextBudget::Share::contains(int index) {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    return texts_.contains(index);
}

bool PdfTextBudget::Share::keep(int index, const PdfPageTexts::Page& page) {
    // Declared before the lock: what is let go is freed after the mutex is.
    std::vector<PdfPageTexts::Page> letGo;
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    PdfTextBudget& budget = *budget_;
    Use();
    if (texts_.contains(index)) {
        return true;
    }
    // Outside the book, or more than the whole budget with this document's own pages: nothing to make room for.
    if (index < 0 || index >= texts_.pages() || texts_.bytes() + page.bytes() > budget.limit_) {
        return false;
    }
    // GivingWayTo is asked again on each pass, because the share chosen may have run empty. A
    // chosen share always holds bytes, so takeLast always yields a page.
    while (budget.bytes_ + page.bytes() > budget.limit_) {
        Share* givingWay = budget.GivingWayTo(this);
        if (!givingWay) {
            // No other share keeps anything; the pages taken on earlier passes stay let go.
            return false;
        }
        letGo.push_back(*givingWay->texts_.takeLast());
        budget.bytes_ -= letGo.back().bytes();
    }
    texts_.keep(index, page);
    // The page's bytes enter the budget total as well as the share's.
    budget.bytes_ += page.bytes();
    return true;
}

qint64 PdfTextBudget::Share::bytes() {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    return texts_.bytes();
}

}  // namespace platform
