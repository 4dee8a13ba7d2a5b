// DOOR.SYS of any content: read without a crash, and every field within its bounds.
#include <cstdint>
#include <string>

#include "door/call.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "tests/fuzz/scratch.h"

namespace {
std::string doorSys;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::screen::Init(25);
    // A console without a terminal: a local call attaches nothing.
    platform::console::AttachFds(-1, -1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    doorSys = fuzzsupport::PutScratchFile("DOOR.SYS", data, size);
    platform::clock::UseTestClock({2026, 12, 12, 23, 30, 0, 0});
    door::Terminal = door::TerminalState{};
    door::ReadDropFile(doorSys, door::Call);

    const door::CallInfo& c = door::Call;
    for (const std::string* text :
         {&c.name, &c.secondName, &c.city, &c.homePhone, &c.dataPhone, &c.password})
        if (text->size() > 255) __builtin_trap();
    if (c.name != c.secondName || c.bbsName != "The BBS") __builtin_trap();
    if (door::State.CallEnd > door::kLatestCallEnd) __builtin_trap();
    if (door::Terminal.LocalMode != (c.port == 0)) __builtin_trap();
    return 0;
}
