// How entries take up the rows of a page; shared by the page filling and the keys that
// measure pages.
#pragma once

#include <cstdint>

#include "filebase/database.h"

namespace browse {

// Rows of the area heading above an entry: 3 for the first entry of an area in a search.
int32_t HeadingRows(const filebase::FileEntry& entry);
// Description lines as known so far (one never loaded counts none).
int32_t DescriptionLines(const filebase::FileEntry& entry);
// Rows the entry takes below its heading when drawn from description line `from`: a file
// line and its lines, or a comment's lines (at least one).
int32_t EntryRows(const filebase::FileEntry& entry, int32_t from);
// Description lines one page holds for the entry (at least one).
int32_t DescriptionRoom(const filebase::FileEntry& entry);
// Rows the measuring keys count for an entry: its lines, its file line, its heading.
int32_t MeasuredRows(const filebase::FileEntry& entry);

}  // namespace browse
