// A zoomed picture scaled into the frame: every byte, at every width (whole steps of the row loops and the bytes
// left over), at the edges the sampler holds and under every pair of weights, is the two-tap sum of the picture's
// samples rounded once, as one sample at a time gives it: through the 32-byte loops where the processor has them and
// through the 16-byte ones.
#include "kavro_render/frames/cpu_draw.h"

#include "frames/zoom_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zoom_into_frame_test {

namespace frames = kavro_render::frames;
using kavro_render::sources::Pixels;

// Where one sample of the frame reads a line of `size` samples spread over [at, at + extent): its two samples and
// the weight of the second, in 1/256, the edges held.
struct Tap {
    std::uint32_t a, b, f;
};

Tap tap(double centre, double at, double extent, std::uint32_t size) {
    const double s = std::clamp((centre - at) / extent * size - 0.5, 0.0, size - 1.0);
    Tap t{static_cast<std::uint32_t>(s), 0, 0};
    t.b = std::min(t.a + 1, size - 1);
    t.f = static_cast<std::uint32_t>(std::lround((s - t.a) * 256));
    if (t.f == 256) t = Tap{t.b, t.b, 0};
    return t;
}

// One plane of `sw` × `sh` samples of `n` bytes scaled into `dw` × `dh`, one byte at a time.
std::vector<std::uint8_t> scaled(const std::uint8_t* from, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw,
                                 std::uint32_t dh, std::size_t n, double first, double step,
                                 const kavro_render::rects::Rect& r) {
    std::vector<std::uint8_t> out(std::size_t{dw} * dh * n);
    for (std::uint32_t y = 0; y < dh; ++y) {
        const Tap ty = tap(first + step * y, r.y, r.h, sh);
        for (std::uint32_t x = 0; x < dw; ++x) {
            const Tap tx = tap(first + step * x, r.x, r.w, sw);
            for (std::size_t c = 0; c < n; ++c) {
                const auto at = [&](std::uint32_t row, std::uint32_t col) {
                    return std::uint32_t{from[(std::size_t{row} * sw + col) * n + c]};
                };
                const auto along = [&](std::uint32_t row) {
                    return at(row, tx.a) * (256 - tx.f) + at(row, tx.b) * tx.f;
                };
                out[(std::size_t{y} * dw + x) * n + c] =
                    static_cast<std::uint8_t>((along(ty.a) * (256 - ty.f) + along(ty.b) * ty.f + 32768) >> 16);
            }
        }
    }
    return out;
}

// The loops of each width in turn, the wide ones taken again at the end.
struct Widths {
    ~Widths() { frames::zoom_lanes_wide(true); }
};

TEST(ZoomIntoFrame, EveryByteIsTheTwoTapSumOfItsSamples) {
    const Widths widths;
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide loops" : "16-byte loops");
        frames::zoom_lanes_wide(wide);
        struct Case {
            std::uint32_t sw, sh, w, h;
            double x, y, scale;
        };
        // Zooms held against each edge and corner, in the middle, and at widths that leave bytes over the row loops'
        // steps.
        for (const Case c : {Case{64, 36, 96, 54, 0, 0, 2}, Case{64, 36, 96, 54, -96, -54, 2},
                             Case{61, 37, 83, 47, -30.25, -11.5, 1.7}, Case{33, 19, 35, 21, -3.1, -7.9, 1.9},
                             Case{2, 2, 17, 9, -4, -2, 1.5}, Case{255, 3, 301, 5, -77.7, -1.2, 1.4}}) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.w << "x" << c.h << " at " << c.x
                                            << "," << c.y << " scale " << c.scale);
            kavro_render::plan::Layer layer;
            layer.picture = {c.x, c.y, c.w * c.scale, c.h * c.scale};
            // Every byte a different mix of its place, so that a sample read from the wrong place shows.
            const auto pattern = [](std::size_t n) {
                std::vector<std::uint8_t> bytes(n);
                for (std::size_t i = 0; i < n; ++i)
                    bytes[i] = static_cast<std::uint8_t>((i * 7919 + (i >> 5) * 31) & 255);
                return bytes;
            };
            {
                SCOPED_TRACE("RGBA");
                const auto bytes = pattern(std::size_t{c.sw} * c.sh * 4);
                const Pixels picture{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(bytes),
                                     c.sw, c.sh, std::nullopt};
                const auto got = frames::zoom_into_frame(picture, layer, c.w, c.h);
                ASSERT_TRUE(got.has_value());
                EXPECT_EQ(*got->bytes, scaled(bytes.data(), c.sw, c.sh, c.w, c.h, 4, 0.5, 1, layer.picture));
            }
            {
                SCOPED_TRACE("4:2:0");
                const auto bytes = pattern(kavro_render::sources::yuv420_bytes(c.sw, c.sh));
                const Pixels picture{Pixels::Format::Yuv420, std::make_shared<const std::vector<std::uint8_t>>(bytes),
                                     c.sw, c.sh, std::nullopt};
                const auto got = frames::zoom_into_frame(picture, layer, c.w, c.h);
                ASSERT_TRUE(got.has_value());
                const std::uint32_t scw = (c.sw + 1) / 2, sch = (c.sh + 1) / 2, dcw = (c.w + 1) / 2,
                                    dch = (c.h + 1) / 2;
                std::vector<std::uint8_t> want = scaled(bytes.data(), c.sw, c.sh, c.w, c.h, 1, 0.5, 1, layer.picture);
                const std::size_t su = std::size_t{c.sw} * c.sh, sc = std::size_t{scw} * sch;
                for (const std::size_t plane : {su, su + sc}) {
                    const auto chroma = scaled(bytes.data() + plane, scw, sch, dcw, dch, 1, 1, 2, layer.picture);
                    want.insert(want.end(), chroma.begin(), chroma.end());
                }
                EXPECT_EQ(*got->bytes, want);
            }
        }
    }
}

// A still drawn smaller than it is reads its halved levels; kept for the frames after, they give each frame what levels
// made anew give, at every size it shrinks through, and another picture, or the same one let go, never takes them.
TEST(ZoomIntoFrame, AStillsKeptLevelsServeItAloneAsLevelsMadeAnew) {
    const auto picture = [](std::uint32_t seed, Pixels::Format format) {
        const std::size_t n =
            format == Pixels::Format::Rgba ? std::size_t{160} * 96 * 4 : kavro_render::sources::yuv420_bytes(160, 96);
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * seed + (i >> 6) * 13) & 255);
        return Pixels{format, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), 160, 96,
                      std::nullopt};
    };
    for (const auto format : {Pixels::Format::Rgba, Pixels::Format::Yuv420}) {
        SCOPED_TRACE(format == Pixels::Format::Rgba ? "RGBA" : "4:2:0");
        const Pixels a = picture(7919, format), b = picture(104729, format);
        // Shrinking from 0.6 to a fifth: one level or two, mixed or alone.
        for (const double scale : {0.6, 0.45, 0.3, 0.2, 0.45}) {
            for (const Pixels* still : {&a, &b, &a}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << (still == &a ? " first" : " second"));
                kavro_render::plan::Layer layer;
                layer.picture = {3.5, 2.25, 160 * scale, 96 * scale};
                const auto kept =
                    frames::zoom_into_frame(*still, layer, 100, 60, frames::Levels::AsDrawn, frames::Serves::Frames);
                const auto anew = frames::zoom_into_frame(*still, layer, 100, 60);
                ASSERT_TRUE(kept && anew);
                EXPECT_EQ(*kept->bytes, *anew->bytes);
            }
        }
        // The same size and place in bytes of their own: levels made of a picture let go are not read again.
        for (const std::uint32_t seed : {31u, 37u}) {
            kavro_render::plan::Layer layer;
            layer.picture = {0, 0, 40, 24};
            const Pixels still = picture(seed, format);
            const auto kept =
                frames::zoom_into_frame(still, layer, 100, 60, frames::Levels::AsDrawn, frames::Serves::Frames);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(*kept->bytes, *frames::zoom_into_frame(still, layer, 100, 60)->bytes);
        }
    }
}

}  // namespace zoom_into_frame_test
