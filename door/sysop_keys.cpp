#include "door/sysop_keys.h"

#include <sys/sysinfo.h>

#include <string>

#include "comms/port.h"
#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/env.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "util/colours.h"

namespace door {
namespace {

namespace screen = platform::screen;

[[noreturn]] void KickOut() {
    WriteLine(
        "\r\n\r\n\x16\x01\x0F"
        "A higher power has decided that he wishes you to leave immediately!");
    platform::exitpath::EndProgram(0);
}

[[noreturn]] void HangUpCall() {
    Terminal.LocalMode = true;
    // Also in a local call: the driver knows what to do without a port.
    comms::HangUp();
    platform::exitpath::EndProgram(0);
}

// The command interpreter: COMSPEC, and where the host leaves it unset the sysop's own
// shell.
std::string CommandInterpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        std::string value = platform::env::Get(name);
        if (!value.empty()) return value;
    }
    return "/bin/sh";
}

uint64_t FreeMemory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

void ShellToDos() {
    WriteText("\x16\x01\x0A\r\nPlease wait while Sysop is shelling to dos..");
    SaveScreen(Keys.shellScreen);
    screen::Window(1, 1, State.screenWidth, State.screenHeight);
    CurrentAttribute() = 0x07;
    screen::ClrScr();
    screen::Write("Current free heap space: " + std::to_string(FreeMemory()) + "\r\n");
    screen::Write("Freeing unused heap space, and running command interpreter...\r\n");
    // A shell that does not start is not reported: the caller is told to go on. The shell
    // is the sysop's, on the console; the caller's line never gets a command interpreter.
    RunWithHeapShrunk(CommandInterpreter(), "");
    RestoreScreen(Keys.shellScreen);
    WriteLine("\rThank-you for waiting, please continue..\x16\x07");
}

void SwitchSnoop() {
    util::Tone(Terminal.SnoopOn ? 1500 : 2000, 50);
    CurrentAttribute() = 0x07;
    screen::ClrScr();
    Terminal.SnoopOn = !Terminal.SnoopOn;
    // The sysop is told the key that brings the picture back, the one in use.
    if (!Terminal.SnoopOn) {
        std::string name = KeyName(Keys.SnoopKey);
        screen::Write("Hit " + (name.empty() ? std::string("the snoop key") : name) +
                      " to snoop in on caller");
    }
}

}  // namespace

bool CarryOutSysopKey(uint8_t scan) {
    if (scan == Keys.KickOutKey) KickOut();
    if (scan == Keys.HangUpKey) HangUpCall();
    if (scan == Keys.ShellKey) {
        ShellToDos();
        return true;
    }
    // In a local call there is no caller to snoop on: the key is an ordinary one.
    if (scan == Keys.SnoopKey && !Terminal.LocalMode) {
        SwitchSnoop();
        return true;
    }
    return false;
}

std::string KeyName(uint8_t scan) {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (platform::keyboard::AltLetterScan(letter) == scan) return std::string("Alt-") + letter;
    if (scan >= platform::keyboard::kF1 && scan < platform::keyboard::kF1 + 10)
        return std::string("F") + std::to_string(scan - platform::keyboard::kF1 + 1);
    if (scan >= platform::keyboard::kAltF1 && scan < platform::keyboard::kAltF1 + 10)
        return std::string("Alt-F") + std::to_string(scan - platform::keyboard::kAltF1 + 1);
    return {};
}

}  // namespace door
