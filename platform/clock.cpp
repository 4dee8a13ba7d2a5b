#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/exit.h"

namespace platform::clock {
namespace {

struct ClockState {
    bool testClock = false;
    // Test clock: local time as seconds since the epoch (UTC arithmetic, no time zone),
    // plus the milliseconds moved since.
    int64_t testEpochMs = 0;
    uint64_t testMonotonicMs = 0;
    std::vector<int> watched;
};
ClockState state;

int64_t ToEpochMs(const DateTime& t) {
    struct tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return static_cast<int64_t>(timegm(&tm)) * 1000 + t.millisecond;
}

DateTime FromTm(const struct tm& tm, int ms) {
    DateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = ms;
    return t;
}

// Slices of a real wait, so that the console and signals are served while waiting.
constexpr uint32_t kSliceMs = 20;

void WaitSlice(uint32_t ms) {
    std::vector<pollfd> fds;
    int consoleFd = console::InputFd();
    if (consoleFd >= 0) fds.push_back({consoleFd, POLLIN, 0});
    for (int fd : state.watched) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), static_cast<int>(ms));
}

}  // namespace

DateTime Now() {
    if (state.testClock) {
        int64_t ms = state.testEpochMs + static_cast<int64_t>(state.testMonotonicMs);
        time_t secs = static_cast<time_t>(ms / 1000);
        struct tm tm {};
        gmtime_r(&secs, &tm);
        return FromTm(tm, static_cast<int>(ms % 1000));
    }
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

uint64_t MonotonicMs() {
    if (state.testClock) return state.testMonotonicMs;
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void Delay(uint32_t ms) {
    if (state.testClock) {
        exitpath::PollSignals();
        console::Pump();
        state.testMonotonicMs += ms;
        return;
    }
    uint64_t end = MonotonicMs() + ms;
    for (;;) {
        exitpath::PollSignals();
        console::Pump();
        uint64_t now = MonotonicMs();
        if (now >= end) break;
        struct timespec ts {};
        uint64_t slice = std::min<uint64_t>(end - now, kSliceMs);
        ts.tv_nsec = static_cast<long>(slice * 1000000);
        nanosleep(&ts, nullptr);
    }
}

void Idle(uint32_t ms) {
    exitpath::PollSignals();
    console::Pump();
    if (state.testClock) {
        state.testMonotonicMs += ms;
        return;
    }
    WaitSlice(ms);
    exitpath::PollSignals();
}

void WatchInput(int fd) {
    if (std::find(state.watched.begin(), state.watched.end(), fd) == state.watched.end())
        state.watched.push_back(fd);
}

void UnwatchInput(int fd) {
    state.watched.erase(std::remove(state.watched.begin(), state.watched.end(), fd),
                        state.watched.end());
}

void UseTestClock(const DateTime& start) {
    state.testClock = true;
    state.testEpochMs = ToEpochMs(start);
    state.testMonotonicMs = 0;
}

void AdvanceTestClock(uint32_t ms) {
    state.testMonotonicMs += ms;
}

void UseRealClock() {
    state.testClock = false;
}

bool TestClockInUse() {
    return state.testClock;
}

}  // namespace platform::clock
