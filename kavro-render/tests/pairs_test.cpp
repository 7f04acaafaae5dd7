/*
 * Checks two operations that take a frame and, optionally, a second one: mix_pair blends the two
 * by an amount, and denoise_frame smooths a frame, with its neighbour taking part if given. Frames
 * are RGBA bytes, four to a pixel, row after row without gaps. The tests build small frames from
 * formulas, so the expected bytes or bounds can be worked out by hand.
 */
#include "kavro_render/colour/pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pairs = kavro_render::colour::pairs;

namespace {

std::vector<std::uint8_t> flat(std::size_t pixels, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), {r, g, b, a});
    return out;
}

// Standard deviation of the red byte, as the root of the mean square less the squared mean. Red is
// enough, since the noisy frame holds the same value in red, green and blue. It needs at least one
// pixel, as n is the divisor.
double spread(const std::vector<std::uint8_t>& rgba) {
    double sum = 0, squares = 0;
    const double n = static_cast<double>(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        sum += rgba[i];
        squares += double(rgba[i]) * rgba[i];
    }
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

}  // namespace

TEST(MixPair, BlendsByTheAmountAndOtherwiseCopies) {
    const auto a = flat(4, 0, 100, 200, 255);
    const auto b = flat(4, 200, 100, 0, 55);
    struct Case {
        bool blend;
        bool with_b;
        double amount;
        std::array<std::uint8_t, 4> pixel;
    };
    const Case cases[] = {
        {true, true, 0.25, {50, 100, 150, 205}},  // 0.75·A + 0.25·B on every byte, alpha included
        {true, true, 2.0, {200, 100, 0, 55}},     // past 1 it is B
        {true, true, 0.0, {0, 100, 200, 255}},    // nothing of B
        {false, true, 0.5, {0, 100, 200, 255}},   // blending off
        {true, false, 0.5, {0, 100, 200, 255}},   // no second frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blend << " " << c.with_b << " " << c.amount);
        const auto out = pairs::mix_pair(a, c.with_b ? std::optional(std::span<const std::uint8_t>(b)) : std::nullopt,
                                         2, 2, c.blend, c.amount, 0);
        ASSERT_EQ(out.size(), a.size());
        // All pixels within a frame are alike, so the first one stands for the rest.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.pixel[i]) << i;
    }
}

TEST(DenoiseFrame, KeepsFlatFramesAndAlphaAndSmoothsNoise) {
    // A flat frame stays the same, also one pixel wide (the edge repeats).
    for (const auto& [w, h] : {std::pair{5u, 4u}, std::pair{1u, 6u}}) {
        const auto frame = flat(std::size_t{w} * h, 90, 120, 30, 77);
        EXPECT_EQ(pairs::denoise_frame(frame, std::nullopt, w, h, 0.5), frame);
    }
    // Small noise (±6 around grey) is pulled towards the neighbours; alpha stays as it was; a strong edge stays.
    const std::uint32_t w = 64, h = 48;
    std::vector<std::uint8_t> noisy(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const int base = x < w / 2 ? 60 : 200;
            // The remainder runs from 0 to 12, so n lies within -6 to 6. The cast comes before the
            // subtraction because the coordinates are unsigned and could not go below 0.
            const int n = static_cast<int>((x * 7 + y * 13) % 13) - 6;
            std::uint8_t* p = &noisy[(std::size_t{y} * w + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(base + n);
            p[3] = static_cast<std::uint8_t>(x + y);
        }
    }
    const auto out = pairs::denoise_frame(noisy, std::nullopt, w, h, 1.0);
    std::vector<std::uint8_t> left_in, left_out;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = (std::size_t{y} * w + x) * 4;
            EXPECT_EQ(out[i + 3], noisy[i + 3]);
            // Takes columns 1 to 30. The outermost column and column 31, which touches the step
            // from 60 to 200, stay out, so that the spread measures the noise alone.
            if (x > 0 && x < w / 2 - 1) {
                left_in.insert(left_in.end(), noisy.begin() + i, noisy.begin() + i + 4);
                left_out.insert(left_out.end(), out.begin() + i, out.begin() + i + 4);
            }
        }
    }
    EXPECT_LT(spread(left_out), spread(left_in) * 0.7);
    // Columns 31 and 32 of row 10 lie on either side of the step. They went in at no more than 66
    // and no less than 194, so the bounds leave little room for blurring across.
    EXPECT_LT(out[(10 * w + w / 2 - 1) * 4], 80) << "the dark side keeps its edge";
    EXPECT_GT(out[(10 * w + w / 2) * 4], 180) << "the bright side keeps its edge";
    // The neighbouring frame takes part: a second frame of another grey pulls the pixel a little towards it.
    const auto grey = flat(9, 100, 100, 100, 255);
    const auto lighter = flat(9, 110, 110, 110, 255);
    // Byte 16 is the red of pixel 4, the middle of the 3 by 3 frame.
    EXPECT_GT(pairs::denoise_frame(grey, std::span<const std::uint8_t>(lighter), 3, 3, 1.0)[16], 100);
}
