// A frame drawn in RGBA goes to 4:2:0 planes with the codes laying it over planes gives.
#include "kavro_render/frames/cpu_draw.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

namespace frames = kavro_render::frames;
namespace yuv = kavro_media::yuv;
using kavro_render::sources::Pixels;

// Premultiplied RGBA that changes from pixel to pixel over the whole range, some of it not opaque.
std::vector<std::uint8_t> some_frame(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        const auto alpha = static_cast<std::uint8_t>(i % 5 == 0 ? (i * 53) % 256 : 255);
        for (std::size_t c = 0; c < 3; ++c)
            out[i * 4 + c] = static_cast<std::uint8_t>((i * (31 + 17 * c) + c * 90) % (alpha + 1u));
        out[i * 4 + 3] = alpha;
    }
    return out;
}

TEST(PlanesOfFrame, AreTheCodesOfTheFrameLaidOverBlack) {
    struct Case {
        std::uint32_t w, h;
        yuv::Space space;
    };
    const Case cases[] = {{6, 4, {yuv::Matrix::Bt709, yuv::Range::Limited}},
                          {5, 3, {yuv::Matrix::Bt601, yuv::Range::Full}},
                          {33, 17, {yuv::Matrix::Bt2020, yuv::Range::Limited}},
                          {1, 1, {yuv::Matrix::Bt709, yuv::Range::Full}},
                          // Laid on the calling thread alone, as the pointer is, and split among the row pool's
                          // helpers, as a frame-wide picture is.
                          {400, 300, {yuv::Matrix::Bt709, yuv::Range::Limited}},
                          {1920, 200, {yuv::Matrix::Bt709, yuv::Range::Limited}},
                          // Split, with a last row and a last column of their own.
                          {641, 361, {yuv::Matrix::Bt601, yuv::Range::Limited}}};
    for (const auto& [w, h, space] : cases) {
        SCOPED_TRACE(fmt::format("{} x {}, matrix {}, range {}", w, h, int(space.matrix), int(space.range)));
        const auto rgba = some_frame(w, h);
        // Black planes with the frame laid over them, premultiplied as the GPU draws.
        std::vector<std::uint8_t> want(kavro_render::sources::yuv420_bytes(w, h), 128);
        const auto black = static_cast<std::uint8_t>(std::lround(yuv::Conversion(space).to_codes(0, 0, 0)[0]));
        std::fill_n(want.begin(), std::size_t{w} * h, black);
        const Pixels top{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(rgba), w, h, {}};
        ASSERT_TRUE(frames::lay_over_planes(want, w, h, space, top, frames::Alpha::Premultiplied));

        const auto got = frames::planes_of_frame(rgba, w, h, space);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        EXPECT_LE(worst, 1);
        // Into a buffer of any size it had (one taken from the recycler), the same planes.
        std::vector<std::uint8_t> into(7, 3);
        ASSERT_TRUE(frames::planes_of_frame(rgba, w, h, space, into));
        EXPECT_EQ(into, got);
    }
}

TEST(PlanesOfFrame, TooFewBytesGiveNoPlanes) {
    const auto rgba = some_frame(4, 4);
    EXPECT_TRUE(frames::planes_of_frame(std::span(rgba).first(rgba.size() - 1), 4, 4, yuv::Space{}).empty());
    std::vector<std::uint8_t> into(5, 9);
    EXPECT_FALSE(frames::planes_of_frame(std::span(rgba).first(rgba.size() - 1), 4, 4, yuv::Space{}, into));
    EXPECT_EQ(into, std::vector<std::uint8_t>(5, 9));
}

}  // namespace
