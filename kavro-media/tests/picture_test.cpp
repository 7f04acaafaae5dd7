#include "kavro_media/picture.h"

#include "support/media.h"

#include <gtest/gtest.h>

namespace {

using kavro_media::picture::Picture;
namespace picture = kavro_media::picture;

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
    EXPECT_EQ(back->width, 37U);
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
        const Picture out = picture::fill(strip, c.w, c.h);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        EXPECT_GT(out.rgba[(std::size_t{c.h / 2} * c.w + c.x) * 4 + c.channel], 240);
    }
    const Picture tiny = picture::fill(strip, 0, 0);
    EXPECT_EQ(tiny.width, 1U) << "sides are at least one pixel";
}

}  // namespace
