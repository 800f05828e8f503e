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
    return QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n")
        .arg(name, folder.PathOf(QStringLiteral("calls")))
        .toUtf8();
}

void WriteExecutable(const TestFolder& folder, const QString& relative, const QByteArray& text) {
    const QString path = folder.WriteFile(relative, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

TEST(RunScript, BuildsOnlyTheProgramAndTheSampleGeneratorThenStartsTheProgram) {
    const QString source = QStringLiteral(FOLIVANT_SOURCE_DIR);
    ASSERT_FALSE(source.isEmpty());
    TestFolder checkout;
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
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"),
              {checkout.PathOf(QStringLiteral("scripts/run.sh")), QStringLiteral("--an-argument")});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    // The number of parallel jobs is the machine's.
    const QStringList calls =
        QString::fromUtf8(checkout.ReadFile(QStringLiteral("calls")))
            .replace(QRegularExpression(QStringLiteral("--parallel \\d+")), QStringLiteral("--parallel N"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString bin = QStringLiteral("build/release/src");
    EXPECT_EQ(calls, (QStringList{
                         "scripts/install-deps.sh ",
                         "cmake --preset release",
                         "cmake --build --preset release --parallel N --target Folivant2 make_sample_dictionaries",
                         "make_sample_dictionaries " + bin,
                         "scripts/start-dictd.sh ",
                         "Folivant2 --an-argument",
                     }));
}

}  // namespace
