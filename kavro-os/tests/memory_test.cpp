// Freed memory given back to the system: what idle threads freed goes back in one call, which makes nothing new.
#include "kavro_os/memory.h"
#include "kavro_os/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace memory = kavro_os::memory;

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

// Blocks an idle thread's heap gave, kept by their owner (a recycler of pictures) until an export ends and freed
// there, by another thread: the thread that made them never frees into its heap again, and the heap kept them for as
// long as the process ran. Given back, they go back to the system.
TEST(GiveBackFreedMemory, BlocksFromAnIdleThreadsHeapGoBack) {
    if (!memory::gives_back_freed_memory()) GTEST_SKIP() << "the allocator is a sanitizer's own, which keeps them";
    constexpr std::size_t COUNT = 48, BYTES = 1 << 20, MOST = COUNT * BYTES;
    BlockMaker maker;
    const auto resident = [] { return static_cast<double>(kavro_os::process::resident_bytes().value_or(0)); };
    for (const bool let_go : {false, true}) {
        SCOPED_TRACE(let_go ? "freed by the give-back's own let-go" : "freed plainly before it");
        auto blocks = maker.make(COUNT, BYTES);
        const double made = resident();
        const std::size_t heaps_made = memory::heap_bytes();
        if (let_go) {
            memory::give_back_freed_memory([&] { blocks = {}; });
        } else {
            blocks = {};
            memory::give_back_freed_memory();
        }
        EXPECT_LT(resident(), made - MOST * 3 / 4.0) << "the system counts them back";
        EXPECT_LT(static_cast<double>(memory::heap_bytes()), static_cast<double>(heaps_made) - MOST * 3 / 4.0)
            << "the allocator no longer holds them";
    }
}

namespace {

// The address space this process has reserved, in bytes: every heap, thread stack and mapping in it.
std::size_t reserved_now() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) << 10;
    }
    ADD_FAILURE() << "no size";
    return 0;
}

}  // namespace

// Giving back, again and again, makes nothing to give back through: no heap, no thread (each reserves its own room,
// which stays reserved for the next). Where each call started threads to reach every heap, each made new heaps for
// the next call to reach.
TEST(GiveBackFreedMemory, GivingBackAgainMakesNoHeapsNorThreads) {
    // A sanitizer's allocator reserves fresh room for every block while its quarantine holds the freed ones, so the
    // room reserved grows there whatever the give-back does.
    if (!memory::gives_back_freed_memory()) GTEST_SKIP() << "the allocator is a sanitizer's own, which keeps them";
    constexpr std::size_t COUNT = 16, BYTES = 1 << 20;
    BlockMaker maker;
    (void)maker.make(COUNT, BYTES);  // freed on the way back: a heap of a thread that lives on, with free memory
    memory::give_back_freed_memory();
    const std::size_t before = reserved_now();
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        (void)maker.make(COUNT, BYTES);
        memory::give_back_freed_memory();
        EXPECT_LE(reserved_now(), before + (std::size_t{16} << 20));
    }
}

// Memory a live, idle thread's heap keeps free, with nothing left to let go, in a process with as many heaps as the
// allocator makes (one per thread at once, up to eight per core), as the editor with its hundred threads has: giving
// back reaches that heap too, past the heaps finished threads left, and its free memory goes to the system.
TEST(GiveBackFreedMemory, TheHeapOfAnIdleThreadGivesBackWhatItKeptFreeWhenEveryHeapIsMade) {
    if (!memory::gives_back_freed_memory()) GTEST_SKIP() << "the allocator is a sanitizer's own, which keeps them";
    constexpr std::size_t COUNT = 48, BYTES = 1 << 20, MOST = COUNT * BYTES;
    const auto resident = [] { return static_cast<double>(kavro_os::process::resident_bytes().value_or(0)); };
    memory::give_back_freed_memory();  // what earlier tests left free goes first
    const double before = resident();
    BlockMaker maker;
    { auto blocks = maker.make(COUNT, BYTES); }

    // Threads all alive at once until every heap the allocator makes is made; they end, leaving theirs free.
    {
        const std::size_t many = 8 * std::max(std::thread::hardware_concurrency(), 1U) + 8;
        std::atomic<std::size_t> started{0};
        std::vector<std::jthread> threads;
        for (std::size_t k = 0; k < many; ++k) {
            threads.emplace_back([&] {
                std::vector<char> block(256, 'x');
                started.fetch_add(1);
                while (started.load() < many) std::this_thread::yield();
            });
        }
    }
    memory::give_back_freed_memory();
    EXPECT_LT(resident(), before + MOST / 4.0) << "the system counts them back";
}
