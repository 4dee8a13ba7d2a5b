// The PC speaker.
#pragma once

#include <cstdint>

namespace platform::speaker {

// Sounds the frequency for the duration: the console's bell rings and the program waits
// the duration.
void Tone(uint16_t hz, uint16_t ms);

// Tests watch the tones here.
using ToneObserver = void (*)(uint16_t hz, uint16_t ms);
void SetToneObserver(ToneObserver observer);

}  // namespace platform::speaker
