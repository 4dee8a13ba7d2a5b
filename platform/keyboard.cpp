#include "platform/keyboard.h"

#include <array>

#include "platform/clock.h"
#include "platform/console.h"

namespace platform::keyboard {
namespace {

// The PC's BIOS buffer held 15 keys; a terminal can deliver a burst (a paste) at once.
constexpr size_t kCapacity = 64;

struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

struct KeyboardState {
    std::array<Key, kCapacity> queue{};
    size_t head = 0;
    size_t count = 0;
    // Scan code of the extended key whose 0 ReadKey has just returned.
    bool scanPending = false;
    uint8_t pendingScan = 0;
};
KeyboardState state;

// Alt-letter scan codes are the letters' key positions on the PC keyboard.
constexpr const char* kTopRow = "QWERTYUIOP";
constexpr const char* kHomeRow = "ASDFGHJKL";
constexpr const char* kBottomRow = "ZXCVBNM";

uint8_t ScanInRow(const char* row, uint8_t first, char letter) {
    for (int i = 0; row[i] != '\0'; ++i)
        if (row[i] == letter) return static_cast<uint8_t>(first + i);
    return 0;
}

}  // namespace

uint8_t AltLetterScan(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    if (uint8_t s = ScanInRow(kTopRow, 0x10, letter)) return s;
    if (uint8_t s = ScanInRow(kHomeRow, 0x1E, letter)) return s;
    return ScanInRow(kBottomRow, 0x2C, letter);
}

bool KeyPressed() {
    if (state.scanPending) return true;
    console::Pump();
    return state.count > 0;
}

bool KeyBuffered() {
    return state.scanPending || state.count > 0;
}

uint8_t ReadKey() {
    if (state.scanPending) {
        state.scanPending = false;
        return state.pendingScan;
    }
    for (;;) {
        console::Pump();
        if (state.count > 0) break;
        clock::Idle(20);
    }
    Key key = state.queue[state.head];
    state.head = (state.head + 1) % kCapacity;
    --state.count;
    if (key.ch == 0) {
        state.scanPending = true;
        state.pendingScan = key.scan;
    }
    return key.ch;
}

void Flush() {
    // A scan code whose 0 was already read stays: the reader never sees half a key.
    state.head = 0;
    state.count = 0;
}

void Push(uint8_t ch, uint8_t scan) {
    if (state.count == kCapacity) return;
    state.queue[(state.head + state.count) % kCapacity] = Key{ch, scan};
    ++state.count;
}

}  // namespace platform::keyboard
