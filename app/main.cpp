#include <string>
#include <vector>

#include "app/info.h"
#include "app/startup.h"
#include "comms/fossil.h"
#include "comms/port.h"
#include "comms/uart.h"
#include "door/call.h"
#include "door/terminal.h"
#include "exec/arena.h"
#include "exec/swap.h"
#include "external/external.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/tag_list.h"
#include "platform/exit.h"
#include "platform/platform.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
    // Nothing is set up yet, so there is nothing for the end-of-program steps to undo.
    if (app::AnswerInfoOption(argc, argv)) return 0;
    // The arena is the part of the lister's memory that a run of another program swaps
    // out; it is reserved before any other thread starts.
    exec::ArenaInit(external::kArenaCapacity);
    platform::Init();
    comms::InstallDrivers(&comms::fossil::kDriver, &comms::uart::kDriver);
    comms::uart::PrepareUartDriver();
    comms::DetectFossil();
    door::InitDoorKit();
    // Swap space is given back however the program ends.
    exec::InitSwap();
    std::vector<std::string> args(argv + 1, argv + argc);
    app::RunStartUp(args);
    app::RunListScreen();
    // The normal end: everything back to the host, and the screen as the host left it.
    host::HandBack();
    host::SetColours(7, 0);
    door::ClearScreen();
    platform::screen::RestoreVideoMode();
    platform::exitpath::EndProgram(host::kExitNormal);
}
