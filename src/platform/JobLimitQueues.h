#pragma once

#include "platform/JobLimits.h"
#include "platform/JobState.h"

#include <QObject>
#include <QtGlobal>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::detail {

/// The jobs of the limited kinds (JobLimits.h): how many of each kind run, in the whole program or per
/// context, and those that wait for one of them to end, first asked first begun (of those that may take the
/// place that came free). Not thread-safe: every call is made under the workers' lock.
class JobLimitQueues {
  public:
    /// True when the job may begin now, and counts from now on; else it waits in its line, `task` taken.
    bool Admit(Task& task);
    /// A job of a limit has ended: those of its line that may begin now (they count from now on) go to
    /// `begin`; those stopped meanwhile, which never begin, to `neverBegun`.
    void Ended(const JobState& ended, std::vector<Task>& begin, std::vector<Task>& neverBegun);
    /// Takes a job that waits out of its line, if it waits.
    std::optional<Task> Withdraw(const std::shared_ptr<JobState>& state);
    /// A job admitted that will never begin (the program ends) counts no more.
    void NeverBegins(const JobState& state);
    /// Every job that waits, out of the lines (the program ends).
    std::deque<Task> TakeAllWaiting();

  private:
    /// The jobs that take the places of one limited kind, in the whole program or of one context.
    struct Line {
        int running = 0;           ///< handed to the workers and not ended, begun or not
        std::deque<Task> waiting;  ///< first asked first
    };
    Line& LineOf(const JobState& state);
    /// Lets a line without jobs go.
    void Prune(const JobState& state);

    std::map<std::pair<JobLimit, quint64>, Line> lines_;  ///< by limit and scope; none without jobs
};

/// A number of the context's own, never given to another object, also one at the same address later.
quint64 ScopeOf(QObject* context);

}  // namespace platform::detail
