/*
 * Checks how sound samples are reduced to the lowest and highest value of each time bucket, for
 * drawing or scanning without the samples. One route takes whole channels at once, another builds
 * a pyramid in which a level has half the buckets of the one before, and a third takes the
 * channels block by block and must end with the same peaks as the first. All channels share one
 * row of buckets, and zero counts as part of a bucket's range.
 */
#include "kavro_media/peaks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_media::peaks;

TEST(ComputePeaks, BucketsOverAllChannels) {
    std::vector<std::vector<float>> ch(2);
    for (int i = 0; i < 100; ++i) ch[0].push_back(0.01f * static_cast<float>(i));  // positive only
    for (int i = 0; i < 60; ++i) ch[1].push_back(-0.5f);                           // shorter
    // Sample 50 falls in bucket 1 (samples 48 to 95), whose expected range is still -0.5 to 0.95,
    // so a sample that is not a number has to be skipped and must not spread into the result.
    ch[0][50] = std::nanf("");
    Peaks p = compute_peaks(ch, 48'000, 0.001);  // 48 samples a bucket
    ASSERT_EQ(p.mins.size(), 3u);
    EXPECT_DOUBLE_EQ(p.bucket_seconds, 48.0 / 48'000);
    EXPECT_EQ(p.mins, (std::vector<float>{-0.5f, -0.5f, 0.0f}));  // the second channel ends in bucket 1
    EXPECT_FLOAT_EQ(p.maxs[0], 0.47f);
    EXPECT_FLOAT_EQ(p.maxs[1], 0.95f);
    EXPECT_FLOAT_EQ(p.maxs[2], 0.99f);  // the last bucket covers 4 samples

    // Both samples fit in one bucket of 10, and its minimum is 0 rather than 0.2 because the range
    // starts from silence.
    Peaks only_positive = compute_peaks(std::vector<std::vector<float>>{{0.2f, 0.3f}}, 10, 1.0);
    EXPECT_EQ(only_positive.mins, std::vector<float>{0.0f});
    EXPECT_TRUE(compute_peaks({}, 48'000, 0.01).mins.empty());
    EXPECT_TRUE(compute_peaks(std::vector<std::vector<float>>{{}}, 48'000, 0.01).maxs.empty());
}

TEST(PeakPyramid, HalvesEachLevel) {
    std::vector<std::vector<float>> ch(1);
    for (int i = 0; i < 5; ++i) ch[0].push_back(static_cast<float>(i + 1) / 10);
    PeakPyramid p = PeakPyramid::build(ch, 10, 1);
    ASSERT_EQ(p.levels.size(), 4u);                                       // 5, 3, 2, 1 buckets
    EXPECT_EQ(p.levels[1].maxs, (std::vector<float>{0.2f, 0.4f, 0.5f}));  // the odd last bucket is itself
    EXPECT_DOUBLE_EQ(p.levels[1].bucket_seconds, 0.2);
    EXPECT_EQ(p.levels[3].maxs, std::vector<float>{0.5f});
    EXPECT_EQ(p.samples_per_bucket, 1u);
    EXPECT_EQ(p.rate, 10u);

    PeakPyramid empty = PeakPyramid::build({}, 48'000, 128);
    // Without sound there is still one level, an empty one, so a reader may take level 0 without
    // checking first.
    ASSERT_EQ(empty.levels.size(), 1u);
    EXPECT_TRUE(empty.levels[0].mins.empty());

    // 2^24 + 1 buckets need 26 levels to come down to one; the pyramid stops at 25, the last with 2 buckets.
    std::vector<std::vector<float>> many(1, std::vector<float>((1u << 24) + 1, 0.25f));
    // Halving rounds up: level k holds 2^(24-k) + 1 buckets, which makes 2 at level 24, the 25th.
    PeakPyramid capped = PeakPyramid::build(many, 48'000, 1);
    EXPECT_EQ(capped.levels.size(), 25u);
    EXPECT_EQ(capped.levels.back().mins.size(), 2u);
}

TEST(PeakBuilder, BlocksGiveTheSamePeaksAsWholeChannels) {
    std::vector<std::vector<float>> ch(2, std::vector<float>(1000));
    for (std::size_t i = 0; i < 1000; ++i) {
        ch[0][i] = std::sin(static_cast<float>(i) * 0.37f);
        ch[1][i] = 0.5f * std::cos(static_cast<float>(i) * 0.11f);
    }
    ch[1][500] = std::nanf("");
    Peaks whole = compute_peaks(ch, 1000, 0.048);
    // A bucket is 48 samples, so these blocks end inside a bucket, exactly on its edge, or after
    // several: 333 samples are 6 buckets and 45 samples more. The builder has to carry an
    // unfinished bucket over to the next block.
    for (std::size_t block : {1u, 7u, 48u, 333u, 1000u}) {
        SCOPED_TRACE(block);
        PeakBuilder b(1000, 0.048);
        for (std::size_t at = 0; at < 1000; at += block) {
            std::size_t n = std::min<std::size_t>(block, 1000 - at);
            std::vector<std::span<const float>> part{std::span(ch[0]).subspan(at, n), std::span(ch[1]).subspan(at, n)};
            b.add(part);
        }
        // Finishing uses the builder up, which is why each block size starts with a new one.
        EXPECT_EQ(std::move(b).finish(), whole);
    }
}
