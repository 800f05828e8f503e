// Starts the built program as a new user would (a fresh HOME, nothing made yet), lets it quit by itself
// once its start-up has finished, and looks at what it left behind.
#include "app/App.h"
#include "app/Startup.h"
#include "e2e/ProgramUnderXvfb.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

/// Runs a copy of the program inside the folder, so that its own folder (where it puts the dictionary
/// groups and the documents) is private to the test.
ProgramRun StartProgram(const testing_support::TestFolder& folder, bool underXvfb, bool withKeeper = true) {
    const QString program = e2e::CopyProgram(folder, withKeeper);
    if (program.isEmpty()) {
        return {};
    }
    QProcessEnvironment env = e2e::FreshUserEnvironment(folder);
    env.insert(QString::fromLatin1(kQuitAfterStartVariable), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (underXvfb) {
        process.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), program});
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, {});
    }
    ProgramRun run;
    run.finished = process.waitForFinished(120000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

void ExpectFreshStartLeftItsFiles(const testing_support::TestFolder& folder) {
    EXPECT_TRUE(QFileInfo(folder.PathOf("program/DictionaryGroupFolder")).isDir());
    for (const char* document : {"program/Manual.pdf", "program/Lexivara.pdf"}) {
        const QByteArray bytes = folder.ReadFile(QLatin1String(document));
        EXPECT_TRUE(bytes.startsWith("%PDF")) << document;
        EXPECT_GT(bytes.size(), 1000) << document;
    }
    const QString preferences = folder.PathOf("home/.config/Tamlin_SoftWare/Folivant2");
    EXPECT_TRUE(QFileInfo(preferences + "/DictionaryGroup").isDir());
    // The first main window wrote its geometry when the program closed it: it had the design size.
    const QList<QByteArray> geometry =
        folder.ReadFile("home/.config/Tamlin_SoftWare/Folivant2/MainWindowPrefs").split('\n');
    ASSERT_EQ(geometry.size(), 5);
    EXPECT_EQ(geometry[2], "700");
    EXPECT_EQ(geometry[3], "550");
    EXPECT_EQ(geometry[4], "0");
    // No failure was reported.
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("home/") + kErrorReportName)));
    EXPECT_FALSE(QFileInfo::exists(folder.PathOf(QStringLiteral("home/Desktop/") + kErrorReportName)));
}

}  // namespace

TEST(StartProgramTest, FreshStartUnderTheOffscreenPlatform) {
    testing_support::TestFolder folder;
    const ProgramRun run = StartProgram(folder, false);
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    ExpectFreshStartLeftItsFiles(folder);

    // A second start takes everything as it is and starts cleanly again.
    const QByteArray manual = folder.ReadFile("program/Manual.pdf");
    const ProgramRun again = StartProgram(folder, false);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(folder.ReadFile("program/Manual.pdf"), manual);
}

TEST(StartProgramTest, FreshStartUnderAnXServer) {
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    testing_support::TestFolder folder;
    const ProgramRun run = StartProgram(folder, true);
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    ExpectFreshStartLeftItsFiles(folder);
}

// The program looks for the keeper of its outside programs beside itself only: copied alone, it says at its
// start where it looked, and that it runs no outside program; with the keeper beside it, it says nothing of
// the kind.
TEST(StartProgramTest, TheProgramCopiedAloneSaysWhereItLookedForItsKeeper) {
    for (const bool withKeeper : {false, true}) {
        SCOPED_TRACE(withKeeper ? "with the keeper beside it" : "alone");
        testing_support::TestFolder folder;
        const ProgramRun run = StartProgram(folder, false, withKeeper);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QString said = QStringLiteral(
                                 "Folivant2: no outside program can be run: folivant-keeper, looked for beside the "
                                 "program as \"%1\", could not be started (No such file or directory).")
                                 .arg(QFileInfo(folder.PathOf(QStringLiteral("program"))).canonicalFilePath() +
                                      QStringLiteral("/folivant-keeper"));
        EXPECT_EQ(run.output.contains(said), !withKeeper) << run.output.toStdString();
        EXPECT_EQ(run.output.contains(QStringLiteral("no outside program can be run")), !withKeeper)
            << run.output.toStdString();
    }
}
