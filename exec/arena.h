// The lister's own heap: one contiguous block of address space, so that what it holds
// can be written out and its memory given back while another program runs. Allocation
// goes upwards from the block's start; the top of the used part is the end of what a
// swap-out saves. Memory is given back by Release to a mark (a whole page's lists at
// once) or, for the topmost block, by Free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace exec {

struct ArenaState {
    uint8_t* base = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    size_t lastBlock = 0;  // offset of the topmost block, for Free
};
extern ArenaState Arena;

// Reserves the block (once; later calls keep the first block). False when the system
// gives no memory.
bool ArenaInit(size_t capacity);
// A block of at least the given bytes, aligned for any type, or nullptr when the arena is
// full or not reserved.
void* ArenaAllocate(size_t bytes);
// Gives a block back; only the topmost block returns to the arena at once, the others
// with the next Release below them.
void ArenaFree(void* block);
// The top of the used part (the end address of a swap-out).
uint8_t* ArenaTop();
size_t ArenaMark();
void ArenaRelease(size_t mark);

// A standard allocator over the arena, for lists that live in it.
template <typename T>
struct ArenaAllocator {
    using value_type = T;
    ArenaAllocator() = default;
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>&) {}
    T* allocate(size_t n) {
        void* block = ArenaAllocate(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { ArenaFree(block); }
    template <typename U>
    bool operator==(const ArenaAllocator<U>&) const {
        return true;
    }
};

}  // namespace exec
