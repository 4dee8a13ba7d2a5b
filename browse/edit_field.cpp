#include "browse/edit_field.h"

#include <algorithm>

#include "browse/key_reader.h"
#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/screen.h"

namespace browse {

namespace {

// The backspace key of many terminals.
constexpr uint8_t kDelete = 127;

void Bell() {
    door::WriteText("\a");
}

// Writes the text at the field's start and clears what was behind it.
void Redraw(const std::string& text, uint8_t column, uint8_t row) {
    door::MoveTo(column, row);
    door::WriteText(text);
    door::ClearToEol();
}

}  // namespace

int EditField(std::string& text, size_t capacity) {
    if (capacity > util::kMaxText) capacity = util::kMaxText;
    if (text.size() > capacity) text.resize(capacity);
    auto column = static_cast<uint8_t>(platform::screen::WhereX());
    auto row = static_cast<uint8_t>(platform::screen::WhereY());
    door::WriteText(text);
    bool firstKey = true;
    bool keyRead = false;
    for (;;) {
        // Only what was typed before the question is thrown away.
        WaitForKey(false, keyRead);
        keyRead = true;
        uint8_t key = KeyReader.LastKey;
        if (key == kKeyEnter) {
            if (!util::IsBlank(text)) return kFieldConfirmed;
            Bell();
        } else if (key == kKeyEscape) {
            // The rest of an escape sequence that meant nothing to the key reader.
            if (!door::InputWaiting()) return kFieldEscaped;
            while (door::InputWaiting()) door::GetKey();
        } else if (key == kKeyBackspace || key == kDelete) {
            if (!text.empty()) {
                text.pop_back();
                Redraw(text, column, row);
            }
            firstKey = false;
        } else if (key < 32) {
            // Control characters are no part of an answer, and some are the terminal
            // output's own codes.
        } else if (firstKey) {
            text.assign(1, static_cast<char>(key));
            Redraw(text, column, row);
            firstKey = false;
        } else if (text.size() >= capacity) {
            Bell();
        } else {
            door::MoveTo(static_cast<uint8_t>(std::min<size_t>(column + text.size(), 255)), row);
            door::PutChar(key);
            text.push_back(static_cast<char>(key));
        }
    }
}

}  // namespace browse
