#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exec/arena.h"

namespace {

class ArenaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(exec::ArenaInit(1 << 20));
        exec::ArenaReset();
    }
    void TearDown() override { exec::ArenaReset(); }
};

TEST_F(ArenaTest, ContainersBuiltInAScopeLiveInTheArena) {
    std::vector<std::string> inside;
    std::string outside(100, 'o');
    {
        exec::ArenaScope scope;
        inside.push_back(std::string(200, 'x'));
        inside.push_back(outside);
    }
    EXPECT_TRUE(exec::InArena(inside.data()));
    EXPECT_TRUE(exec::InArena(inside[0].data()));
    EXPECT_TRUE(exec::InArena(inside[1].data()));
    EXPECT_FALSE(exec::InArena(outside.data()));
    // Grown later outside a scope, the list moves to the system heap and keeps its texts.
    inside.reserve(1000);
    EXPECT_FALSE(exec::InArena(inside.data()));
    EXPECT_EQ(inside[0], std::string(200, 'x'));
    EXPECT_EQ(inside[1], outside);
}

TEST_F(ArenaTest, OutsideArenaWinsWithinAScope) {
    exec::ArenaScope scope;
    auto kept = std::make_unique<std::string>(300, 'k');
    exec::OutsideArena resident;
    auto away = std::make_unique<std::string>(300, 'r');
    EXPECT_TRUE(exec::InArena(kept->data()));
    EXPECT_FALSE(exec::InArena(away->data()));
}

// A long call loads and drops descriptions page after page: the freed blocks are used
// again, so the part to swap out stays the size of what is held.
TEST_F(ArenaTest, FreedBlocksAreUsedAgain) {
    exec::ArenaScope scope;
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(std::string(60 + i * 13, 'a'));
    lines.clear();
    lines.shrink_to_fit();
    uint8_t* top = exec::ArenaTop();
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 20; ++i) lines.push_back(std::string(60 + i * 13, 'a'));
        lines.clear();
        lines.shrink_to_fit();
    }
    EXPECT_EQ(exec::ArenaTop(), top);
    EXPECT_EQ(exec::Arena.liveBytes, 0u);
}

TEST_F(ArenaTest, BlocksAreAlignedAndSizedAsAsked) {
    for (size_t bytes : {size_t{1}, size_t{16}, size_t{17}, size_t{48}, size_t{49}, size_t{65},
                         size_t{100}, size_t{1000}, size_t{4097}, size_t{70000}}) {
        auto* block = static_cast<uint8_t*>(exec::ArenaAllocate(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << bytes;
        // The whole block is ours and lies below the top.
        block[bytes - 1] = 1;
        EXPECT_LE(block + bytes, exec::ArenaTop()) << bytes;
    }
}

TEST_F(ArenaTest, StrayFreesChangeNothing) {
    auto* a = static_cast<uint8_t*>(exec::ArenaAllocate(100));
    exec::ArenaFree(a);
    exec::ArenaFree(a);       // twice
    exec::ArenaFree(a + 40);  // inside a block
    auto* b = static_cast<uint8_t*>(exec::ArenaAllocate(100));
    auto* c = static_cast<uint8_t*>(exec::ArenaAllocate(100));
    EXPECT_EQ(b, a);  // the freed block, once
    EXPECT_NE(c, b);
}

// A list larger than the arena still gets its memory, from the system.
TEST_F(ArenaTest, FullArenaFallsBackToTheSystemHeap) {
    exec::ArenaScope scope;
    std::vector<uint8_t> big(2 << 20, 7);
    EXPECT_FALSE(exec::InArena(big.data()));
    EXPECT_EQ(big.back(), 7);
    std::string small(100, 's');
    EXPECT_TRUE(exec::InArena(small.data()));
}

// A system that will not reserve the whole address space still gets a smaller arena.
TEST_F(ArenaTest, RefusedReservationIsHalved) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    EXPECT_EXIT(
        {
            munmap(exec::Arena.base, exec::Arena.capacity);
            exec::Arena.base = nullptr;
            struct rlimit limit {};
            getrlimit(RLIMIT_AS, &limit);
            // Room for 64 MB more than the program has now, by its own account.
            FILE* status = fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!status || fscanf(status, "%lu", &pages) != 1) _exit(3);
            limit.rlim_cur =
                pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (size_t{64} << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
            bool made = exec::ArenaInit(size_t{1} << 30);
            _exit(made && exec::Arena.capacity <= (size_t{64} << 20) &&
                          exec::Arena.capacity >= (size_t{16} << 20) &&
                          exec::ArenaAllocate(1000) != nullptr
                      ? 0
                      : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
