// The command language of display files: the byte after 15h, and the commands that take
// a parameter.
#include <cstdio>
#include <optional>
#include <string>

#include "door/call.h"
#include "door/display_call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "door/line_input.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/screen.h"
#include "util/text.h"

namespace door {
namespace {

namespace dosfs = platform::dosfs;

// Codes whose command waits for a parameter.
bool TakesParameter(uint8_t code) {
    // These codes are exactly the cases of CarryOutParameter, and none of them is a case in
    // CarryOutCode's switch, so a new code with a parameter goes both here and there.
    switch (code) {
        case 0x12:
        case 0x15:
        case 0x17:
        case 0x18:
        case 0x19:
        case 0x1A:
        case 0x1D:
        case 0x1F:
        case 0x21:
        case 0x22:
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x29:
            return true;
        default:
            return false;
    }
}

// %02d pads a single digit with a zero, so 7 becomes "07"; a longer value is written whole.
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

void WriteNumber(int64_t value) {
    WriteText(std::to_string(value));
}

// A parameter that must be a number; anything else counts as 0.
int32_t Number(const std::string& parameter) {
    // A jump whose offset is not a number thus goes to offset 0, the start of the text.
    return util::ParseWholeNumber(parameter).value_or(0);
}

// A selector value, or nothing when the parameter is not one.
std::optional<int16_t> SelectorNumber(const std::string& parameter) {
    // A value outside the 16-bit range, such as 40000, gives nothing, so the selector codes leave
    // their state alone instead of wrapping it.
    std::optional<int32_t> value = util::ParseWholeNumber(parameter);
    if (!value || *value < INT16_MIN || *value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(*value);
}

// With anyKey set, any key ends the wait. Otherwise the key is upper-cased and looked up in
// allowedKeys, which code 12h stores upper-cased, so a list of "yn" accepts both y and Y. Other
// keys are dropped and the wait goes on.
void KeyWait(DisplayCall& call) {
    for (;;) {
        uint8_t key = GetKey();
        // The first character of a key stands for all of it.
        DropRestOfKey();
        if (call.anyKey ||
            call.allowedKeys.find(static_cast<char>(UpCaseChar(key))) != std::string::npos) {
            call.lastKey = key;
            return;
        }
    }
}

// The program and its arguments: "_" stands for a space, which a parameter cannot hold.
void RunProgram(const std::string& parameter) {
    // The local screen is saved and cleared to a full window in attribute 07h before the program
    // runs, and it is restored afterwards so that the display goes on where it was.
    SaveScreen(Keys.shellScreen);
    platform::screen::Window(1, 1, State.screenWidth, State.screenHeight);
    CurrentAttribute() = 0x07;
    platform::screen::ClrScr();
    std::string line = parameter;
    for (char& c : line)
        if (c == '_') c = ' ';
    size_t space = line.find(' ');
    // Neither is cut to DOS's lengths: the program is a Linux file, and so may be what
    // the arguments name.
    std::string program = line.substr(0, space);
    // The arguments keep their leading space: "prog_a_b" gives "prog" and " a b". With no space,
    // the program runs with no arguments.
    std::string arguments = space == std::string::npos ? "" : line.substr(space);
    // Such a program is the sysop's door for the caller: it talks to the caller itself.
    RunWithHeapShrunk(program, arguments, CallerStreams());
    RestoreScreen(Keys.shellScreen);
}

void StuffOneOf(const std::string& choices) {
    // A parameter ended at once by CR LF is empty, and then no key is stuffed.
    if (choices.empty()) return;
    StuffKeys(std::string(1, choices[Random(static_cast<uint32_t>(choices.size()))]));
}

void StuffText(std::string keys) {
    for (char& c : keys)
        if (c == '|') c = '\r';
    StuffKeys(keys);
}

}  // namespace

// A code that takes a parameter only starts collecting here. HandleByte hands the following bytes
// to Collect, which calls CarryOutParameter once a space or CR LF ends them. The state is reset so
// that nothing of an earlier parameter remains.
void CarryOutCode(DisplayCall& call, uint8_t code) {
    if (TakesParameter(code)) {
        call.collecting = true;
        call.parameterCode = code;
        call.parameter.clear();
        call.collected = 0;
        call.lastCollected = 0;
        return;
    }
    switch (code) {
        case 0x01:
            WriteText(Call.homePhone);
            break;
        case 0x02:
            platform::clock::Delay(500);
            break;
        case 0x03:
            call.stop = true;
            break;
        case 0x04:
            WriteNumber(Call.node);
            break;
        case 0x05:
            WriteText(Call.password);
            break;
        case 0x06:
            WriteText(Call.city);
            break;
        case 0x07:
            WriteText(Call.name);
            break;
        case 0x08:
            WriteNumber(Call.port);
            break;
        case 0x09:
            WriteNumber(Call.security);
            break;
        case 0x0A:
            WriteNumber(Call.speed);
            break;
        case 0x0B:
            WriteText(Call.dataPhone);
            break;
        case 0x0C:
            KeyWait(call);
            break;
        case 0x0D:
            SecondsOfDay();
            // Month first, then day, both padded to two digits, then the year as it stands.
            WriteText(TwoDigits(State.month) + "/" + TwoDigits(State.day) + "/" +
                      std::to_string(State.year));
            break;
        case 0x0E:
            // Widened to 64 bits before subtracting. The result is whole minutes, cut toward zero:
            // 125 seconds left shows 2, and 30 seconds past the end shows 0.
            WriteNumber((int64_t{State.CallEnd} - SecondsOfDay()) / 60);
            break;
        case 0x0F:
            SecondsOfDay();
            WriteText(TwoDigits(State.hour) + ":" + TwoDigits(State.minute) + ":" +
                      TwoDigits(State.second));
            break;
        case 0x10:
            platform::clock::Delay(250);
            break;
        case 0x11:
            platform::clock::Delay(1000);
            break;
        case 0x13:
            call.anyKey = true;
            break;
        case 0x14:
            call.anyKey = false;
            break;
        case 0x16:
            WriteText(std::string(1, static_cast<char>(call.lastKey)));
            break;
        case 0x1B:
            // The rest of the line shows only while input is waiting; HandleByte turns showing on
            // again at the next CR LF.
            call.showing = InputWaiting();
            break;
        case 0x1C:
            FlushInput();
            break;
        case 0x1E:
            call.inputText = LineInput(80, false, "");
            break;
        case 0x20:
            // Goes back to where the last 22h code left off. Mark starts at 0, so with no 22h
            // before it this is the start of the text.
            JumpTo(call, call.mark);
            break;
        case 0x23:
            Display.MorePrompting = true;
            break;
        case 0x24:
            Display.MorePrompting = false;
            break;
        case 0x25:
            WriteText(Call.secondName);
            break;
        default:
            break;  // no such code
    }
}

void CarryOutParameter(DisplayCall& call) {
    const std::string& p = call.parameter;
    switch (call.parameterCode) {
        case 0x12:
            // An empty list lets no key end a 0Ch wait unless 13h has set anyKey.
            call.allowedKeys = UpperCaseText(p);
            break;
        case 0x15:
            call.showing = UpperCaseText(p).find(static_cast<char>(UpCaseChar(call.lastKey))) !=
                           std::string::npos;
            break;
        case 0x17:
            JumpTo(call, Number(p));
            break;
        case 0x18:
            call.showing =
                dosfs::FindFirst(p, dosfs::kAnyFile & ~(dosfs::kDirectory | dosfs::kVolumeId))
                    .has_value();
            break;
        case 0x19:
            call.showing = dosfs::FindFirst(p, dosfs::kDirectory).has_value();
            break;
        case 0x1A:
            dosfs::Delete(p);  // a file that is not there is no error
            break;
        case 0x1D:
            RunProgram(p);
            break;
        case 0x1F:
            call.showing = UpperCaseText(call.inputText) == UpperCaseText(p);
            break;
        case 0x21:
            // The nested file has its own DisplayCall and starts with selector 1, whatever this
            // one holds.
            ShowDisplayFile(p, 1);
            break;
        case 0x22:
            // Collect has already moved position past the terminator, so a later 20h resumes right
            // after this parameter.
            call.mark = call.position;
            JumpTo(call, Number(p));
            break;
        case 0x26:
            if (std::optional<int16_t> n = SelectorNumber(p)) call.showing = *n == call.selector;
            break;
        case 0x27:
            if (std::optional<int16_t> n = SelectorNumber(p)) call.selector = *n;
            break;
        case 0x28:
            StuffOneOf(p);
            break;
        case 0x29:
            StuffText(p);
            break;
        default:
            break;
    }
}

}  // namespace door
