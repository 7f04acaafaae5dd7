// Frames with a caption page are drawn on the CPU, the page laid over the decoded picture, and come out as the GPU
// renderer draws the same plan.
#include "detail/frame_steps.h"
#include "kavro_export/frames.h"
#include "kavro_media/planes.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/media.h"
#include "support/project.h"

#include <algorithm>
#include <cstdlib>
#include <span>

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

// The most two byte ranges differ by, at any index.
int worst(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    int w = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) w = std::max(w, std::abs(int(a[i]) - int(b[i])));
    return w;
}

TEST(CaptionFrames, TheCpuLaysThePageAsTheGpuDoes) {
    Captioned fx;
    ASSERT_EQ(fx.project.captions.size(), 1u);
    kavro_export::sources::FrameSources media(fx.folder, W, H);
    const auto doc = fx.project.plan_doc();
    detail::GpuDraw gpu;
    kavro_media::planes::Bands bands;
    kavro_export::job::Timing timing;

    // In RGBA: the same pixels as the GPU's, within one level.
    const auto cpu = detail::prepare(doc, fx.project.captions, media, 21, W, H, 30, false);
    ASSERT_EQ(cpu.plan.top.size(), 1u);
    ASSERT_FALSE(cpu.gpu) << "a captioned frame of plain footage is drawn on the CPU";
    const auto drawn = detail::compose(cpu, gpu, timing);
    ASSERT_TRUE(drawn.has_value());
    const Pixels want = on_gpu(cpu, media, gpu);
    ASSERT_EQ(drawn->bytes->size(), std::size_t{W} * H * 4);
    EXPECT_LE(worst(*drawn->bytes, *want.bytes), 1);

    // The page is really there: many pixels differ from the frame without it.
    const auto bare = detail::prepare(doc, {}, media, 21, W, H, 30, false);
    const auto without = detail::compose(bare, gpu, timing);
    ASSERT_TRUE(without.has_value());
    int changed = 0;
    for (std::size_t i = 0; i < drawn->bytes->size(); i += 4) changed += (*drawn->bytes)[i] != (*without->bytes)[i];
    EXPECT_GT(changed, 500);

    // In 4:2:0: the rows the page covers are what the encoder makes of the GPU's frame, within one level; every
    // other row is the decoded picture as it was.
    const auto planar = detail::prepare(doc, fx.project.captions, media, 21, W, H, 30, true);
    ASSERT_FALSE(planar.gpu);
    ASSERT_EQ(planar.format, Pixels::Format::Yuv420);
    const auto laid = detail::compose(planar, gpu, timing, &bands);
    ASSERT_TRUE(laid.has_value());
    ASSERT_EQ(laid->format, Pixels::Format::Yuv420);
    const auto encoded = bands.to_planes(*want.bytes, W, H);
    const auto decoded = detail::prepare(doc, {}, media, 21, W, H, 30, true);
    ASSERT_EQ(decoded.format, Pixels::Format::Yuv420);
    const auto& got = *laid->bytes;
    const auto& plain = *decoded.pictures.front().bytes;
    const auto page = planar.pictures.back();
    ASSERT_TRUE(page.origin);
    const std::uint32_t a = (*page.origin)[1], b = a + page.height;
    ASSERT_LT(b, H);
    const std::size_t luma = std::size_t{W} * H, cw = W / 2, ch = H / 2;
    const std::span<const std::uint8_t> g(got), e(encoded), d(plain);
    EXPECT_LE(worst(g.subspan(a * W, (b - a) * W), e.subspan(a * W, (b - a) * W)), 1);
    EXPECT_EQ(worst(g.subspan(0, a * W), d.subspan(0, a * W)), 0);
    EXPECT_EQ(worst(g.subspan(b * W, luma - b * W), d.subspan(b * W, luma - b * W)), 0);
    for (const std::size_t plane : {luma, luma + cw * ch}) {
        SCOPED_TRACE(plane);
        const std::size_t c0 = a / 2, c1 = (b + 1) / 2;
        EXPECT_LE(worst(g.subspan(plane + c0 * cw, (c1 - c0) * cw), e.subspan(plane + c0 * cw, (c1 - c0) * cw)), 1);
        EXPECT_EQ(worst(g.subspan(plane, (c0 - 4) * cw), d.subspan(plane, (c0 - 4) * cw)), 0);
        EXPECT_EQ(worst(g.subspan(plane + (c1 + 4) * cw, (ch - c1 - 4) * cw),
                        d.subspan(plane + (c1 + 4) * cw, (ch - c1 - 4) * cw)),
                  0);
    }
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
