// Text helpers shared by every module. Texts are byte strings in code page 437 of at most
// 255 characters (the host's counted strings); longer results are cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

constexpr size_t kMaxText = 255;

// The text cut to at most max characters.
std::string Cut(std::string_view text, size_t max = kMaxText);

// True for the empty text and for a text of spaces only (a tab is not a space).
bool IsBlank(std::string_view text);

// True for the characters that separate words: codes 0 to 32, ",", "=", "~", 127 and
// 154 to 255. Codes 128 to 153 are word characters.
bool IsWordDelimiter(uint8_t c);

// Skips leading delimiters, returns the word that follows and removes both from the
// line; the delimiter that ended the word stays at the front of the line.
std::string NextWord(std::string& line);

// "a" to "z" become "A" to "Z"; every other character is left alone.
void UpperCaseInPlace(std::string& text);
std::string UpperCased(std::string_view text);

// Right-justifies in place with spaces up to the width; a longer text is not cut.
void PadLeft(std::string& text, uint8_t width);

std::string RepeatChar(char c, uint8_t count);

// The value with the given decimals when its magnitude (log10) is below them, else as a
// whole number; rounded half away from zero; trailing zeros and point removed.
std::string FormatNumber(double value, int16_t decimals);

// The value when whole, else value + 1 truncated toward zero (the ceiling for the
// non-negative values callers pass).
int32_t RoundUp(double value);

// A whole number as typed by a sysop or a host: leading blanks allowed, an optional sign,
// decimal digits or "$" and hexadecimal digits, nothing after. Nothing when the text is
// not such a number or does not fit 32 bits.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// The separator to append to a directory: "/" for a path written the POSIX way (it holds
// "/" and no "\"), else "\".
char SeparatorFor(std::string_view dir);

// Appends a directory separator unless the text is blank or already ends in one: "\"
// for DOS paths, "/" for a path written the POSIX way (it holds "/" and no "\").
void AddSeparator(std::string& dir);

}  // namespace util
