// The output operations: the local screen when output is shown there, and the caller's
// terminal in its emulation.
#include <string>
#include <string_view>

#include "comms/port.h"
#include "door/call.h"
#include "door/terminal.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "util/text.h"

namespace door {

TerminalState Terminal;

namespace {

namespace screen = platform::screen;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kClearScreen = 0x0C;
constexpr uint8_t kAvatarLead = 0x16;
constexpr uint8_t kAvatarRepeat = 0x19;
// The port layer takes texts of up to this many characters.
constexpr size_t kMaxPortText = 255;
// A repeat inside a repeat is carried out; deeper ones are dropped, so that nested
// patterns cannot multiply into endless output.
constexpr uint8_t kMaxRepeatDepth = 2;

bool ShownLocally() {
    return Terminal.LocalMode || Terminal.SnoopOn;
}

// Hands bytes to the port layer unless the call is local. Only a long repeat code is
// ever longer than one text; it goes in pieces that arrive as one stream.
void Send(std::string_view bytes) {
    if (Terminal.LocalMode) return;
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, kMaxPortText);
        comms::SendText(piece);
        bytes.remove_prefix(piece.size());
    }
}

char Chr(int value) {
    return static_cast<char>(static_cast<uint8_t>(value));
}

bool IsAnsi() {
    return Terminal.emulation == Emulation::Ansi;
}

// A relative move: the local cursor (a target outside the window leaves it), then the
// caller's code. The AVATAR form is the repeat of the one-step move, even for 1.
void RelativeMove(int dx, int dy, char ansiFinal, char avatarCommand, uint8_t n) {
    if (ShownLocally()) screen::GotoXY(screen::WhereX() + dx, screen::WhereY() + dy);
    if (IsAnsi())
        Send("\x1b[" + std::to_string(n) + ansiFinal);
    else
        Send(std::string{'\x16', '\x19', '\x02', '\x16', avatarCommand, Chr(n)});
}

// The length a sequence needs, from what it holds so far.
size_t NeededLength(const std::string& seq) {
    if (seq.size() < 2) return 2;
    auto command = static_cast<uint8_t>(seq[1]);
    if (static_cast<uint8_t>(seq[0]) == kAvatarRepeat || command == 0x01) return 3;
    if (command == 0x08) return 4;
    if (command == kAvatarRepeat) return seq.size() < 3 ? 3 : 4 + static_cast<uint8_t>(seq[2]);
    return 2;
}

// A complete AVATAR sequence, carried out.
void CarryOut(const std::string& seq) {
    if (seq.size() < NeededLength(seq)) return;
    auto at = [&seq](size_t i) { return static_cast<uint8_t>(seq[i]); };
    if (at(0) == kAvatarRepeat) {
        RepeatPattern(seq.substr(1, 1), at(2));
        return;
    }
    switch (at(1)) {
        case 0x01:
            CurrentAttribute() = at(2);
            break;
        case 0x02:
            CurrentAttribute() |= 0x80;
            break;
        case 0x03:
            CursorUp(1);
            break;
        case 0x04:
            CursorDown(1);
            break;
        case 0x05:
            CursorLeft(1);
            break;
        case 0x06:
            CursorRight(1);
            break;
        case 0x07:
            ClearToEol();
            break;
        case 0x08:
            MoveTo(at(3), at(2));  // row first in the sequence
            break;
        case 0x19: {
            size_t length = at(2);
            RepeatPattern(seq.substr(3, length), at(3 + length));
            break;
        }
        default:
            break;
    }
}

void Collect(uint8_t c) {
    AvatarCollector& col = Terminal.collector;
    col.text.push_back(static_cast<char>(c));
    size_t length = col.text.size();
    auto lead = static_cast<uint8_t>(col.text[0]);
    if (lead == kAvatarLead && length == 3 && static_cast<uint8_t>(col.text[1]) == kAvatarRepeat) {
        col.remaining = static_cast<int16_t>(c + 1);  // the pattern, then the count
    } else if (lead == kAvatarRepeat && length == 2) {
        col.remaining = 1;  // the count
    } else if (lead == kAvatarLead && length == 2) {
        if (c == 0x01)
            col.remaining = 1;
        else if (c >= 0x02 && c <= 0x07)
            col.remaining = 0;
        else if (c == 0x08)
            col.remaining = 2;
        else if (c == kAvatarRepeat)
            col.remaining = 255;  // replaced by the pattern length
        else
            col.remaining = -1;  // not a command: dropped unseen
    }
    if (col.remaining == 0) {
        // Carrying out may write (and reset the collector): work on a copy.
        std::string seq = col.text;
        CarryOut(seq);
        // The sequence is done, and with it whatever a repeated pattern left half
        // collected: its count must not be taken for this sequence's.
        Terminal.collector = AvatarCollector{};
        return;
    }
    --col.remaining;
    if (col.remaining < 0) {
        col.text.clear();
        col.collecting = false;
    }
}

}  // namespace

void PutChar(uint8_t c) {
    if (!Terminal.LocalMode) {
        if (Terminal.outputPolls == 0 && !comms::CarrierDetect()) CarrierLost();
        ++Terminal.outputPolls;
    }
    if (Terminal.collector.collecting) {
        Collect(c);
        return;
    }
    if (c == kClearScreen) {
        ClearScreen();
        return;
    }
    if (c == kAvatarLead || c == kAvatarRepeat) {
        Terminal.collector.collecting = true;
        Terminal.collector.text.assign(1, static_cast<char>(c));
        return;
    }
    if (c == kBell) {
        // The sysop hears the bell only in a local call.
        if (Terminal.LocalMode) screen::WriteChar(c);
    } else if (ShownLocally()) {
        screen::WriteChar(c);
    }
    if (!Terminal.LocalMode) {
        std::string text = ColourCode();
        text.push_back(static_cast<char>(c));
        Send(text);
    }
}

void WriteText(std::string_view s) {
    for (char c : s) PutChar(static_cast<uint8_t>(c));
}

void WriteLine(std::string_view s) {
    WriteText(s);
    WriteText("\r\n");
}

void ClearScreen() {
    if (ShownLocally()) screen::ClrScr();
    if (!Terminal.LocalMode) {
        std::string code = ColourCode();
        if (!code.empty()) Send(code);
        // Most terminals clear without homing the cursor.
        Send(IsAnsi() ? "\x1b[2J\x1b[H" : "\x0c");
    }
    Terminal.LastSentAttribute = 0x80;
}

void ClearToEol() {
    if (ShownLocally()) screen::ClrEol();
    Send(IsAnsi() ? "\x1b[K" : "\x16\x07");
}

void MoveTo(uint8_t column, uint8_t row) {
    if (ShownLocally()) screen::GotoXY(column, row);
    if (IsAnsi())
        Send("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    else
        Send(std::string{'\x16', '\x08', Chr(row), Chr(column)});
}

void MoveToColumn(uint8_t column) {
    // Column 0 is no column; it is taken as the first.
    int right = column > 0 ? column - 1 : 0;
    if (IsAnsi()) {
        // ESC [0C moves one column on every ANSI terminal: the first column is CR alone.
        Send(right == 0 ? std::string("\r") : "\r\x1b[" + std::to_string(right) + "C");
    } else {
        Send(std::string{'\r', '\x16', '\x19', '\x02', '\x16', '\x06', Chr(right)});
    }
    if (ShownLocally()) screen::GotoXY(right + 1, screen::WhereY());
}

void CursorUp(uint8_t n) {
    RelativeMove(0, -n, 'A', '\x03', n);
}

void CursorDown(uint8_t n) {
    RelativeMove(0, n, 'B', '\x04', n);
}

void CursorLeft(uint8_t n) {
    RelativeMove(-n, 0, 'D', '\x05', n);
}

void CursorRight(uint8_t n) {
    RelativeMove(n, 0, 'C', '\x06', n);
}

void RepeatPattern(std::string_view pattern, uint8_t count) {
    Terminal.collector = AvatarCollector{};
    if (pattern == "\x16\x05") return CursorLeft(count);
    if (pattern == "\x16\x06") return CursorRight(count);
    if (pattern == "\x16\x03") return CursorUp(count);
    if (pattern == "\x16\x04") return CursorDown(count);
    if (Terminal.repeatDepth >= kMaxRepeatDepth) return;
    // The pattern may lie in a text that writing changes.
    std::string copy = util::Cut(pattern);
    ++Terminal.repeatDepth;
    auto writeEach = [&copy, count]() {
        for (int i = 0; i < count; ++i)
            for (char c : copy) PutChar(static_cast<uint8_t>(c));
    };
    if (IsAnsi()) {
        writeEach();
    } else {
        if (!Terminal.LocalMode) {
            std::string text = ColourCode();
            if (copy.size() == 1)
                text += std::string{'\x19', copy[0], Chr(count)};
            else
                text += std::string{'\x16', '\x19', Chr(static_cast<int>(copy.size()))} + copy +
                        Chr(count);
            Send(text);
        }
        if (ShownLocally()) {
            bool wasLocal = Terminal.LocalMode;
            Terminal.LocalMode = true;
            writeEach();
            Terminal.LocalMode = wasLocal;
        }
    }
    --Terminal.repeatDepth;
}

void ShowLocalLine(uint8_t attr, std::string_view text) {
    screen::TextAttr() = attr;
    screen::Write(std::string(text));
    screen::Write("\r\n");
    platform::console::SysopMessage(text);
}

}  // namespace door
