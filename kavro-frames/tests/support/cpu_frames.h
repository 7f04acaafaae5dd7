// Frames drawn as the export draws them (on the CPU where the plan allows it, in 4:2:0 or RGBA) or by the GPU
// alone, and how near two drawings are.
#pragma once

#include "kavro_render/frames/cpu_grade.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/media.h"
#include "support/project.h"

#include <fmt/format.h>

namespace frames_test {

/// The peak signal-to-noise ratio of two pictures in dB (99 when equal); with `step` 4 the alpha bytes of RGBA are
/// left out.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t step = 1) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (step == 4 && i % 4 == 3) continue;  // alpha
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    const double mse = sum / double(std::max<std::size_t>(n, 1));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

/// An opaque RGBA frame in 4:2:0 codes of `space`, each block's chroma the mean of its pixels'.
inline std::vector<std::uint8_t> planes_of(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h,
                                           const kavro_media::yuv::Space& space) {
    const kavro_media::yuv::Conversion convert(space);
    std::vector<std::uint8_t> out(kavro_render::sources::yuv420_bytes(w, h));
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<float> cb(cw * ch), cr(cw * ch), n(cw * ch);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[(y * w + x) * 4];
            const auto codes = convert.to_codes(p[0], p[1], p[2]);
            out[y * w + x] = kavro_render::frames::code_byte(codes[0]);
            const std::size_t c = (y / 2) * cw + x / 2;
            cb[c] += codes[1], cr[c] += codes[2], n[c] += 1;
        }
    }
    for (std::size_t c = 0; c < cw * ch; ++c) {
        out[std::size_t{w} * h + c] = kavro_render::frames::code_byte(cb[c] / n[c]);
        out[std::size_t{w} * h + cw * ch + c] = kavro_render::frames::code_byte(cr[c] / n[c]);
    }
    return out;
}

/// The space the test clips decode in, which the export asks its 4:2:0 pictures in.
inline kavro_media::yuv::Space clip_space(std::uint32_t w = FRAME_W, std::uint32_t h = FRAME_H) {
    return {kavro_media::yuv::usual_matrix(w, h), kavro_media::yuv::Range::Limited};
}

struct Drawn {
    std::vector<std::uint8_t> bytes;
    std::int64_t cpu_frames = 0;
    kavro_render::sources::Pixels::Format format = kavro_render::sources::Pixels::Format::Rgba;
};

/// How a frame is drawn: as the export draws it in 4:2:0 or in RGBA, or by the GPU alone.
enum class Way { Planes, Rgba, Gpu };

/// Frame `frame` of a project in `folder` at `w` × `h`, drawn the given way by `gpu` where the GPU draws (a
/// renderer kept across frames, as the export keeps one: its start, the device's programs, costs more than a
/// small frame).
inline Drawn draw_frame(const kavro_core::editor_doc::EditorDoc& doc, const std::filesystem::path& folder,
                        std::int64_t frame, Way way, kavro_render::frames::GpuDraw& gpu, std::uint32_t w = FRAME_W,
                        std::uint32_t h = FRAME_H) {
    namespace frames = kavro_render::frames;
    const auto project = frames::Project::of(doc);
    kavro_render::sources::FrameSources media(folder, w, h);
    const auto plan_doc = project.plan_doc();
    auto prepared = frames::planned(plan_doc, {}, media, frame, w, h, 30);
    const bool gpu_only = way == Way::Gpu;
    frames::fetch(prepared, media, way == Way::Planes ? std::optional(clip_space(w, h)) : std::nullopt, gpu_only);
    frames::Timing timing;
    auto picture = frames::compose(prepared, gpu, timing);
    EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
    if (!picture || !picture->bytes) return {};
    return Drawn{*picture->bytes, timing.cpu_frames, picture->format};
}

/// `draw_frame` by a renderer of its own.
inline Drawn draw_frame(const kavro_core::editor_doc::EditorDoc& doc, const std::filesystem::path& folder,
                        std::int64_t frame, Way way, std::uint32_t w = FRAME_W, std::uint32_t h = FRAME_H) {
    kavro_render::frames::GpuDraw gpu;
    return draw_frame(doc, folder, frame, way, gpu, w, h);
}

/// Makes `folder` with two 2 s clips of each "WxH" size in its media folder: "a-WxH.mp4" (a test pattern) and
/// "b-WxH.mp4" (colour bars). A cut drawn on the CPU shows its clip at the frame's own size.
inline void make_two_clips(const std::filesystem::path& folder, std::initializer_list<std::string_view> sizes) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "media");
    for (const std::string_view size : sizes) {
        for (const auto& [name, source] : {std::pair{"a", "testsrc2"}, std::pair{"b", "smptehdbars"}}) {
            const auto file = fmt::format("{}-{}.mp4", name, size);
            fs::copy_file(media_test::make(fmt::format("frames-two-{}", file),
                                           {"-f", "lavfi", "-i", fmt::format("{}=s={}:r=30:d=2", source, size), "-c:v",
                                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                          folder / "media" / file, fs::copy_options::overwrite_existing);
        }
    }
}

/// The two clips of `make_two_clips` at `w` × `h` as two cuts under the engine filter `filter` ("qm:" and its id),
/// the second coming in through a dissolve from 0.7 s to 1.3 s; `extra` holds top-level members of the project.
inline kavro_core::editor_doc::EditorDoc two_cuts(const std::filesystem::path& folder, std::string_view filter,
                                                  std::string_view extra = "", std::uint32_t w = FRAME_W,
                                                  std::uint32_t h = FRAME_H) {
    const std::string graded = fmt::format(R"(,"filter":{{"id":"{}","strength":100}})", filter);
    ProjectSpec p;
    p.duration = 2;
    p.items = cut(0, 0, 1, fmt::format("media/a-{}x{}.mp4", w, h), graded) + "," +
              cut(1, 1, 2, fmt::format("media/b-{}x{}.mp4", w, h),
                  graded + R"(,"transitionIn":{"type":"dissolve","duration":0.6})");
    p.extra = extra;
    p.options = R"("frameRate":30,)";
    return open(p, folder);
}

}  // namespace frames_test
