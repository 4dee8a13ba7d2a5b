/*
 * Supplies wall-clock and monotonic time and the program's waits, and can switch to a test clock
 * that moves only by AdvanceTestClock, Delay and Idle. One file-level ClockState holds the
 * test-clock offsets, the idle observer and the descriptors that Idle polls besides the console.
 * Delay sleeps in short slices, serving signals and the console on each one. Idle first checks for
 * a newly ready key, then blocks in a single poll. Under the test clock both advance
 * testMonotonicMs and return at once, and Now adds that to the start that UseTestClock gave.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/line.h"

namespace platform::clock {
namespace {

struct ClockState {
    bool testClock = false;
    // Test clock: local time as seconds since the epoch (UTC arithmetic, no time zone),
    // plus the milliseconds moved since.
    int64_t testEpochMs = 0;
    // Both MonotonicMs and Now read this under the test clock, so one advance moves the two
    // together.
    uint64_t testMonotonicMs = 0;
    void (*idleObserver)(uint32_t) = nullptr;
    struct Watched {
        int fd;
        Wake on;
    };
    std::vector<Watched> watched;
    // Eventfds whose counters WaitForAnything reads away after each poll, so a consumed signal
    // does not wake the next Idle at once.
    std::vector<int> wakeUps;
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
    // timegm treats the fields as UTC, and Now turns them back with gmtime_r, so the start
    // round-trips with no time-zone shift. For example, a start at 12:00:00.500 advanced by 1500
    // ms reads 12:00:02.000.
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

// Slices of a delay, so that the console and signals are served while it lasts.
constexpr uint32_t kSliceMs = 20;

void WaitForAnything(uint32_t ms) {
    std::vector<pollfd> fds;
    int consoleFd = console::InputFd();
    if (consoleFd >= 0) fds.push_back({consoleFd, POLLIN, 0});
    for (const ClockState::Watched& w : state.watched)
        fds.push_back({w.fd, static_cast<short>(w.on == Wake::OnInput ? POLLIN : POLLRDHUP), 0});
    for (int fd : state.wakeUps) fds.push_back({fd, POLLIN, 0});
    // The return value is ignored: a timeout, ready input, a hang-up and an interrupt all simply
    // end the wait.
    poll(fds.data(), fds.size(), static_cast<int>(ms));
    for (int fd : state.wakeUps) {
        uint64_t count = 0;
        if (read(fd, &count, sizeof count) < 0) {
            // Not signalled: nothing to read away.
        }
    }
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
    line::FlushAll();
    if (state.testClock) {
        exitpath::PollSignals();
        console::Pump();
        state.testMonotonicMs += ms;
        return;
    }
    // The end is fixed once, so the time spent in PollSignals and Pump counts toward the delay
    // instead of lengthening it.
    uint64_t end = MonotonicMs() + ms;
    for (;;) {
        exitpath::PollSignals();
        console::Pump();
        uint64_t now = MonotonicMs();
        if (now >= end) break;
        struct timespec ts {};
        uint64_t slice = std::min<uint64_t>(end - now, kSliceMs);
        // The slice is at most kSliceMs (20 ms), so tv_nsec stays at or below 20,000,000, well
        // under a second, and tv_sec can stay 0.
        ts.tv_nsec = static_cast<long>(slice * 1000000);
        nanosleep(&ts, nullptr);
    }
}

void Idle(uint32_t ms) {
    line::FlushAll();
    exitpath::PollSignals();
    // A key the console had ready ends the wait before it starts, as it would have ended
    // the poll; one waiting in the buffer from before does not.
    bool buffered = keyboard::KeyBuffered();
    console::Pump();
    // Only a key that Pump itself just added ends the wait early. A key already buffered before
    // the call still lets the full wait happen.
    if (!buffered && keyboard::KeyBuffered()) return;
    if (state.testClock) {
        if (state.idleObserver) state.idleObserver(ms);
        state.testMonotonicMs += ms;
        return;
    }
    WaitForAnything(ms);
    exitpath::PollSignals();
}

void WatchInput(int fd, Wake on) {
    // A repeated fd with the same Wake is ignored. The same fd watched for both kinds is kept as
    // two entries, and each one is unwatched separately.
    for (const ClockState::Watched& w : state.watched)
        if (w.fd == fd && w.on == on) return;
    state.watched.push_back({fd, on});
}

void UnwatchInput(int fd, Wake on) {
    std::erase_if(state.watched,
                  [&](const ClockState::Watched& w) { return w.fd == fd && w.on == on; });
}

void WatchWakeUp(int eventFd) {
    if (std::find(state.wakeUps.begin(), state.wakeUps.end(), eventFd) == state.wakeUps.end())
        state.wakeUps.push_back(eventFd);
}

void UnwatchWakeUp(int eventFd) {
    std::erase(state.wakeUps, eventFd);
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

void SetIdleObserver(void (*observer)(uint32_t ms)) {
    state.idleObserver = observer;
}

}  // namespace platform::clock
