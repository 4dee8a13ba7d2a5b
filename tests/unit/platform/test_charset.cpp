/*
 * Checks the conversion between code page 437 and UTF-8 in both directions. Glyph bytes become
 * UTF-8 while control functions pass through unchanged. Typed UTF-8 comes back as single code page
 * bytes, and characters the page lacks or broken sequences are dropped. Encode wraps the one-shot
 * encoder. Decode runs one Decoder over successive pieces and keeps from each piece only the
 * prefix the call reports, so a sequence split between pieces must still decode the same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"

namespace {

std::string Encode(const std::string& cp437) {
    std::string out;
    platform::charset::EncodeUtf8(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(),
                                  out);
    return out;
}

// Decodes the input cut into pieces at the given points.
std::string Decode(const std::string& utf8, const std::vector<size_t>& cuts = {}) {
    platform::charset::Decoder decoder;
    std::string out;
    size_t from = 0;
    // The input's end is added as the last cut, so with no cuts the whole string is a single
    // piece.
    std::vector<size_t> ends = cuts;
    ends.push_back(utf8.size());
    for (size_t end : ends) {
        std::string piece = utf8.substr(from, end - from);
        // DecodeUtf8 rewrites the piece in place and returns how many leading bytes are output;
        // the same decoder carries an unfinished sequence over into the next piece.
        size_t kept = platform::charset::DecodeUtf8(
            decoder, reinterpret_cast<uint8_t*>(piece.data()), piece.size());
        out += piece.substr(0, kept);
        from = end;
    }
    return out;
}

TEST(Charset, SendsGlyphsAsUtf8AndControlFunctionsAsTheyAre) {
    struct Case {
        std::string cp437;
        std::string utf8;
    };
    const Case cases[] = {
        {"Plain text 123", "Plain text 123"},
        {"\x1b[1;33mX\r\n", "\x1b[1;33mX\r\n"},
        {"\x07\x08\x09\x0c", "\x07\x08\x09\x0c"},
        {"\xc4\xc4\xb3\xda", "──│┌"},
        {"\xfb", "√"},
        {"\xdb\xb0", "█░"},
        {"\x82\x94\x81", "éöü"},
        {"\x10\x11\x1e\x1f", "►◄▲▼"},
        {"\x01\x7f", "☺⌂"},
        {std::string("\xff", 1), "\xc2\xa0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(c.cp437), c.utf8) << c.utf8;
}

TEST(Charset, TakesTypedUtf8BackToCodePage437) {
    struct Case {
        std::string utf8;
        std::string cp437;
    };
    const Case cases[] = {
        {"abc\r", "abc\r"},
        {"\x1b[A", "\x1b[A"},
        {"é", "\x82"},
        {"Müller", "M\x81ller"},
        {"½ß", "\xab\xe1"},
        // Letters code page 437 lacks, and broken sequences, are no keys.
        {"€x", "x"},
        {"日本a", "a"},
        {"\xc3", ""},
        {"\xc3z", "z"},
        {"\x80\xbfq", "q"},
        {"\xf8\x88\x80\x80\x80w", "w"},
        // The glyphs of the control codes never come back as control keys.
        {"►\x1b", "\x1b"},
        // An overlong form of an ASCII letter is no letter.
        {"\xc1\x81", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.utf8), c.cp437) << c.utf8;
}

TEST(Charset, ASequenceCutAnywhereDecodesTheSame) {
    const std::string typed = "aé─√ Müller½\r";
    const std::string whole = Decode(typed);
    ASSERT_EQ(whole, "a\x82\xc4\xfb M\x81ller\xab\r");
    // Single cuts from 1 to size-1 land inside each multi-byte letter (é, ─, √, ½) at every
    // possible byte, and the last check feeds one byte per piece.
    for (size_t cut = 1; cut < typed.size(); ++cut)
        EXPECT_EQ(Decode(typed, {cut}), whole) << "cut at " << cut;
    std::vector<size_t> every;
    for (size_t i = 1; i < typed.size(); ++i) every.push_back(i);
    EXPECT_EQ(Decode(typed, every), whole);
}

}  // namespace
