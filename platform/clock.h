// Date, time of day and delays, with a test clock that only moves when told to.
#pragma once

#include <cstdint>

namespace platform::clock {

struct DateTime {
    int year = 1980;  // four digits
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Local date and time now.
DateTime Now();
// Milliseconds on a clock that never goes back (the test clock's own when it is in use).
uint64_t MonotonicMs();

// Waits the given milliseconds. The local console keeps being drawn and read, and a
// pending termination signal ends the program, while it waits. With the test clock the
// wait is instant and moves the test clock forward. The lines' gathered output goes out
// first.
void Delay(uint32_t ms);

// Waits in one poll until there is input on the local console or a watched descriptor,
// a watched descriptor hangs up, a wake-up comes, or the milliseconds have passed; returns
// at once when the console has a key ready. Used by idle loops so that they do not spin.
// The lines' gathered output goes out first.
void Idle(uint32_t ms);

// What of a watched descriptor ends an Idle wait: its input, or only a hang-up (for a line
// whose input another thread reads).
enum class Wake { OnInput, OnHangUp };
void WatchInput(int fd, Wake on = Wake::OnInput);
void UnwatchInput(int fd, Wake on = Wake::OnInput);
// An eventfd that another thread signals to end an Idle wait (when it has put input where
// the program looks for it); the wait reads the count away.
void WatchWakeUp(int eventFd);
void UnwatchWakeUp(int eventFd);

// Test clock: from now on Now() starts at the given time and moves only by
// AdvanceTestClock and by Delay/Idle.
void UseTestClock(const DateTime& start);
void AdvanceTestClock(uint32_t ms);
void UseRealClock();
bool TestClockInUse();
// Told of every Idle wait under the test clock, with its milliseconds, so that a test can
// tell a wait for input from a pause; nullptr for none.
void SetIdleObserver(void (*observer)(uint32_t ms));

}  // namespace platform::clock
