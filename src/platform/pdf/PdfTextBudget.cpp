#include "platform/pdf/PdfTextBudget.h"

#include <utility>

namespace platform {

const std::shared_ptr<PdfTextBudget>& PdfTextBudget::Program() {
    // Never destroyed: a document let go in a worker thread at the program's end still leaves it.
    static const auto* program = new std::shared_ptr<PdfTextBudget>(std::make_shared<PdfTextBudget>(kProgramBytes));
    return *program;
}

qint64 PdfTextBudget::bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

PdfTextBudget::Share* PdfTextBudget::LeastRecentlyUsedBut(const Share* share) const {
    Share* found = nullptr;
    for (Share* other : shares_) {
        if (other != share && other->texts_.bytes() > 0 && (!found || other->used_ < found->used_)) {
            found = other;
        }
    }
    return found;
}

PdfTextBudget::Share::Share(std::shared_ptr<PdfTextBudget> budget, int pages)
    : budget_(std::move(budget)), texts_(pages) {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    used_ = ++budget_->clock_;
    budget_->shares_.push_back(this);
}

PdfTextBudget::Share::~Share() {
    PdfPageTexts leaving(0);
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    std::erase(budget_->shares_, this);
    budget_->bytes_ -= texts_.bytes();
    std::swap(leaving, texts_);
}

std::optional<PdfPageTexts::Page> PdfTextBudget::Share::page(int index) {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    used_ = ++budget_->clock_;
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
    used_ = ++budget.clock_;
    if (texts_.contains(index)) {
        return true;
    }
    // Outside the book, or more than the whole budget with this document's own pages: nothing to make room for.
    if (index < 0 || index >= texts_.pages() || texts_.bytes() + page.bytes() > budget.limit_) {
        return false;
    }
    while (budget.bytes_ + page.bytes() > budget.limit_) {
        Share* oldest = budget.LeastRecentlyUsedBut(this);
        if (!oldest) {
            return false;
        }
        letGo.push_back(*oldest->texts_.takeLast());
        budget.bytes_ -= letGo.back().bytes();
    }
    texts_.keep(index, page);
    budget.bytes_ += page.bytes();
    return true;
}

qint64 PdfTextBudget::Share::bytes() {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    return texts_.bytes();
}

}  // namespace platform
