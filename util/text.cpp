/*
 * String helpers for fixed-width host text: cutting, splitting words, ASCII upper-casing, padding,
 * formatting and parsing numbers, and choosing path separators.
 */
#include "util/text.h"

#include <cmath>
#include <cstdio>

namespace util {

std::string Cut(std::string_view text, size_t max) {
    return std::string(text.substr(0, std::min(text.size(), max)));
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ') return false;
    return true;
}

bool IsWordDelimiter(uint8_t c) {
    // Control characters, space, 127, every byte from 154 up, ',', '=' and '~' all split words.
    return c <= 32 || c == ',' || c == '=' || c == '~' || c == 127 || c >= 154;
}

std::string NextWord(std::string& line) {
    size_t start = 0;
    while (start < line.size() && IsWordDelimiter(static_cast<uint8_t>(line[start]))) ++start;
    size_t end = start;
    while (end < line.size() && !IsWordDelimiter(static_cast<uint8_t>(line[end]))) ++end;
    std::string word = line.substr(start, end - start);
    // The word and the delimiters before it are removed; the delimiter after it stays for the next
    // call. A line of delimiters only gives an empty word and is emptied.
    line.erase(0, end);
    return word;
}

void UpperCaseInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string UpperCased(std::string_view text) {
    std::string copy(text);
    UpperCaseInPlace(copy);
    return copy;
}

void PadLeft(std::string& text, uint8_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
}

std::string RepeatChar(char c, uint8_t count) {
    return std::string(count, c);
}

std::string FormatNumber(double value, int16_t decimals) {
    double magnitude = std::fabs(value);
    double m = magnitude == 0.0 ? 0.0 : std::log10(magnitude);
    // Decimals appear only when log10 of the magnitude is below decimals: (1234.5678, 2) has log10
    // about 3.09, so it gives "1235"; (3.14159, 2) gives "3.14".
    int digits = m < decimals ? std::max<int>(decimals, 0) : 0;
    // Round half away from zero on the magnitude, then put the sign back.
    double scale = std::pow(10.0, digits);
    double rounded = std::floor(magnitude * scale + 0.5);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    std::string text = buffer;
    if (digits > 0) {
        // Pads so a digit precedes the point: 0.05 with 2 decimals rounds to "5", becomes "005",
        // then "0.05".
        if (text.size() <= static_cast<size_t>(digits))
            text.insert(0, digits + 1 - text.size(), '0');
        text.insert(text.end() - digits, '.');
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A negative value that rounds to zero prints as "0", not "-0".
    if (value < 0 && text != "0") text.insert(text.begin(), '-');
    return Cut(text);
}

int32_t RoundUp(double value) {
    // Whole values come back unchanged; 2.3 gives trunc(3.3) = 3.
    if (value == std::trunc(value)) return static_cast<int32_t>(value);
    return static_cast<int32_t>(std::trunc(value + 1.0));
}

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    // Only spaces, or a sign or '$' without digits, is rejected; so is any later space or other
    // non-digit.
    if (i >= text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Hexadecimal may spell the whole 32-bit pattern ($FFFFFFFF is -1).
        if (value > (hex ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
    }
    // A pattern above 0x7FFFFFFF wraps to negative: $FFFFFFFF becomes -1, and "-$FFFFFFFF" gives
    // 1.
    if (hex) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative) value = -value;
    // Decimal lets 2147483648 through the loop so that -2147483648 parses; without '-' it fails
    // here.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

char SeparatorFor(std::string_view dir) {
    // An empty directory, or one holding a '\\', gets '\\'.
    bool posix = dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos;
    return posix ? '/' : '\\';
}

void AddSeparator(std::string& dir) {
    if (IsBlank(dir)) return;
    char last = dir.back();
    if (last != '\\' && last != '/') dir += SeparatorFor(dir);
}

}  // namespace util
