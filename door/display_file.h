// Display files: text with AVATAR codes and an embedded command language.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

struct DisplayState {
    bool MorePrompting = false;
    uint8_t PageLength = 24;
};
extern DisplayState Display;

// Shows the file with the selector; returns at its end, on a stop, or after an error
// message.
void ShowDisplayFile(std::string_view name, int16_t selector);

}  // namespace door
