#include "browse/edit_field.h"

#include <algorithm>

#include "browse/key_reader.h"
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
        KeyCode key = KeyReader.LastKey;
        if (key == kKeyEnter) {
            if (!util::IsBlank(text)) return kFieldConfirmed;
            Bell();
        } else if (key == kKeyEscape) {
            // The key reader took the whole key: an Escape here is the Escape key.
            return kFieldEscaped;
        } else if (key == kKeyBackspace || key == kDelete) {
            if (!text.empty()) {
                text.pop_back();
                Redraw(text, column, row);
            }
            firstKey = false;
        } else if (key < 32 || !IsCharacter(key)) {
            // Control characters are no part of an answer, and some are the terminal
            // output's own codes; keys without a character (the sysop's) neither.
        } else if (firstKey) {
            text.assign(1, static_cast<char>(key));
            Redraw(text, column, row);
            firstKey = false;
        } else if (text.size() >= capacity) {
            Bell();
        } else {
            door::MoveTo(static_cast<uint8_t>(std::min<size_t>(column + text.size(), 255)), row);
            door::PutChar(static_cast<uint8_t>(key));
            text.push_back(static_cast<char>(key));
        }
    }
}

}  // namespace browse
