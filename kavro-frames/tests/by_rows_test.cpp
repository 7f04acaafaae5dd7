// Rows split among the row pool's helpers: every row is worked exactly once, also when several callers split their
// pictures at the same time and when calls follow each other quickly (helpers from one call waking into the next).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frames/by_rows.h"

namespace kavro_render::frames {
namespace {

TEST(ByRows, EveryRowIsWorkedOnceWhateverTheCallers) {
    struct Case {
        const char* name;
        std::size_t callers, rows, least;
    };
    const Case cases[] = {{"one caller, a tall picture", 1, 1080, 16},
                          {"one caller, fewer rows than a range", 1, 7, 16},
                          {"four callers at once", 4, 541, 8},
                          {"no rows", 2, 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::atomic<int>>> seen(c.callers);
        for (auto& s : seen) s = std::vector<std::atomic<int>>(c.rows);
        std::atomic<int> overlapping{0};
        auto caller = [&](std::size_t who) {
            for (int round = 0; round < 200; ++round) {
                by_rows(
                    c.rows,
                    [&](std::size_t first, std::size_t end) {
                        if (first >= end || end > c.rows) ++overlapping;
                        for (std::size_t y = first; y < end; ++y) ++seen[who][y];
                    },
                    c.least);
                // Each call has finished every row before it returns.
                for (std::size_t y = 0; y < c.rows; ++y)
                    if (seen[who][y].load() != round + 1) ++overlapping;
            }
        };
        {
            std::vector<std::jthread> threads;
            for (std::size_t who = 1; who < c.callers; ++who) threads.emplace_back(caller, who);
            caller(0);
        }
        EXPECT_EQ(overlapping.load(), 0);
    }
}

}  // namespace
}  // namespace kavro_render::frames
