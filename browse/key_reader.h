// The lister's one key reader: every key of every screen, translated into a small set of
// codes, with the caller's idle time and remaining time watched while it waits.
#pragma once

#include <cstdint>

namespace browse {

// Key codes as WaitForKey delivers them: a character (0 to 255), or a key of the sysop's
// keyboard that has no character, above them, so that nothing typed can pass for one.
// The digits stand for the cursor keys.
using KeyCode = uint16_t;
constexpr KeyCode kKeyUp = '8';
constexpr KeyCode kKeyDown = '2';
constexpr KeyCode kKeyHome = '7';
constexpr KeyCode kKeyEnd = '1';
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyEscape = 27;
constexpr KeyCode kKeyBackspace = 8;
constexpr KeyCode kKeySpace = 32;
// A local extended key passed on: its scan code above the characters.
constexpr KeyCode ExtendedKey(uint8_t scan) {
    return static_cast<KeyCode>(0x100 | scan);
}
constexpr bool IsCharacter(KeyCode key) {
    return key < 0x100;
}
constexpr KeyCode kKeyNothing = 0x100;  // an extended key or a sequence without a meaning here
constexpr KeyCode kKeyAltC = ExtendedKey(46);
constexpr KeyCode kKeyAltF1 = ExtendedKey(104);  // Alt-F2 to Alt-F10 follow
constexpr KeyCode kKeyAltF10 = ExtendedKey(113);

// Idle seconds at which the caller is warned, and after which the call is handed back.
constexpr int32_t kIdleWarnings[] = {90, 100, 110};
constexpr int32_t kIdleLimit = 120;
// Below this many seconds left the caller goes back to the host.
constexpr int32_t kTimeLimitMargin = 120;

struct KeyReaderState {
    // The key code returned last; other screens may set it to make the browser act on a
    // key of their choosing.
    KeyCode LastKey = 0;
    // Idle warnings already given since the key at warnedSince.
    int warningsGiven = 0;
    int32_t warnedSince = -1;
};
extern KeyReaderState KeyReader;

// The idle and time limits as they still run while output waits on a line that takes
// nothing (a client that stopped reading): the caller is handed back as at any other end
// by these limits, without the idle warnings, which could not reach him. The line's stall
// check, set up at start-up once the limits are known; returns while neither is reached.
void CheckLimitsWhileOutputStalls();

// Waits for one key and leaves its code in KeyReader.LastKey. Keys typed before the wait
// are discarded, unless keepTypeAhead (the keys after the first of an input field, which
// a caller may type faster than they are echoed). With showStatus the local status line's
// time is kept up to date while it waits. Does not return when the idle or the time limit
// ends the call (both hand the caller back first).
void WaitForKey(bool showStatus, bool keepTypeAhead = false);

}  // namespace browse
