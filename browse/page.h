// One page of the browser: title, entries as far as the page holds them, the end-of-list
// message and the key bar.
#pragma once

#include <cstdint>

namespace browse {

// Draws the page that the paging state points at.
void ShowPage();
// Fills the page's rows with entries from the paging state on; scans areas as entries
// run out.
void FillPage();
// Drops the description lines of the entries from..to (inclusive) that exist.
void DropEntries(int32_t from, int32_t to);

}  // namespace browse
