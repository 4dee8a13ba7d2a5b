// The list browser: the current area's files or a search's result, page by page, and the
// caller's command keys.
#pragma once

#include <cstdint>

namespace browse {

// Where the pages stand; kept from page to page.
struct PagingState {
    int32_t TopIndex = 0;   // the first entry of the page shown
    int32_t NextIndex = 0;  // while a page fills, the entry being placed; then the first not drawn
    int32_t NextTop = 0;    // where the next page starts
    int32_t LinesUsed = 0;  // rows of the page used so far
    // Above 0: the next page goes on with the entry at NextIndex - 1 from this line.
    int32_t ContinueLine = 0;
    // The description line from which the page's continued first entry was drawn.
    int32_t SkippedAtTop = 0;
    bool GoingBack = false;  // set by the previous-page key for the next page only
};
extern PagingState Paging;

// Runs pages and keys until the caller quits with Escape or Q (or Enter past the end).
// Start-up has created the result list and run the scanner once.
void RunBrowser();

// The start-up's part before the first page: an empty result list, the paging state at
// its start, the current area the first of the area list, and one run of the scanner.
void PrepareResultList();

// Draws the key bar on the caller's bottom row.
void DrawKeyBar();

}  // namespace browse
