/*
 * Feeds synthetic tone bursts to find_beats and hand-built beats to beat_grid, so that each
 * expected time follows from a start and a period.
 */
#include "kavro_media/beats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kavro_media::beats;

namespace {

// Bursts of a 1 kHz tone 20 ms long every `period` seconds from `first` on.
std::vector<float> bursts(double seconds, double rate, double first, double period) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate), 0.0f);
    for (double t = first; t < seconds; t += period) {
        auto from = static_cast<std::size_t>(t * rate);
        // At 22,050 Hz a burst is 441 samples; the second condition cuts off one that would run
        // past the end of the buffer.
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.02 * rate) && from + i < x.size(); ++i) {
            x[from + i] = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 1000 * i / rate));
        }
    }
    return x;
}

}  // namespace

TEST(FindBeats, OnsetsOfBursts) {
    auto x = bursts(6, 22'050, 0.5, 0.6);
    auto beats = find_beats(x, 22'050);
    ASSERT_EQ(beats.size(), 10u);  // 0.5, 1.1, …, 5.9
    for (std::size_t i = 0; i < beats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(beats[i].time, 0.5 + 0.6 * i, 0.03);
        EXPECT_GT(beats[i].strength, 0.5);
        EXPECT_LE(beats[i].strength, 1.0);
        // Times come in whole milliseconds, so rounding again must change nothing.
        EXPECT_DOUBLE_EQ(beats[i].time, std::round(beats[i].time * 1000) / 1000);
    }
    EXPECT_TRUE(find_beats(std::vector<float>(22'050, 0.0f), 22'050).empty());
    EXPECT_TRUE(find_beats(std::vector<float>(1'000, 0.5f), 22'050).empty());
}

TEST(BeatGrid, SteadyGridThroughTheOnsets) {
    std::vector<Beat> beats;
    for (int k = 0; k < 16; ++k) beats.push_back({std::round((0.3 + 0.5 * k) * 1000) / 1000, 1.0});
    // Index 5 is the beat at 2.8 s, so 15 beats must still give 16 grid times, up to 7.8 s.
    beats.erase(beats.begin() + 5);  // a missing onset is filled by the grid
    auto grid = beat_grid(beats, 8.0);
    ASSERT_EQ(grid.size(), 16u);
    for (std::size_t k = 0; k < grid.size(); ++k) EXPECT_NEAR(grid[k], 0.3 + 0.5 * k, 1e-3);
    // Three beats are too few for a grid.
    EXPECT_TRUE(beat_grid(std::vector<Beat>(beats.begin(), beats.begin() + 3), 8.0).empty());
}
