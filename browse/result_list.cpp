/*
 * Keeps the shared result list: CreateResultList empties and shrinks it, then reserves room for
 * 100 entries; ResultCount gives its size.
 */
#include "browse/result_list.h"

#include "exec/arena.h"

namespace browse {

ResultListState ResultList;

namespace {

constexpr size_t kFirstRoom = 100;

}  // namespace

void CreateResultList() {
    exec::ArenaScope inArena;
    ResultList.Entries.clear();
    ResultList.Entries.shrink_to_fit();
    ResultList.Entries.reserve(kFirstRoom);
}

int32_t ResultCount() {
    return static_cast<int32_t>(ResultList.Entries.size());
}

}  // namespace browse
