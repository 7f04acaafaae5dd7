/*
 * Checks the blurred and coloured grounds that lie behind a layer, both their arithmetic and their
 * pixels. The blur passes are compared with a Gaussian worked out on the CPU, the sizes from
 * blur_ground and cover_fit with fixed numbers, and the painted grounds with a few sampled pixels.
 * The GPU tests record uploads and passes on an encoder from begin, then give it up to
 * finish_read, which returns the RGBA bytes of one target.
 */
#include "gpu/support.h"
#include "kavro_render/gpu/ground.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::flat;
using testing::near;

// In the middle the dot keeps its whole weight; in the corner the taps that fall outside the
// picture count as nothing, so light is lost there instead of being made up by the remaining
// weights.
TEST(BlurPass, DotSpreadsIntoTheCpuGaussianAndFadesAtAnEdge) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t N = 21;
    const double sigma = 1.5;
    struct Case {
        const char* name;
        int dot_x, dot_y;
    };
    for (const Case c : {Case{"middle", 10, 10}, Case{"corner", 0, 0}}) {
        SCOPED_TRACE(c.name);
        auto pic = testing::picture(1, N, N, [&](std::uint32_t x, std::uint32_t y) {
            const bool dot = int(x) == c.dot_x && int(y) == c.dot_y;
            // The colour is white everywhere and only alpha marks the dot. Premultiplying makes
            // the other pixels zero in all four channels, so one expected number serves for all of
            // them.
            return std::array<std::uint8_t, 4>{255, 255, 255, static_cast<std::uint8_t>(dot ? 255 : 0)};
        });
        auto enc = rnd->begin();
        auto a = rnd->target(enc, N, N);
        auto b = rnd->target(enc, N, N);
        auto tex = rnd->upload(enc, pic, 1);
        rnd->draw(enc, a, nullptr, tex, LayerDraw::frame_filling(N, N, {0, 0, N, N}), N, N, Colour{0, 0, 0, 0});
        // The horizontal pass goes from a to b and the vertical one back from b to a, so the
        // result to read is in a.
        rnd->blur_pass(enc, a, b, {1, 0}, sigma);
        rnd->blur_pass(enc, b, a, {0, 1}, sigma);
        auto rows = rnd->finish_read(std::move(enc), a);
        // The CPU reference: each axis sums the taps inside the picture and divides by all 2n + 1 weights.
        const int reach = int(std::ceil(3 * sigma));
        double total = 0;
        for (int k = -reach; k <= reach; ++k) total += std::exp(-k * k / (2 * sigma * sigma));
        auto weight = [&](int d) { return std::abs(d) <= reach ? std::exp(-d * d / (2 * sigma * sigma)) / total : 0; };
        // Each pass stores 8 bits, so the reference is rounded after the first axis too.
        double sum = 0;
        for (std::uint32_t y = 0; y < N; ++y) {
            for (std::uint32_t x = 0; x < N; ++x) {
                double column = 0;
                for (int yy = 0; yy < int(N); ++yy) {
                    // After the horizontal pass only the dot's own row holds anything, so other
                    // rows add 0 to the column.
                    const double row = yy == c.dot_y ? std::round(255 * weight(int(x) - c.dot_x)) : 0;
                    column += row * weight(int(y) - yy);
                }
                ASSERT_TRUE(near(at(rows, N, x, y), {column, column, column, column}, 1.0)) << x << ", " << y;
                sum += at(rows, N, x, y)[3];
            }
        }
        // From pixel 10 the taps reach 5 to 15, all inside the 21 pixels. In the corner each axis
        // keeps about (1 + 0.266) / 2 = 0.63 of the weight, and 0.63 squared is about 0.4.
        if (c.dot_x == 10) {
            EXPECT_NEAR(sum / 255, 1.0, 0.05);
        } else {
            EXPECT_LT(sum / 255, 0.5);
        }
    }
}

// The small picture is an eighth of the frame, with 12.5 becoming 13 and 1.25 becoming 2. Levels 0
// and 5 give the same as level 2.
TEST(Ground, FitBackgroundSizes) {
    struct Case {
        double w, h;
        int level;
        double small_w, small_h, radius;
    };
    const Case cases[] = {
        {1920, 1080, 2, 240, 135, 5}, {100, 100, 1, 13, 13, 1},     {10, 10, 2, 2, 2, 1},
        {1920, 1080, 0, 240, 135, 5}, {1920, 1080, 5, 240, 135, 5}, {1920, 1080, 4, 240, 135, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " level " << c.level);
        auto g = blur_ground(c.w, c.h, c.level);
        EXPECT_EQ(g.small_w, c.small_w);
        EXPECT_EQ(g.small_h, c.small_h);
        EXPECT_EQ(g.radius, c.radius);
        EXPECT_EQ(g.margin, 2 * c.radius);
        // The margin of 2 * radius lies on both sides, hence 4 * radius in all.
        EXPECT_EQ(g.blur_w, c.small_w + 4 * c.radius);
    }
    auto g = blur_ground(1920, 1080, 2);
    // One small pixel covers 1920 / 240 = 8 frame pixels, so the margin of 10 reaches 80 pixels
    // beyond each edge: 1920 + 160 = 2080 and 1080 + 160 = 1240.
    EXPECT_EQ(g.placed, (Rect4{-80, -80, 2080, 1240}));
    // Covering takes the larger factor, 19.2, and centres the overflow: (1080 - 1920) / 2 = -420.
    EXPECT_EQ(cover_fit(100, 100, 1920, 1080), (Rect4{0, -420, 1920, 1920}));
}

TEST(Ground, CoverFitFillsTheFrameAndTheFitBackgroundIsDarkened) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 32, H = 16;
    // A square picture, left half red and right half green: covering a 2:1 frame cuts its top and bottom.
    auto pic = testing::picture(1, 8, 8, [](std::uint32_t x, std::uint32_t) {
        return x < 4 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    });
    auto enc = rnd->begin();
    auto frame = rnd->target(enc, W, H);
    // Blue appears nowhere in the picture, so a part of the frame left uncovered would show.
    rnd->clear_pass(enc, frame, {0, 0, 1, 1});
    auto tex = rnd->upload(enc, pic, 1);
    rnd->paint_cover(enc, frame, tex, 8, 8, W, H);
    auto rows = rnd->finish_read(std::move(enc), frame);
    EXPECT_TRUE(near(at(rows, W, 2, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(rows, W, 29, 15), {0, 255, 0, 255}));

    // A flat picture stays flat under the blur (away from the margin), then black at 46 / 255 is laid over it.
    auto enc2 = rnd->begin();
    auto frame2 = rnd->target(enc2, 64, 64);
    rnd->clear_pass(enc2, frame2, {0, 0, 0, 1});
    auto grey = rnd->upload(enc2, flat(2, 4, 4, {200, 200, 200, 255}), 1);
    rnd->paint_blur_ground(enc2, frame2, grey, 4, 4, 2, 64, 64);
    auto rows2 = rnd->finish_read(std::move(enc2), frame2);
    // This comes to about 163.9.
    const double want = 200 * (1 - 46 / 255.0);
    EXPECT_TRUE(near(at(rows2, 64, 32, 32), {want, want, want, 255}, 2.5));
}

TEST(Ground, ColourGroundIsDrawnOpaqueOnlyOnASide) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto side = rnd->target(enc, 4, 4);
    rnd->clear_pass(enc, side, {0, 0, 0, 0});
    // The last argument tells a side from the frame itself; it is the only difference between the
    // two calls.
    rnd->paint_ground(enc, side, plan::GroundColor{10, 20, 30}, {}, 4, 4, true);
    auto frame = rnd->target(enc, 4, 4);
    rnd->clear_pass(enc, frame, {0, 0, 0, 0});
    rnd->paint_ground(enc, frame, plan::GroundColor{10, 20, 30}, {}, 4, 4, false);
    EXPECT_TRUE(near(at(rnd->finish_read(std::move(enc), side), 4, 3, 3), {10, 20, 30, 255}, 0));
    // The frame itself was cleared to its ground's colour by the caller: nothing is drawn here.
    auto enc2 = rnd->begin();
    EXPECT_TRUE(near(at(rnd->finish_read(std::move(enc2), frame), 4, 3, 3), {0, 0, 0, 0}, 0));
}

}  // namespace
}  // namespace kavro_render::gpu
