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

// Runs only as the owner that the next test starts and kills: scripts that start a child of their own, as
// pdftk's shell wrapper starts java, then wait; two at once, each in its own group.
TEST(ProgramOwner, StartsAScriptAndWaitsToBeKilled) {
    const QString ids = qEnvironmentVariable(kOwnerVariable);
    if (ids.isEmpty()) {
        GTEST_SKIP() << "only as the owner of the test below";
    }
    platform::ProgramRun waiting(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $$ $! > \"$0.part\" && mv \"$0.part\" \"$0\"; wait"),
         ids + QStringLiteral(".1")},
        [](const platform::ShellResult&) {});
    platform::ProgramRun sleeping(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("sleep 600 & echo $$ $! > \"$0.part\" && mv \"$0.part\" \"$0\"; sleep 600"),
         ids + QStringLiteral(".2")},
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
    ASSERT_TRUE(testing_support::ProcessEventsUntil(
        [&] { return QFileInfo::exists(ids + QStringLiteral(".1")) && QFileInfo::exists(ids + QStringLiteral(".2")); },
        60000));
    const QList<QByteArray> started =
        (folder.ReadFile(QStringLiteral("ids.1")) + ' ' + folder.ReadFile(QStringLiteral("ids.2")))
            .simplified()
            .split(' ');
    ASSERT_EQ(started.size(), 4);
    // The owner's keeper: its child that is a copy of it, not an outside program. It goes with the owner.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(owner.processId()));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    pid_t keeper = 0;
    for (const QByteArray& child : children.readAll().simplified().split(' ')) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child.toInt())).symLinkTarget() == self) {
            keeper = child.toInt();
        }
    }
    EXPECT_GT(keeper, 0) << "the owner has no keeper";

    ::kill(static_cast<pid_t>(owner.processId()), SIGKILL);
    ASSERT_TRUE(owner.waitForFinished(10000));
    for (const QByteArray& id : started) {
        EXPECT_TRUE(testing_support::ProcessEnds(id.toInt(), 10000))
            << "the process " << id.toStdString() << " outlived the program that ran it";
    }
    if (keeper > 0) {
        EXPECT_TRUE(testing_support::ProcessEnds(keeper, 10000)) << "the keeper outlived the program it kept";
    }
}

}  // namespace
