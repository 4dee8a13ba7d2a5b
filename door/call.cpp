#include "door/call.h"

#include <algorithm>
#include <random>
#include <string>

#include "comms/port.h"
#include "door/caller_keys.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace door {

CallInfo Call;
CallState State;

namespace {

// The clock is read at least this often while the program waits, so that the time limit
// and the carrier are never seconds late.
constexpr uint64_t kClockLookMs = 1000;

constexpr int kExitCarrierLost = 2;

struct CallModule {
    std::minstd_rand random;
};
CallModule module;

// The DOS multitaskers answer through their own interrupts. Here the kernel shares the
// processor among all programs, and none of those three can be present.
Multitasker DetectMultitasker() {
    return Multitasker::None;
}

void CheckCallTime() {
    if (SecondsOfDay() > State.CallEnd) TimeExpired();
}

}  // namespace

void InitDoorKit() {
    platform::clock::DateTime now = platform::clock::Now();
    module.random.seed(static_cast<uint32_t>(
        ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond + 1));
    State.multitasker = DetectMultitasker();
    State.screenWidth = static_cast<uint8_t>((platform::screen::WindowMax() & 0xFF) + 1);
    State.screenHeight = static_cast<uint8_t>((platform::screen::WindowMax() >> 8) + 1);
    // The host hangs up on us when the caller is gone: the same end as a lost carrier.
    platform::exitpath::SetHangUpHandler(CarrierLost);
    // A caller whose line takes no more output still has only his time.
    platform::line::AddStallCheck(CheckCallTime);
}

void OpenComPort(const CallInfo& record) {
    // A remote call's console is chosen when the port's line opens.
    if (Terminal.LocalMode) {
        platform::console::AttachForCall(true, -1);
        return;
    }
    auto port = static_cast<uint16_t>(record.port);
    if (!comms::InitPort(port)) {
        ShowLocalLine(0x0C, "Failure turning on comport: " + std::to_string(record.port));
        platform::exitpath::EndProgram(1);
    }
    comms::OpenPort(port, record.speed, 8, 'N', 1);
    if (!comms::CarrierDetect()) CarrierLost();
}

int32_t SecondsOfDay() {
    platform::clock::DateTime now = platform::clock::Now();
    State.year = static_cast<uint16_t>(now.year);
    State.month = static_cast<uint16_t>(now.month);
    State.day = static_cast<uint16_t>(now.day);
    State.hour = static_cast<uint16_t>(now.hour);
    State.minute = static_cast<uint16_t>(now.minute);
    State.second = static_cast<uint16_t>(now.second);
    return now.hour * 3600 + now.minute * 60 + now.second;
}

bool InputWaiting() {
    uint64_t now = platform::clock::MonotonicMs();
    if (State.inputPolls == 0 || now - State.lastClockLookMs >= kClockLookMs) {
        State.lastClockLookMs = now;
        CheckCallTime();
        if (!Terminal.LocalMode && !comms::CarrierDetect()) CarrierLost();
    }
    ++State.inputPolls;
    if (!Terminal.LocalMode) {
        if (!comms::CarrierDetect()) CarrierLost();
        return CallerKeyWaiting() || platform::keyboard::KeyPressed() || !Keys.StuffedKeys.empty();
    }
    return platform::keyboard::KeyPressed() || !Keys.StuffedKeys.empty();
}

void ExtendCallEnd(int32_t seconds) {
    State.CallEnd = static_cast<int32_t>(std::min<int64_t>(
        int64_t{State.CallEnd} + seconds, std::max(State.CallEnd, kLatestCallEnd)));
}

void CarrierLost() {
    // Before the port was opened (or in a local call, on the host's hang-up) no driver
    // holds a port number: the drop file's is the one to name.
    bool wasLocal = Terminal.LocalMode;
    Terminal.LocalMode = true;
    int port = wasLocal ? Call.port : comms::PortNumber();
    platform::screen::Write("\r\n");
    ShowLocalLine(
        0x0E, "No carrier detected on remote comport (" + std::to_string(port) + ")..  Exiting..");
    platform::exitpath::EndProgram(kExitCarrierLost);
}

void TimeExpired() {
    WriteLine("\x16\x01\x0C\n\n\rYour time has expired here!");
    platform::exitpath::EndProgram(0);
}

void ReleaseTimeSlice() {
    // Whatever multitasker was found, the kernel is the one that takes the slice back:
    // the wait sleeps in one poll until a key or a hang-up arrives, or until the clock's
    // next second, when the time limits, the idle warnings and the status line's clock
    // are due. A key that is already there needs no waiting for.
    if (!Keys.StuffedKeys.empty() || platform::keyboard::KeyPressed() ||
        (!Terminal.LocalMode && CallerKeyWaiting()))
        return;
    platform::clock::Idle(1000 - static_cast<uint32_t>(platform::clock::Now().millisecond));
}

uint32_t Random(uint32_t range) {
    if (range == 0) return 0;
    return std::uniform_int_distribution<uint32_t>(0, range - 1)(module.random);
}

}  // namespace door
