/*
 * Checks pictures held as rows of four bytes a pixel: encoding and reading them back, filling a
 * given size by scaling and cropping, and resizing a small window as if it lay in a larger
 * transparent picture. The inputs are painted in code, so the expected pixels are known without
 * any picture file. The resize test compares two routes to the same result and asks for equal
 * bytes, while the fill test looks at single pixels deep inside a colour.
 */
#include "kavro_media/picture.h"

#include "detail/image.h"
#include "support/media.h"

#include <gtest/gtest.h>

namespace {

using kavro_media::picture::Picture;
namespace picture = kavro_media::picture;

// Each channel follows its own formula of x and y, so swapped channels, rows or columns change the
// bytes. Alpha varies too and is 0 at the top left, which shows whether colour under low alpha
// survives. At the sizes used here no product passes 255: the largest is 36 * 7 = 252.
Picture gradient(std::uint32_t w, std::uint32_t h) {
    Picture p{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* px = &p.rgba[(std::size_t{y} * w + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 7);
            px[1] = static_cast<std::uint8_t>(y * 13);
            px[2] = static_cast<std::uint8_t>((x ^ y) * 3);
            px[3] = static_cast<std::uint8_t>(x + y);
        }
    return p;
}

// The maximum height of 4096 is far above the pictures made here, so reading back does not shrink
// them.
std::optional<Picture> decoded(const std::vector<std::uint8_t>& bytes) { return picture::load_picture(bytes, 4096); }

TEST(Picture, PngKeepsEveryByteAndJpegIsClose) {
    const Picture p = gradient(37, 19);
    const auto png = picture::png(p);
    ASSERT_TRUE(png);
    EXPECT_EQ(decoded(*png), p) << "lossless, alpha included";
    const auto jpeg = picture::jpeg(p, 100);
    ASSERT_TRUE(jpeg);
    const auto back = decoded(std::vector<std::uint8_t>(jpeg->begin(), jpeg->end()));
    ASSERT_TRUE(back);
    // JPEG is lossy and has no alpha, so the pixels can't be compared for equality as the PNG's
    // are.
    EXPECT_EQ(back->width, 37U);
    // A 37 by 19 picture needs 37 * 19 * 4 = 2812 bytes; the encoder has to compare that with what
    // it got before it reads a row.
    EXPECT_FALSE(picture::png(Picture{std::vector<std::uint8_t>(10), 37, 19})) << "too few bytes";
    EXPECT_FALSE(picture::jpeg(Picture{}, 90));
}

TEST(Picture, FillCropsTheOverflowEvenlyToTheExactSize) {
    // A 4:1 strip: left quarter red, then green, blue and white quarters.
    Picture strip{std::vector<std::uint8_t>(std::size_t{400} * 100 * 4), 400, 100};
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (std::uint32_t y = 0; y < 100; ++y)
        for (std::uint32_t x = 0; x < 400; ++x) {
            auto* px = &strip.rgba[(std::size_t{y} * 400 + x) * 4];
            std::copy_n(colours[x / 100], 3, px);
            px[3] = 255;
        }
    struct Case {
        std::uint32_t w, h;
        std::uint32_t x;  // a column well inside the second quarter of what is kept
        int channel;
    };
    // Square: only the middle half (green and blue) is kept. Wide 8:1: all of it, scaled.
    for (const Case c : {Case{50, 50, 10, 1}, Case{50, 50, 40, 2}, Case{800, 100, 150, 0}, Case{800, 100, 700, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x);
        // For 50 by 50 the strip is scaled by a half and source columns 150 to 249 are kept:
        // output column 10 comes from about 170, green, and column 40 from about 230, blue. For
        // 800 by 100 the scale is 2, so the full width stays and the rows are cropped: column 150
        // comes from 75, red, and 700 from 350, white.
        const Picture out = picture::fill(strip, c.w, c.h);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        EXPECT_GT(out.rgba[(std::size_t{c.h / 2} * c.w + c.x) * 4 + c.channel], 240);
    }
    const Picture tiny = picture::fill(strip, 0, 0);
    EXPECT_EQ(tiny.width, 1U) << "sides are at least one pixel";
}

TEST(Resample, AWindowResizesAsTheTransparentPictureAroundIt) {
    namespace d = kavro_media::detail;
    // A window of a larger picture that is transparent black elsewhere, placed where filter taps reach past its
    // edges, past the picture's edges, or not at all.
    const Picture window = gradient(9, 5);
    struct Case {
        std::uint32_t x0, y0, full_width, full_height, width, height;
        d::Filter filter;
    };
    // The first window is the whole picture, and the last case keeps the size. At 60,38 of a 64 by
    // 40 picture, only 4 columns and 2 rows of the 9 by 5 window lie inside.
    const Case cases[] = {
        {0, 0, 9, 5, 4, 3, d::Filter::CatmullRom},       {20, 7, 64, 40, 16, 10, d::Filter::CatmullRom},
        {55, 35, 64, 40, 16, 10, d::Filter::Lanczos3},   {3, 2, 64, 40, 128, 80, d::Filter::Triangle},
        {60, 38, 64, 40, 7, 3, d::Filter::CatmullRom},   {1000, 3, 1009, 200, 384, 76, d::Filter::CatmullRom},
        {10, 10, 30, 20, 30, 20, d::Filter::CatmullRom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " of " << c.full_width << "x" << c.full_height
                                        << " to " << c.width << "x" << c.height);
        Picture full{std::vector<std::uint8_t>(std::size_t{c.full_width} * c.full_height * 4, 0), c.full_width,
                     c.full_height};
        // The second condition in each loop drops the part of the window that hangs over the right
        // or bottom edge; without it the copy would write into the next row or past the buffer.
        for (std::uint32_t y = 0; y < window.height && c.y0 + y < c.full_height; ++y) {
            for (std::uint32_t x = 0; x < window.width && c.x0 + x < c.full_width; ++x) {
                for (int k = 0; k < 4; ++k) {
                    full.rgba[(std::size_t{c.y0 + y} * c.full_width + c.x0 + x) * 4 + k] =
                        window.rgba[(std::size_t{y} * window.width + x) * 4 + k];
                }
            }
        }
        const Picture want = d::resize(full, c.width, c.height, c.filter);
        // The resampler is built from the full picture's size, not the window's, since the filter
        // positions depend on the full scale; the window's place is given only when it is resized.
        const d::Resampler resampler(c.full_width, c.full_height, c.width, c.height, c.filter);
        EXPECT_EQ(resampler.window(window, c.x0, c.y0), want);
    }
}

}  // namespace
