// The caller's keys as they come off the line. This is the one place where the caller's
// bytes become keys, so that nothing a caller sends can pass for a key of the sysop's
// keyboard: a NUL is never a key and never starts one (it can only be the code of an
// AVATAR terminal's Home key, 16h 00h), and a sequence comes as one key whatever terminal
// sent it and however its bytes were spread over time:
//
//   a character            itself (the LF or NUL after a CR is no key: CR LF and CR NUL
//                          are one Enter)
//   cursor up, down        ESC "[A", ESC "[B"  (also Page Up and Page Down)
//   cursor right, left     ESC "[C", ESC "[D"
//   home, end              ESC "[H", ESC "[K"
//   insert, delete         16h 09h, 7Fh
//   an AVATAR cursor key   16h and its code
//   Escape                 ESC alone, when nothing followed it in time
//   ESC and a character    ESC and that character (a terminal's Alt or Meta key)
//   any other sequence     ESC "[~", which means nothing to any reader
//
// The ANSI forms of today's terminals (ESC "[1~", ESC "OA", ESC "[1;5A", ...) are read
// into these.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// How long the rest of a key sequence may take after each of its bytes. At 300 bits per
// second a byte takes 33 ms; a busy host or a network can hold back the rest of a burst
// for a few tens of milliseconds more. A lone Escape is acted on this much later, which
// no one notices.
constexpr uint32_t kSequenceGapMs = 150;

// The caller's line as the key reading takes it apart.
struct CallerLine {
    std::string held;          // bytes taken off the line and not yet made into keys
    bool afterReturn = false;  // the last byte was CR: a LF next belongs to it
};

// True when a key from the caller's line is waiting. Bytes that are no key are dropped on
// the way, so that a wait does not wake for them.
bool CallerKeyWaiting();

// The next key from the caller's line, in the form above; a sequence is read to its end,
// waiting up to kSequenceGapMs for each of its bytes. Empty when no key is waiting.
std::string ReadCallerKey();

// Reads and drops the keys waiting on the line, each to its end, so that a sequence cut
// by a purge never leaves its last bytes behind as keys of their own.
void DropWaitingCallerKeys();

}  // namespace door
