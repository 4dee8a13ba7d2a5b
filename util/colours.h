// Colours of the local screen and the local speaker.
#pragma once

#include <cstdint>

namespace util {

// The attribute of later writes to the local screen: background (back and 7) in bits 4-6,
// foreground (fore and 15) in bits 0-3, blink (bit 7) when fore is 16 or more. The
// caller's terminal is not touched.
void SetLocalColours(uint8_t fore, uint8_t back);

// Sounds the local speaker.
void Tone(uint16_t hz, uint16_t ms);

}  // namespace util
