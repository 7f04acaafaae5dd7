// Bands of 4:2:0 planes into RGBA and back, as the video reader and writer convert whole pictures.
#include "kavro_media/planes.h"

#include "kavro_media/decode.h"

#include <gtest/gtest.h>

#include "support/media.h"

#include <algorithm>
#include <cstdlib>

namespace {

using kavro_media::planes::Bands;

// The most two byte strings differ by, at any index.
int worst(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    int w = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) w = std::max(w, std::abs(int(a[i]) - int(b[i])));
    return w;
}

TEST(PlaneBands, TheReadersConversionAndBandsOfIt) {
    constexpr std::uint32_t W = 320, H = 240;
    const auto clip = media_test::make(
        "bands709.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                         "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"});
    auto reader = kavro_media::decode::VideoReader::open(clip, W, H, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader);
    const auto planes = reader->planes_at(0.5);
    ASSERT_TRUE(planes);
    const auto* frame = reader->frame_at(0.5);
    ASSERT_NE(frame, nullptr);
    Bands bands;
    const auto whole = bands.to_rgba(planes->bytes, W, H, 0, H);
    EXPECT_EQ(whole, frame->rgba) << "the whole picture reads as the reader reads it";

    // A band is the same as those rows of the whole picture.
    const std::uint32_t y0 = 100, rows = 36;
    const auto band = bands.to_rgba(planes->bytes, W, H, y0, rows);
    ASSERT_EQ(band.size(), std::size_t{W} * rows * 4);
    const std::size_t row = std::size_t{W} * 4;
    EXPECT_EQ(worst(band, std::span(whole).subspan(y0 * row, rows * row)), 0);

    // Written back: the band's planes equal those of the whole picture written, away from the band's edges.
    const auto all = bands.to_planes(whole, W, H);
    const auto part = bands.to_planes(std::span(whole).subspan(y0 * row, rows * row), W, rows);
    ASSERT_EQ(all.size(), planes->bytes.size());
    ASSERT_EQ(part.size(), std::size_t{W} * rows * 3 / 2);
    EXPECT_EQ(
        worst(std::span(part).subspan(4 * W, (rows - 8) * W), std::span(all).subspan((y0 + 4) * W, (rows - 8) * W)), 0);
    const std::size_t u_all = std::size_t{W} * H, u_part = std::size_t{W} * rows, cw = W / 2;
    EXPECT_EQ(worst(std::span(part).subspan(u_part + 2 * cw, (rows / 2 - 4) * cw),
                    std::span(all).subspan(u_all + (y0 / 2 + 2) * cw, (rows / 2 - 4) * cw)),
              0);

    const std::pair<const char*, std::vector<std::uint8_t>> refused[] = {
        {"odd first row", bands.to_rgba(planes->bytes, W, H, 1, 10)},
        {"odd row count", bands.to_rgba(planes->bytes, W, H, 0, 11)},
        {"past the bottom", bands.to_rgba(planes->bytes, W, H, 236, 6)},
        {"too few bytes", bands.to_rgba(std::span(planes->bytes).subspan(0, 100), W, H, 0, 10)},
        {"wrong band size", bands.to_planes(std::span(whole).subspan(0, 100), W, 10)},
    };
    for (const auto& [name, out] : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace

namespace {

TEST(PlaneBands, NarrowPicturesInTightBuffers) {
    // 34 × 8 grey planes in a buffer with no room after the last chroma row: the conversions stay inside it.
    constexpr std::uint32_t W = 34, H = 8, CW = W / 2;
    std::vector<std::uint8_t> yuv(std::size_t{W} * H, 126);
    yuv.resize(yuv.size() + 2 * std::size_t{CW} * (H / 2), 128);
    Bands bands;
    const auto rgba = bands.to_rgba(yuv, W, H, 2, 6);
    ASSERT_EQ(rgba.size(), std::size_t{W} * 6 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_NEAR(rgba[i], 128, 1);
        EXPECT_EQ(rgba[i], rgba[i + 1]);
        EXPECT_EQ(rgba[i + 1], rgba[i + 2]);
        EXPECT_EQ(rgba[i + 3], 255);
    }
    const auto back = bands.to_planes(rgba, W, 6);
    ASSERT_EQ(back.size(), std::size_t{W} * 6 + 2 * std::size_t{CW} * 3);
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], i < std::size_t{W} * 6 ? 126 : 128, 1);
    // An odd width would leave the last column unconverted: refused.
    EXPECT_TRUE(bands.to_rgba(yuv, W - 1, H, 0, 2).empty());
    EXPECT_TRUE(bands.to_planes(std::span(rgba).subspan(0, (W - 1) * 2 * 4), W - 1, 2).empty());
}

}  // namespace
