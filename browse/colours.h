// The configured colours as the list screens apply them.
#pragma once

#include "app/config.h"

namespace browse {

// The entry's foreground on its background.
inline void Use(const app::Colour& colour) {
    app::SetColours(colour.fg, colour.bg);
}
// The entry's highlight (key letters, the keyword) on its background.
inline void UseHighlight(const app::Colour& colour) {
    app::SetColours(colour.hi, colour.bg);
}

}  // namespace browse
