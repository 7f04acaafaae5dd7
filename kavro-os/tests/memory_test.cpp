// Blocks that go back to the system when freed: each is given back as it was taken, whatever size its owner gives.
#include "kavro_os/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace memory = kavro_os::memory;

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
