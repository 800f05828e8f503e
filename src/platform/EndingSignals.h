#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

/// Turns SIGTERM, SIGINT and SIGHUP, the signals that ask a program to end (a session's end, a shutdown,
/// `kill`, Ctrl+C in a terminal), into a call from the event loop of the thread that made the object. The
/// handler only writes the signal's number into a pipe that the event loop reads: nothing else can be done
/// safely inside a handler. One object at a time; it gives the signals back to their former handlers when it
/// goes.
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
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
