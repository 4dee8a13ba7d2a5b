// The browser's key bar on the caller's bottom row, with the tag counters and the gauge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace browse {

// The tag counters of the bottom bars, "n files k KB", in pieces for their colours: the
// numbers in the key colour, the words in the text colour.
struct TagCounts {
    std::string count;   // the number of files
    std::string words;   // " files " (" files" when no amount fits)
    std::string amount;  // the total, "1198" or "1.2"
    std::string unit;    // " KB", or " MB" and on for a total the room cannot hold in KB
    size_t Width() const { return count.size() + words.size() + amount.size() + unit.size(); }
};
// The counters in at most `room` columns: kilobytes when they fit; else megabytes with one
// decimal, then whole ones, and so on up the units (each rounded up, like the kilobytes);
// when no amount fits, the files alone.
TagCounts FormatTagCounts(int32_t count, int64_t bytes, size_t room);
// Writes the tag list's counters at the cursor in at most `room` columns.
void WriteTagCounts(size_t room);
// The gauge's filling: 0 to 20 half blocks; 20 for an empty result list.
int GaugeSteps(int32_t nextIndex, int32_t count);
// The ten characters inside the gauge's brackets.
std::string GaugeText(int steps);

}  // namespace browse
