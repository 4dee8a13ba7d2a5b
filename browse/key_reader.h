// The lister's one key reader: every key of every screen, translated into a small set of
// codes, with the caller's idle time and remaining time watched while it waits.
#pragma once

#include <cstdint>

namespace browse {

// Key codes as WaitForKey delivers them. The digits stand for the cursor keys.
constexpr uint8_t kKeyUp = '8';
constexpr uint8_t kKeyDown = '2';
constexpr uint8_t kKeyHome = '7';
constexpr uint8_t kKeyEnd = '1';
constexpr uint8_t kKeyNothing = 64;  // an extended key or a sequence without a meaning here
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeySpace = 32;
// Local extended keys passed on as their scan codes.
constexpr uint8_t kKeyAltC = 46;    // a full stop from the caller arrives the same way
constexpr uint8_t kKeyAltF1 = 104;  // Alt-F2 to Alt-F10 follow, up to 113
constexpr uint8_t kKeyAltF10 = 113;

// Idle seconds at which the caller is warned, and after which the call is handed back.
constexpr int32_t kIdleWarnings[] = {90, 100, 110};
constexpr int32_t kIdleLimit = 120;
// Below this many seconds left the caller goes back to the host.
constexpr int32_t kTimeLimitMargin = 120;

struct KeyReaderState {
    // The key code returned last; other screens may set it to make the browser act on a
    // key of their choosing.
    uint8_t LastKey = 0;
    // Idle warnings already given since the key at warnedSince.
    int warningsGiven = 0;
    int32_t warnedSince = -1;
};
extern KeyReaderState KeyReader;

// Waits for one key and leaves its code in KeyReader.LastKey. Keys typed before the wait
// are discarded, unless keepTypeAhead (the keys after the first of an input field, which
// a caller may type faster than they are echoed). With showStatus the local status line's
// time is kept up to date while it waits. Does not return when the idle or the time limit
// ends the call (both hand the caller back first).
void WaitForKey(bool showStatus, bool keepTypeAhead = false);

}  // namespace browse
