/*
 * Checks the translation between code page 437 bytes and Unicode, in both directions, and the
 * UTF-8 encoder used on the way out. The spot check sends each byte through ToUtf8 and also
 * through ToUnicode followed by EncodeUtf8, so both paths must give the same text. The round-trip
 * test holds the upper half to a one-to-one mapping that FromUnicode inverts, and the last test
 * pins each UTF-8 length boundary.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace cp437 = platform::cp437;

// The rows cover the control range drawn as glyphs, plain ASCII passing through unchanged, 0x7F,
// box-drawing and accented bytes of the upper half, and 0xFF as a no-break space.
TEST(Cp437Table, SpotChecks) {
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {0x00, " "},      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x0A, "◙"},
        {0x0F, "☼"},      {0x10, "►"}, {0x13, "‼"}, {0x15, "§"}, {0x1B, "←"}, {0x1F, "▼"},
        {0x20, " "},      {'A', "A"},  {'~', "~"},  {0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"},
        {0x9B, "¢"},      {0xB0, "░"}, {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xDB, "█"},
        {0xDD, "▌"},      {0xE1, "ß"}, {0xE3, "π"}, {0xF1, "±"}, {0xFB, "√"}, {0xFE, "■"},
        {0xFF, "\u00A0"},
    };
    for (const auto& [c, utf8] : table) {
        EXPECT_EQ(cp437::ToUtf8(c), utf8) << int(c);
        // Both routes must agree for every row, so ToUtf8 cannot drift from the code-point table.
        EXPECT_EQ(cp437::EncodeUtf8(cp437::ToUnicode(c)), utf8) << int(c);
    }
    EXPECT_EQ(cp437::ToUnicode(0xC4), char32_t{0x2500});
    EXPECT_EQ(cp437::ToUnicode(0x01), char32_t{0x263A});
}

// All 128 upper-half bytes must give distinct code points, and FromUnicode must return the very
// byte each one came from.
TEST(Cp437Table, UpperHalfIsOneToOneAndMapsBack) {
    std::set<char32_t> seen;
    for (int c = 0x80; c < 0x100; ++c) {
        char32_t code = cp437::ToUnicode(static_cast<uint8_t>(c));
        EXPECT_TRUE(seen.insert(code).second) << "two bytes show one glyph: " << c;
        EXPECT_EQ(cp437::FromUnicode(code), static_cast<uint8_t>(c)) << c;
    }
    // Typed text never becomes a control code or a character of the lower half.
    EXPECT_FALSE(cp437::FromUnicode(U'☺').has_value());
    // ASCII and characters absent from the table get no byte either.
    EXPECT_FALSE(cp437::FromUnicode(U'A').has_value());
    EXPECT_FALSE(cp437::FromUnicode(U'€').has_value());
}

// Each pair of rows sits on one side of a length step: U+007F is the last one-byte form, U+0080
// the first two-byte form, and so on up to U+10FFFF, the highest code point.
TEST(Cp437Table, Utf8EncodingAtTheLengthBoundaries) {
    EXPECT_EQ(cp437::EncodeUtf8(U'\u007F'), "\x7F");
    EXPECT_EQ(cp437::EncodeUtf8(U'\u0080'), "\xC2\x80");
    EXPECT_EQ(cp437::EncodeUtf8(U'\u07FF'), "\xDF\xBF");
    EXPECT_EQ(cp437::EncodeUtf8(U'\u0800'), "\xE0\xA0\x80");
    EXPECT_EQ(cp437::EncodeUtf8(U'\uFFFF'), "\xEF\xBF\xBF");
    EXPECT_EQ(cp437::EncodeUtf8(U'\U00010000'), "\xF0\x90\x80\x80");
    EXPECT_EQ(cp437::EncodeUtf8(U'\U0010FFFF'), "\xF4\x8F\xBF\xBF");
}
