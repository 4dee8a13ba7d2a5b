// Display files: text with AVATAR codes and an embedded command language.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

struct DisplayState {
    bool MorePrompting = false;
    uint8_t PageLength = 24;
    // Display files being shown, one inside the other.
    int depth = 0;
};
extern DisplayState Display;

// Files shown inside one another, at most; a file that shows itself stops there.
constexpr int kMaxDisplayNesting = 8;

// Shows the file with the selector; returns at its end, on a stop, or after an error
// message.
void ShowDisplayFile(std::string_view name, int16_t selector);

}  // namespace door
