#include "browse/page_layout.h"

#include "host/start_options.h"

namespace browse {

namespace {

constexpr int32_t kHeadingRows = 3;

}  // namespace

int32_t HeadingRows(const filebase::FileEntry& entry) {
    return entry.FirstOfArea && host::Options.SearchActive ? kHeadingRows : 0;
}

int32_t DescriptionLines(const filebase::FileEntry& entry) {
    return entry.LineCount > 0 ? entry.LineCount : 0;
}

int32_t EntryRows(const filebase::FileEntry& entry, int32_t from) {
    int32_t lines = DescriptionLines(entry) - from;
    if (lines < 0) lines = 0;
    // A comment draws all its lines, and one empty line when it has none.
    if (entry.IsComment) return lines > 0 ? lines : 1;
    return 1 + lines;
}

int32_t DescriptionRoom(const filebase::FileEntry& entry) {
    // A comment has no file line: its lines have that row as well.
    int32_t room = host::Options.ListLines - HeadingRows(entry) - (entry.IsComment ? 0 : 1);
    return room > 0 ? room : 1;
}

int32_t MeasuredRows(const filebase::FileEntry& entry) {
    return DescriptionLines(entry) + 1 + HeadingRows(entry);
}

}  // namespace browse
