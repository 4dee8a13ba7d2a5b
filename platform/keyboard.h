// The local keyboard as a PC delivers it: a character, or 0 followed by a scan code for
// the extended keys (F1 to F10, Alt-letters, Alt-F1 to Alt-F10, cursor keys, Home, End,
// Insert, Delete), through a keyboard buffer that can be emptied.
#pragma once

#include <cstdint>

namespace platform::keyboard {

// PC scan codes of the extended keys the console produces.
enum : uint8_t {
    kF1 = 0x3B,  // F2..F10 follow: 0x3C..0x44
    kHome = 0x47,
    kUp = 0x48,
    kPageUp = 0x49,
    kLeft = 0x4B,
    kRight = 0x4D,
    kEnd = 0x4F,
    kDown = 0x50,
    kPageDown = 0x51,
    kInsert = 0x52,
    kDelete = 0x53,
    kAltF1 = 0x68,  // Alt-F2..Alt-F10 follow: 0x69..0x71
};

// Scan code of Alt with a letter A..Z, 0 for anything else.
uint8_t AltLetterScan(char letter);

// True when a key is waiting (the console is read first).
bool KeyPressed();
// True when a key is in the buffer already, without reading the console.
bool KeyBuffered();
// Next key: the character, or 0 for an extended key, whose scan code the next call
// returns. Waits for a key when none is waiting.
uint8_t ReadKey();
// Empties the keyboard buffer.
void Flush();

// Puts a key into the buffer, as the keyboard hardware does: scan 0 for a plain
// character, ch 0 with a scan code for an extended key. A full buffer drops the key.
void Push(uint8_t ch, uint8_t scan);

}  // namespace platform::keyboard
