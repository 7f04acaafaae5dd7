/*
 * Checks that a recording can be located inside another by its loudness pattern, and that no
 * position is given when there is nothing to match. Signals are generated from a seed: the same
 * seed gives the same bursts at any sample rate, so a slice of one rendering can be searched for
 * in another, and a different seed gives a signal that must not match. The envelope tests then
 * check the frame count and the removal of the slow level.
 */
#include "kavro_core/sound/sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kavro_core::sound::sync {
namespace {

// A click and tone pattern: bursts of a 440 Hz tone at irregular times and lengths (a fixed pseudo-random
// sequence from `seed`), over a quiet noise floor so no frame is exactly silent.
std::vector<float> pattern(double rate, double seconds, std::uint32_t seed) {
    const auto n = static_cast<std::size_t>(rate * seconds);
    std::vector<float> x(n);
    // Two sequences, so the bursts fall at the same times whatever the sample rate.
    std::uint32_t noise = seed, bursts = seed ^ 0x9e3779b9u;
    // One step of a linear congruential generator; the top 24 bits over 2^24 give a value from 0
    // up to but not including 1, the same on each run.
    const auto next = [](std::uint32_t& r) {
        r = r * 1664525u + 1013904223u;
        return static_cast<double>(r >> 8) / static_cast<double>(1u << 24);
    };
    for (auto& v : x) v = static_cast<float>((next(noise) - 0.5) * 0.002);
    double t = 0;
    while (t < seconds) {
        t += 0.05 + next(bursts) * 0.3;
        const double length = 0.01 + next(bursts) * 0.12;
        const auto from = static_cast<std::size_t>(t * rate);
        // The last burst may start or end past the signal. Clamping the end to n cuts it short,
        // and when `from` is already beyond n the loop below does not run.
        const auto to = std::min(n, static_cast<std::size_t>((t + length) * rate));
        for (std::size_t i = from; i < to; ++i) {
            x[i] += static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
        }
        t += length;
    }
    return x;
}

// Nothing is clamped here: the requested span must lie inside x, as 4.5 s + 0.5 s does in a 10 s
// pattern.
std::vector<float> slice(const std::vector<float>& x, double rate, double from_s, double seconds) {
    const auto from = static_cast<std::size_t>(std::llround(from_s * rate));
    const auto n = static_cast<std::size_t>(std::llround(seconds * rate));
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

TEST(FindSound, FindsACopyWhereverItStarts) {
    struct Case {
        double at_s, seconds, first_rate, second_rate;
    };
    // The start at 1.2345 s is sample 19752, which is not a multiple of the 80 samples in a 5 ms
    // frame, so the offset is only expected to within one frame. The last two cases compare
    // different sample rates.
    const Case cases[] = {
        {2.0, 3.0, 16000, 16000},    {0.0, 1.0, 16000, 16000}, {4.5, 0.5, 16000, 16000},
        {1.2345, 2.0, 16000, 16000}, {3.0, 2.0, 48000, 16000}, {2.5, 2.0, 16000, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "at " << c.at_s << " s, " << c.seconds << " s, " << c.first_rate << " in " << c.second_rate);
        const auto first = slice(pattern(c.first_rate, 10, 7), c.first_rate, c.at_s, c.seconds);
        const auto second = pattern(c.second_rate, 10, 7);
        const auto found = find_sound(first, second, c.first_rate, c.second_rate);
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR(found->offset, c.at_s, 1 / FRAMES_PER_S);
        EXPECT_GT(found->confidence, 0.9);
        EXPECT_LE(found->confidence, 1.0);
    }
}

TEST(FindSound, GivesNoAnswerWithoutAShapeToPlace) {
    const double rate = 16000;
    const auto second = pattern(rate, 6, 7);
    struct Case {
        const char* name;
        std::vector<float> first;
    };
    // The 7 s pattern shares its seed with the 6 s one and so begins with the same bursts; its
    // length alone must rule it out.
    const Case cases[] = {
        {"shorter than half a second", slice(second, rate, 1, 0.49)},
        {"longer than the second", pattern(rate, 7, 7)},
        {"silent", std::vector<float>(32000, 0.0f)},
        {"a steady tone", std::vector<float>(32000, 0.25f)},
        {"a different pattern", pattern(rate, 4, 12345)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = find_sound(c.first, second, rate, rate);
        EXPECT_FALSE(f.has_value()) << (f ? f->confidence : 0) << " at " << (f ? f->offset : 0);
    }
    EXPECT_FALSE(find_sound(slice(second, rate, 1, 1), {}, rate, rate).has_value());
}

TEST(Envelope, FramesEvery5MsWithTheSlowLevelTakenOut) {
    struct Case {
        double rate;
        std::size_t samples, frames;
    };
    // At 16000 Hz a frame takes 80 samples, so 79 samples give none. At 44100 Hz a frame is 220.5
    // samples and one second must still give 200.
    const Case cases[] = {{16000, 16000, 200}, {48000, 48000, 200}, {44100, 44100, 200}, {16000, 79, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(envelope(std::vector<float>(c.samples, 0.1f), c.rate).size(), c.frames);
    }
    // A steady level is all slow change: nothing is left of it.
    for (const double v : envelope(std::vector<float>(16000, 0.3f), 16000)) EXPECT_NEAR(v, 0, 1e-9);
    // A louder half stands above the mean near the step and settles back to zero far from it.
    std::vector<float> step(32000, 0.01f);
    // The step at sample 16000 falls on frame 16000 / 80 = 200. Frame 198 is still quiet but
    // already below its local mean, so the mean must also take in later frames; frame 10 is too
    // far away to notice the step.
    std::fill(step.begin() + 16000, step.end(), 0.5f);
    const auto e = envelope(step, 16000);
    EXPECT_NEAR(e[10], 0, 1e-9);
    EXPECT_GT(e[201], 1.0);
    EXPECT_LT(e[198], -1.0);
}

}  // namespace
}  // namespace kavro_core::sound::sync
