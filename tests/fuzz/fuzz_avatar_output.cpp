// What an AVATAR caller sees is what the sysop sees. Any text goes through the output
// operations to an AVATAR caller with the snoop on; the bytes the caller was sent, carried
// out by the same AVATAR interpreter on a fresh local screen (as the caller's terminal
// would), must give the same characters and cursor as the sysop's screen. Colours are not
// compared: the caller is sent only colour changes, and a clear to the end of the line
// and the colour at the start are left as the caller's terminal has them.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "comms/port.h"
#include "door/call.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "tests/fuzz/scratch.h"

namespace {

struct Shown {
    std::vector<uint8_t> cells;
    int column = 0;
    int row = 0;
};

Shown Screen() {
    return {platform::screen::ReadVideo(), platform::screen::CursorCol(),
            platform::screen::CursorRow()};
}

void FreshScreen(bool localMode) {
    platform::screen::Init(25);
    door::Terminal = door::TerminalState{};
    door::Terminal.emulation = door::Emulation::Avatar;
    door::Terminal.LocalMode = localMode;
    door::Terminal.SnoopOn = true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::console::AttachFds(-1, -1);
    comms::InstallDrivers(nullptr, &fuzzsupport::kFakeLineDriver);
    comms::DetectFossil();
    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::ShortenRepeats(text);

    // The sysop's screen of a remote call, and what went to the caller.
    FreshScreen(false);
    fuzzsupport::Line = fuzzsupport::FakeLine{};
    door::WriteText(text);
    Shown sysop = Screen();

    // The caller's terminal: the same interpreter on the bytes sent.
    std::string received = fuzzsupport::Line.sent;
    FreshScreen(true);
    door::WriteText(received);
    Shown caller = Screen();

    bool same = sysop.cells.size() == caller.cells.size();
    for (size_t i = 0; same && i < sysop.cells.size(); i += 2) {
        if (sysop.cells[i] != caller.cells[i]) {
            std::fprintf(stderr, "first difference at cell %zu: sysop %02X, caller %02X\n", i / 2,
                         sysop.cells[i], caller.cells[i]);
            same = false;
        }
    }
    if (!same || sysop.column != caller.column || sysop.row != caller.row) {
        std::fprintf(stderr, "cursor: sysop %d,%d, caller %d,%d\n", sysop.column, sysop.row,
                     caller.column, caller.row);
        abort();
    }
    return 0;
}
