#include "exec/arena.h"

#include <sys/mman.h>

namespace exec {

ArenaState Arena;

namespace {
constexpr size_t kAlignment = alignof(std::max_align_t);
size_t AlignUp(size_t n) {
    return (n + kAlignment - 1) / kAlignment * kAlignment;
}
}  // namespace

bool ArenaInit(size_t capacity) {
    if (Arena.base) return true;
    void* block =
        mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    Arena.base = static_cast<uint8_t*>(block);
    Arena.capacity = capacity;
    Arena.used = 0;
    Arena.lastBlock = 0;
    return true;
}

void* ArenaAllocate(size_t bytes) {
    size_t size = AlignUp(bytes == 0 ? 1 : bytes);
    if (!Arena.base || size > Arena.capacity - Arena.used) return nullptr;
    Arena.lastBlock = Arena.used;
    Arena.used += size;
    return Arena.base + Arena.lastBlock;
}

void ArenaFree(void* block) {
    if (block && block == Arena.base + Arena.lastBlock && Arena.lastBlock < Arena.used)
        Arena.used = Arena.lastBlock;
}

uint8_t* ArenaTop() {
    return Arena.base + Arena.used;
}

size_t ArenaMark() {
    return Arena.used;
}

void ArenaRelease(size_t mark) {
    if (mark > Arena.used) return;
    Arena.used = mark;
    Arena.lastBlock = mark;
}

}  // namespace exec
