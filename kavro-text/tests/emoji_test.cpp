/*
 * Checks the emoji drawing from two sides: the arithmetic that sizes an emoji within its square,
 * and the RGBA picture that draw_emoji returns. ink_of reduces a picture to a pixel count and a
 * middle, so the drawing test compares coverage and centring instead of exact pixels. That test is
 * skipped when face() finds no font.
 */
#include "kavro_text/emoji.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kavro_text::emoji {
namespace {

TEST(Emoji, PixelSizes) {
    // The expected values agree with four fifths of the side, rounded to nearest: 102.4, 51.2 and
    // 409.6.
    EXPECT_EQ(pixel_size(128), 102u);
    EXPECT_EQ(pixel_size(64), 51u);
    EXPECT_EQ(pixel_size(512), 410u);
}

/// Opaque pixels of a picture: count and horizontal middle of their box.
struct Ink {
    int count = 0;
    double middle = 0;
};
Ink ink_of(const Picture& p) {
    Ink ink;
    std::uint32_t left = p.width, right = 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            if (p.rgba[(std::size_t{y} * p.width + x) * 4 + 3] > 128) {
                ++ink.count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The +1 takes in the right pixel's own width: ink from column 13 to column 114 gives 128 / 2
    // = 64. A picture without ink gives (width + 1) / 2, which looks centred, so the count has to
    // be checked as well.
    ink.middle = (left + right + 1) / 2.0;
    return ink;
}

TEST(Emoji, DrawsSequencesCentredAsOnePicture) {
    if (!face()) {
        GTEST_SKIP() << "no colour emoji font on this system";
    }
    for (const char* text : {"👍", "👍🏽", "🇫🇷", "👨‍👩‍👧"}) {
        SCOPED_TRACE(text);
        auto p = draw_emoji(text, 128);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 128u);
        EXPECT_EQ(p->rgba.size(), 128u * 128 * 4);
        Ink ink = ink_of(*p);
        EXPECT_GT(ink.count, 3000);  // a 102-pixel emoji covers a good part of the square
        EXPECT_NEAR(ink.middle, 64, 6);
    }
    // Colour pixels: a thumbs-up is not grey.
    auto thumb = draw_emoji("👍", 64);
    ASSERT_TRUE(thumb);
    bool coloured = false;
    for (std::size_t i = 0; i < thumb->rgba.size(); i += 4) {
        // Red well above blue in a nearly opaque pixel is enough, as a grey pixel has equal
        // channels.
        coloured = coloured || (thumb->rgba[i + 3] > 200 && thumb->rgba[i] > thumb->rgba[i + 2] + 40);
    }
    EXPECT_TRUE(coloured);
    EXPECT_FALSE(draw_emoji("abc", 64));
    EXPECT_FALSE(draw_emoji("", 64));
}

}  // namespace
}  // namespace kavro_text::emoji
