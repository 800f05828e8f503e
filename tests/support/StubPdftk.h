#pragma once

#include "support/TestFolder.h"

#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <vector>

namespace testing_support {

/// A stand-in for pdftk, installed as the only pdftk the program can find (PATH emptied, the fallback
/// path pointing at the stub) while it lives. It answers the probe as pdftk does, and a split run
/// records its arguments (one a line) in "args" and its working folder in "cwd" of the test folder,
/// prints "stub ran" and ends with the given exit code; one that ends with 0 first writes, as pdftk does, the
/// file of page 1 (named by its output pattern, "01.pdf" for "%02d.pdf") and "doc_data.txt" into its working
/// folder.
///
/// A held run (the probe or the split) stops on its way, as a slow or hung pdftk would: it starts a child
/// of its own (a long sleep), tells its own and the child's process ids, and goes on only once released.
class StubPdftk {
  public:
    enum class Hold { Nothing, Probe, Split };

    StubPdftk(const TestFolder& folder, int exitCode, Hold hold = Hold::Nothing);
    ~StubPdftk();
    StubPdftk(const StubPdftk&) = delete;
    StubPdftk& operator=(const StubPdftk&) = delete;

    /// Whether a split was run.
    bool Ran() const;
    /// The arguments of the split run, one a line, each line ended.
    QString Arguments() const;
    /// The working folder of the split run.
    QString WorkingFolder() const;

    /// Whether the held run has stopped on its way.
    bool Holding() const;
    /// The held run's own process id and its child's, once it holds.
    std::vector<pid_t> HeldProcesses() const;
    /// Lets the held run go on.
    void Release() const;

  private:
    const TestFolder& folder_;
    QByteArray savedPath_;
    QString savedFallback_;
};

}  // namespace testing_support
