// The result list: the entries the scanner found, in the order it appended them, shown
// page by page by the browser.
#pragma once

#include <cstdint>
#include <vector>

#include "filebase/database.h"

namespace browse {

struct ResultListState {
    std::vector<filebase::FileEntry> Entries;
};
extern ResultListState ResultList;

// An empty list with room for the first hundred entries.
void CreateResultList();
int32_t ResultCount();

}  // namespace browse
