// Recycled picture buffers: a buffer shared out comes back when its last holder lets go and is handed out again;
// the free buffers stay within their budget, and nothing comes back to a recycler that is gone.
#include <gtest/gtest.h>

#include "kavro_core/buffers.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kavro_core::buffers {
namespace {

TEST(Recycler, HandsOutAgainWhatItsLastHolderLetGo) {
    const auto recycler = Recycler::make(3 * 1000);
    auto bytes = recycler->take(1000);
    ASSERT_EQ(bytes.size(), 1000U);
    EXPECT_EQ(bytes[999], 0) << "a new buffer is zeros";
    bytes[0] = 7;
    const std::uint8_t* where = bytes.data();
    auto shared = recycler->share(std::move(bytes));
    auto other_holder = shared;
    shared.reset();
    EXPECT_EQ(recycler->free_bytes(), 0U) << "still held";
    other_holder.reset();
    EXPECT_EQ(recycler->free_bytes(), 1000U);

    // Another size is a new buffer; the same size is the one given back, as it was.
    EXPECT_EQ(recycler->take(500).size(), 500U);
    EXPECT_EQ(recycler->reused(), 0U);
    const auto again = recycler->take(1000);
    EXPECT_EQ(again.data(), where);
    EXPECT_EQ(again[0], 7);
    EXPECT_EQ(recycler->reused(), 1U);
    EXPECT_EQ(recycler->free_bytes(), 0U);
}

TEST(Recycler, KeepsTheNewestWithinItsBudgetAndOutlivesNoHolder) {
    const auto recycler = Recycler::make(2 * 1000);
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> held;
    std::vector<const std::uint8_t*> where;
    for (int i = 0; i < 3; ++i) {
        auto b = recycler->take(1000);
        where.push_back(b.data());
        held.push_back(recycler->share(std::move(b)));
    }
    // Let go on other threads, oldest first: the budget keeps the last two.
    for (auto& h : held) std::thread([h = std::move(h)]() mutable { h.reset(); }).join();
    EXPECT_EQ(recycler->free_bytes(), 2000U);
    const auto newest = recycler->take(1000);
    EXPECT_EQ(newest.data(), where[2]);
    EXPECT_EQ(recycler->take(1000).data(), where[1]);

    // A holder that outlives its recycler frees the bytes itself.
    auto orphan = recycler->share(recycler->take(1000));
    auto gone = Recycler::make(1000);
    auto from_gone = gone->share(gone->take(1000));
    gone.reset();
    from_gone.reset();
    EXPECT_EQ(orphan->size(), 1000U);
}

TEST(Recycler, MakesNewBuffersAheadOfTheSizeItHadToMake) {
    const auto recycler = Recycler::make(0, 2);
    std::vector<std::vector<std::uint8_t>> held;
    held.push_back(recycler->take(1000));  // none free, none made ahead yet: made here
    EXPECT_EQ(recycler->taken_ahead(), 0U);
    const auto wait_ready = [&](std::size_t size) {
        for (int i = 0; i < 5000 && recycler->ready_ahead(size) < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return recycler->ready_ahead(size);
    };
    ASSERT_EQ(wait_ready(1000), 2U) << "two made ahead of the size asked";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto b = recycler->take(1000);
        ASSERT_EQ(b.size(), 1000U);
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; })) << "zeros, as new";
        held.push_back(std::move(b));
        ASSERT_EQ(wait_ready(1000), 2U) << "each taken is made again";
    }
    EXPECT_EQ(recycler->taken_ahead(), 5U);
    // Another size is made here the first time, then ahead; those of the older size make room.
    EXPECT_EQ(recycler->take(300).size(), 300U);
    EXPECT_EQ(recycler->taken_ahead(), 5U);
    ASSERT_EQ(wait_ready(300), 2U);
    EXPECT_EQ(recycler->ready_ahead(1000), 0U);
    EXPECT_EQ(recycler->take(300).size(), 300U);
    EXPECT_EQ(recycler->taken_ahead(), 6U);
    EXPECT_EQ(recycler->take(0).size(), 0U);
}

// Shared bytes are written again only by their one holder, taken out of their share: the share then goes for good,
// so nothing that knew the bytes by it (a `weak_ptr`) meets the bytes written; shared again, they come back to the
// recycler as before. Bytes held elsewhere too, or shared otherwise (and so perhaps constant), stay where they are.
TEST(Recycler, GivesSharedBytesOutToWriteOnlyToTheirOneHolderAndEndsTheirShare) {
    const auto recycler = Recycler::make(3 * 1000);
    auto shared = recycler->share(recycler->take(1000));
    const std::uint8_t* where = shared->data();
    auto other = shared;
    EXPECT_FALSE(Recycler::taken_alone(shared)) << "held twice";
    EXPECT_EQ(shared, other);
    other.reset();
    const std::weak_ptr<const std::vector<std::uint8_t>> known = shared;
    auto bytes = Recycler::taken_alone(shared);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->data(), where) << "the same bytes, not a copy";
    EXPECT_EQ(bytes->size(), 1000U);
    EXPECT_EQ(shared, nullptr);
    EXPECT_TRUE(known.expired()) << "the share the bytes were known by is gone";
    EXPECT_EQ(recycler->free_bytes(), 0U) << "the emptied share gives nothing back";
    (*bytes)[0] = 9;
    auto again = recycler->share(std::move(*bytes));
    again.reset();
    EXPECT_EQ(recycler->free_bytes(), 1000U);

    auto elsewhere = std::make_shared<const std::vector<std::uint8_t>>(1000, 1);
    EXPECT_FALSE(Recycler::taken_alone(elsewhere)) << "shared otherwise";
    EXPECT_EQ(elsewhere->size(), 1000U);
    std::shared_ptr<const std::vector<std::uint8_t>> none;
    EXPECT_FALSE(Recycler::taken_alone(none));
}

}  // namespace
}  // namespace kavro_core::buffers
