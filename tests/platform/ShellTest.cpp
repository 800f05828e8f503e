#include "platform/Shell.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

TEST(Shell, ArgumentsReachTheProgramUnchanged) {
    const QStringList hostile{QStringLiteral("a \"quoted\" $HOME `date` \\ ; rm -rf x"), QStringLiteral("ünïcödé")};
    platform::ShellResult result =
        platform::RunProgram(QStringLiteral("printf"), QStringList{QStringLiteral("%s|%s")} + hostile);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, hostile.join(QLatin1Char('|')));
}

TEST(Shell, ExitCodeAndMergedOutputAreReported) {
    platform::ShellResult result = platform::RunProgram(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.output.contains(QStringLiteral("out")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("err")));
}

TEST(Shell, MissingProgramIsNotStarted) {
    platform::ShellResult result = platform::RunProgram(QStringLiteral("/nonexistent/folivant-tool"), {});
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.exitCode, -1);
}

TEST(Shell, FindProgramSearchesPathThenTheFallback) {
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("sh")).endsWith(QStringLiteral("/sh")));
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("folivant-no-such-tool")).isEmpty());

    testing_support::TestFolder folder;
    QString fallback = folder.WriteFile(QStringLiteral("tool"), "#!/bin/sh\n");
    EXPECT_TRUE(platform::FindProgram(QStringLiteral("folivant-no-such-tool"), fallback).isEmpty());  // not executable
    QFile::setPermissions(fallback, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(platform::FindProgram(QStringLiteral("folivant-no-such-tool"), fallback), fallback);
}

}  // namespace
