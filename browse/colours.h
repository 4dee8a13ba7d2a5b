// The configured colours as the list screens apply them.
#pragma once

#include <string>

#include "door/terminal.h"
#include "host/config.h"

namespace browse {

// The entry's foreground on its background.
inline void Use(const host::Colour& colour) {
    host::SetColours(colour.fg, colour.bg);
}
// The entry's highlight (key letters, the keyword) on its background.
inline void UseHighlight(const host::Colour& colour) {
    host::SetColours(colour.hi, colour.bg);
}

// Text of the bottom bars in the STATUS colours, and their key letters in the key colour.
inline void WriteStatusText(const std::string& text) {
    Use(host::Config.Status);
    door::WriteText(text);
}
inline void WriteStatusKey(const std::string& text) {
    UseHighlight(host::Config.Status);
    door::WriteText(text);
}

}  // namespace browse
