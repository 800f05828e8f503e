/*
 * Decides where a test that must hold for a user unable to raise a thread's priority runs, and
 * runs it there. A non-root program probes with a throwaway thread: if the priority can be raised
 * again the result stays Nowhere, otherwise the test runs here. As root, this same test program is
 * started again under setpriv as "nobody", with its own home and temporary folders and a gtest
 * filter for only the current test. Its merged output decides whether it ran, was skipped or
 * passed. That child is not root, so inside it the same call takes the first path and starts no
 * further run.
 */
#include "AsUnprivilegedUser.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <thread>

namespace display_testing {

namespace {

/// True when a thread of this program, lowered to idle priority, may go back to normal priority.
bool MayRaiseAThreadsPriority() {
    bool raised = false;
    // The probe has a thread of its own so the idle priority never sticks to the calling thread;
    // it drops to SCHED_IDLE, then tries SCHED_BATCH, which only a user allowed to raise priority
    // may do. Both policies require the zero priority in param.
    std::thread probe([&raised] {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        raised = pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
    });
    probe.join();
    return raised;
}

}  // namespace

UnprivilegedRun RunAsUnprivilegedUser() {
    UnprivilegedRun run;
    if (getuid() != 0) {
        if (MayRaiseAThreadsPriority()) {
            run.output = QStringLiteral("this user may raise a thread's priority (RLIMIT_NICE or CAP_SYS_NICE)");
            return run;
        }
        run.where = UnprivilegedRun::Here;
        return run;
    }
    const passwd* nobody = getpwnam("nobody");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (nobody == nullptr || nobody->pw_uid == 0 || setpriv.isEmpty()) {
        run.output = QStringLiteral("run as root, with no user \"nobody\" or no setpriv to become it");
        return run;
    }
    QTemporaryDir home;
    // The folder is handed to "nobody" so the child may write in it; if either step fails the
    // result stays Nowhere.
    if (!home.isValid() || chown(QFile::encodeName(home.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
        run.output = QStringLiteral("no folder of its own for \"nobody\"");
        return run;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        environment.insert(QString::fromLatin1(variable), home.path());
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(home.path());
    // /proc/self/exe leads to this test program itself; --clear-groups drops root's supplementary
    // groups along with the new user and group ids.
    program.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                            QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                            QStringLiteral("--"), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                            QStringLiteral("--gtest_filter=") + name});
    // Not a time limit: the test program's own limit ends a run that hangs.
    program.waitForFinished(-1);
    run.output = QString::fromLocal8Bit(program.readAll());
    if (!run.output.contains(QStringLiteral("[ RUN      ] ") + name)) {
        // "nobody" could not run this program (a build folder it may not read).
        run.output = QStringLiteral("\"nobody\" could not run the test program:\n") + run.output;
        return run;
    }
    if (run.output.contains(QStringLiteral("[  SKIPPED ] ") + name)) {
        return run;  // skipped there, for the reason it gives
    }
    run.where = UnprivilegedRun::Elsewhere;
    // Passing needs a normal exit, exit code 0 and the gtest OK line for this very test.
    run.passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[       OK ] ") + name);
    return run;
}

}  // namespace display_testing
