// How long an outside program, and what it started, may live: no longer than itself, and no longer than this
// program; and what keeps that promise is one process for the whole run, never a guest in the outside
// program's group or among its children.
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/ProcessTable.h"
#include "support/ProcessWatch.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace {

using testing_support::GroupMembers;
using testing_support::ProcessEntry;

/// The processes this program made that are copies of itself, not outside programs.
std::vector<ProcessEntry> OwnCopiesAmongChildren() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    std::vector<ProcessEntry> copies;
    for (const ProcessEntry& entry : testing_support::LiveProcesses()) {
        if (entry.parent == getpid() && entry.program == self) {
            copies.push_back(entry);
        }
    }
    return copies;
}

TEST(ChildLifetime, WhatAToolLeavesBehindEndsOnceTheToolHasEnded) {
    testing_support::TestFolder folder;
    const QString pidFile = folder.PathOf(QStringLiteral("pid"));
    // A tool that starts a child of its own and ends at once, as a broken or hostile tool may.
    std::optional<platform::ShellResult> result;
    std::optional<bool> leftAliveWhenDone;
    pid_t child = 0;
    platform::ProgramRun run(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $! > \"$0.part\" && mv \"$0.part\" \"$0\"; exit 0"),
         pidFile},
        [&](const platform::ShellResult& r) {
            result = r;
            child = folder.ReadFile(QStringLiteral("pid")).trimmed().toInt();
        });
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->exitCode, 0);
    ASSERT_GT(child, 0);
    // It was killed before `done`; the kernel may take a moment to finish it.
    EXPECT_TRUE(testing_support::ProcessEnds(child, 10000)) << "the child " << child << " outlived its tool";
}

TEST(ChildLifetime, AToolThatWaitsForAllItsChildrenEndsByItself) {
    // It reaps until none is left: a child it does not know of would hold it until its time limit.
    platform::ShellResult result = testing_support::RunProgram(
        QStringLiteral("perl"),
        {QStringLiteral("-e"),
         QStringLiteral("if (fork() == 0) { exit 0 } 1 while wait() != -1; print \"every child ended\\n\"")},
        60000);
    ASSERT_TRUE(result.started) << result.output.toStdString();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, QStringLiteral("every child ended\n"));
}

TEST(ChildLifetime, OneKeeperOutsideEveryToolsGroupServesEveryStart) {
    ASSERT_EQ(testing_support::RunProgram(QStringLiteral("true"), {}).exitCode, 0);
    // An executable of its own, not a copy of this program: what is aimed at this program by name (`pkill -f`,
    // `pidof`) does not reach it, and it holds nothing of this program's memory.
    EXPECT_TRUE(OwnCopiesAmongChildren().empty());
    const pid_t keeper = testing_support::LiveKeeperOf(getpid());
    ASSERT_GT(keeper, 0);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(keeper));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray words = commandLine.readAll();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_FALSE(words.contains(QFileInfo(self).fileName().toUtf8())) << words.toStdString();
    EXPECT_FALSE(words.contains(QFileInfo(self).path().toUtf8())) << words.toStdString();
    EXPECT_EQ(words, QByteArray("folivant-keeper") + '\0' + QByteArray::number(getpid()) + '\0');
    // Out of this program's group, so that a Ctrl+C in a terminal does not end it before this program's own
    // ending has ended the tools.
    const std::vector<pid_t> group = GroupMembers(keeper);
    EXPECT_EQ(group, std::vector<pid_t>{keeper});
    EXPECT_NE(getpgid(keeper), getpgrp());

    testing_support::TestFolder folder;
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE(start);
        const QString pidFile = folder.PathOf(QStringLiteral("pid%1").arg(start));
        std::optional<platform::ShellResult> result;
        platform::ProgramRun run(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\"; exec sleep 300"),
             pidFile},
            [&result](const platform::ShellResult& r) { result = r; });
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo::exists(pidFile); }));
        const pid_t tool = folder.ReadFile(QFileInfo(pidFile).fileName()).trimmed().toInt();
        ASSERT_GT(tool, 0);
        // Once the script has become sleep, its mv has ended: nothing of this program lives in the tool's group,
        // only the tool itself.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([tool] {
            return QFileInfo(QStringLiteral("/proc/%1/exe").arg(tool))
                .symLinkTarget()
                .endsWith(QStringLiteral("/sleep"));
        }));
        EXPECT_EQ(GroupMembers(tool), std::vector<pid_t>{tool});
    }
    EXPECT_EQ(testing_support::LiveKeeperOf(getpid()), keeper);
    EXPECT_EQ(testing_support::KeepersOf(getpid()).size(), 1U);
}

}  // namespace
