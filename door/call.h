// The call: the drop file's facts, the caller's time, the carrier, and the test on which
// every wait for a key is built.
#pragma once

#include <cstdint>
#include <string>

namespace door {

struct CallInfo {
    int16_t port = 0;  // 0 means a local call
    int16_t node = 0;
    int16_t security = 0;
    uint16_t speed = 0;
    std::string name;
    std::string secondName;
    std::string city;
    std::string homePhone;
    std::string dataPhone;
    std::string password;
    std::string bbsName;
    int32_t secondsLeft = 0;
    int32_t minutesLeft = 0;
};

// The one record of the call.
extern CallInfo Call;

enum class Multitasker { None, Os2, DesqView, Windows };

struct CallState {
    int32_t CallEnd = 0;  // time of day in seconds at which the caller's time is used up
    // Date and time as read by the last SecondsOfDay.
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint8_t inputPolls = 0;
    uint64_t lastClockLookMs = 0;  // monotonic milliseconds of the last look at the time
    Multitasker multitasker = Multitasker::None;
    uint8_t screenWidth = 80, screenHeight = 25;
};
extern CallState State;

// The latest time of day a call may end at: 23:59:00.
constexpr int32_t kLatestCallEnd = 86340;

// Run once before the main program: random seed, multitasker, screen size, and the
// host's hang-up signal taken as loss of carrier.
void InitDoorKit();

// Reads DOOR.SYS into the record; sets LocalMode and CallEnd. Ends the program with exit
// code 0 when the file does not open.
void ReadDropFile(const std::string& path, CallInfo& record);
// Opens the caller's port; in a local call only the local screen is shown on the terminal. Ends the
// program when the port does not open (exit code 1) or the carrier is already gone (2).
void OpenComPort(const CallInfo& record);

// Seconds since midnight (0 to 86399); also stores the date and time fields.
int32_t SecondsOfDay();
// True when a key waits from the caller, the local keyboard or StuffedKeys; enforces the
// time limit (on the first call, every 256th and at least once a second) and the carrier
// on the way.
bool InputWaiting();
// Time given back to the caller (a program run with *!): the call ends that many seconds
// later, by 23:59:00 at the latest unless it already ended later.
void ExtendCallEnd(int32_t seconds);
[[noreturn]] void CarrierLost();
[[noreturn]] void TimeExpired();
// Gives the rest of the time slice away, so that an idle wait does not spin: sleeps until
// input arrives or the clock's next second.
void ReleaseTimeSlice();

// A random number from 0 to range - 1 (0 when range is 0), from the generator seeded at
// start.
uint32_t Random(uint32_t range);

}  // namespace door
