#include "kavro_speech/segment.h"

#include <gtest/gtest.h>

#include "support.h"

namespace kavro_speech::segment {
namespace {

// A picture whose left part (columns below `split`) is red, the rest black with `other_red` red; alpha `alpha`.
std::vector<std::uint8_t> split_picture(std::uint32_t w, std::uint32_t h, std::uint32_t split, std::uint8_t other_red,
                                        std::uint8_t alpha = 255) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
            p[0] = x < split ? 255 : other_red;
            p[1] = 40;
            p[2] = 40;
            p[3] = alpha;
        }
    }
    return px;
}

std::uint8_t alpha_at(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    return px[(std::size_t{y} * w + x) * 4 + 3];
}

Segmenter red_segmenter() {
    auto s = Segmenter::load(testing::test_model("segment_red"));
    EXPECT_TRUE(s) << s.error();
    return std::move(*s);
}

}  // namespace

TEST(Segment, SampleAndGateFollowTheirGrids) {
    const std::vector<float> grid = {0.0f, 1.0f};
    const float want[] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(sample(grid, 2, 1, x, 0, 4, 1), want[x]) << x;

    Mask mask(MASK_CELLS, 0.0f);
    mask[10 * MASK_W + 20] = 1.0f;
    mask[100 * MASK_W + 100] = 0.15f;  // at the gate's floor: shuts
    const Mask gate = gate_of(mask, 3);
    EXPECT_FLOAT_EQ(gate[13 * MASK_W + 23], 1.0f);
    EXPECT_FLOAT_EQ(gate[7 * MASK_W + 17], 1.0f);
    EXPECT_FLOAT_EQ(gate[14 * MASK_W + 20], 0.0f);
    EXPECT_FLOAT_EQ(gate[100 * MASK_W + 100], 0.0f);
}

TEST(Segment, TheMatterWorksAtItsModelSizes) {
    struct Case {
        std::uint32_t w, h, tw, th;
    };
    const Case cases[] = {{1920, 1080, 896, 512}, {640, 480, 640, 480},   {300, 200, 768, 512},
                          {4000, 3000, 672, 512}, {1080, 1920, 512, 896}, {1, 1, 512, 512}};
    for (const Case& c : cases) {
        EXPECT_EQ(Matter::model_size(c.w, c.h), std::make_pair(c.tw, c.th)) << c.w << "x" << c.h;
    }
}

TEST(Segment, TheFastCutOutKeepsWhatTheMaskScoresHigh) {
    const Segmenter s = red_segmenter();
    // Red where the person is: the left part keeps its alpha, the black part loses it, a mask of exactly 0.3
    // (red 76.5 of 255) clears it too.
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{256u, 144u}, std::pair{77u, 33u}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        auto px = split_picture(w, h, w / 2, 0, 200);
        ASSERT_TRUE(s.cut_out(px, w, h));
        EXPECT_EQ(alpha_at(px, w, w / 8, h / 2), 200);
        EXPECT_EQ(alpha_at(px, w, w - 1 - w / 8, h / 2), 0);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(px[(std::size_t{y} * w + x) * 4], x < w / 2 ? 255 : 0);
        }
    }
    auto dim = split_picture(8, 8, 0, 77);  // 77/255 ≈ 0.302: just above 0.3, almost nothing kept
    ASSERT_TRUE(s.cut_out(dim, 8, 8));
    EXPECT_LE(alpha_at(dim, 8, 4, 4), 1);
    auto one = split_picture(1, 1, 1, 0);
    EXPECT_TRUE(s.cut_out(one, 1, 1));
    EXPECT_EQ(one[3], 255);

    std::vector<std::uint8_t> short_buffer(10);
    EXPECT_EQ(s.small_mask(short_buffer, 4, 4).error(), "an empty picture");
    EXPECT_EQ(s.small_mask(short_buffer, 0, 4).error(), "an empty picture");
    EXPECT_EQ(s.mask(std::vector<float>(100)).error(), "a picture of the wrong size");
    const auto missing = Segmenter::load(testing::test_model("no-such-model"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("isn't on this computer"), std::string::npos);
}

TEST(Segment, TheBetterCutOutMattesAndTheProcessFallsBackToTheFastOne) {
    const std::uint32_t w = 64, h = 36;
    // Level 0 does nothing.
    auto px = split_picture(w, h, w / 2, 0);
    const auto untouched = px;
    EXPECT_FALSE(cut_out_level(px.data(), px.size(), w, h, 0));
    EXPECT_EQ(px, untouched);

    set_segment_model(testing::test_model("segment_red"));
    // Better without a matting file: the fast cut-out stands in.
    EXPECT_TRUE(cut_out_level(px.data(), px.size(), w, h, 2));
    EXPECT_EQ(alpha_at(px, w, 4, 18), 255);
    EXPECT_EQ(alpha_at(px, w, 60, 18), 0);

    // With the matte (red −1…1 → 0…1): red keeps everything, black keeps half, unless the gate shuts it.
    set_matte_model(testing::test_model("matte_red"));
    auto matted = split_picture(w, h, w / 2, 0);
    EXPECT_TRUE(cut_out_better(matted, w, h));
    EXPECT_EQ(alpha_at(matted, w, 4, 18), 255);
    EXPECT_EQ(alpha_at(matted, w, 60, 18), 0) << "the segmenter's gate shuts where it scores nothing";
    auto all_dim = split_picture(w, h, 0, 128);  // red 128: segmenter 0.5 opens the gate, the matte gives 0.5
    EXPECT_TRUE(cut_out_better(all_dim, w, h));
    EXPECT_NEAR(alpha_at(all_dim, w, 30, 18), 128, 2);

    // A matting file gone after loading: the better path says no, the fast one answers.
    set_matte_model(testing::test_model("no-such-model"));
    auto again = split_picture(w, h, w / 2, 0);
    EXPECT_FALSE(cut_out_better(again, w, h));
    EXPECT_TRUE(cut_out_level(again.data(), again.size(), w, h, 2));
    EXPECT_EQ(alpha_at(again, w, 60, 18), 0);
}

}  // namespace kavro_speech::segment
