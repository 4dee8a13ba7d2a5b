// The configured colours as the list screens apply them.
#pragma once

#include <string>

#include "app/config.h"
#include "door/terminal.h"

namespace browse {

// The entry's foreground on its background.
inline void Use(const app::Colour& colour) {
    app::SetColours(colour.fg, colour.bg);
}
// The entry's highlight (key letters, the keyword) on its background.
inline void UseHighlight(const app::Colour& colour) {
    app::SetColours(colour.hi, colour.bg);
}

// Text of the bottom bars in the STATUS colours, and their key letters in the key colour.
inline void WriteStatusText(const std::string& text) {
    Use(app::Config.Status);
    door::WriteText(text);
}
inline void WriteStatusKey(const std::string& text) {
    UseHighlight(app::Config.Status);
    door::WriteText(text);
}

}  // namespace browse
