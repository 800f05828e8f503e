#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

namespace platform {

/// What one run of an outside program gave.
struct ShellResult {
    bool started = false;   ///< false when the program could not be started at all
    int exitCode = -1;      ///< the program's exit code; -1 when it did not start or crashed
    QString output;         ///< standard output and standard error, in the order written
    bool timedOut = false;  ///< the program (and what it started) was stopped at the time-out
};

/// Runs one outside program with an argument list and waits for it to end. Nothing passes through a
/// shell, so every character of every argument reaches the program unchanged. At the time-out (none
/// when negative) the program and every program it started are stopped.
/// Waits: never on the window thread for a program whose time is not bounded by a few milliseconds.
ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = -1);

/// One outside program run without waiting for it, started as RunProgram starts it (argument list, input
/// from nowhere, output and errors merged, a process group of its own). `done` gets what RunProgram would
/// have returned, later, from the event loop of the thread that made the run; also when the program could
/// not be started. Stop(), or destroying the run, stops the program and all it started, and `done` is not
/// called any more. From inside `done`, a run is dropped with deleteLater.
class ProgramRun : public QObject {
    Q_OBJECT
  public:
    ProgramRun(const QString& program, const QStringList& arguments, std::function<void(const ShellResult&)> done,
               QObject* parent = nullptr);
    /// The same, run in the given working folder (the program's own when empty).
    ProgramRun(const QString& program, const QStringList& arguments, const QString& workingFolder,
               std::function<void(const ShellResult&)> done, QObject* parent = nullptr);
    ~ProgramRun() override;

    void Stop();
    /// Stops the program as Stop() does; `ended` runs from the event loop once the program itself has ended
    /// (at once when it was not running), so that what it was writing can be removed for good.
    void Stop(std::function<void()> ended);
    /// True until `done` was called or the run was stopped.
    bool Running() const { return !finished_; }

  private:
    void Finish(const ShellResult& result);

    std::unique_ptr<QProcess> process_;
    std::function<void(const ShellResult&)> done_;
    bool finished_ = false;
};

/// The program of that exact name on PATH; the fallback path when it is not there but the fallback is
/// executable; the empty text when neither.
QString FindProgram(const QString& name, const QString& fallbackPath = {});

}  // namespace platform
