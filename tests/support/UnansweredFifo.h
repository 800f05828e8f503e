#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

/// A FIFO that nobody writes to, put where a file belongs. Whatever opens it for reading and waits would
/// wait forever; so that a faulty program fails its test instead of hanging it, a watchdog opens the FIFO
/// for writing after a long grace (which ends any such wait) and records that it had to: Rescued() is then
/// true. A program that never waits on the FIFO leaves Rescued() false.
class UnansweredFifo {
  public:
    explicit UnansweredFifo(const QString& path, std::chrono::seconds grace = std::chrono::seconds(20))
        : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        watchdog_ = std::thread([this, grace] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto deadline = std::chrono::steady_clock::now() + grace;
            while (!done_) {
                if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
                    break;
                }
            }
            // Keep releasing readers until the test is over: one rescue could be followed by another wait.
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
                cv_.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
    }
    ~UnansweredFifo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        watchdog_.join();
    }
    UnansweredFifo(const UnansweredFifo&) = delete;
    UnansweredFifo& operator=(const UnansweredFifo&) = delete;

    bool Made() const { return made_; }
    bool Rescued() const { return rescued_; }

  private:
    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> rescued_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread watchdog_;
};

}  // namespace testing_support
