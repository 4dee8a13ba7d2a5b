// The browser's title line: the search, the group and the area, centred on row 1.
#pragma once

#include <string>

namespace browse {

struct TitleParts {
    size_t padding = 0;  // blanks in front
    std::string search;  // the search's text, empty when browsing
    std::string group;   // the group name and ": ", empty when not shown
    std::string area;    // the area name, cut when the line is full
};

// Lays out the title of a search (search text given) or of browsing (search text empty).
TitleParts ComposeTitle(const std::string& search, const std::string& group,
                        const std::string& area);
// The search's text for the title ("Keyword search: DISK  ---  "), empty when browsing.
std::string SearchTitle();

// Draws the title of the current area on row 1.
void DrawTitleLine();

}  // namespace browse
