// Blocks that go back to the system when freed: each is given back as it was taken, whatever size its owner gives.
#include "kavro_os/memory.h"
#include "kavro_os/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace memory = kavro_os::memory;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KAVRO_TEST_ASAN)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// A block is given back with the size its owner thinks it has, which may be short of what it asked for (Boost.JSON's
// monotonic resource gives the size of its contents): a mapped block so given back, by a little or below the size
// blocks are mapped from, is unmapped whole, and a block from the heap given back with a mapped block's size is freed
// to the heap.
TEST(GivenBackBlocks, EachIsGivenBackAsItWasTakenWhateverSizeItsOwnerGives) {
    struct Case {
        const char* what;
        std::size_t taken, given;
        bool mapped;
    };
    for (const Case& c : {
             Case{"a small block given its size", 100, 100, false},
             Case{"a mapped block given its size", 1 << 20, 1 << 20, true},
             Case{"a mapped block given a little short", 1 << 20, (1 << 20) - 40, true},
             Case{"a mapped block given a size below the mapped ones", memory::GIVEN_BACK_FROM + 10, 5000, true},
             Case{"a mapped block given no size", 200 << 10, 0, true},
             Case{"a small block given a mapped block's size", 3000, 1 << 20, false},
         }) {
        SCOPED_TRACE(c.what);
        const std::size_t before = memory::mapped_block_bytes();
        void* block = memory::take_block(c.taken);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, c.taken);  // all of it is the owner's to write
        EXPECT_EQ(memory::mapped_block_bytes() > before, c.mapped);
        memory::give_block(block, c.given);
        EXPECT_EQ(memory::mapped_block_bytes(), before) << "no part of it stays mapped";
    }
}

namespace {

// A thread that lives on and makes blocks when asked, as a pool's helper or a maker of buffers ahead does: what it
// makes comes from its own heap, and it never frees into that heap again by itself.
class BlockMaker {
  public:
    std::vector<std::vector<char>> make(std::size_t count, std::size_t bytes) {
        std::unique_lock lock(mutex_);
        count_ = count;
        bytes_ = bytes;
        asked_ = true;
        wake_.notify_all();
        wake_.wait(lock, [&] { return !asked_; });
        return std::move(made_);
    }

  private:
    void serve(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (wake_.wait(lock, stop, [&] { return asked_; })) {
            // The list first, so that the blocks lie one after another at the end of the heap.
            made_.reserve(count_);
            for (std::size_t k = 0; k < count_; ++k) made_.emplace_back(bytes_, 'x');
            asked_ = false;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool asked_ = false;
    std::size_t count_ = 0, bytes_ = 0;
    std::vector<std::vector<char>> made_;
    std::jthread thread_{[this](const std::stop_token& stop) { serve(stop); }};
};

}  // namespace

// Blocks an idle thread's heap gave, kept by their owner (a recycler of pictures) until an export ends: freed plainly
// while freed memory is held they stay resident in that heap, which before stayed so for as long as the process ran;
// let go through `give_back_freed_memory` they go back to the system, and the hold is set again after it.
TEST(GiveBackFreedMemory, BlocksFromAnIdleThreadsHeapGoBackWhenLetGo) {
    memory::hold_freed_memory();
    constexpr std::size_t COUNT = 48, BYTES = 1 << 20, MOST = COUNT * BYTES;
    BlockMaker maker;
    const std::size_t heap_before = memory::heap_bytes();
    auto blocks = maker.make(COUNT, BYTES);
    if (memory::heap_bytes() < heap_before + MOST * 3 / 4)
        GTEST_SKIP() << "the allocator is not the system's (a sanitizer's own): its heaps are not counted";
    const auto resident = [] { return static_cast<double>(kavro_os::process::resident_bytes().value_or(0)); };
    const double made = resident();

    blocks = {};
    EXPECT_GT(resident(), made - MOST / 4.0) << "freed plainly, they are held for reuse";

    blocks = maker.make(COUNT, BYTES);
    memory::give_back_freed_memory([&] { blocks = {}; });
    EXPECT_LT(resident(), made - MOST * 3 / 4.0) << "the system counts them back";

    // Held again: blocks freed plainly after it stay for reuse, as while an export runs.
    blocks = maker.make(COUNT, BYTES);
    const double again = resident();
    blocks = {};
    EXPECT_GT(resident(), again - MOST / 4.0);
    memory::give_back_freed_memory();
}

// A burst of work that starts threads, makes and frees much and ends (tool calls drawing storyboards) lifts the
// hold: what is freed meanwhile goes back at once, whichever heap it came from, until the last lift of overlapping
// bursts ends; then freed memory is held for reuse again.
TEST(GiveBackFreedMemory, WhileTheHoldIsLiftedFreedBlocksGoBackAtOnceUntilTheLastLiftEnds) {
    if (SANITIZED) GTEST_SKIP() << "the allocator is a sanitizer's own, which the hold does not reach";
    memory::hold_freed_memory();
    constexpr std::size_t COUNT = 48, BYTES = 1 << 20, MOST = COUNT * BYTES;
    BlockMaker maker;
    std::vector<std::vector<char>> blocks;
    const auto resident = [] { return static_cast<double>(kavro_os::process::resident_bytes().value_or(0)); };

    memory::lift_freed_memory_hold();
    memory::lift_freed_memory_hold();  // two bursts at once
    for (const char* when : {"while both are lifted", "while one lift is left"}) {
        SCOPED_TRACE(when);
        blocks = maker.make(COUNT, BYTES);
        const double made = resident();
        blocks = {};
        EXPECT_LT(resident(), made - MOST * 3 / 4.0) << "freed while the hold is lifted, they go back at once";
        memory::restore_freed_memory_hold();
    }
    blocks = maker.make(COUNT, BYTES);
    const double again = resident();
    blocks = {};
    EXPECT_GT(resident(), again - MOST / 4.0) << "held again once the last lift has ended";
    memory::give_back_freed_memory();
}

// Memory a live, idle thread's heap keeps free, with nothing left to let go, in a process with as many heaps as the
// allocator makes (one per thread at once, up to eight per core), as the editor with its hundred threads has: giving
// back reaches that heap too, past the heaps finished threads left, and it gives its free end to the system.
// Before, the blocks freed into every heap to reach them were dropped by the compiler, and such heaps kept a few
// hundred megabytes in the editor.
TEST(GiveBackFreedMemory, TheHeapOfAnIdleThreadGivesBackWhatItKeptFreeWhenEveryHeapIsMade) {
    memory::hold_freed_memory();
    constexpr std::size_t COUNT = 48, BYTES = 1 << 20, MOST = COUNT * BYTES;
    const auto resident = [] { return static_cast<double>(kavro_os::process::resident_bytes().value_or(0)); };
    if (SANITIZED) GTEST_SKIP() << "the allocator is a sanitizer's own, which keeps freed blocks aside";
    memory::give_back_freed_memory();  // what earlier tests left free goes first
    const double before = resident();
    BlockMaker maker;
    { auto blocks = maker.make(COUNT, BYTES); }
    ASSERT_GT(resident(), before + MOST * 3 / 4.0) << "freed while held, they stay resident in the maker's heap";

    // Threads all alive at once until every heap the allocator makes is made; they end, leaving theirs free.
    {
        const std::size_t many = 8 * std::max(std::thread::hardware_concurrency(), 1U) + 8;
        std::atomic<std::size_t> started{0};
        std::vector<std::jthread> threads;
        for (std::size_t k = 0; k < many; ++k) {
            threads.emplace_back([&] {
                void* volatile block = std::malloc(256);
                started.fetch_add(1);
                while (started.load() < many) std::this_thread::yield();
                std::free(block);
            });
        }
    }
    memory::give_back_freed_memory();
    EXPECT_LT(resident(), before + MOST / 4.0) << "the system counts them back";
}
