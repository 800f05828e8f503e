#pragma once

#include "support/TestFolder.h"

#include <QByteArray>
#include <QString>

namespace testing_support {

/// A stand-in for pdftk, installed as the only pdftk the program can find (PATH emptied, the fallback
/// path pointing at the stub) while it lives. It answers the probe as pdftk does, and a split run
/// records its arguments (one a line) in "args" and its working folder in "cwd" of the test folder,
/// prints "stub ran" and ends with the given exit code.
class StubPdftk {
  public:
    StubPdftk(const TestFolder& folder, int exitCode);
    ~StubPdftk();
    StubPdftk(const StubPdftk&) = delete;
    StubPdftk& operator=(const StubPdftk&) = delete;

    /// Whether a split was run.
    bool Ran() const;
    /// The arguments of the split run, one a line, each line ended.
    QString Arguments() const;
    /// The working folder of the split run.
    QString WorkingFolder() const;

  private:
    const TestFolder& folder_;
    QByteArray savedPath_;
    QString savedFallback_;
};

}  // namespace testing_support
