// Drawing one entry of the list: its area heading, its file line with every mark, and its
// description lines with the keyword highlight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filebase/areas.h"
#include "filebase/database.h"
#include "host/config.h"

namespace browse {

// Rows end before the last column, so that a full row never wraps onto the next.
constexpr size_t kRowWidth = 79;

// Draws the entry at the cursor (the area of the entry becomes the current area) from the
// paging state's ContinueLine, which it moves on when the page cannot hold the rest.
void DrawEntry(filebase::FileEntry& entry);

// The pieces of a file line, each in its colour.
struct Piece {
    std::string text;
    const host::Colour* colour;
};
std::vector<Piece> FileLinePieces(const filebase::FileEntry& entry, const filebase::FileArea& area);
// The heading text of an area: number, " - ", the group part and the name, at most 79.
std::string HeadingText(const filebase::FileArea& area);

std::string SizeText(int32_t bytes);          // "    1k", right-aligned in 6
std::string DateText(uint32_t dosTime);       // "   5-3-97", right-aligned in 9
std::string CounterText(uint16_t downloads);  // " [007]"

// One description line with the keyword highlight: the characters to show (the keyword
// as entered stands for the matched letters), which of them are highlighted, and how many
// characters of the next line the match runs on into.
struct HighlightedLine {
    std::string text;
    std::vector<bool> highlighted;
    size_t carryOut = 0;
};
// line is the line, next the following line of the entry (absent when last), keyword the
// upper-case keyword, carryIn the characters at the start that the previous line's match
// runs on into.
HighlightedLine HighlightLine(std::string_view line, const std::string* next,
                              std::string_view keyword, size_t carryIn);

}  // namespace browse
