#pragma once

namespace platform {

/// Kinds of work bounded in the whole program. Each holds a processor, memory and often poppler, which
/// cannot be told to stop: on a broken or hostile book a job of these kinds may run for a minute, or for
/// ever. Past its bound a job of that kind waits for one of them to end (first asked, first begun), and a
/// job stopped while it waits never begins: a caller that replaces its job's handle with a newer request
/// replaces its waiting request, and only the newest runs.
enum class JobLimit {
    None,       ///< unbounded: short work (a file read, a page size list, a book let go)
    Opening,    ///< a book opened for a window
    PageCount,  ///< the pages of a book counted (a dictionary chosen, a folder measured, a split)
    Render,     ///< a page of a book drawn for the reader
    /// A page read ahead: one of its view's renders, which never takes the last place. That one stays for the
    /// page asked for, whatever the renders ahead do (poppler may never finish one).
    RenderAhead,
    Find,  ///< a find through a book's text
};

/// The kind whose places a job of that kind takes.
constexpr JobLimit PlacesOf(JobLimit limit) {
    return limit == JobLimit::RenderAhead ? JobLimit::Render : limit;
}

/// Whether the bound holds for the jobs of each context (the object a job delivers to) apart rather than in
/// the whole program.
constexpr bool PerContext(JobLimit limit) {
    // Pages that poppler never finishes must not stop the pages of the other windows.
    return PlacesOf(limit) == JobLimit::Render;
}

/// How many jobs of the kind whose places that kind takes (PlacesOf) may run at once for a job of that kind
/// to begin, in the whole program or per context (PerContext), counting those told to stop that have not
/// ended yet.
constexpr int MaxRunning(JobLimit limit) {
    switch (limit) {
        case JobLimit::None:
            return 0;
        case JobLimit::Opening:
            // Stepping through the dictionaries of several windows must not start one opening each: each may
            // take a gigabyte for a minute on a broken file.
            return 3;
        case JobLimit::PageCount:
            // A dictionary chosen after another leaves the count of the first running inside poppler: quick
            // choices would pile up counts that hold back the book asked for last.
            return 3;
        case JobLimit::Render:
            // Per view. Only pages that poppler never finishes keep a render alive for long: past this many,
            // new pages wait.
            return 8;
        case JobLimit::RenderAhead:
            return MaxRunning(JobLimit::Render) - 1;
        case JobLimit::Find:
            // A find reads every page's text of a long book; one per window at most is left to each window.
            return 3;
    }
    return 0;
}

}  // namespace platform
