#include "platform/speaker.h"

#include "platform/clock.h"
#include "platform/console.h"

namespace platform::speaker {
namespace {

struct SpeakerState {
    ToneObserver observer = nullptr;
};
SpeakerState state;

}  // namespace

void Tone(uint16_t hz, uint16_t ms) {
    // A terminal has no tone of its own pitch; its bell stands for every tone.
    console::Bell();
    clock::Delay(ms);
    if (state.observer) state.observer(hz, ms);
}

void SetToneObserver(ToneObserver observer) {
    state.observer = observer;
}

}  // namespace platform::speaker
