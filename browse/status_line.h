// The sysop's status line: the caller's name, security level and time left, on the local
// screen only.
#pragma once

#include <cstdint>
#include <string>

namespace browse {

// Draws the status line on the last row of the local window; without full only the time
// left is written again. Nothing while the sysop has it switched off.
void DrawStatusLine(bool full);

// Seconds as minutes, ":" and the seconds right-aligned in two columns ("2: 5").
std::string FormatTimeLeft(int32_t seconds);

}  // namespace browse
