// What an outside program, and what it started, do when the program that ran it dies without its teardown (a
// crash, SIGKILL): they end with it. The owner is a second copy of this test program, killed by the test.
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/ProcessWatch.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr char kOwnerVariable[] = "FOLIVANT_TEST_OWNER_IDS";

// Runs only as the owner that the next test starts and kills: a script that starts a child of its own, as
// pdftk's shell wrapper starts java, then waits.
TEST(ProgramOwner, StartsAScriptAndWaitsToBeKilled) {
    const QString ids = qEnvironmentVariable(kOwnerVariable);
    if (ids.isEmpty()) {
        GTEST_SKIP() << "only as the owner of the test below";
    }
    platform::ProgramRun run(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $$ $! > \"$0.part\" && mv \"$0.part\" \"$0\"; wait"),
         ids},
        [](const platform::ShellResult&) {});
    testing_support::ProcessEventsUntil([] { return false; }, 60000);
}

TEST(Shell, WhatARunStartedEndsWhenTheProgramThatRanItIsKilled) {
    testing_support::TestFolder folder;
    const QString ids = folder.PathOf(QStringLiteral("ids"));
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOwnerVariable), ids);
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProgramOwner.StartsAScriptAndWaitsToBeKilled")});
    ASSERT_TRUE(owner.waitForStarted(10000));
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo::exists(ids); }, 20000));
    const QList<QByteArray> started = folder.ReadFile(QStringLiteral("ids")).simplified().split(' ');
    ASSERT_EQ(started.size(), 2);

    ::kill(static_cast<pid_t>(owner.processId()), SIGKILL);
    ASSERT_TRUE(owner.waitForFinished(10000));
    for (const QByteArray& id : started) {
        EXPECT_TRUE(testing_support::ProcessEnds(id.toInt(), 10000))
            << "the process " << id.toStdString() << " outlived the program that ran it";
    }
}

}  // namespace
