/*
 * Table-style checks of the text helpers: blank tests, word splitting by an exact delimiter set,
 * ASCII-only upper-casing, padding, repeated characters, number formatting and parsing, ceiling
 * rounding and adding a path separator.
 */
#include <gtest/gtest.h>

#include "util/text.h"

namespace {

TEST(IsBlank, OnlySpacesAreBlank) {
    EXPECT_TRUE(util::IsBlank(""));
    EXPECT_TRUE(util::IsBlank("   "));
    EXPECT_FALSE(util::IsBlank(" a "));
    EXPECT_FALSE(util::IsBlank("\t"));
}

// After each word the remaining line starts at the delimiter that ended it, so the " = VALUE,x"
// left over still begins with the space that followed KEY.
TEST(NextWord, SplitsAtDelimitersAndKeepsTheEndingDelimiter) {
    std::string line = "  KEY = VALUE,x";
    EXPECT_EQ(util::NextWord(line), "KEY");
    EXPECT_EQ(line, " = VALUE,x");
    EXPECT_EQ(util::NextWord(line), "VALUE");
    EXPECT_EQ(util::NextWord(line), "x");
    EXPECT_EQ(line, "");
    EXPECT_EQ(util::NextWord(line), "");
}

// Code 130 is below 154, so it stays inside the word. Code 200 is in the delimiter range, so it
// splits the word.
TEST(NextWord, TildeSplitsAndTheHighCodesFollowTheTable) {
    std::string line = "A~B";
    EXPECT_EQ(util::NextWord(line), "A");
    EXPECT_EQ(util::NextWord(line), "B");

    std::string withWordChar = std::string("AB") + char(130) + "CD";
    EXPECT_EQ(util::NextWord(withWordChar), std::string("AB") + char(130) + "CD");

    std::string withDelimiter = std::string("AB") + char(200) + "CD";
    EXPECT_EQ(util::NextWord(withDelimiter), "AB");
    EXPECT_EQ(util::NextWord(withDelimiter), "CD");
}

// The delimiters are every code up to 32, the three characters ',', '=' and '~', 127, and every
// code from 154 up.
TEST(WordDelimiters, ExactSet) {
    for (int c = 0; c < 256; ++c) {
        bool expected = c <= 32 || c == ',' || c == '=' || c == '~' || c == 127 || c >= 154;
        EXPECT_EQ(util::IsWordDelimiter(static_cast<uint8_t>(c)), expected) << c;
    }
}

// Byte 0x84 is above the ASCII letters and is left as it is, and so is '{', which comes right
// after 'z'.
TEST(UpperCase, OnlyAsciiLetters) {
    std::string s = "abc-xyz{";
    util::UpperCaseInPlace(s);
    EXPECT_EQ(s, "ABC-XYZ{");
    std::string national = std::string("\x84") + "a";
    EXPECT_EQ(util::UpperCased(national), std::string("\x84") + "A");
    std::string empty;
    util::UpperCaseInPlace(empty);
    EXPECT_EQ(empty, "");
}

// The width is a minimum: "42" padded to 6 gets four leading spaces, while a 7-character string is
// returned unchanged.
TEST(PadLeft, PadsButNeverCuts) {
    std::string a = "42";
    util::PadLeft(a, 6);
    EXPECT_EQ(a, "    42");
    std::string b = "1234567";
    util::PadLeft(b, 6);
    EXPECT_EQ(b, "1234567");
}

TEST(RepeatChar, Counts) {
    EXPECT_EQ(util::RepeatChar('.', 0), "");
    EXPECT_EQ(util::RepeatChar('\xC4', 3), "\xC4\xC4\xC4");
    EXPECT_EQ(util::RepeatChar(' ', 255).size(), 255u);
}

// Halves round away from zero (2.5 gives "3", -2.5 gives "-3", 0.5 gives "1") and trailing zeros
// are dropped ("99", "5.5"). The table also fixes that 123.456 with two decimals shows as "123".
TEST(FormatNumber, Table) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1536, 0, "1536"},    {2.5, 0, "3"},          {0.5, 0, "1"},   {0, 0, "0"},
        {-7.2, 0, "-7"},      {-2.5, 0, "-3"},        {5.5, 2, "5.5"}, {99, 2, "99"},
        {100, 2, "100"},      {123.456, 2, "123"},    {0, 2, "0"},     {0.25, 2, "0.25"},
        {1.2345, 3, "1.235"}, {1e9, 0, "1000000000"}, {0.4, 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::FormatNumber(c.value, static_cast<int16_t>(c.decimals)), c.text)
            << c.value << " d=" << c.decimals;
}

// A true ceiling: 1024/1024 stays 1, while 1025/1024 becomes 2, and any amount above zero gives at
// least 1.
TEST(RoundUp, CeilingForKilobytes) {
    EXPECT_EQ(util::RoundUp(0), 0);
    EXPECT_EQ(util::RoundUp(0.001), 1);
    EXPECT_EQ(util::RoundUp(3.0), 3);
    EXPECT_EQ(util::RoundUp(1.0 / 1024), 1);
    EXPECT_EQ(util::RoundUp(1024.0 / 1024), 1);
    EXPECT_EQ(util::RoundUp(1025.0 / 1024), 2);
}

// Leading spaces, a sign and a '$' hex prefix are accepted, but trailing spaces are not. Decimal
// input must fit in int32, while "$FFFFFFFF" wraps to -1.
TEST(ParseWholeNumber, Table) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"12", true, 12},         {"  12", true, 12},
        {"+7", true, 7},          {"-7", true, -7},
        {"$1F", true, 31},        {"$ff", true, 255},
        {"", false, 0},           {"  ", false, 0},
        {"12 ", false, 0},        {"1x", false, 0},
        {"x", false, 0},          {"$", false, 0},
        {"-", false, 0},          {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"$FFFFFFFF", true, -1},
    };
    for (const Case& c : cases) {
        std::optional<int32_t> v = util::ParseWholeNumber(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
        // The value is compared only when parsing was both expected and achieved, so a wrong
        // has_value is reported once.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

// A name without a slash, such as "NODE2" or "C:", gets a backslash. Paths using '/' get '/'.
// Empty and blank strings stay unchanged, as does a path that already ends in its separator.
TEST(AddSeparator, DosAndPosixPaths) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\RA", "C:\\RA\\"},
        {"C:\\RA\\", "C:\\RA\\"},
        {"/srv/bbs", "/srv/bbs/"},
        {"/srv/bbs/", "/srv/bbs/"},
        {"", ""},
        {"  ", "  "},
        {"NODE2", "NODE2\\"},
        {"C:", "C:\\"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        util::AddSeparator(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

}  // namespace
