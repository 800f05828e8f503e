#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

/// Catches SIGTERM, SIGINT and SIGHUP, the signals that ask a program to end (a session's end, a shutdown,
/// `kill`, Ctrl+C in a terminal), from now until the process ends. The handler only writes the signal's
/// number into a pipe: nothing else can be done safely inside a handler. What comes before anyone reads the
/// pipe waits there, so the program's first step calls this: a signal while the program is still starting
/// (before its event loop runs) is then an end the loop reads as soon as it runs, not the system's end by
/// default, which would leave behind what the run holds. A second call does nothing.
void CatchEndingSignals();

/// Tells the ending signals to the event loop of the thread that made the object: each batch of signals is
/// one call, also for those caught before the object was made. Catches the signals itself when nothing
/// caught them before and gives them back to their former handlers when it goes; signals caught by
/// CatchEndingSignals stay caught. One object at a time.
///
///     platform::EndingSignals ending([](int signal) { EndWithoutUser(); });
class EndingSignals : public QObject {
    Q_OBJECT
  public:
    explicit EndingSignals(std::function<void(int signal)> received, QObject* parent = nullptr);
    ~EndingSignals() override;

  private:
    void Read();

    std::function<void(int)> received_;
    bool caughtHere_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
