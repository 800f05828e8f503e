#pragma once

#include "platform/ChildLifetime.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

namespace platform {

/// The most of a program's output that is kept (and handed to `output` as it comes). None of the outside
/// programs writes more than a few kilobytes for its work; one that writes more than this is running away:
/// it is stopped there, as at its time limit, so that its output never fills the memory.
inline constexpr qint64 kKeptOutputBytes = 4 << 20;

/// Why an outside program is not run when it could not be tied to this program's end: a program that could
/// outlive this one is never started.
inline constexpr char kUntiedReason[] =
    "Folivant2 could not make sure that it would end with Folivant2, because folivant-keeper could not be started "
    "or told of it.";

/// What one run of an outside program gave.
struct ShellResult {
    bool started = false;     ///< false when the program could not be started at all
    bool untied = false;      ///< not started because it could not be tied to this program's end (`output` says so)
    bool keeperLate = false;  ///< untied because its time limit passed while its start still waited for a keeper
    int exitCode = -1;        ///< the program's exit code; -1 when it did not start, crashed or was stopped
    QString output;           ///< standard output and standard error, in the order written
    bool timedOut = false;    ///< the program (and what it started) was stopped at the time limit
    bool outputCut = false;   ///< it wrote more than kKeptOutputBytes: stopped there, `output` is what came before
    int timeLimitMs = -1;     ///< the time limit it ran under; none when negative

    /// Why the program was stopped, as a sentence to add to a message about its failure; empty when it was
    /// not stopped.
    QString WhyStopped() const;
    /// Why an untied program was not started, as a sentence that follows "... was not started: "; empty when
    /// it was not untied.
    QString WhyUntied() const;
};

/// How a program runs, beyond its argument list.
struct ProgramOptions {
    /// The folder it runs in; this program's own when empty.
    QString workingFolder;
    /// After this long the program and all it started are stopped, counted from the run's making: a program
    /// whose start still waits for a keeper then is not run (the run ends untied). No limit when negative.
    int timeoutMs = -1;
    /// Given each piece of the output as it comes, from the event loop (a line may come in two pieces); never
    /// more than kKeptOutputBytes in all.
    std::function<void(const QString& piece)> output;
};

/// One outside program, run without waiting for it: an argument list (nothing passes through a shell, so
/// every character of every argument reaches the program unchanged), input from nowhere, output and errors
/// merged, a process group of its own. `done` gets the result later, from the event loop of the thread
/// that made the run, also when the program could not be started or was stopped at its time limit; by then
/// whatever the program left running in its group has been killed. Stop(), or destroying the run, stops the
/// program and all it started at once, and neither `done` nor `output` is called any more. A run is made on
/// the window thread, which lives as long as the program (the program's death signal follows that thread). From inside
/// `done` or `output`, a run is dropped with deleteLater.
///
///     run_ = std::make_unique<ProgramRun>("sh", QStringList{script}, ProgramOptions{{}, 10000, {}},
///                                         [this](const ShellResult& r) { Show(r.output); });
class ProgramRun : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(const ShellResult&)>;

    ProgramRun(const QString& program, const QStringList& arguments, Done done, QObject* parent = nullptr);
    /// The same, run in the given working folder (this program's own when empty).
    ProgramRun(const QString& program, const QStringList& arguments, const QString& workingFolder, Done done,
               QObject* parent = nullptr);
    ProgramRun(const QString& program, const QStringList& arguments, ProgramOptions options, Done done,
               QObject* parent = nullptr);
    ~ProgramRun() override;

    void Stop();
    /// Stops the program as Stop() does; `ended` runs from the event loop once the program itself has ended
    /// (at once when it was not running), so that what it was writing can be removed for good.
    void Stop(std::function<void()> ended);
    /// True until `done` was called or the run was stopped.
    bool Running() const { return !finished_; }

  private:
    void TakeOutput();
    void Ended();
    void Finish(const ShellResult& result);

    std::unique_ptr<QProcess> process_;
    QTimer* limit_ = nullptr;
    Done done_;
    std::function<void(const QString&)> output_;
    QByteArray written_;  ///< what the program wrote so far, up to kKeptOutputBytes
    QStringDecoder pieces_{QStringDecoder::Utf8};
    int timeLimitMs_ = -1;
    bool timedOut_ = false;
    bool outputCut_ = false;
    bool finished_ = false;
};

/// The program of that exact name on PATH; the fallback path when it is not there but the fallback is
/// executable; the empty text when neither.
QString FindProgram(const QString& name, const QString& fallbackPath = {});

}  // namespace platform
