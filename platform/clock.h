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
// wait is instant and moves the test clock forward.
void Delay(uint32_t ms);

// Waits until there is input on the local console or on a watched descriptor, or until
// the milliseconds have passed; used by idle loops so that they do not spin.
void Idle(uint32_t ms);

// Descriptors (the caller's line) whose input also ends an Idle wait.
void WatchInput(int fd);
void UnwatchInput(int fd);

// Test clock: from now on Now() starts at the given time and moves only by
// AdvanceTestClock and by Delay/Idle.
void UseTestClock(const DateTime& start);
void AdvanceTestClock(uint32_t ms);
void UseRealClock();
bool TestClockInUse();

}  // namespace platform::clock
