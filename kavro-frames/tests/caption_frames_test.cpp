// Frames with a caption page are drawn on the CPU, the page laid over the decoded picture, and come out as the GPU
// renderer draws the same plan.
#include "kavro_media/yuv.h"
#include "kavro_render/frames.h"
#include "kavro_render/frames/steps.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/laid.h"
#include "support/media.h"
#include "support/project.h"
#include "support/room.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using kavro_render::sources::Pixels;

constexpr std::uint32_t W = 640, H = 360;
const kavro_media::yuv::Space PLANES = kavro_media::yuv::read_as(std::nullopt, std::nullopt, W, H);

// A moving colour pattern with a caption page from 0.2 s to 1.15 s.
struct Captioned {
    frames_test::WithTextWorld world;
    fs::path folder = media_test::scratch() / "caption-frames";
    frames::Project project;

    Captioned() {
        fs::create_directories(folder / "media");
        // Untagged, so read in the space the export writes at this size: frames without a page can pass as the
        // decoder's own planes.
        fs::copy_file(frames_test::inside_pattern(W, H), folder / "media" / "pattern.mp4",
                      fs::copy_options::overwrite_existing);
        frames_test::ProjectSpec p;
        p.items = frames_test::cut(0, 0, 2, "media/pattern.mp4");
        p.options = R"("frameRate":30,"captions":{"on":true,"template":"plain","heard":{"words":[)"
                    R"({"t":"Hello","s":0.2,"e":0.6},{"t":"there.","s":0.7,"e":1.0}]}},)";
        project = frames::Project::of(frames_test::open(p, folder), frames::Project::Burn::Captions);
    }
};

// The most two byte ranges differ by, at any index.
int worst(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    int w = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) w = std::max(w, std::abs(int(a[i]) - int(b[i])));
    return w;
}

TEST(CaptionFrames, TheCpuLaysThePageAsTheGpuDoes) {
    Captioned fx;
    ASSERT_EQ(fx.project.captions.size(), 1u);
    kavro_render::sources::FrameSources media(fx.folder, W, H);
    const auto doc = fx.project.plan_doc();
    frames::GpuDraw gpu;
    kavro_render::frames::Timing timing;

    // In RGBA: the same pixels as the GPU's, within one level.
    const auto cpu = frames::prepare(doc, fx.project.captions, media, 21, W, H, 30, std::nullopt);
    ASSERT_EQ(cpu.plan.top.size(), 1u);
    ASSERT_FALSE(cpu.gpu) << "a captioned frame of plain footage is drawn on the CPU";
    const auto drawn = frames::compose(cpu, gpu, timing);
    ASSERT_TRUE(drawn.has_value());
    const Pixels want = frames_test::on_gpu(cpu, media, gpu);
    ASSERT_EQ(drawn->bytes->size(), std::size_t{W} * H * 4);
    frames_test::within("captions_worst", worst(*drawn->bytes, *want.bytes), 1);

    // The page is really there: many pixels differ from the frame without it.
    const auto bare = frames::prepare(doc, {}, media, 21, W, H, 30, std::nullopt);
    const auto without = frames::compose(bare, gpu, timing);
    ASSERT_TRUE(without.has_value());
    int changed = 0;
    for (std::size_t i = 0; i < drawn->bytes->size(); i += 4) changed += (*drawn->bytes)[i] != (*without->bytes)[i];
    EXPECT_GT(changed, 500);

    // In 4:2:0: laid over the decoded planes as the GPU lays it over the picture.
    const auto planar = frames::prepare(doc, fx.project.captions, media, 21, W, H, 30, PLANES);
    ASSERT_FALSE(planar.gpu);
    ASSERT_EQ(planar.format, Pixels::Format::Yuv420);
    const auto laid = frames::compose(planar, gpu, timing);
    ASSERT_TRUE(laid.has_value());
    ASSERT_EQ(laid->format, Pixels::Format::Yuv420);
    const auto decoded = frames::prepare(doc, {}, media, 21, W, H, 30, PLANES);
    ASSERT_EQ(decoded.format, Pixels::Format::Yuv420);
    const auto page = planar.pictures.back().pixels;
    ASSERT_TRUE(page.origin);
    const auto covers = [&](std::size_t x, std::size_t y) {
        const auto px = static_cast<std::int64_t>(x) - (*page.origin)[0];
        const auto py = static_cast<std::int64_t>(y) - (*page.origin)[1];
        return px >= 0 && py >= 0 && px < page.width && py < page.height &&
               (*page.bytes)[(std::size_t(py) * page.width + std::size_t(px)) * 4 + 3] > 0;
    };
    frames_test::expect_laid_as_the_gpu_lays(
        frames_test::laid_over(*laid->bytes, *decoded.pictures.front().pixels.bytes, *want.bytes, W, H, PLANES, covers),
        1000);
}

TEST(CaptionFrames, FramesWithoutAPageKeepTheirPlanes) {
    Captioned fx;
    kavro_render::sources::FrameSources media(fx.folder, W, H);
    const auto p = frames::prepare(fx.project.plan_doc(), fx.project.captions, media, 45, W, H, 30, PLANES);
    EXPECT_TRUE(p.plan.top.empty());
    EXPECT_FALSE(p.gpu);
    EXPECT_EQ(p.format, Pixels::Format::Yuv420);
}

}  // namespace
