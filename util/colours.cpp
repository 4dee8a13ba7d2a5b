/*
 * Screen attribute and speaker calls go straight to the platform layer.
 */
#include "util/colours.h"

#include "platform/screen.h"
#include "platform/speaker.h"

namespace util {

void SetLocalColours(uint8_t fore, uint8_t back) {
    // fore 17, back 1 gives 0x10 | 1 | 0x80 = 0x91.
    platform::screen::TextAttr() =
        static_cast<uint8_t>(((back & 7) << 4) | (fore & 15) | (fore >= 16 ? 0x80 : 0));
}

void Tone(uint16_t hz, uint16_t ms) {
    platform::speaker::Tone(hz, ms);
}

}  // namespace util
