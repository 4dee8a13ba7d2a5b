// Terminal output: every character goes to the local screen and, encoded for the caller's
// emulation, to the caller. AVATAR codes inside texts are the program's own markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace door {

enum class Emulation { Ansi, Avatar };

// An AVATAR sequence being collected by PutChar: its lead character (16h or 19h) first.
struct AvatarCollector {
    bool collecting = false;
    std::string text;
    int16_t remaining = 0;
};

struct TerminalState {
    Emulation emulation = Emulation::Ansi;
    uint8_t LastSentAttribute = 0;
    bool LocalMode = true;
    bool SnoopOn = true;
    uint8_t outputPolls = 0;
    AvatarCollector collector;
    // Repeats being carried out inside one another (a pattern may hold a repeat).
    uint8_t repeatDepth = 0;
};
extern TerminalState Terminal;

// The colour of the next character written: the local screen's own text attribute, which
// the output operations also encode for the caller.
inline uint8_t& CurrentAttribute() {
    return platform::screen::TextAttr();
}

// The text that makes the caller's terminal use CurrentAttribute, recorded as sent; empty
// when the caller already has it.
std::string ColourCode();

void PutChar(uint8_t c);
void WriteText(std::string_view s);
void WriteLine(std::string_view s);
void ClearScreen();
void ClearToEol();
void MoveTo(uint8_t column, uint8_t row);
void MoveToColumn(uint8_t column);
void CursorUp(uint8_t n);
void CursorDown(uint8_t n);
void CursorLeft(uint8_t n);
void CursorRight(uint8_t n);
void RepeatPattern(std::string_view pattern, uint8_t count);

// True while PutChar is in the middle of an AVATAR sequence.
inline bool CollectingAvatar() {
    return Terminal.collector.collecting;
}

// A message for the sysop: the text and a line end on the local screen only, in the
// attribute given.
void ShowLocalLine(uint8_t attr, std::string_view text);

}  // namespace door
