// The browser's key bar on the caller's bottom row, with the tag counters and the gauge.
#pragma once

#include <cstdint>
#include <string>

namespace browse {

// The tag counters of the bottom bars: "n files k KB", the numbers in the key colour.
void WriteTagCounts();
// The gauge's filling: 0 to 20 half blocks; 20 for an empty result list.
int GaugeSteps(int32_t nextIndex, int32_t count);
// The ten characters inside the gauge's brackets.
std::string GaugeText(int steps);

}  // namespace browse
