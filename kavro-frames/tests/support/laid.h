// Pictures laid over 4:2:0 planes on the CPU, checked against the GPU renderer's frame of the same plan.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"
#include "kavro_render/frames/timing.h"
#include "kavro_render/sources.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/media.h"
#include "support/room.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace frames_test {

/// A moving test pattern of `width` × `height`, untagged, whose colours all lie well inside RGB (scaled into
/// 32–223 before ffmpeg converts them), so that the GPU's 8-bit RGB frame of it clips nothing.
inline std::filesystem::path inside_pattern(std::uint32_t width, std::uint32_t height) {
    return media_test::make(fmt::format("inside-pattern-{}x{}.mp4", width, height),
                            {"-f", "lavfi", "-i", fmt::format("testsrc2=s={}x{}:r=30:d=2", width, height), "-vf",
                             "format=rgb24,lutrgb=r=val*0.75+32:g=val*0.75+32:b=val*0.75+32", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

/// The same prepared frame drawn whole by the GPU renderer, from the same sources in RGBA.
inline kavro_render::sources::Pixels on_gpu(kavro_render::frames::Prepared p,
                                            kavro_render::sources::FrameSources& media,
                                            kavro_render::frames::GpuDraw& gpu) {
    p.gpu = true;
    p.split.reset();
    p.pictures.clear();
    p.by_key.clear();
    for (const auto* src : p.plan.sources())
        if (auto px = media.pixels(*src, std::nullopt)) p.by_key.emplace(src->key(), std::move(*px));
    kavro_render::frames::Timing timing;
    auto drawn = kavro_render::frames::compose(p, gpu, timing);
    EXPECT_TRUE(drawn.has_value());
    return drawn ? *drawn : kavro_render::sources::Pixels{};
}

/// What laying over did to a `width` × `height` frame of planes: `got` against the `plain` planes under it and the
/// GPU's RGBA frame `want` of the whole plan, `covers` telling the pixels the laid picture covers.
struct LaidOver {
    int kept = 0;   ///< 2 × 2 blocks the picture leaves wholly transparent
    int moved = 0;  ///< of those, blocks whose codes changed
    /// Codes compared with the GPU's: the luma of each covered pixel, the chroma of each wholly covered block where the
    /// planes' chroma is flat around it.
    int covered = 0;
    int worst = 0;    ///< the most one of those differs from the GPU's, rounded
    double mean = 0;  ///< and the mean difference
};

inline LaidOver laid_over(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& plain,
                          const std::vector<std::uint8_t>& want, std::uint32_t width, std::uint32_t height,
                          const kavro_media::yuv::Space& space,
                          const std::function<bool(std::size_t x, std::size_t y)>& covers) {
    const kavro_media::yuv::Conversion convert(space);
    const std::size_t w = width, cw = w / 2, ch = height / 2, u = w * height, v = u + cw * ch;
    // Whether the chroma of the planes under a block is that of its eight neighbours, within two: only there does
    // the reader's chroma, interpolated between blocks, equal each block's own, which laying over keeps.
    const auto flat = [&](std::size_t cx, std::size_t cy) {
        for (std::size_t y = cy > 0 ? cy - 1 : 0; y <= std::min(cy + 1, ch - 1); ++y)
            for (std::size_t x = cx > 0 ? cx - 1 : 0; x <= std::min(cx + 1, cw - 1); ++x)
                for (const std::size_t plane : {u, v})
                    if (std::abs(int(plain[plane + y * cw + x]) - int(plain[plane + cy * cw + cx])) > 2) return false;
        return true;
    };
    LaidOver out;
    double error = 0;
    const auto note = [&](float wanted, std::uint8_t code) {
        const double d = std::abs(code - wanted);

        out.worst = std::max(out.worst, static_cast<int>(std::lround(d)));
        error += d;
        ++out.covered;
    };
    for (std::size_t cy = 0; cy < ch; ++cy) {
        for (std::size_t cx = 0; cx < cw; ++cx) {
            const std::size_t c = cy * cw + cx;
            int inside = 0;
            float cb = 0, cr = 0;
            bool same = got[u + c] == plain[u + c] && got[v + c] == plain[v + c];
            for (std::size_t y = 2 * cy; y < 2 * cy + 2; ++y) {
                for (std::size_t x = 2 * cx; x < 2 * cx + 2; ++x) {
                    same = same && got[y * w + x] == plain[y * w + x];
                    const std::uint8_t* rgb = want.data() + (y * w + x) * 4;
                    const auto codes = convert.to_codes(rgb[0], rgb[1], rgb[2]);
                    cb += codes[1] / 4;
                    cr += codes[2] / 4;
                    if (!covers(x, y)) continue;
                    ++inside;
                    note(codes[0], got[y * w + x]);
                }
            }
            if (inside == 4 && flat(cx, cy)) {
                note(cb, got[u + c]);
                note(cr, got[v + c]);
            }
            if (inside > 0) continue;
            ++out.kept;
            out.moved += same ? 0 : 1;
        }
    }
    out.mean = out.covered > 0 ? error / out.covered : 0;
    return out;
}

/// The bounds of `laid_over` for a picture laid exactly as the GPU lays it: blocks left alone keep every code, and
/// what the picture covers is the GPU's frame. That frame went through 8-bit RGB on the way (the reader's conversion
/// may be a level off, and pictures are premultiplied and blended in bytes), which moves its codes by up to two,
/// and by less than 0.35 on average (a wrong matrix or alpha gives more than twice that).
inline void expect_laid_as_the_gpu_lays(const LaidOver& laid, int min_covered) {
    EXPECT_GT(laid.covered, min_covered);
    EXPECT_GT(laid.kept, 1000);
    EXPECT_EQ(laid.moved, 0) << "blocks the picture leaves are the decoded planes";
    within("laid_worst", laid.worst, 2);
    within("laid_mean", laid.mean, 0.35, Limit::Below);
}

/// The whole plan of `prepared` drawn on the GPU, its clips handed over as `planes`: what a frame laid by the
/// processor must look like.
inline tl::expected<kavro_render::sources::Pixels, kavro_render::RenderError> whole_on_gpu(
    const kavro_render::frames::Prepared& prepared, kavro_render::sources::FrameSources& media,
    const std::optional<kavro_media::yuv::Space>& planes, kavro_render::frames::GpuDraw& whole) {
    kavro_render::frames::Prepared all_on_gpu = prepared;
    all_on_gpu.gpu = true;
    all_on_gpu.split.reset();
    all_on_gpu.pictures.clear();
    all_on_gpu.by_key.clear();
    for (const auto* src : all_on_gpu.plan.sources())
        if (auto px = media.pixels(*src, planes)) all_on_gpu.by_key.emplace(src->key(), std::move(*px));
    kavro_render::frames::Timing timing;
    return kavro_render::frames::compose(all_on_gpu, whole, timing);
}

/// The drawer under test, the one that draws each frame whole on the GPU to compare with, and the first one's time.
struct Drawers {
    kavro_render::frames::GpuDraw gpu, whole;
    kavro_render::frames::Timing timing;
};

/// Whether a frame's ground under the recording must come from the frame before it (no GPU or upload time spent).
enum class Kept { No, Yes };

/// How far a frame laid by the processor may lie from the GPU's: at most `worst` codes at a pixel, `mean` on average.
struct Bounds {
    int worst = 2;
    double mean = 0.35;
};

/// Lays a frame prepared for the processor in its planes and checks it against the GPU's whole frame, every pixel
/// within the rounding of an 8-bit frame (a picture drawn texel for pixel keeps the sharp chroma edges that the GPU's
/// 8-bit RGB of it, its chroma interpolated between blocks, moves by a level more).
inline void expect_drawn_as_on_gpu(const kavro_render::frames::Prepared& prepared,
                                   kavro_render::sources::FrameSources& media, const kavro_media::yuv::Space& space,
                                   Drawers& d, Kept kept, Bounds bounds = {}) {
    const std::uint32_t w = prepared.plan.width, h = prepared.plan.height;
    const double gpu_before = d.timing.gpu + d.timing.upload;
    const auto laid = kavro_render::frames::compose(prepared, d.gpu, d.timing);
    ASSERT_TRUE(laid.has_value());
    ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
    if (kept == Kept::Yes) {
        EXPECT_EQ(d.timing.gpu + d.timing.upload, gpu_before) << "the ground and its shadow kept";
    }
    const auto want = whole_on_gpu(prepared, media, space, d.whole);
    ASSERT_TRUE(want.has_value());
    ASSERT_EQ(want->format, kavro_render::sources::Pixels::Format::Rgba);
    const auto all = laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want->bytes, w, h, space,
                               [](std::size_t, std::size_t) { return true; });
    EXPECT_GT(all.covered, int(w * h));
    within("whole_worst", all.worst, bounds.worst);
    within("whole_mean", all.mean, bounds.mean, Limit::Below);
}

}  // namespace frames_test
