// Pictures handed to the GPU as 4:2:0 planes are made into the colours the CPU conversion gives them, and a
// transition drawn on the GPU from the decoder's planes is the one drawn from RGBA pictures.
#include "kavro_render/frames/gpu_draw.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library_guard.h"
#include "support/cpu_frames.h"
#include "support/room.h"

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
namespace plan = kavro_render::plan;
namespace yuv = kavro_media::yuv;
using kavro_render::sources::Pixels;

// A plan of w × h showing one picture of that size over the whole frame.
plan::FramePlan picture_plan(std::uint32_t w, std::uint32_t h) {
    // The layer is exactly as large as the frame and sits at its centre, so one source pixel lands
    // on one output pixel and nothing is scaled. The comparison with cpu_rgba, which allows a
    // difference of 1, depends on that.
    plan::FramePlan p;
    p.width = w;
    p.height = h;
    p.ground = plan::GroundBlack{};
    plan::Layer l;
    l.who = plan::WhoCut{0};
    l.source = plan::Source{plan::PictureSource{plan::Path{"planes.png"}}};
    l.size = {double(w), double(h)};
    l.box_w = w;
    l.box_h = h;
    // Halved as a double: a width of 37 centres at 18.5, which keeps an odd-sized layer on the
    // pixel grid where an integer 18 would shift it by half a pixel.
    l.centre = {w / 2.0, h / 2.0};
    l.picture = {0, 0, double(w), double(h)};
    l.kept = {0, 0, double(w), double(h)};
    p.layers.push_back(l);
    return p;
}

// Codes that change from pixel to pixel and reach past nominal black and white and full chroma.
std::vector<std::uint8_t> some_planes(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out(kavro_render::sources::yuv420_bytes(w, h));
    // 37 is odd, so stepping by it visits all 256 codes before one repeats; the row term moves
    // each row on by another 11. With w = 16, byte 1 is 37 and byte 16 is (592 + 11) % 256 = 91.
    // The chroma planes carry on the same run.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>((i * 37 + i / w * 11) % 256);
    return out;
}

// The picture the CPU makes of the planes: each pixel's Y' with the chroma of its 2 × 2 block, rounded and clamped.
std::vector<std::uint8_t> cpu_rgba(const std::vector<std::uint8_t>& planes, std::uint32_t w, std::uint32_t h,
                                   const yuv::Space& space) {
    const yuv::Conversion convert(space);
    // Chroma sizes round up so that an odd last column or row still has a sample. For 37 × 21 that
    // is 19 × 11 = 209 per plane, with U starting at 777 and V at 986.
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2, u0 = std::size_t{w} * h, v0 = u0 + cw * ch;
    // Filled with 255 because the loop writes only the three colour bytes, which leaves alpha
    // opaque.
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4, 255);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // The block's own sample, with no blending between neighbours: in a 37 × 21 picture
            // the corner pixel (36, 20) takes sample 10 * 19 + 18 = 208, the last one.
            const std::size_t c = (y / 2) * cw + x / 2;
            const auto rgb = convert.to_rgb(planes[y * w + x], planes[u0 + c], planes[v0 + c]);
            // Codes beyond the nominal range can convert to values below 0 or above 255; without
            // the clamp the cast to a byte would wrap them round.
            for (int k = 0; k < 3; ++k)
                out[(y * w + x) * 4 + k] = static_cast<std::uint8_t>(std::clamp(std::lround(rgb[k]), 0L, 255L));
        }
    }
    return out;
}

// The largest difference in any byte over the length both share. Extra bytes are ignored and an
// empty input gives 0, so callers must check the sizes first.
int worst(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int out = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) out = std::max(out, std::abs(a[i] - b[i]));
    return out;
}

TEST(GpuPlanes, AreTheColoursOfTheCpuConversionInEverySpace) {
    struct Case {
        std::string_view name;
        yuv::Space space;
        std::uint32_t w, h;
    };
    const Case cases[] = {
        {"709 limited, odd sizes", {yuv::Matrix::Bt709, yuv::Range::Limited}, 37, 21},
        {"601 limited", {yuv::Matrix::Bt601, yuv::Range::Limited}, 64, 36},
        {"709 full", {yuv::Matrix::Bt709, yuv::Range::Full}, 33, 18},
        {"2020 limited, one column", {yuv::Matrix::Bt2020, yuv::Range::Limited}, 1, 7},
    };
    // One drawer serves all the cases, so size and colour space also change between its draws.
    frames::GpuDraw gpu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planes = some_planes(c.w, c.h);
        const plan::FramePlan p = picture_plan(c.w, c.h);
        // The pixels are filed under the key of the layer's source, so the path in the plan only
        // supplies a name.
        const std::map<std::string, Pixels> by_key{
            {p.layers.front().source.key(),
             Pixels{Pixels::Format::Yuv420, std::make_shared<const std::vector<std::uint8_t>>(planes), c.w, c.h, {}}}};
        frames::Timing timing;
        const auto drawn = gpu.draw(p, by_key, timing, c.space);
        ASSERT_TRUE(drawn) << drawn.error().message;
        // Must come before the comparison, since worst would pass over missing bytes.
        ASSERT_EQ(drawn->bytes->size(), std::size_t{c.w} * c.h * 4);
        // The rounding of one conversion.
        frames_test::within("conversion_worst", worst(*drawn->bytes, cpu_rgba(planes, c.w, c.h, c.space)), 1);
    }
}

TEST(GpuPlanes, ShortPlanesShowNothingAndPlanesWithoutASpaceAreLeftOut) {
    constexpr std::uint32_t W = 16, H = 8;
    const plan::FramePlan p = picture_plan(W, H);
    const auto key = p.layers.front().source.key();
    const auto black = [&] {
        std::vector<std::uint8_t> out(std::size_t{W} * H * 4, 0);
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
        return out;
    }();
    auto planes = some_planes(W, H);
    // 16 × 8 needs 128 + 32 + 32 = 192 bytes; this leaves 191, with only the last V sample gone.
    planes.resize(planes.size() - 1);
    frames::GpuDraw gpu;
    frames::Timing timing;
    const std::map<std::string, Pixels> short_planes{
        {key, Pixels{Pixels::Format::Yuv420, std::make_shared<const std::vector<std::uint8_t>>(planes), W, H, {}}}};
    // A space is given here, so the missing byte is the only reason for the picture to be left
    // out.
    const auto drawn = gpu.draw(p, short_planes, timing, yuv::Space{});
    ASSERT_TRUE(drawn) << drawn.error().message;
    EXPECT_EQ(*drawn->bytes, black) << "a picture without all its bytes is not read past its end";
    const std::map<std::string, Pixels> no_space{
        {key,
         Pixels{
             Pixels::Format::Yuv420, std::make_shared<const std::vector<std::uint8_t>>(some_planes(W, H)), W, H, {}}}};
    // The reverse case: all the bytes are there, but no space is passed. The draw still succeeds
    // and shows the plan's black ground.
    const auto unknown = gpu.draw(p, no_space, timing);
    ASSERT_TRUE(unknown) << unknown.error().message;
    EXPECT_EQ(*unknown->bytes, black) << "codes of no known space are not guessed at";
}

TEST(GpuPlanes, ATransitionDrawnFromTheDecodersPlanesIsTheOneDrawnFromRgba) {
    const kavro_render::test::LibraryGuard library(
        {R"({"kind": "transition", "name": "Bench mix", "appId": "lab:gpu-mix", "data": {)"
         R"("shader": "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress * 1.0); }",)"
         R"( "impl": {"kind": "webgl", "id": "gpu-mix", "parameters": []}}})"});
    constexpr std::uint32_t W = 160, H = 90;
    const fs::path folder = media_test::scratch() / "frames-gpu-planes";
    frames_test::make_two_clips(folder, {"160x90"});
    frames_test::ProjectSpec spec;
    spec.duration = 2;
    // The 0.6 s transition is centred on the cut at 1 s, so at 30 frames a second it covers frames
    // 21 to 39. Frame 27, drawn below, is about a third of the way in and needs both clips.
    spec.items =
        frames_test::cut(0, 0, 1, "media/a-160x90.mp4") + "," +
        frames_test::cut(1, 1, 2, "media/b-160x90.mp4", R"(,"transitionIn":{"type":"lab:gpu-mix","duration":0.6})");
    spec.options = R"("frameRate":30,)";
    const auto project = frames::Project::of(frames_test::open(spec, folder));
    const auto plan_doc = project.plan_doc();
    // Each side's picture as the export's source stage has it, in the clips' space, drawn by the GPU alone.
    const auto draw = [&](const std::optional<yuv::Space>& planes) {
        kavro_render::sources::FrameSources media(folder, W, H);
        auto prepared = frames::planned(plan_doc, {}, media, 27, W, H, 30);
        // A source that gives no pixels is simply not added; the check on the formats below then
        // fails, as it wants exactly two.
        for (const plan::Source* source : prepared.plan.sources())
            if (auto px = media.pixels(*source, planes)) prepared.by_key.emplace(source->key(), std::move(*px));
        prepared.gpu = true;
        if (planes) prepared.space = *planes;
        frames::GpuDraw gpu;
        frames::Timing timing;
        auto picture = frames::compose(prepared, gpu, timing);
        // EXPECT and not ASSERT, because a lambda that returns a value cannot use ASSERT. A failed
        // draw returns an empty picture, which the size check below catches.
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        std::vector<Pixels::Format> formats;
        for (const auto& [key, px] : prepared.by_key) formats.push_back(px.format);
        return std::pair{picture ? *picture->bytes : std::vector<std::uint8_t>{}, formats};
    };
    const auto [planes, given_as] = draw(frames_test::clip_space(W, H));
    const auto [rgba, _] = draw(std::nullopt);
    // Without this, a source that fell back to RGBA would have the test compare RGBA with itself
    // and pass.
    EXPECT_EQ(given_as, std::vector(2, Pixels::Format::Yuv420)) << "both sides reach the GPU as planes";
    ASSERT_EQ(planes.size(), std::size_t{W} * H * 4);
    ASSERT_EQ(planes.size(), rgba.size());
    // 49 dB measured: the decoder's own conversion to RGBA gives each pixel its chroma otherwise.
    EXPECT_GE(frames_test::psnr(planes, rgba, 4), 40) << "the same frame to the chroma's rounding";
}

}  // namespace
