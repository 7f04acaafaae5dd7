// Frames with a caption page are drawn on the CPU, the page laid over the decoded picture, and come out as the GPU
// renderer draws the same plan.
#include "detail/frame_steps.h"
#include "kavro_export/frames.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/media.h"
#include "support/project.h"

#include <algorithm>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
namespace detail = kavro_export::detail;
namespace frames = kavro_export::frames;
using kavro_export::sources::Pixels;

constexpr std::uint32_t W = 640, H = 360;

// A moving colour pattern with a caption page from 0.2 s to 1.15 s.
struct Captioned {
    export_test::WithTextWorld world;
    fs::path folder = media_test::scratch() / "caption-frames";
    frames::Project project;

    Captioned() {
        fs::create_directories(folder / "media");
        // Tagged BT.709 limited range, so that frames without a page can pass as the decoder's own planes.
        fs::copy_file(
            media_test::make("caption-frames-709.mp4",
                             {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=2", "-c:v", "libx264", "-preset",
                              "ultrafast", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"}),
            folder / "media" / "pattern.mp4", fs::copy_options::overwrite_existing);
        export_test::ProjectSpec p;
        p.items = export_test::cut(0, 0, 2, "media/pattern.mp4");
        p.options = R"("frameRate":30,"captions":{"on":true,"template":"plain","heard":{"words":[)"
                    R"({"t":"Hello","s":0.2,"e":0.6},{"t":"there.","s":0.7,"e":1.0}]}},)";
        project = frames::Project::of(export_test::open(p, folder), frames::Project::Burn::Captions);
    }
};

// The same prepared frame drawn by the GPU renderer, from the same pictures.
Pixels on_gpu(detail::Prepared p, kavro_export::sources::FrameSources& media, detail::GpuDraw& gpu) {
    p.gpu = true;
    p.pictures.clear();
    for (const auto* src : p.plan.sources())
        if (auto px = media.pixels(*src, false)) p.by_key.emplace(src->key(), std::move(*px));
    kavro_export::job::Timing timing;
    auto drawn = detail::compose(p, gpu, timing);
    EXPECT_TRUE(drawn.has_value());
    return drawn ? *drawn : Pixels{};
}

TEST(CaptionFrames, TheCpuLaysThePageAsTheGpuDoes) {
    Captioned fx;
    ASSERT_EQ(fx.project.captions.size(), 1u);
    kavro_export::sources::FrameSources media(fx.folder, W, H);
    const auto doc = fx.project.plan_doc();
    detail::GpuDraw gpu;
    kavro_export::job::Timing timing;
    for (const bool planes : {false, true}) {
        SCOPED_TRACE(planes);
        const auto cpu = detail::prepare(doc, fx.project.captions, media, 21, W, H, 30, planes);
        ASSERT_EQ(cpu.plan.top.size(), 1u);
        ASSERT_FALSE(cpu.gpu) << "a captioned frame of plain footage is drawn on the CPU";
        EXPECT_EQ(cpu.format, Pixels::Format::Rgba) << "pages are laid over RGBA";
        const auto drawn = detail::compose(cpu, gpu, timing);
        ASSERT_TRUE(drawn.has_value());
        const Pixels want = on_gpu(cpu, media, gpu);
        ASSERT_EQ(drawn->bytes->size(), std::size_t{W} * H * 4);
        ASSERT_EQ(want.bytes->size(), drawn->bytes->size());
        int worst = 0;
        std::size_t worst_at = 0;
        for (std::size_t i = 0; i < want.bytes->size(); ++i) {
            const int d = std::abs(int((*want.bytes)[i]) - int((*drawn->bytes)[i]));
            if (d > worst) worst = d, worst_at = i;
        }
        EXPECT_LE(worst, 1) << "at pixel " << (worst_at / 4) % W << "," << (worst_at / 4) / W;
    }

    // The page is really there: many pixels differ from the frame without it, some only partly covered.
    const auto page = detail::prepare(doc, fx.project.captions, media, 21, W, H, 30, false);
    const auto bare = detail::prepare(doc, {}, media, 21, W, H, 30, false);
    const auto with = detail::compose(page, gpu, timing), without = detail::compose(bare, gpu, timing);
    ASSERT_TRUE(with && without);
    int changed = 0;
    for (std::size_t i = 0; i < with->bytes->size(); i += 4) changed += (*with->bytes)[i] != (*without->bytes)[i];
    EXPECT_GT(changed, 500);
}

TEST(CaptionFrames, FramesWithoutAPageKeepTheirPlanes) {
    Captioned fx;
    kavro_export::sources::FrameSources media(fx.folder, W, H);
    const auto p = detail::prepare(fx.project.plan_doc(), fx.project.captions, media, 45, W, H, 30, true);
    EXPECT_TRUE(p.plan.top.empty());
    EXPECT_FALSE(p.gpu);
    EXPECT_EQ(p.format, Pixels::Format::Yuv420);
}

}  // namespace
