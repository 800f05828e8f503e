#include "platform/EndingSignals.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <vector>

namespace {

void Ignored(int) {}

TEST(EndingSignals, EachEndingSignalIsToldFromTheEventLoopAndGivenBackAfter) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction former {};
        former.sa_handler = &Ignored;
        sigemptyset(&former.sa_mask);
        ASSERT_EQ(::sigaction(signal, &former, nullptr), 0);
        std::vector<int> told;
        {
            platform::EndingSignals ending([&told](int received) { told.push_back(received); });
            ASSERT_EQ(::raise(signal), 0);
            ::raise(signal);  // a second one before the loop reads is the same end
            EXPECT_TRUE(told.empty()) << "told inside the signal handler";
            ASSERT_TRUE(testing_support::ProcessEventsUntil([&told] { return !told.empty(); }));
            EXPECT_EQ(told, std::vector<int>{signal});
        }
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &Ignored) << "the former handler was not given back";
        ::signal(signal, SIG_DFL);
    }
}

// The program catches the signals at its first step, long before its event loop runs. (This test leaves them
// caught: it comes after the one above, which needs them free.)
TEST(EndingSignals, ASignalCaughtBeforeTheLoopRunsIsToldAtItsFirstTurnAndTheSignalsStayCaught) {
    platform::CatchEndingSignals();
    platform::CatchEndingSignals();  // a second call changes nothing
    // Without the catch the system's default would end the test program here.
    ASSERT_EQ(::raise(SIGTERM), 0);
    std::vector<int> told;
    {
        platform::EndingSignals ending([&told](int received) { told.push_back(received); });
        EXPECT_TRUE(told.empty());
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&told] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<int>{SIGTERM});
    }
    // Still caught once the reader has gone (the program's teardown): the signal waits for a reader.
    ASSERT_EQ(::raise(SIGINT), 0);
    platform::EndingSignals later([&told](int received) { told.push_back(received); });
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&told] { return told.size() == 2; }));
    EXPECT_EQ(told.back(), SIGINT);
}

}  // namespace
