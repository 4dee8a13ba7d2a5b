#include <string>

#include "door/terminal.h"

namespace door {
namespace {

// ANSI colour parameters by PC colour number (PC order: blue is 1, red is 4).
constexpr const char* kForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

void AddParameter(std::string& text, const char* parameter) {
    if (text.back() != '[') text += ';';
    text += parameter;
}

// Intensity and blink have no parameters of their own to switch them off: a reset is
// sent and what remains is added again.
std::string AnsiColour(uint8_t c, uint8_t last) {
    std::string text = "\x1b[";
    if (c == 0x07) {
        AddParameter(text, "0");
        return text + "m";
    }
    if ((c & 0x08) != (last & 0x08)) {
        if (c & 0x08) {
            AddParameter(text, "1");
        } else {
            last = 0x07;
            text = "\x1b[0";
        }
    }
    if ((c & 0x80) != (last & 0x80)) {
        if (c & 0x80) {
            AddParameter(text, "5");
        } else {
            last = 0x07;
            text = "\x1b[0";
            if (c & 0x08) AddParameter(text, "1");
        }
    }
    if ((c & 0x07) != (last & 0x07)) AddParameter(text, kForeground[c & 0x07]);
    // The whole high nibble: switching blink on repeats the background.
    if ((c & 0xF0) != (last & 0xF0)) AddParameter(text, kBackground[(c >> 4) & 0x07]);
    return text + "m";
}

std::string AvatarColour(uint8_t c) {
    std::string text = {'\x16', '\x01', static_cast<char>(c & 0x7F)};
    if (c & 0x80) text += "\x16\x02";
    return text;
}

}  // namespace

std::string ColourCode() {
    uint8_t c = CurrentAttribute();
    if (c == Terminal.LastSentAttribute) return {};
    std::string code = Terminal.emulation == Emulation::Ansi
                           ? AnsiColour(c, Terminal.LastSentAttribute)
                           : AvatarColour(c);
    Terminal.LastSentAttribute = c;
    return code;
}

}  // namespace door
