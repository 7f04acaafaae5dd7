// One reading of colours on every path a frame takes: a title over part of a clip changes the pixels it covers and
// no other, whichever path draws the frames under it, and layers over a plain clip are laid over its 4:2:0 planes as
// the GPU renderer would draw them.
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_media/yuv.h"
#include "kavro_render/frames.h"
#include "kavro_render/frames/steps.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/laid.h"
#include "support/media.h"
#include "support/project.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace yuv = kavro_media::yuv;
using kavro_render::sources::Pixels;

// A title like a video's opening one: yellow words on a half-black box, in the middle of a `w` × `h` frame.
std::string title(double start, double end, std::uint32_t w, std::uint32_t h) {
    return frames_test::graphic_overlay(
        "title", start, end,
        fmt::format(R"({{"kind":"glyphworks","text":"Title","typography":{{"fontFamily":"DejaVu Sans",)"
                    R"("fontSize":{},"fontWeight":700}},"look":{{"fill":{{"kind":"solid","color":"#ffff00"}},)"
                    R"("background":{{"paint":{{"kind":"solid","color":"#000000"}},"opacity":0.5,"padX":20,)"
                    R"("padY":20}}}}}})",
                    h / 6),
        w, h);
}

// The planes of a video file at `t`, read in `space`; empty when the file is not read in that space.
std::vector<std::uint8_t> planes_of(const fs::path& file, double t, const yuv::Space& space) {
    auto reader = kavro_media::decode::VideoReader::open(file, 4096, 4096, kavro_media::decode::Decoding::SoftwareOnly);
    if (!reader) return {};
    auto planes = reader->planes_at(t, space);
    return planes ? std::move(planes->bytes) : std::vector<std::uint8_t>{};
}

// How far two pictures of 4:2:0 planes differ: the most, and the number of codes off by more than 30, outside and
// inside the rectangle [x0, x1) × [y0, y1) of luma pixels (chroma samples by their block's first pixel).
struct Apart {
    int outside = 0;
    int inside_far = 0;
};
Apart apart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t w, std::uint32_t h,
            std::array<std::uint32_t, 4> rect) {
    Apart out;
    const std::size_t cw = w / 2, ch = h / 2;
    const auto visit = [&](std::size_t at, std::size_t x, std::size_t y) {
        const int d = std::abs(int(a[at]) - int(b[at]));
        const bool inside = x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
        if (inside)
            out.inside_far += d > 30 ? 1 : 0;
        else
            out.outside = std::max(out.outside, d);
    };
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) visit(y * w + x, x, y);
    for (std::size_t plane = 0; plane < 2; ++plane)
        for (std::size_t y = 0; y < ch; ++y)
            for (std::size_t x = 0; x < cw; ++x) visit(std::size_t{w} * h + plane * cw * ch + y * cw + x, 2 * x, 2 * y);
    return out;
}

class ColourPaths : public testing::Test {
  protected:
    frames_test::WithGraphics graphics;
};

// Static colour bars with a box of full red (ffmpeg writes it in BT.601's codes, outside RGB when read as BT.709),
// at the export's picture size so that frames without the title can pass as the decoder's own planes; exported at
// a bit rate that leaves a static picture within a code of what went in. With the title over the middle the codes
// away from it are those of the same export without it, within one; where the clip is read in the space the export
// writes, both are the clip's own codes.
TEST_F(ColourPaths, ATitleChangesOnlyThePixelsItCovers) {
    struct Case {
        const char* name;
        const char* resolution;
        std::uint32_t w, h;
        const char* bars;
        const char* range;                // a conversion after the red box
        std::vector<std::string> coding;  // ffmpeg arguments after the filters: tags, pixel format
        bool own_codes;                   // read in the space the export writes
    };
    const std::vector<std::string> limited = {"-pix_fmt", "yuv420p"};
    const Case cases[] = {
        {"1080p untagged: BT.709 by its size", "1080p", 1920, 1080, "smptebars", "", limited, true},
        {"1080p tagged BT.709",
         "1080p",
         1920,
         1080,
         "smptehdbars",
         "",
         {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"},
         true},
        {"720p tagged BT.601",
         "720p",
         1280,
         720,
         "smptebars",
         "",
         {"-pix_fmt", "yuv420p", "-colorspace", "smpte170m"},
         false},
        {"720p BT.709 in full range",
         "720p",
         1280,
         720,
         "smptehdbars",
         ",scale=out_range=pc",
         {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "pc"},
         false},
        {"480p untagged: BT.601 by its size", "480p", 854, 480, "smptebars", "", limited, true},
        {"480p tagged BT.709",
         "480p",
         854,
         480,
         "smptehdbars",
         "",
         {"-pix_fmt", "yuv420p", "-colorspace", "bt709"},
         false},
        {"480p in full range by its pixel format", "480p", 854, 480, "smptebars", "", {"-pix_fmt", "yuvj420p"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = media_test::scratch() / fmt::format("colour-{}", n);
        fs::create_directories(project / "media");
        std::vector<std::string> args = {
            "-f",
            "lavfi",
            "-i",
            fmt::format("{}=s={}x{}:r=30:d=0.2", c.bars, c.w, c.h),
            "-vf",
            fmt::format("drawbox=x=0:y={}:w={}:h={}:color=red:t=fill{}", c.h * 3 / 4, c.w / 4, c.h / 4, c.range),
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-qp",
            "0"};
        args.insert(args.end(), c.coding.begin(), c.coding.end());
        const fs::path clip = media_test::make(fmt::format("colour-bars-{}.mp4", n++), args);
        fs::copy_file(clip, project / "media" / "bars.mp4");

        std::map<bool, fs::path> exported;
        for (const bool titled : {false, true}) {
            frames_test::ProjectSpec p;
            p.duration = 0.2;
            p.items = frames_test::cut(0, 0, 0.2, "media/bars.mp4");
            if (titled) p.overlays = title(0, 0.2, c.w, c.h);
            p.options = R"("frameRate":30,)";
            kavro_export::job::ExportJob job;
            job.doc = frames_test::open(p, project);
            job.settings = kavro_export::settings::ExportSettings::defaults(c.resolution, 30);
            job.settings.bitrate = "custom";
            job.settings.custom_mbps = 150;
            job.folder = project / "out";
            job.name = titled ? "titled" : "plain";
            static const std::atomic<bool> never{false};
            auto r = kavro_export::job::run_with(
                job, job.range, job.name, [](const kavro_export::job::Progress&) {}, never);
            ASSERT_TRUE(r && r->video) << (r ? "no video" : r.error().debug());
            exported[titled] = *r->video;
        }

        // The files say the space they are written in: read in it, they give planes.
        const yuv::Space space = yuv::read_as(std::nullopt, std::nullopt, c.w, c.h);
        const auto plain = planes_of(exported[false], 0.1, space);
        const auto titled = planes_of(exported[true], 0.1, space);
        ASSERT_EQ(plain.size(), kavro_render::sources::yuv420_bytes(c.w, c.h));
        ASSERT_EQ(titled.size(), plain.size());
        const std::array<std::uint32_t, 4> middle{c.w / 5, c.h / 4, c.w * 4 / 5, c.h * 3 / 4};
        const Apart with_title = apart(plain, titled, c.w, c.h, middle);
        EXPECT_LE(with_title.outside, 1) << "away from the title";
        EXPECT_GT(with_title.inside_far, 1000) << "the title is there";
        if (c.own_codes) {
            EXPECT_LE(apart(plain, planes_of(clip, 0.1, space), c.w, c.h, {}).outside, 1) << "the clip's own codes";
        }
    }
}

// A title over a plain clip: the clip stays in 4:2:0, the GPU draws only the title, and the frame is what the GPU
// draws of the whole plan.
TEST_F(ColourPaths, LayersOverAPlainClipAreLaidOverItsPlanesAsTheGpuDrawsThem) {
    constexpr std::uint32_t W = 854, H = 480;
    const yuv::Space space = yuv::read_as(std::nullopt, std::nullopt, W, H);
    const fs::path folder = media_test::scratch() / "layers-over-planes";
    fs::create_directories(folder / "media");
    fs::copy_file(frames_test::inside_pattern(W, H), folder / "media" / "pattern.mp4");
    frames_test::ProjectSpec p;
    p.items = frames_test::cut(0, 0, 2, "media/pattern.mp4");
    p.overlays = title(0.5, 1.5, W, H);
    p.options = R"("frameRate":30,)";
    const auto project = kavro_render::frames::Project::of(frames_test::open(p, folder));
    kavro_render::sources::FrameSources media(folder, W, H);
    kavro_render::frames::GpuDraw gpu;
    kavro_render::frames::Timing timing;

    const auto prepared = kavro_render::frames::prepare(project.plan_doc(), {}, media, 30, W, H, 30, space);
    ASSERT_TRUE(prepared.split);
    ASSERT_FALSE(prepared.gpu);
    const auto laid = kavro_render::frames::compose(prepared, gpu, timing);
    ASSERT_TRUE(laid.has_value());
    ASSERT_EQ(laid->format, Pixels::Format::Yuv420);
    // The title, drawn in frame pixels, is laid by the processor; any other layer would be drawn by the GPU.
    EXPECT_EQ(timing.split_frames + timing.cpu_frames, 1);
    ASSERT_EQ(prepared.split->top.size(), 1u);
    const auto above = gpu.draw(prepared.split->above, prepared.by_key, timing);
    ASSERT_TRUE(above.has_value());
    const auto title_picture = prepared.by_key.find(prepared.split->top.front().source.key());
    ASSERT_NE(title_picture, prepared.by_key.end());
    const Pixels& t = title_picture->second;
    const auto covers = [&](std::size_t x, std::size_t y) {
        const std::int64_t tx = std::int64_t(x) - (t.origin ? (*t.origin)[0] : 0);
        const std::int64_t ty = std::int64_t(y) - (t.origin ? (*t.origin)[1] : 0);
        const bool titled = tx >= 0 && ty >= 0 && tx < t.width && ty < t.height &&
                            (*t.bytes)[(std::size_t(ty) * t.width + std::size_t(tx)) * 4 + 3] > 0;
        return titled || (*above->bytes)[(y * W + x) * 4 + 3] > 0;
    };
    const Pixels want = frames_test::on_gpu(prepared, media, gpu);
    frames_test::expect_laid_as_the_gpu_lays(
        frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want.bytes, W, H, space, covers),
        5000);
}

}  // namespace
