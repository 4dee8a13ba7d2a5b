// The caller's character set on the line: the program's texts are code page 437 bytes; a
// caller on a UTF-8 terminal gets every glyph as its UTF-8 form and types UTF-8, which is
// taken back to code page 437. Column arithmetic above never sees this: only the bytes on
// the line change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::charset {

// True for the bytes that a terminal acts on rather than shows: NUL, bell, backspace,
// tab, line feed, form feed, carriage return and escape. Every other byte, the rest of the
// control range included, is a glyph on a code page 437 terminal.
bool IsControlFunction(uint8_t c);

// Appends the UTF-8 form of the code page 437 bytes to out.
void EncodeUtf8(const uint8_t* data, size_t size, std::string& out);

// Typed UTF-8, one sequence possibly cut across reads.
struct Decoder {
    uint32_t code = 0;
    uint8_t need = 0;  // continuation bytes still to come
};

// Decodes in place: plain ASCII passes, a complete UTF-8 letter becomes its code page 437
// byte where the upper half has it, anything else (a letter code page 437 lacks, broken
// sequences) is dropped. Returns how many bytes are left at the front of bytes.
size_t DecodeUtf8(Decoder& decoder, uint8_t* bytes, size_t size);

}  // namespace platform::charset
