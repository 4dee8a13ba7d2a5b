// The scanner: reads the areas of the area list one after another and appends the entries
// that pass the search's filter to the result list, only when the browser needs more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filebase/database.h"
#include "util/binary.h"

namespace browse {

struct ScannerState {
    int32_t ScanPosition = 0;    // index in the area list of the next area to read
    bool EndOfAreas = false;     // the last area has been read
    bool StopRequested = false;  // the caller pressed S or Escape during a scan
    // The database's directories, held while one call reads its areas.
    filebase::DatabaseDirectories directories;
    // The area being read: its long-description file, opened when the keyword test first
    // needs it and closed with the area.
    filebase::DescriptionFile descriptions;
    bool descriptionsTried = false;
    bool descriptionsOpen = false;
    uint16_t areaNumber = 0;
    uint8_t spinner = 0;
    uint64_t lastLookMs = 0;
    uint32_t recordsUnlooked = 0;  // records since the clock was last read
    int32_t shownPosition = -1;    // the area whose name the processing line shows
};
extern ScannerState Scanner;

// Reads areas from ScanPosition on until one yields entries, the areas end, or the caller
// asked to stop; the cursor stays where it was.
void ScanNextArea();

// The keyword test of a header record of the area being read: the keyword in the file
// name, in one of the five keywords, or in the long description.
bool MatchesKeyword(const util::Bytes& record);
// The (upper-case) keyword in a line, or running from the end of one line into the next
// (the two joined by a blank); the lines' letters compared in upper case.
bool KeywordInLines(const std::vector<std::string>& lines, std::string_view keyword);
// The (upper-case) keyword in the text, whose letters are compared in upper case.
bool ContainsUpper(std::string_view text, std::string_view keyword);

}  // namespace browse
