#pragma once

#include <QString>

namespace display_testing {

/// Where a test that must hold for a user who may not raise a thread's priority runs. Linux lets such a
/// user (every desktop user: RLIMIT_NICE 0, no CAP_SYS_NICE) lower a thread to idle priority but never
/// raise it again; root may.
struct UnprivilegedRun {
    enum Where {
        Here,       ///< this program runs as such a user: the test runs here
        Elsewhere,  ///< it ran in a program of its own as the user "nobody"; `passed` and `output` tell how
        Nowhere,    ///< no such user to be had (`output` says why): the test is skipped
    };
    Where where = Nowhere;
    bool passed = false;
    QString output;
};

/// Runs the current test in this program when it runs as a user who may not raise a thread's priority.
/// Run as root, the test is run again in a new run of this program as "nobody" (setpriv), with a home and
/// temporary folder of its own, and only that run's outcome counts.
UnprivilegedRun RunAsUnprivilegedUser();

}  // namespace display_testing
