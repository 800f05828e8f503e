// A signal while the built program is still starting, long before its window: it ends as a quit does and
// leaves nothing of its run behind.
#include "e2e/ProgramUnderXvfb.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>

namespace {

/// Sends SIGTERM to the process whose hold appears in the folder, the moment it appears (the hold's name
/// begins with the process number). Watches from its making until it goes.
class SignalAtHold {
  public:
    explicit SignalAtHold(const QString& holds) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(holds).constData(), IN_CREATE) >= 0) {
            watcher_ = std::thread([this] { Watch(); });
        }
    }
    ~SignalAtHold() {
        done_ = true;
        if (watcher_.joinable()) {
            watcher_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool Watching() const { return watcher_.joinable(); }
    /// The process signalled; 0 while none was.
    pid_t Signalled() const { return signalled_; }

  private:
    void Watch() {
        while (!done_ && signalled_ == 0) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const pid_t pid = event->len > 0 ? QString::fromLocal8Bit(event->name).section('.', 0, 0).toInt() : 0;
                if (pid > 0 && ::kill(pid, SIGTERM) == 0) {
                    signalled_ = pid;
                    return;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    const int fd_;
    std::atomic<bool> done_{false};
    std::atomic<pid_t> signalled_{0};
    std::thread watcher_;
};

}  // namespace

// The hold is what a run taken down by the system's default action would leave for the next start to sweep;
// a signal at the moment the hold is made comes before the program's window, its event loop and most of its
// start.
TEST(EarlySignalRoadTest, ASigtermAtTheMomentTheRunTakesItsHoldEndsTheProgramAsAQuitWithNoHoldLeft) {
    if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    // The user's private temporary folder as the program makes it in the runtime folder, and the folder of
    // the holds in it, there before the program so that the hold's making can be watched.
    const QString privateFolder = folder.MakeFolder("runtime/folivant2");
    const QString holds = privateFolder + "/Folivant2-runs";
    ASSERT_TRUE(
        QFile::setPermissions(privateFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // A few starts: a default end would come at some of them at least.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        // The last run's end took the folder away with its hold.
        ASSERT_TRUE(QDir().mkpath(holds));
        ASSERT_TRUE(
            QFile::setPermissions(holds, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        SignalAtHold signalAtHold(holds);
        ASSERT_TRUE(signalAtHold.Watching());
        e2e::ProgramUnderXvfb program(folder);
        // The program ends before or soon after its window shows.
        program.Start();
        EXPECT_EQ(program.WaitForEnd(60000), 0) << program.Output().toStdString();
        EXPECT_GT(signalAtHold.Signalled(), 0) << "no hold was made";
        EXPECT_TRUE(
            QDir(holds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
            << "the run's hold was left: " << QDir(holds).entryList(QDir::Files).join(' ').toStdString();
    }
}
