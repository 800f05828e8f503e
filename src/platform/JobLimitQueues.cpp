/*
 * Keeps one Line per limit kind and scope, counting the jobs handed to workers and queueing the
 * rest. Admit takes a place or queues the task, and Ended frees one and hands out waiting tasks in
 * order. LineOf creates lines on demand, and Prune erases them once empty.
 */
#include "platform/JobLimitQueues.h"

#include <QVariant>
#include <algorithm>
#include <atomic>
#include <iterator>

namespace platform::detail {

JobLimitQueues::Line& JobLimitQueues::LineOf(const JobState& state) {
    // RenderAhead maps to Render's key, so pages read ahead share one line with the pages asked
    // for.
    return lines_[{PlacesOf(state.limit), state.scope}];
}

void JobLimitQueues::Prune(const JobState& state) {
    auto found = lines_.find({PlacesOf(state.limit), state.scope});
    if (found != lines_.end() && found->second.running == 0 && found->second.waiting.empty()) {
        lines_.erase(found);
    }
}

bool JobLimitQueues::Admit(Task& task) {
    const JobLimit limit = task.state->limit;
    if (limit == JobLimit::None) {
        return true;
    }
    Line& line = LineOf(*task.state);
    if (line.running >= MaxRunning(limit)) {
        line.waiting.push_back(std::move(task));
        return false;
    }
    ++line.running;
    return true;
}

void JobLimitQueues::Ended(const JobState& ended, std::vector<Task>& begin, std::vector<Task>& neverBegun) {
    Line& line = LineOf(ended);
    --line.running;
    const int places = MaxRunning(PlacesOf(ended.limit));
    // The scan stops once the line is full. With 8 places and 7 running, a waiting RenderAhead is
    // skipped (7 is not below 7), and a Render behind it begins.
    for (auto next = line.waiting.begin(); next != line.waiting.end() && line.running < places;) {
        if (next->state->dropped) {
            neverBegun.push_back(std::move(*next));
            next = line.waiting.erase(next);
        } else if (line.running < MaxRunning(next->state->limit)) {
            ++line.running;
            begin.push_back(std::move(*next));
            next = line.waiting.erase(next);
        } else {
            ++next;  // a page read ahead leaves the last place to a page asked for after it
        }
    }
    Prune(ended);
}

std::optional<Task> JobLimitQueues::Withdraw(const std::shared_ptr<JobState>& state) {
    if (state->limit == JobLimit::None) {
        return std::nullopt;
    }
    std::deque<Task>& waiting = LineOf(*state).waiting;
    auto found =
        std::find_if(waiting.begin(), waiting.end(), [&state](const Task& task) { return task.state == state; });
    if (found == waiting.end()) {
        // LineOf may have just created the line, so it is pruned even when nothing was found.
        Prune(*state);
        return std::nullopt;
    }
    Task withdrawn = std::move(*found);
    waiting.erase(found);
    Prune(*state);
    return withdrawn;
}

void JobLimitQueues::NeverBegins(const JobState& state) {
    if (state.limit != JobLimit::None) {
        --LineOf(state).running;
    }
}

std::deque<Task> JobLimitQueues::TakeAllWaiting() {
    std::deque<Task> waiting;
    for (auto& [key, line] : lines_) {
        std::move(line.waiting.begin(), line.waiting.end(), std::back_inserter(waiting));
        line.waiting.clear();
    }
    std::erase_if(lines_, [](const auto& entry) { return entry.second.running == 0; });
    return waiting;
}

quint64 ScopeOf(QObject* context) {
    static std::atomic<quint64> next{1};
    static const char* const kProperty = "platform_jobScope";
    const QVariant scope = context->property(kProperty);
    // The number is kept on the object as a dynamic property, so a later object at the same
    // address has none and gets a fresh one.
    if (scope.isValid()) {
        return scope.toULongLong();
    }
    const quint64 made = next++;
    context->setProperty(kProperty, made);
    return made;
}

}  // namespace platform::detail
