// The lister's own heap: one contiguous block of address space holding the result list,
// the area, group and tag lists with their texts, and the description lines, so that all
// of it can be written out and its memory given back while another program runs.
//
// Blocks come from the part below the top (the highest address ever handed out, the end
// of what a swap-out saves); freed blocks are kept in lists by size and handed out again.
// While an ArenaScope exists on a thread, that thread's C++ allocations (new, and so every
// standard container and string) come from the arena; otherwise, and when the arena is
// full, they come from the system heap as usual. Freeing goes by the block's address.
// Scopes are kept around the building of the lists alone: nothing that the platform keeps
// (terminal, line, screen) may come from the arena, since the swap routine still uses it
// while the arena is out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace exec {

// Block sizes: 16, 32, 48, then four steps to each power of two from 64 on.
constexpr size_t kSizeClasses = 3 + 4 * 40;

struct ArenaState {
    uint8_t* base = nullptr;
    size_t capacity = 0;
    size_t top = 0;        // offset above every block handed out so far
    size_t liveBytes = 0;  // the sizes of the blocks in use
    std::array<uint8_t*, kSizeClasses> freeBlocks{};
    std::mutex lock;
};
extern ArenaState Arena;

// Reserves the address space (once, before other threads start; later calls keep the
// first block), half of it and so on down to 1 MB when the system refuses. Only what is
// used takes memory. False when the system gives no address space.
bool ArenaInit(size_t capacity);
// A block of at least the given bytes, aligned for any type, or nullptr when the arena is
// full or not reserved.
void* ArenaAllocate(size_t bytes);
// Gives a block back; a pointer that is not a block in use is left alone.
void ArenaFree(void* block);
bool InArena(const void* address);
// The top of the used part (the end address of a swap-out).
uint8_t* ArenaTop();
// Forgets every block (for a fresh start in tests: nothing may still point into it).
void ArenaReset();

// While one exists on this thread, its allocations come from the arena.
struct ArenaScope {
    ArenaScope();
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
};
// While one exists on this thread, its allocations come from the system heap even inside
// an ArenaScope (the swap routine's own data must stay in memory during a run).
struct OutsideArena {
    OutsideArena();
    ~OutsideArena();
    OutsideArena(const OutsideArena&) = delete;
    OutsideArena& operator=(const OutsideArena&) = delete;
};

}  // namespace exec
