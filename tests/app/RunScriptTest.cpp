// The README's run command, with stand-ins for cmake, the package installer and the built programs:
// what it builds and what it starts.
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

using testing_support::TestFolder;

/// A shell script that appends its name and arguments, one call a line, to the file "calls".
QByteArray Recorder(const TestFolder& folder, const QString& name) {
    // Single quotes keep the shell from splitting the path. With no arguments $* is empty, which
    // leaves a trailing space after the name, as in the expected "scripts/install-deps.sh ".
    return QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n")
        .arg(name, folder.PathOf(QStringLiteral("calls")))
        .toUtf8();
}

void WriteExecutable(const TestFolder& folder, const QString& relative, const QByteArray& text) {
    const QString path = folder.WriteFile(relative, text);
    // Adds the owner's execute bit to the permissions the file already has, so it can be run as a
    // program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// Copies the real run script into a scratch checkout where every helper, cmake and both built
// programs are recorders. The run must exit 0, and its calls must be exactly the six expected, in
// order.
TEST(RunScript, BuildsOnlyTheProgramAndTheSampleGeneratorThenStartsTheProgram) {
    const QString source = QStringLiteral(FOLIVANT_SOURCE_DIR);
    ASSERT_FALSE(source.isEmpty());
    TestFolder checkout;
    // If the source script cannot be opened, an empty file is written, which records no calls, so
    // the expected list cannot match.
    checkout.WriteFile(QStringLiteral("scripts/run.sh"), [&] {
        QFile script(source + QStringLiteral("/scripts/run.sh"));
        return script.open(QIODevice::ReadOnly) ? script.readAll() : QByteArray();
    }());
    for (const char* helper : {"scripts/install-deps.sh", "scripts/start-dictd.sh"}) {
        WriteExecutable(checkout, QLatin1String(helper), Recorder(checkout, QLatin1String(helper)));
    }
    WriteExecutable(checkout, QStringLiteral("bin/cmake"), Recorder(checkout, QStringLiteral("cmake")));
    WriteExecutable(checkout, QStringLiteral("build/release/src/Folivant2"),
                    Recorder(checkout, QStringLiteral("Folivant2")));
    WriteExecutable(checkout, QStringLiteral("build/release/tests/support/make_sample_dictionaries"),
                    Recorder(checkout, QStringLiteral("make_sample_dictionaries")));

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       checkout.PathOf(QStringLiteral("bin")) + QLatin1Char(':') + environment.value("PATH"));
    run.setProcessEnvironment(environment);
    // Output and errors come as one stream, printed when the exit code is not 0.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"),
              {checkout.PathOf(QStringLiteral("scripts/run.sh")), QStringLiteral("--an-argument")});
    // Thirty seconds at most, so a run that hangs fails here.
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    // The number of parallel jobs is the machine's.
    const QStringList calls =
        QString::fromUtf8(checkout.ReadFile(QStringLiteral("calls")))
            .replace(QRegularExpression(QStringLiteral("--parallel \\d+")), QStringLiteral("--parallel N"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The sample generator is given the built program's folder as its argument.
    const QString bin = QStringLiteral("build/release/src");
    // Dependencies, configure, a build of just two targets, the samples, the dictionary server,
    // then the program with the argument passed on unchanged.
    EXPECT_EQ(calls, (QStringList{
                         "scripts/install-deps.sh ",
                         "cmake --preset release",
                         "cmake --build --preset release --parallel N --target Folivant2 make_sample_dictionaries",
                         "make_sample_dictionaries " + bin,
                         "scripts/start-dictd.sh ",
                         "Folivant2 --an-argument",
                     }));
}

// The dictd it starts keeps its pid file in a folder of the user's, as root too: the system's
// /var/run/dictd.pid may name a dictd that something else started, which the README's way to stop the one
// started here must never reach.
TEST(StartDictd, TheDictdItStartsKeepsItsPidFileInAFolderOfTheUsers) {
    struct Case {
        const char* what;
        const char* uid;
        bool runtimeFolder;  ///< XDG_RUNTIME_DIR set
    };
    const Case cases[] = {
        {"root, with a runtime folder", "0", true},
        {"root, without one", "0", false},
        {"another user", "1000", true},
    };
    const QString source = QStringLiteral(FOLIVANT_SOURCE_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder checkout;
        checkout.WriteFile(QStringLiteral("scripts/start-dictd.sh"), [&] {
            QFile script(source + QStringLiteral("/scripts/start-dictd.sh"));
            return script.open(QIODevice::ReadOnly) ? script.readAll() : QByteArray();
        }());
        // Stand-ins: nothing answers on the port until the dictd stand-in has run.
        const QString started = checkout.PathOf(QStringLiteral("started"));
        WriteExecutable(checkout, QStringLiteral("bin/dictd"),
                        Recorder(checkout, QStringLiteral("dictd")) + "touch '" + started.toUtf8() + "'\n");
        WriteExecutable(checkout, QStringLiteral("bin/dictdconfig"), Recorder(checkout, QStringLiteral("dictdconfig")));
        WriteExecutable(checkout, QStringLiteral("bin/timeout"),
                        "#!/bin/sh\n[ -e '" + started.toUtf8() + "' ] && echo '220 dictd'\n");
        WriteExecutable(checkout, QStringLiteral("bin/id"), QByteArray("#!/bin/sh\necho ") + c.uid + "\n");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           checkout.PathOf(QStringLiteral("bin")) + QLatin1Char(':') + environment.value("PATH"));
        // HOME is a fresh folder and both XDG variables are removed first, so the only cache and
        // runtime folders the script can use are those this case gives.
        environment.insert(QStringLiteral("HOME"), checkout.MakeFolder(QStringLiteral("home")));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (c.runtimeFolder) {
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), checkout.MakeFolder(QStringLiteral("runtime")));
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("bash"), {checkout.PathOf(QStringLiteral("scripts/start-dictd.sh"))});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();

        // With XDG_RUNTIME_DIR set, the state folder lies in it; without it, the state folder lies
        // under .cache in the home folder, for root and for another user alike.
        const QString state =
            checkout.PathOf(c.runtimeFolder ? QStringLiteral("runtime") : QStringLiteral("home/.cache")) +
            QStringLiteral("/folivant2-dictd");
        const QStringList calls =
            QString::fromUtf8(checkout.ReadFile(QStringLiteral("calls"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString pidFile = state + QStringLiteral("/dictd.pid");
        // As root, dictdconfig gets -w and dictd gets only the pid file. Any other user gets -l,
        // and a dictd given its own config, port 2628 and a log, all in the state folder.
        if (QLatin1String(c.uid) == QLatin1String("0")) {
            EXPECT_EQ(calls, (QStringList{"dictdconfig -w", "dictd --pid-file " + pidFile}));
        } else {
            EXPECT_EQ(calls, (QStringList{"dictdconfig -l", "dictd -c " + state + "/dictd.conf -p 2628 --pid-file " +
                                                                pidFile + " -L " + state + "/dictd.log"}));
        }
        // The way to stop it, as the README tells it.
        EXPECT_TRUE(output.contains("kill \"$(cat '" + pidFile + "')\"")) << output.toStdString();
    }
}

}  // namespace
