/*
 * Checks the filter text parser, the per-pixel colour filters, the Gaussian kernel and the two
 * blurs. parse_filter turns text into FilterOp values, which apply_filters runs over a
 * premultiplied RGBA view in place. The blurs also work in place, so tests that need the input
 * again copy it first. The last test holds blur_plane, which has alpha only and padded rows,
 * against the four-channel blur.
 */
#include "kavro_text/canvas/filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kavro_text::canvas::filter {
namespace {

// The rows fix what is lenient and what is not. A comma ends the reading but keeps what came
// before it, while an unknown unit, an unknown function or a missing bracket adds nothing.
// Percentages become fractions (120% is 1.2), grayscale is capped at 1 and sepia is raised to 0,
// but contrast keeps its negative value.
TEST(ParseFilter, ReadsFunctionsSeparatedBySpace) {
    struct Case {
        const char* text;
        std::vector<FilterOp> want;
    } cases[] = {
        {"blur(2px) brightness(120%)", {Blur{2}, Brightness{1.2f}}},
        {"blur(2px),brightness(1.2)", {Blur{2}}},
        {"hue-rotate(90)", {HueRotate{90}}},
        {"hue-rotate(90deg)", {HueRotate{90}}},
        {"blur(1em)", {}},
        {"grayscale(150%)", {Grayscale{1}}},
        {"sepia(-1)", {Sepia{0}}},
        {"contrast(-1)", {Contrast{-1}}},
        {"saturate(2) invert(1) opacity(0.5)", {}},
        {"drop-shadow(0 0 2px rgba(0,0,0,.5)) blur(2px)", {}},
        {"  blur( 3 ) ", {Blur{3}}},
        {"blur(2px", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Operations are compared in order, so a wrong sequence fails as well as a wrong value.
        EXPECT_EQ(parse_filter(c.text), c.want);
    }
}

std::vector<std::uint8_t> pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }

TEST(ColourFilters, WorkOnUnpremultipliedChannels) {
    struct Case {
        const char* name;
        std::vector<FilterOp> filters;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> want;
    } cases[] = {
        // Half-transparent mid grey doubled clamps to full channel, multiplied by alpha again.
        {"brightness 2", {Brightness{2}}, pixel(128, 128, 128, 128), pixel(128, 128, 128, 128)},
        {"brightness 0.5", {Brightness{0.5f}}, pixel(200, 100, 0, 255), pixel(100, 50, 0, 255)},
        {"contrast -1 inverts", {Contrast{-1}}, pixel(255, 0, 51, 255), pixel(0, 255, 204, 255)},
        {"grayscale 1", {Grayscale{1}}, pixel(255, 0, 0, 255), pixel(54, 54, 54, 255)},
        {"sepia 1 on white", {Sepia{1}}, pixel(255, 255, 255, 255), pixel(255, 255, 239, 255)},
        {"hue-rotate 0", {HueRotate{0}}, pixel(10, 20, 30, 255), pixel(10, 20, 30, 255)},
        {"transparent untouched", {Brightness{3}}, pixel(0, 0, 0, 0), pixel(0, 0, 0, 0)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view points into c.in, so the filters overwrite the input and the comparison reads
        // the result from there.
        apply_filters({c.in.data(), 1, 1}, c.filters);
        EXPECT_EQ(c.in, c.want);
    }
}

TEST(Kernel, SizeAndNormalisation) {
    // Both sizes agree with a radius of three sigma rounded up, on each side of a middle weight:
    // 0.06 gives 1 and 2 * 1 + 1 = 3, while 7.5 gives 8 and 2 * 8 + 1 = 17.
    EXPECT_EQ(kernel(0.02f).size(), 3u);
    EXPECT_EQ(kernel(2.5f).size(), 17u);
    float sum = 0;
    for (float w : kernel(3)) {
        sum += w;
    }
    // Weights that sum to 1 keep an evenly coloured area at its value when it is blurred.
    EXPECT_NEAR(sum, 1, 1e-5);
}

/// A w × h transparent picture with one opaque white square.
std::vector<std::uint8_t> square(std::uint32_t w, std::uint32_t h, std::uint32_t x0, std::uint32_t y0,
                                 std::uint32_t s) {
    // White at full alpha is the same premultiplied or not. The square must fit, as x0 + s and y0
    // + s are not checked against w and h.
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
    for (std::uint32_t y = y0; y < y0 + s; ++y) {
        for (std::uint32_t x = x0; x < x0 + s; ++x) {
            std::fill_n(px.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * w + x) * 4), 4, 255);
        }
    }
    return px;
}

TEST(Blur, SpreadsByTheGaussianAndKeepsPremultiplied) {
    const std::uint32_t W = 64;
    auto px = square(W, W, 20, 20, 24);
    auto before = px;
    // A tiny sigma leaves the bytes exactly as they were, and so do the sigmas below that are not
    // finite.
    blur({px.data(), W, W}, 0.01f);
    EXPECT_EQ(px, before);
    blur({px.data(), W, W}, NAN);
    blur({px.data(), W, W}, INFINITY);
    EXPECT_EQ(px, before);

    blur({px.data(), W, W}, 2);
    auto at = [&](std::uint32_t x, std::uint32_t y, int c) {
        return px[(std::size_t{y} * W + x) * 4 + static_cast<std::size_t>(c)];
    };
    // The middle of the square stays opaque, its edge is half covered, and 3 sigma outside it is nearly clear.
    EXPECT_EQ(at(32, 32, 3), 255);
    // The centre of pixel 20 lies half a pixel inside the edge, so its share is a little over
    // half: 0.5 * (1 + erf(0.177)) is about 0.599, or 153 of 255.
    EXPECT_NEAR(at(20, 32, 3), 255 * 0.5 * (1 + std::erf(0.5 / (2 * std::sqrt(2.0)))), 3);
    // Column 13 is 7 pixels from the first white column, beyond three sigma, which is 6.
    EXPECT_LE(at(13, 32, 3), 2);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        // Premultiplied colour may not exceed its alpha; a blur that rounded the channels apart
        // could break this.
        ASSERT_LE(px[i], px[i + 3]);
    }
}

TEST(Blur, LargeSigmaWorksAtReducedSizeAndEmptyPicturesStay) {
    const std::uint32_t W = 200;
    auto px = square(W, W, 80, 80, 40);
    blur({px.data(), W, W}, 10);
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return px[(std::size_t{y} * W + x) * 4 + 3]; };
    EXPECT_GT(alpha(100, 100), 150);
    EXPECT_GT(alpha(75, 100), 60);
    // Column 75 lies about 4.5 pixels outside the edge at 80. With sigma 10 an exact Gaussian
    // gives about 79 there, and the wide range leaves room for the work at reduced size.
    EXPECT_LT(alpha(75, 100), 190);
    // The square covers 80 to 119, so its middle lies between pixels 99 and 100. Rows 40 and 159
    // are both 59.5 away from it, hence 60 on one side and 59 on the other.
    EXPECT_EQ(alpha(100, 100 - 60), alpha(100, 100 + 59));  // symmetric about the square's middle
    EXPECT_LT(alpha(5, 5), 3);

    std::vector<std::uint8_t> clear(std::size_t{W} * W * 4, 0);
    blur({clear.data(), W, W}, 10);
    EXPECT_EQ(clear, std::vector<std::uint8_t>(std::size_t{W} * W * 4, 0));
}

TEST(BlurPlane, GivesTheAlphaOfTheFourChannelBlurAndTintsWithinOneStep) {
    // A soft disc in one colour, premultiplied as the rasteriser leaves it, and its coverage in a plane whose rows
    // are padded.
    const std::uint32_t W = 90, H = 70, STRIDE = 96;
    const float colour[3] = {0.9f, 0.4f, 0.15f};
    std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 0);
    // The fill value marks the six padding bytes at the end of each row, so that a blur writing
    // past W shows up below.
    std::vector<std::uint8_t> plane(std::size_t{STRIDE} * H, 0x77);
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const double d = std::hypot(x - 40.0, y - 30.0);
            // Coverage is full up to 17.5 pixels from the middle and zero from 18.5, with a ramp
            // between: at a distance of 18 it is 0.5, stored as 128.
            const auto a = static_cast<std::uint8_t>(std::lround(255 * std::clamp(18.5 - d, 0.0, 1.0)));
            std::uint8_t* p = rgba.data() + (std::size_t{y} * W + x) * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(colour[c] * a));
            p[3] = a;
            plane[std::size_t{y} * STRIDE + x] = a;
        }
    }
    // Sigmas at full size, just at the limit of full size, and worked at half and quarter size.
    for (float sigma : {0.6f, 2.0f, 3.84f, 4.0f, 7.5f, 10.0f}) {
        SCOPED_TRACE(sigma);
        // Both blurs overwrite their input, so each sigma starts from fresh copies.
        auto four = rgba;
        auto one = plane;
        blur({four.data(), W, H}, sigma);
        blur_plane({one.data(), W, H, STRIDE}, sigma);
        int worst = 0;
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                const std::uint8_t* p = four.data() + (std::size_t{y} * W + x) * 4;
                const std::uint8_t a = one[std::size_t{y} * STRIDE + x];
                // Alpha must match exactly; only the tinted colours are given a tolerance.
                ASSERT_EQ(a, p[3]) << x << ", " << y;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(static_cast<int>(std::lround(colour[c] * a)) - p[c]));
            }
            for (std::uint32_t x = W; x < STRIDE; ++x) ASSERT_EQ(one[std::size_t{y} * STRIDE + x], 0x77);
        }
        // The four-channel blur works on colours already rounded to bytes, while the tint
        // multiplies the blurred alpha afterwards, so the two may round to neighbouring values.
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace kavro_text::canvas::filter
