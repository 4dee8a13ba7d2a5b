// Terminal output state shared by the door kit and the lister.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace door {

// The colour of the next character written: the local screen's own text attribute, which
// the output operations also encode for the caller.
inline uint8_t& CurrentAttribute() {
    return platform::screen::TextAttr();
}

}  // namespace door
