/*
 * Converts code page 437 bytes to Unicode through one 256-entry table built on first use. The
 * lower half follows fixed rules (00h as a blank, the screen glyphs for 01h-1Fh and 7Fh, ASCII
 * between), and the upper half is asked of iconv one byte at a time. Each glyph is also kept as
 * UTF-8 and, for the upper half, in a reverse map. ToUnicode, ToUtf8 and FromUnicode only read
 * that table; EncodeUtf8 stands alone and Build relies on it.
 */
#include "platform/cp437.h"

#include <iconv.h>

#include <array>
#include <unordered_map>

namespace platform::cp437 {
namespace {

// The PC shows the control codes 01h-1Fh as these glyphs; iconv knows them only as
// control codes, so this part of the table is written out.
constexpr char32_t kControlGlyphs[31] = {
    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼', U'►',
    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
constexpr char32_t kDelGlyph = U'⌂';
constexpr char32_t kUnknown = U'?';

// upperHalf holds only code points of 80h and above, so the '?' given to an unconvertible byte
// never maps back onto a byte.
struct Table {
    std::array<char32_t, 256> unicode{};
    std::array<std::string, 256> utf8;
    std::unordered_map<char32_t, uint8_t> upperHalf;
};

// The upper half comes from the C library's own code page 437 table.
char32_t UpperHalfFromIconv(iconv_t cd, uint8_t c) {
    char in[1] = {static_cast<char>(c)};
    unsigned char out[4];
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Resets the conversion state, so one byte's result never depends on the byte before it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Anything but exactly four bytes of output, one UTF-32 unit, counts as a failed conversion.
    if (done == static_cast<size_t>(-1) || outLeft != 0) return kUnknown;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

Table Build() {
    Table t;
    t.unicode[0] = U' ';
    for (int c = 1; c < 0x20; ++c) t.unicode[c] = kControlGlyphs[c - 1];
    for (int c = 0x20; c < 0x7F; ++c) t.unicode[c] = static_cast<char32_t>(c);
    t.unicode[0x7F] = kDelGlyph;
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    bool haveIconv = cd != reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));
    for (int c = 0x80; c < 0x100; ++c) {
        t.unicode[c] = haveIconv ? UpperHalfFromIconv(cd, static_cast<uint8_t>(c)) : kUnknown;
        // emplace keeps an existing key, so when two bytes give the same code point the lower byte
        // is the one FromUnicode returns.
        if (t.unicode[c] >= 0x80) t.upperHalf.emplace(t.unicode[c], static_cast<uint8_t>(c));
    }
    if (haveIconv) iconv_close(cd);
    for (int c = 0; c < 0x100; ++c) t.utf8[c] = EncodeUtf8(t.unicode[c]);
    return t;
}

const Table& TheTable() {
    // Built once, on the first call of any lookup; a static local is initialised thread-safely.
    static const Table table = Build();
    return table;
}

}  // namespace

char32_t ToUnicode(uint8_t c) {
    return TheTable().unicode[c];
}

const std::string& ToUtf8(uint8_t c) {
    return TheTable().utf8[c];
}

std::optional<uint8_t> FromUnicode(char32_t code) {
    const auto& upper = TheTable().upperHalf;
    auto it = upper.find(code);
    if (it == upper.end()) return std::nullopt;
    return it->second;
}

std::string EncodeUtf8(char32_t code) {
    std::string s;
    auto add = [&s](uint32_t byte) { s.push_back(static_cast<char>(byte)); };
    uint32_t c = static_cast<uint32_t>(code);
    if (c < 0x80) {
        add(c);
    } else if (c < 0x800) {
        add(0xC0 | c >> 6);
        add(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: U+263A gives E2 98 BA, since 263Ah >> 12 is 2, (263Ah >> 6) & 3Fh is 18h and
        // 263Ah & 3Fh is 3Ah.
        add(0xE0 | c >> 12);
        add(0x80 | (c >> 6 & 0x3F));
        add(0x80 | (c & 0x3F));
    } else {
        add(0xF0 | c >> 18);
        add(0x80 | (c >> 12 & 0x3F));
        add(0x80 | (c >> 6 & 0x3F));
        add(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace platform::cp437
