/*
 * Runs real programs through the shell helpers and checks what comes back: arguments passed as
 * given, merged output, the exit code, the working folder, finding programs, and the time and
 * output limits. RunProgram returns a finished ShellResult. ProgramRun works in the background
 * through the event loop and hands its ShellResult to a callback when the program ends, with an
 * optional callback for output pieces as they come. Stopping or dropping a run must end the
 * program and what it started, without calling back. Tests that race a time limit retry with a
 * limit four times as long.
 */
#include "platform/Shell.h"
#include "support/EventLoopWait.h"
#include "support/ProcessWatch.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

namespace {

TEST(Shell, ArgumentsReachTheProgramUnchanged) {
    // Quotes, a dollar, backticks, a backslash and a semicolon would all act if a shell read them;
    // printf must print them as given.
    const QStringList hostile{QStringLiteral("a \"quoted\" $HOME `date` \\ ; rm -rf x"), QStringLiteral("ünïcödé")};
    platform::ShellResult result =
        testing_support::RunProgram(QStringLiteral("printf"), QStringList{QStringLiteral("%s|%s")} + hostile);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    // Equal only if each argument arrived whole, with no splitting or expansion, joined by the bar
    // of the format.
    EXPECT_EQ(result.output, hostile.join(QLatin1Char('|')));
}

TEST(Shell, ExitCodeAndMergedOutputAreReported) {
    platform::ShellResult result = testing_support::RunProgram(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.output.contains(QStringLiteral("out")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("err")));
}

TEST(Shell, MissingProgramIsNotStarted) {
    platform::ShellResult result = testing_support::RunProgram(QStringLiteral("/nonexistent/folivant-tool"), {});
    EXPECT_FALSE(result.started);
    // A program that never started has no exit code of its own and reports -1.
    EXPECT_EQ(result.exitCode, -1);
}

TEST(Shell, FindProgramSearchesPathThenTheFallback) {
    // A found program comes back as a path ending in its name; an unknown name gives an empty
    // string.
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("sh")).endsWith(QStringLiteral("/sh")));
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("folivant-no-such-tool")).isEmpty());

    testing_support::TestFolder folder;
    QString fallback = folder.WriteFile(QStringLiteral("tool"), "#!/bin/sh\n");
    // Before the permission change the fallback is not found.
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("folivant-no-such-tool"), fallback).isEmpty());  // not executable
    QFile::setPermissions(fallback, QFile::ReadOwner | QFile::ExeOwner);
    // Once it is executable the fallback is returned as given, since the name is on no search
    // path.
    EXPECT_EQ(platform::FindProgram(QStringLiteral("folivant-no-such-tool"), fallback), fallback);
}

}  // namespace

namespace {

TEST(Shell, ATimeOutStopsTheProgramAndWhatItStarted) {
    // The limit must leave sh time to start its child and tell its id: a busy machine may need longer than a
    // quiet one, so each try gives it four times as long.
    testing_support::AwaitWatchingKeeper();
    pid_t child = 0;
    // The limits tried are 300, 1200, 4800, 19200 and 76800 ms; the loop ends at the first try in
    // which sh wrote its child's id.
    for (int timeout = 300; child <= 0 && timeout <= 80000; timeout *= 4) {
        SCOPED_TRACE(timeout);
        testing_support::TestFolder folder;
        const QString pidFile = folder.PathOf(QStringLiteral("pid"));
        // sh starts a child that would outlive sh, as a hung tool run from a script would.
        platform::ShellResult result = testing_support::RunProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $! > \"$0\"; wait"), pidFile},
            timeout);
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.exitCode, -1);
        // An empty or unwritten file gives 0 from toInt, which sends the loop on to a longer
        // limit.
        child = folder.ReadFile(QStringLiteral("pid")).trimmed().toInt();
        if (child > 0) {
            // The time-out must end the child as well as sh.
            EXPECT_TRUE(testing_support::ProcessEnds(child)) << "the child " << child << " outlived the time-out";
        }
    }
    EXPECT_GT(child, 0);
}

TEST(Shell, ARunGoesInTheWorkingFolderAsked) {
    testing_support::TestFolder folder;
    // Quotes, $HOME and %d in the folder's name check that it is passed as a path, not through a
    // shell or a format.
    const QString inside = folder.MakeFolder(QStringLiteral("a \"b\" $HOME %d"));
    const struct {
        QString asked;
        QString expected;
    } cases[] = {
        {inside, QFileInfo(inside).canonicalFilePath()},
        {QString(), QDir::current().canonicalPath()},  // none asked: the program's own
    };
    for (const auto& c : cases) {
        std::optional<platform::ShellResult> result;
        platform::ProgramRun run(QStringLiteral("pwd"), {QStringLiteral("-P")}, c.asked,
                                 [&result](const platform::ShellResult& r) { result = r; });
        // The result only comes while events are processed, so the test turns the event loop until
        // it has one.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&result] { return result.has_value(); }));
        EXPECT_EQ(result->exitCode, 0);
        EXPECT_EQ(result->output.trimmed(), c.expected);
    }
}

TEST(Shell, AStoppedRunTellsWhenItsProgramHasEnded) {
    testing_support::TestFolder folder;
    const QString pidFile = folder.PathOf(QStringLiteral("pid"));
    bool done = false;
    platform::ProgramRun run(QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), pidFile},
                             [&done](const platform::ShellResult&) { done = true; });
    // exec makes sleep take over sh's process, so the id written first is the sleeping program's.
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return QFileInfo(pidFile).size() > 0; }));
    const pid_t program = folder.ReadFile(QStringLiteral("pid")).trimmed().toInt();
    ASSERT_GT(program, 0);
    std::optional<bool> goneWhenTold;
    // kill with signal 0 sends nothing and only asks whether the process is there; nonzero means
    // it was gone when the callback ran.
    run.Stop([&] { goneWhenTold = ::kill(program, 0) != 0; });
    // Stop must not tell while the program may still be there; it tells later, from the event
    // loop.
    EXPECT_FALSE(goneWhenTold.has_value()) << "told before the program's end could be known";
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return goneWhenTold.has_value(); }));
    EXPECT_TRUE(*goneWhenTold) << "told while the program " << program << " was still there";
    // A stopped run never calls its result callback.
    EXPECT_FALSE(done);

    // A run whose program has ended already tells at once.
    bool told = false;
    platform::ProgramRun ended(QStringLiteral("true"), {}, [](const platform::ShellResult&) {});
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return !ended.Running(); }));
    // The program has ended already, so Stop calls back before it returns.
    ended.Stop([&] { told = true; });
    EXPECT_TRUE(told);
}

TEST(Shell, AProgramThatEndsInTimeIsNotTimedOut) {
    platform::ShellResult result = testing_support::RunProgram(QStringLiteral("true"), {}, 60000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace

namespace {

TEST(Shell, OutputReachesTheCallerAsItComesAndWhollyAtTheEnd) {
    testing_support::TestFolder folder;
    const QString gate = folder.PathOf(QStringLiteral("gate"));
    QString pieces;
    std::optional<platform::ShellResult> result;
    // The second line comes only once the test has seen the first.
    platform::ProgramRun run(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("echo first; while [ ! -e \"$0\" ]; do sleep 0.01; done; echo second"),
         gate},
        platform::ProgramOptions{{}, -1, [&pieces](const QString& piece) { pieces += piece; }},
        [&result](const platform::ShellResult& r) { result = r; });
    // The first line must arrive while the program still waits on the gate, which shows output is
    // streamed, not held to the end.
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return pieces.contains(QStringLiteral("first")); }))
        << "the first line did not come before the program ended";
    EXPECT_FALSE(result.has_value());
    // The gate file ends the script's wait loop so that it prints its second line and ends.
    folder.WriteFile(QStringLiteral("gate"), "");
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(pieces, QStringLiteral("first\nsecond\n"));
    // The final output must be the whole of what was streamed.
    EXPECT_EQ(result->output, pieces);
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_FALSE(result->timedOut);
}

TEST(Shell, ARunStoppedOrDroppedEndsWithWhatItStartedAndTellsNothing) {
    // The same run is ended once by Stop and once by destroying it; both must end the background
    // sleep.
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "stopped");
        testing_support::TestFolder folder;
        const QString pidFile = folder.PathOf(QStringLiteral("pid"));
        QString pieces;
        bool told = false;
        auto run = std::make_unique<platform::ProgramRun>(
            QStringLiteral("sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $! > \"$0\"; echo started; wait"),
                        pidFile},
            platform::ProgramOptions{{}, -1, [&pieces](const QString& piece) { pieces += piece; }},
            [&told](const platform::ShellResult&) { told = true; });
        // "started" is echoed after the pid is written, so once it is seen the pid file is
        // complete.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return pieces.contains(QStringLiteral("started")); }));
        const pid_t child = folder.ReadFile(QStringLiteral("pid")).trimmed().toInt();
        ASSERT_GT(child, 0);
        if (drop) {
            run.reset();
        } else {
            run->Stop();
            EXPECT_FALSE(run->Running());
        }
        EXPECT_TRUE(testing_support::ProcessEnds(child)) << "the child " << child << " outlived its run";
        // Turns the event loop for 200 ms with a condition never met, so that a late callback
        // would have the time to set told.
        testing_support::ProcessEventsUntil([] { return false; }, 200);
        EXPECT_FALSE(told);
    }
}

TEST(Shell, WhatCameBeforeTheTimeLimitIsKept) {
    // The limit must leave sh time to write: a busy machine may need longer than a quiet one, so each try gives
    // it four times as long.
    testing_support::AwaitWatchingKeeper();
    std::optional<platform::ShellResult> result;
    int limit = 0;
    // Tries again until one keeps output, with the same 300 to 76800 ms limits as the test above.
    for (int timeout = 300; timeout <= 80000 && (!result || result->output.isEmpty()); timeout *= 4) {
        SCOPED_TRACE(timeout);
        limit = timeout;
        result.reset();
        platform::ProgramRun run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo partial; exec sleep 600")},
            platform::ProgramOptions{{}, timeout, {}}, [&result](const platform::ShellResult& r) { result = r; });
        // The wait allows a minute past the limit for the stop and the callback.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return result.has_value(); }, timeout + 60000));
    }
    EXPECT_TRUE(result->started);
    EXPECT_TRUE(result->timedOut);
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_EQ(result->output, QStringLiteral("partial\n"));
    // The limit of the try that kept the output, not the first one: a busy machine may have needed a later try.
    EXPECT_EQ(result->timeLimitMs, limit);
    // The limit is shown in seconds with decimals: the 300 ms of a first try gives 0.3 seconds.
    EXPECT_EQ(result->WhyStopped(),
              QStringLiteral("The program was stopped: it had not ended within %1 seconds.").arg(limit / 1000.0));
}

}  // namespace

namespace {

TEST(Shell, AProgramThatPrintsWithoutEndIsStoppedWithItsOutputCutAtTheCap) {
    testing_support::TestFolder folder;
    // A tool gone astray under its script: it prints forever and would fill the memory with what it prints.
    const QString script = folder.WriteFile(QStringLiteral("flood.sh"), "#!/bin/sh\nyes 'a line without end'\n");
    qint64 streamed = 0;
    std::optional<platform::ShellResult> result;
    platform::ProgramRun run(
        QStringLiteral("sh"), {script},
        platform::ProgramOptions{{}, -1, [&streamed](const QString& piece) { streamed += piece.toUtf8().size(); }},
        [&result](const platform::ShellResult& r) { result = r; });
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return result.has_value(); }, 60000))
        << "the program was never stopped";
    EXPECT_TRUE(result->started);
    EXPECT_TRUE(result->outputCut);
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(result->exitCode, -1);
    // The output is ASCII, so its length in characters is its size in bytes; both the kept output
    // and the streamed total stop exactly at the cap.
    EXPECT_EQ(result->output.size(), platform::kKeptOutputBytes);
    EXPECT_TRUE(result->output.startsWith(QStringLiteral("a line without end\na line without end\n")));
    EXPECT_EQ(streamed, platform::kKeptOutputBytes);
    EXPECT_EQ(result->WhyStopped(),
              QStringLiteral("The program was stopped: it wrote more than 4 MiB; the rest of its output was dropped."));
}

TEST(Shell, OnlyAStoppedRunSaysWhy) {
    platform::ShellResult timedOut;
    timedOut.timedOut = true;
    timedOut.timeLimitMs = 1500;
    // 1500 ms shows as 1.5 seconds.
    EXPECT_EQ(timedOut.WhyStopped(), QStringLiteral("The program was stopped: it had not ended within 1.5 seconds."));
    platform::ShellResult failed;
    failed.started = true;
    failed.exitCode = 2;
    // A failed exit and a run that ended well are not stops, so neither gives a reason.
    EXPECT_TRUE(failed.WhyStopped().isEmpty());
    EXPECT_TRUE(testing_support::RunProgram(QStringLiteral("true"), {}, 5000).WhyStopped().isEmpty());
}

}  // namespace
