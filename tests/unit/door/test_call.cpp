#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <functional>
#include <string>

#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "tests/unit/door/door_fixture.h"

namespace {

using Call = doortest::DoorTest;
using CallDeathTest = doortest::DoorTest;

TEST_F(Call, SecondsOfDayStoresTheDateAndTime) {
    platform::clock::UseTestClock({2027, 3, 4, 13, 14, 15, 0});
    EXPECT_EQ(door::SecondsOfDay(), 13 * 3600 + 14 * 60 + 15);
    EXPECT_EQ(door::State.year, 2027);
    EXPECT_EQ(door::State.month, 3);
    EXPECT_EQ(door::State.day, 4);
    EXPECT_EQ(door::State.second, 15);
}

TEST_F(Call, InputWaitingSeesTheCallerTheKeyboardAndStuffedKeys) {
    EXPECT_FALSE(door::InputWaiting());
    PressLocal('a');
    EXPECT_TRUE(door::InputWaiting());
    door::GetKey();
    door::StuffKeys("x");
    EXPECT_TRUE(door::InputWaiting());
    door::GetKey();
    Type("c");
    EXPECT_FALSE(door::InputWaiting()) << "a local call does not look at the line";
    Remote();
    EXPECT_TRUE(door::InputWaiting());
}

TEST_F(Call, CarrierIsTestedOnEveryInputPoll) {
    Remote();
    door::InputWaiting();  // the first poll looks twice: with the clock, and as every poll
    int first = doortest::Line.carrierChecks;
    door::InputWaiting();
    door::InputWaiting();
    EXPECT_EQ(doortest::Line.carrierChecks, first + 2);
}

TEST_F(Call, ThePollAtTheEndSecondDoesNotEndTheCall) {
    door::State.CallEnd = door::SecondsOfDay();
    EXPECT_FALSE(door::InputWaiting());
}

TEST_F(CallDeathTest, TimeIsCheckedOnTheFirstPollEvery256thAndOnceASecond) {
    // Polls in quick succession look at the clock on the first and every 256th; a poll a
    // second or more after the last look always looks, so that a wait is never late.
    struct Case {
        uint32_t laterMs;  // clock moved after the first poll
        int quietPolls;    // polls after the first that do not look
    };
    const Case cases[] = {{0, 255}, {999, 255}, {1000, 0}, {5000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laterMs);
        door::State = door::CallState{};
        door::State.CallEnd = door::SecondsOfDay();
        door::InputWaiting();
        // The caller's time is used up now; only a look at the clock can tell.
        door::State.CallEnd -= 10;
        platform::clock::AdvanceTestClock(c.laterMs);
        EXPECT_EXIT(
            {
                ReportAtEnd();
                for (int i = 0; i < c.quietPolls; ++i) door::InputWaiting();
                std::fprintf(stderr, "quiet polls done\n");
                door::InputWaiting();
            },
            ::testing::ExitedWithCode(0), "quiet polls done(.|\n)*Your time has expired here!");
    }
}

TEST_F(CallDeathTest, TimeExpiredReachesTheCallerInLightRedAfterTwoBlankLines) {
    Remote();
    door::Terminal.LastSentAttribute = 0x07;
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::TimeExpired();
        },
        ::testing::ExitedWithCode(0),
        "SENT\\[<1B>\\[1;31m<0A><0A><0D>Your time has expired here!<0D><0A>\\]");
}

TEST_F(CallDeathTest, AWaitForAKeyGivesTheProcessorAwayUntilTheTimeIsUp) {
    // With the test clock, time passes only while the wait sleeps.
    door::State.CallEnd = door::SecondsOfDay() + 60;
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::GetKey();
        },
        ::testing::ExitedWithCode(0), "Your time has expired here!");
}

TEST_F(Call, AWaitSleepsUntilTheClocksNextSecondUnlessAKeyIsThere) {
    // The wait ends by itself when the time limits and the status line's clock are next
    // due; a key already waiting is not slept on.
    Remote();
    struct Case {
        const char* name;
        uint32_t intoSecondMs;
        std::function<void()> before;
        uint64_t sleptMs;
    };
    const Case cases[] = {
        {"nothing at a whole second", 0, nullptr, 1000},
        {"nothing a quarter into the second", 250, nullptr, 750},
        {"a caller's key", 250, [this] { Type("k"); }, 0},
        {"a local key", 250, [this] { PressLocal('k'); }, 0},
        {"a stuffed key", 250, [] { door::StuffKeys("k"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, static_cast<int>(c.intoSecondMs)});
        if (c.before) c.before();
        uint64_t start = platform::clock::MonotonicMs();
        door::ReleaseTimeSlice();
        EXPECT_EQ(platform::clock::MonotonicMs() - start, c.sleptMs);
        door::FlushInput();
    }
}

TEST_F(CallDeathTest, LostCarrierOnAPollEndsWithCode2) {
    Remote();
    doortest::Line.openedPort = 4;
    door::InputWaiting();
    doortest::Line.carrier = false;
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::InputWaiting();
        },
        ::testing::ExitedWithCode(2),
        "SCREEN\\[\nNo carrier detected on remote comport \\(4\\)\\.\\.  Exiting\\.\\.\\]");
}

TEST_F(CallDeathTest, HangUpSignalEndsAsALostCarrier) {
    door::InitDoorKit();
    Remote();
    doortest::Line.openedPort = 1;
    EXPECT_EXIT(
        {
            ReportAtEnd();
            platform::exitpath::InstallSignalHandlers();
            raise(SIGHUP);
            platform::exitpath::PollSignals();
        },
        ::testing::ExitedWithCode(2), "No carrier detected on remote comport \\(1\\)");
}

TEST_F(Call, RandomStaysInRange) {
    door::InitDoorKit();
    for (int i = 0; i < 100; ++i) EXPECT_LT(door::Random(3), 3u);
    EXPECT_EQ(door::Random(0), 0u);
}

}  // namespace
