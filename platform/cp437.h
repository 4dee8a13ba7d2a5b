// Code page 437, the PC's character set, in Unicode: the one table for every place that
// shows the program's texts (kept in code page 437 bytes) on a Unicode terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::cp437 {

// The code point of the glyph the PC shows for the byte. The control codes 01h-1Fh and
// 7Fh are the PC's screen glyphs (01h is U+263A, 7Fh is U+2302); 00h shows as a blank.
char32_t ToUnicode(uint8_t c);

// The same glyph as UTF-8.
const std::string& ToUtf8(uint8_t c);

// The byte of the upper half (80h-FFh) whose glyph the code point is; nothing for a code
// point that the upper half lacks. Text typed on a Unicode terminal maps back through
// this, never onto a control code.
std::optional<uint8_t> FromUnicode(char32_t code);

// UTF-8 of one code point (U+0000 to U+10FFFF).
std::string EncodeUtf8(char32_t code);

}  // namespace platform::cp437
