#include "exec/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace exec {

ArenaState Arena;

namespace {

constexpr size_t kAlignment = 16;
constexpr size_t kSmallestArena = size_t{1} << 20;
// Blocks this large give their pages back to the system when freed.
constexpr size_t kReturnPagesFrom = size_t{256} << 10;
constexpr uint32_t kInUse = 0x5A56'0B1C;
constexpr uint32_t kFree = 0x5A56'F4EE;

// In front of every block; the free lists run through it, so a block's own bytes can go
// back to the system while it waits.
struct Header {
    uint32_t sizeClass;
    uint32_t state;
    uint8_t* next;
};
static_assert(sizeof(Header) == kAlignment);

thread_local int scopeDepth = 0;
thread_local int outsideDepth = 0;

size_t ClassSize(size_t sizeClass) {
    if (sizeClass < 3) return kAlignment * (sizeClass + 1);
    size_t step = sizeClass - 3;
    size_t power = size_t{64} << (step / 4);
    return power + power / 4 * (step % 4);
}

// The smallest class that holds the bytes; kSizeClasses when none does.
size_t ClassFor(size_t bytes) {
    if (bytes <= 3 * kAlignment) return bytes == 0 ? 0 : (bytes - 1) / kAlignment;
    if (bytes <= 64) return 3;
    // The classes from the power of two at or below the bytes on.
    for (size_t c = 3 + 4 * (std::bit_width(bytes) - 7); c < kSizeClasses; ++c)
        if (ClassSize(c) >= bytes) return c;
    return kSizeClasses;
}

Header* HeaderOf(void* block) {
    return reinterpret_cast<Header*>(static_cast<uint8_t*>(block) - sizeof(Header));
}

void GivePagesBack(uint8_t* payload, size_t size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(payload) + page - 1) / page * page;
    uintptr_t to = (reinterpret_cast<uintptr_t>(payload) + size) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

bool ArenaInit(size_t capacity) {
    if (Arena.base) return true;
    // A system that counts reserved address space against its memory may refuse a large
    // reservation: a smaller arena still holds the usual lists.
    void* block = MAP_FAILED;
    for (; capacity >= kSmallestArena && block == MAP_FAILED; capacity /= 2)
        block = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    capacity *= 2;
    if (block == MAP_FAILED) return false;
    Arena.base = static_cast<uint8_t*>(block);
    Arena.capacity = capacity;
    ArenaReset();
    return true;
}

void* ArenaAllocate(size_t bytes) {
    size_t sizeClass = ClassFor(bytes);
    if (!Arena.base || sizeClass >= kSizeClasses) return nullptr;
    std::lock_guard<std::mutex> hold(Arena.lock);
    Header* header = nullptr;
    if (uint8_t* reused = Arena.freeBlocks[sizeClass]) {
        header = reinterpret_cast<Header*>(reused);
        Arena.freeBlocks[sizeClass] = header->next;
    } else {
        size_t whole = sizeof(Header) + ClassSize(sizeClass);
        if (whole > Arena.capacity - Arena.top) return nullptr;
        header = reinterpret_cast<Header*>(Arena.base + Arena.top);
        Arena.top += whole;
        header->sizeClass = static_cast<uint32_t>(sizeClass);
    }
    header->state = kInUse;
    header->next = nullptr;
    Arena.liveBytes += ClassSize(sizeClass);
    return reinterpret_cast<uint8_t*>(header) + sizeof(Header);
}

void ArenaFree(void* block) {
    if (!InArena(block)) return;
    std::lock_guard<std::mutex> hold(Arena.lock);
    Header* header = HeaderOf(block);
    // Not a block in use (freed twice, or an address inside one): nothing to give back.
    if (header->state != kInUse || header->sizeClass >= kSizeClasses) return;
    size_t size = ClassSize(header->sizeClass);
    if (size >= kReturnPagesFrom) GivePagesBack(static_cast<uint8_t*>(block), size);
    header->state = kFree;
    header->next = Arena.freeBlocks[header->sizeClass];
    Arena.freeBlocks[header->sizeClass] = reinterpret_cast<uint8_t*>(header);
    Arena.liveBytes -= size;
}

bool InArena(const void* address) {
    const uint8_t* p = static_cast<const uint8_t*>(address);
    // Base and capacity are set once, before other threads run; the top, which moves, is
    // not read here, so a free on another thread needs no lock to tell the heaps apart.
    return Arena.base && p >= Arena.base + sizeof(Header) && p < Arena.base + Arena.capacity;
}

uint8_t* ArenaTop() {
    return Arena.base + Arena.top;
}

void ArenaReset() {
    std::lock_guard<std::mutex> hold(Arena.lock);
    if (Arena.base && Arena.top > 0) GivePagesBack(Arena.base, Arena.top);
    Arena.top = 0;
    Arena.liveBytes = 0;
    Arena.freeBlocks.fill(nullptr);
}

ArenaScope::ArenaScope() {
    ++scopeDepth;
}
ArenaScope::~ArenaScope() {
    --scopeDepth;
}
OutsideArena::OutsideArena() {
    ++outsideDepth;
}
OutsideArena::~OutsideArena() {
    --outsideDepth;
}

namespace {

void* Allocate(size_t bytes) {
    if (scopeDepth > 0 && outsideDepth == 0)
        if (void* block = ArenaAllocate(bytes)) return block;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void Release(void* block) {
    if (InArena(block))
        ArenaFree(block);
    else
        std::free(block);
}

void* AllocateOrThrow(size_t bytes) {
    for (;;) {
        if (void* block = Allocate(bytes)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Over-aligned blocks are rare and never part of the lists: always the system's.
void* AllocateAligned(size_t bytes, std::align_val_t alignment) {
    size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
    void* block = nullptr;
    if (posix_memalign(&block, align, bytes == 0 ? 1 : bytes) != 0) return nullptr;
    return block;
}

}  // namespace

}  // namespace exec

// The C++ heap of the whole program: the arena inside an ArenaScope, the system heap
// elsewhere.
void* operator new(size_t bytes) {
    return exec::AllocateOrThrow(bytes);
}
void* operator new[](size_t bytes) {
    return exec::AllocateOrThrow(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return exec::Allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return exec::Allocate(bytes);
}
void* operator new(size_t bytes, std::align_val_t alignment) {
    if (void* block = exec::AllocateAligned(bytes, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes, std::align_val_t alignment) {
    if (void* block = exec::AllocateAligned(bytes, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new(size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return exec::AllocateAligned(bytes, alignment);
}
void* operator new[](size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return exec::AllocateAligned(bytes, alignment);
}
void operator delete(void* block) noexcept {
    exec::Release(block);
}
void operator delete[](void* block) noexcept {
    exec::Release(block);
}
void operator delete(void* block, size_t) noexcept {
    exec::Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    exec::Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    exec::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    exec::Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
