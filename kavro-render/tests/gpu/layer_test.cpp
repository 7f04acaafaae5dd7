/*
 * Checks how layers are painted into a frame: sharp shadows, pose blur, and several samples of a
 * moving layer added into one picture. Each test clears a 40 × 40 frame to a known ground, uploads
 * a tiny flat picture, draws it through a LayerDraw made by square and compares single pixels
 * after finish_read. Pixel positions are chosen from the edges of the square, so changing its size
 * or centre means working them out again.
 */
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::flat;
using testing::near;

constexpr std::uint32_t LAYERS_W = 40, LAYERS_H = 40;

// Box, picture and kept area share one size, so nothing is cropped and the flat picture fills the
// square. With centre 20 and size 10 it covers 15 to 25 on both axes.
LayerDraw square(double cx, double cy, double size) {
    LayerDraw d;
    d.box_w = d.box_h = size;
    d.centre = {cx, cy};
    d.picture = {0, 0, size, size};
    d.kept = {0, 0, size, size};
    return d;
}

TEST(PaintLayer, SharpShadowAtNinetyDegreesLiesStraightBelow) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto frame = rnd->target(enc, LAYERS_W, LAYERS_H);
    rnd->clear_pass(enc, frame, {1, 1, 1, 1});
    auto tex = rnd->upload(enc, flat(1, 2, 2, {255, 0, 0, 255}), 1);
    // Distance 25 % of 40 × 0.08 = 0.8 px is too small to see; 100 % gives 3.2 px.
    kavro_core::style::Shadow shadow{{0, 0, 1}, 100, 90, 100, 0};
    auto layer = square(20, 20, 10);
    // The shadow goes first because the layer must cover it. It spans y from 18.2 to 28.2, so row
    // 27 is fully inside it. Moved up or left by the same 3.2 px, it would start at 11.8 and cover
    // the pixels checked at row 13 and column 12.
    rnd->paint_shadow(enc, frame, tex, layer, shadow, LAYERS_W, LAYERS_H);
    rnd->draw(enc, frame, nullptr, tex, layer, LAYERS_W, LAYERS_H);
    auto rows = rnd->finish_read(std::move(enc), frame);
    EXPECT_TRUE(near(at(rows, LAYERS_W, 20, 20), {255, 0, 0, 255}));      // the layer over its shadow
    EXPECT_TRUE(near(at(rows, LAYERS_W, 20, 27), {0, 0, 255, 255}));      // below the layer: the shadow, 3.2 px down
    EXPECT_TRUE(near(at(rows, LAYERS_W, 20, 13), {255, 255, 255, 255}));  // above: nothing moved up
    EXPECT_TRUE(near(at(rows, LAYERS_W, 12, 20), {255, 255, 255, 255}));  // beside: nothing moved sideways
}

TEST(PaintLayer, PoseBlurAtOneHundredthDrawsSharpAndAboveItSoftens) {
    KAVRO_NEED_GPU();
    struct Case {
        double blur;
        bool sharp;
    };
    // A blur of 0.01 must still take the sharp route, and 2.0 must not.
    for (const Case c : {Case{0.01, true}, Case{2.0, false}}) {
        SCOPED_TRACE(c.blur);
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, LAYERS_W, LAYERS_H);
        rnd->clear_pass(enc, frame, {0, 0, 0, 0});
        auto tex = rnd->upload(enc, flat(2, 2, 2, {255, 255, 255, 255}), 1);
        rnd->paint_pose_blurred(enc, frame, nullptr, tex, square(20, 20, 10), c.blur, LAYERS_W, LAYERS_H);
        auto rows = rnd->finish_read(std::move(enc), frame);
        // Just outside the square's edge at x = 25.
        const int outside = at(rows, LAYERS_W, 26, 20)[3];
        // Column 24 is the last one inside the square, so a sharp edge leaves it fully opaque and
        // column 26 empty.
        if (c.sharp) {
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(at(rows, LAYERS_W, 24, 20)[3], 255);
        } else {
            // The blur spreads coverage over the edge in both directions: alpha appears outside
            // and is lost inside. The limits are loose, so they do not fix the exact shape of the
            // blur.
            EXPECT_GT(outside, 20);
            EXPECT_LT(at(rows, LAYERS_W, 24, 20)[3], 250);
        }
    }
}

TEST(PaintLayer, FourSamplesEachAddAQuarter) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto frame = rnd->target(enc, LAYERS_W, LAYERS_H);
    // The frame starts transparent, so the pixels read back are the sum itself. Colours come out
    // multiplied by alpha: one sample gives 200 / 4 = 50 with alpha 255 / 4, about 64, and three
    // give 150 with alpha 191.
    rnd->clear_pass(enc, frame, {0, 0, 0, 0});
    auto tex = rnd->upload(enc, flat(3, 2, 2, {200, 200, 200, 255}), 1);
    // Four samples of a 10 px square moving right by 3 px each: 5..15, 8..18, 11..21 and 14..24.
    rnd->paint_samples(
        enc, frame, nullptr, 4,
        [&](Encoder& e, std::size_t i, const Target& scratch) {
            rnd->draw(e, scratch, nullptr, tex, square(10 + 3.0 * double(i), 20, 10), LAYERS_W, LAYERS_H);
        },
        1.0, kavro_core::looks::Blend::Normal, LAYERS_W, LAYERS_H);
    auto rows = rnd->finish_read(std::move(enc), frame);
    EXPECT_TRUE(near(at(rows, LAYERS_W, 6, 20), {50, 50, 50, 64}, 2.0));       // sample 0 only
    EXPECT_TRUE(near(at(rows, LAYERS_W, 12, 20), {150, 150, 150, 191}, 3.0));  // samples 0, 1 and 2
    EXPECT_TRUE(near(at(rows, LAYERS_W, 14, 20), {200, 200, 200, 255}, 3.0));  // all four
}

// Samples added straight into the sum, each one weighted draw, give the sum drawn through the scratch.
TEST(PaintLayer, SamplesAddedStraightIntoTheSumMatchThoseDrawnThroughTheScratch) {
    KAVRO_NEED_GPU();
    std::vector<std::vector<std::uint8_t>> drawn;
    // The first round draws through the scratch target and the second adds to the sum directly;
    // both results are kept for the comparison below.
    for (const bool straight : {false, true}) {
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, LAYERS_W, LAYERS_H);
        rnd->clear_pass(enc, frame, {0, 0, 0, 0});
        auto tex = rnd->upload(enc, flat(3, 2, 2, {200, 200, 200, 255}), 1);
        const auto sample = [&](std::size_t i) { return square(10 + 3.0 * double(i), 20, 10); };
        std::size_t scratched = 0;
        rnd->paint_samples(
            enc, frame, nullptr, 4,
            [&](Encoder& e, std::size_t i, const Target& scratch) {
                ++scratched;
                rnd->draw(e, scratch, nullptr, tex, sample(i), LAYERS_W, LAYERS_H);
            },
            0.5, kavro_core::looks::Blend::Normal, LAYERS_W, LAYERS_H,
            [&](Encoder& e, std::size_t i, const Target& sum, double weight) {
                // Returning false hands the sample back to the scratch callback, and true says it
                // has already been added. Returning true without drawing would lose the sample.
                if (!straight) return false;
                auto d = sample(i);
                // The draw must add to what the earlier samples left and carry the sample's share
                // as its opacity, since no later step weighs it.
                d.additive = true;
                d.opacity = weight;
                rnd->draw(e, sum, nullptr, tex, d, LAYERS_W, LAYERS_H);
                return true;
            });
        // The count proves which route ran, so the comparison cannot pass by taking the same one
        // twice.
        EXPECT_EQ(scratched, straight ? 0u : 4u);
        drawn.push_back(rnd->finish_read(std::move(enc), frame));
    }
    // At half opacity: a quarter of the grey where one sample lies, half of it where all four do.
    EXPECT_TRUE(near(at(drawn[1], LAYERS_W, 6, 20), {25, 25, 25, 32}, 2.0));
    // All four samples overlap here: 200 × 0.5 = 100, and 255 × 0.5 is about 128.
    EXPECT_TRUE(near(at(drawn[1], LAYERS_W, 14, 20), {100, 100, 100, 128}, 3.0));
    for (std::uint32_t y = 0; y < LAYERS_H; ++y)
        for (std::uint32_t x = 0; x < LAYERS_W; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const auto a = at(drawn[0], LAYERS_W, x, y);
            // The tolerance of 2 allows for the two routes rounding at different steps.
            ASSERT_TRUE(
                near(at(drawn[1], LAYERS_W, x, y), {double(a[0]), double(a[1]), double(a[2]), double(a[3])}, 2.0));
        }
}

}  // namespace
}  // namespace kavro_render::gpu
