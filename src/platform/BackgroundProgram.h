#pragma once

#include "platform/Shell.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QProcess;

namespace platform {

/// One outside program run beside the window thread, as RunProgram runs it (an argument list, an empty
/// standard input, standard output and error together, everything it started stopped at the time-out),
/// except that nothing waits for it: what the run gave is handed over later from the event loop.
///
///     run_ = std::make_unique<BackgroundProgram>("sh", QStringList{script}, 10000,
///                                                [this](const ShellResult& r) { Show(r.output); });
///
/// Dropping the object abandons a run under way: the program and what it started are stopped at once and
/// the result never comes. The result may drop the object.
class BackgroundProgram {
  public:
    using Done = std::function<void(const ShellResult&)>;

    /// Starts the program; no time-out when timeoutMs is negative.
    BackgroundProgram(const QString& program, const QStringList& arguments, int timeoutMs, Done done);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  private:
    void Finish(ShellResult result);
    void StopEverything();

    QProcess* process_;  ///< handed to the event loop to delete, see the destructor
    QTimer timer_;
    QByteArray output_;
    bool timedOut_ = false;
    Done done_;
    QObject context_;  ///< receives the program's and the timer's signals; goes first, so none comes late
};

}  // namespace platform
