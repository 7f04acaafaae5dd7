// A screen recording drawn whole: its pointer, keys, frame, backdrop and zoom in the pixels of the frame, as the
// player and the export draw it.
#include "kavro_render/frames.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/screen.h"
#include "kavro_text/screen.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/laid.h"
#include "support/media.h"
#include "support/project.h"
#include "support/room.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>

namespace screen_frames_test {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using frames_test::FRAME_H;
using frames_test::FRAME_W;

fs::path red_clip() {
    return media_test::make("screen-red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=2", "-c:v", "libx264",
                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The recorded pointer rests in the middle of the 160 × 90 recording; "a" is typed at 0.5 s.
constexpr const char* POINTER =
    R"({"v":2,"hz":60,"size":[160,90],"scale":1,"samples":[[0,80,45,0],[2,80,45,0]],"keys":[[0.5,"a",0]]})";

struct Painted {
    frames_test::WithTextWorld world;
    Painted() { kavro_text::screen::install_painters(); }
    ~Painted() { kavro_render::screen::set_painters(nullptr); }
};

// The pointer of `POINTER` clicking at 1.4 s.
constexpr const char* CLICKING =
    R"({"v":2,"hz":60,"size":[160,90],"scale":1,"samples":[[0,80,45,0],[1.4,80,45,1],[1.45,80,45,0],[2,80,45,0]],)"
    R"("keys":[[0.5,"a",0]]})";

// A 2 s project whose one cut is the red recording with the look `screen`.
kavro_core::editor_doc::EditorDoc recording(const std::string& screen, const fs::path& clip = red_clip(),
                                            const char* pointer = POINTER) {
    const fs::path folder = media_test::scratch() / "screen-frames";
    fs::create_directories(folder / "media");
    fs::copy_file(clip, folder / "media" / "rec.mp4", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "media" / "rec.pointer.json", std::ios::trunc) << pointer;
    frames_test::ProjectSpec p;
    p.duration = 2;
    p.items = fmt::format(
        R"({{"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{{"id":"v0","kind":"video","source":"local",)"
        R"("localPath":"media/rec.mp4","recording":"rec1"}},"videoOffset":0,"motion":null,"keyword":"",)"
        R"("screen":{}}})",
        screen);
    p.options = R"("frameRate":30,)";
    return frames_test::open(p, folder);
}

std::array<int, 4> pixel(const frames::Drawn& d, std::uint32_t x, std::uint32_t y) {
    const auto* px = d.rgba->data() + (std::size_t{y} * d.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

void expect_near(const frames::Drawn& d, std::uint32_t x, std::uint32_t y, std::array<int, 3> want) {
    const auto got = pixel(d, x, y);
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " is " << got[0] << " " << got[1] << " " << got[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 16);
}

using frames_test::Drawers;
using frames_test::expect_drawn_as_on_gpu;
using frames_test::Kept;
using frames_test::whole_on_gpu;

TEST(ScreenFrames, PointerAndKeysAreDrawnOverTheRecording) {
    Painted painted;
    const auto doc = recording(R"({"pointer": {"size": 1, "smooth": 0}, "keys": {"show": "all"}})");
    const auto project = frames::Project::of(doc);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    const auto drawn = drawer.draw(project, 18, 30);  // 0.6 s: the key shows
    ASSERT_TRUE(drawn) << drawn.error().message;
    expect_near(*drawn, 20, 20, {255, 0, 0});      // the recording
    expect_near(*drawn, 82, 56, {255, 255, 255});  // the arrow's white body below its tip at (80, 45)
    // The dark badge near the bottom, centred.
    int darkest = 255;
    for (std::uint32_t y = 74; y < 86; ++y)
        for (std::uint32_t x = 74; x < 86; ++x) darkest = std::min(darkest, pixel(*drawn, x, y)[0]);
    EXPECT_LT(darkest, 80);

    const auto later = drawer.draw(project, 55, 30);  // 1.83 s: the key has faded
    ASSERT_TRUE(later) << later.error().message;
    expect_near(*later, 80, 80, {255, 0, 0});
}

TEST(ScreenFrames, FramedOverItsBackdropAndZoomedToFillTheBox) {
    Painted painted;
    const auto doc = recording(
        R"({"pointer": {"show": false}, "zooms": [{"start": 1.2, "end": 1.9, "scale": 2}],
            "frame": {"on": true, "padding": 20, "shadow": 0, "corners": 0,
                      "background": {"kind": "color", "color": "#00FF00"}}})");
    const auto project = frames::Project::of(doc);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    const auto framed = drawer.draw(project, 3, 30);
    ASSERT_TRUE(framed) << framed.error().message;
    expect_near(*framed, 5, 5, {0, 255, 0});           // the backdrop in the padding
    expect_near(*framed, 80, 45, {255, 0, 0});         // the recording inside it
    const auto zoomed = drawer.draw(project, 45, 30);  // 1.5 s: zoomed in by 2
    ASSERT_TRUE(zoomed) << zoomed.error().message;
    expect_near(*zoomed, 5, 5, {255, 0, 0});
    expect_near(*zoomed, 155, 85, {255, 0, 0});
}

TEST(ScreenFrames, AGradientBackdropAndADeviceFrameAreDrawn) {
    Painted painted;
    const auto doc = recording(
        R"({"pointer": {"show": false},
            "frame": {"on": true, "padding": 10, "device": "window", "background": {"kind": "gradient", "id": "mint"}}})");
    const auto project = frames::Project::of(doc);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    const auto drawn = drawer.draw(project, 3, 30);
    ASSERT_TRUE(drawn) << drawn.error().message;
    // The padding shows the gradient as the backdrop computes it.
    const auto backdrop = kavro_render::screen::raster_backdrop({"mint"}, FRAME_W, FRAME_H);
    ASSERT_TRUE(backdrop);
    for (const auto& [x, y] : {std::pair{1u, 1u}, std::pair{158u, 88u}}) {
        const auto* want = &backdrop->rgba[(std::size_t{y} * FRAME_W + x) * 4];
        expect_near(*drawn, x, y, {want[0], want[1], want[2]});
    }
    // The window's light title bar sits right above the recording.
    const auto frame = kavro_render::screen::framed_picture(std::string("window"), 160, 90, 160, 90, 10);
    expect_near(*drawn, 80, static_cast<std::uint32_t>(frame.y - 0.055 * frame.h / 2), {0xec, 0xec, 0xef});
    expect_near(*drawn, 80, static_cast<std::uint32_t>(frame.y + frame.h / 2), {255, 0, 0});
}

// A laptop on a wallpaper with nothing zoomed: the frames drawn one after another, the later ones from the kept
// ground, show the wallpaper, the laptop's body and base and the recording, exactly as a drawer drawing each alone.
TEST(ScreenFrames, ALaptopOnItsWallpaperIsTheSameInEveryFrameWhileNothingMovesIt) {
    Painted painted;
    const auto doc = recording(
        R"({"pointer": {"show": false},
            "frame": {"on": true, "padding": 10, "device": "laptop", "background": {"kind": "wallpaper", "id": "aurora"}}})");
    const auto project = frames::Project::of(doc);
    // Large enough that the laptop's bezel and base are several pixels deep.
    constexpr std::uint32_t W = 640, H = 360;
    frames::FrameDrawer drawer(W, H);
    const auto backdrop = kavro_render::screen::raster_backdrop({"aurora"}, W, H);
    ASSERT_TRUE(backdrop);
    const auto screen = kavro_render::screen::framed_picture(std::string("laptop"), 160, 90, W, H, 10);
    for (const std::int64_t frame : {3, 4, 5, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const auto drawn = drawer.draw(project, frame, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_FALSE(drawn->gpu) << "the recording laid by the processor over the kept ground";
        for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{W - 3, 2u}}) {
            const auto* want = &backdrop->rgba[(std::size_t{y} * W + x) * 4];
            expect_near(*drawn, x, y, {want[0], want[1], want[2]});
        }
        // The dark bezel right above the recording (away from the camera dot in its middle), the light base under
        // it (away from the notch), the recording inside.
        const auto x = static_cast<std::uint32_t>(screen.x + screen.w / 4);
        expect_near(*drawn, x, static_cast<std::uint32_t>(screen.y - 0.045 * screen.h / 2), {0x1d, 0x1e, 0x22});
        expect_near(*drawn, x, static_cast<std::uint32_t>(screen.y + 1.06 * screen.h), {0xc9, 0xcb, 0xd1});
        expect_near(*drawn, x, static_cast<std::uint32_t>(screen.y + screen.h / 2), {255, 0, 0});
        frames::FrameDrawer alone(W, H);
        const auto once = alone.draw(project, frame, 30);
        ASSERT_TRUE(once) << once.error().message;
        EXPECT_TRUE(*once->rgba == *drawn->rgba);
    }
}

// The kept ground follows what it shows: a zoom that hides the device, a frame after it at rest again and a new
// backdrop are each drawn as they are, never as a ground kept from before.
TEST(ScreenFrames, TheKeptGroundIsDrawnAnewWhenTheDeviceOrTheBackdropChanges) {
    Painted painted;
    const auto look = [](const char* colour) {
        return fmt::format(
            R"({{"pointer": {{"show": false}}, "zooms": [{{"start": 1.2, "end": 1.9, "scale": 2}}],
                "frame": {{"on": true, "padding": 10, "device": "window", "background": {{"kind": "color", "color": "{}"}}}}}})",
            colour);
    };
    const auto green = frames::Project::of(recording(look("#00FF00")));
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    // At rest (kept from the second frame on), zoomed in by 2 over the whole box, at rest again.
    const std::array<std::int64_t, 8> order{3, 4, 5, 45, 46, 3, 4, 5};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::int64_t frame = order[i];
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const auto drawn = drawer.draw(green, frame, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        frames::FrameDrawer alone(FRAME_W, FRAME_H);
        const auto once = alone.draw(green, frame, 30);
        ASSERT_TRUE(once) << once.error().message;
        EXPECT_TRUE(*once->rgba == *drawn->rgba);
        expect_near(*drawn, 2, 2, frame > 40 ? std::array{255, 0, 0} : std::array{0, 255, 0});
        // Zoomed in past the frame's edges, the recording hides its window, which is then not drawn at all.
        const bool device = std::any_of(drawn->plan.layers.begin(), drawn->plan.layers.end(), [](const auto& l) {
            return l.source.key().find("#device") != std::string::npos;
        });
        EXPECT_EQ(device, frame < 40);
    }
    // The same drawer, the backdrop changed: the new colour shows at once.
    const auto blue = frames::Project::of(recording(look("#0000FF")));
    for (const std::int64_t frame : {4, 5}) {
        const auto drawn = drawer.draw(blue, frame, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        expect_near(*drawn, 2, 2, {0, 0, 255});
    }
}

// A zoom held at the recording's edge meets the frame's edge exactly: the device under it stays hidden there, but
// where two such edges meet, the recording's rounded corner shows the device, which is then drawn.
TEST(ScreenFrames, TheDeviceIsLeftOutOnlyWhereTheZoomedRecordingHidesItWhole) {
    Painted painted;
    struct Case {
        double x, y;
        bool device;
    };
    for (const Case c :
         {Case{0.5, 0.5, false}, Case{0, 0.5, false}, Case{0.5, 1, false}, Case{0, 0, true}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "centre " << c.x << "," << c.y);
        const auto doc = recording(fmt::format(
            R"({{"pointer": {{"show": false}}, "zooms": [{{"start": 1.2, "end": 1.9, "scale": 2, "x": {}, "y": {}}}],
                "frame": {{"on": true, "padding": 10, "device": "window", "background": {{"kind": "color", "color": "#00FF00"}}}}}})",
            c.x, c.y));
        const auto project = frames::Project::of(doc);
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        const auto drawn = drawer.draw(project, 45, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        const bool device = std::any_of(drawn->plan.layers.begin(), drawn->plan.layers.end(), [](const auto& l) {
            return l.source.key().find("#device") != std::string::npos;
        });
        EXPECT_EQ(device, c.device);
        // The recording over the whole frame, to its edges.
        for (const auto& [x, y] : {std::pair{0u, 45u}, std::pair{159u, 45u}, std::pair{80u, 0u}, std::pair{80u, 89u}})
            expect_near(*drawn, x, y, {255, 0, 0});
    }
}

// A recording zoomed in past every edge of the frame hides its backdrop: the export scales its 4:2:0 picture into the
// frame itself, and lays the pointer and the keys, drawn in frame pixels, over it. The frame is what the GPU draws of
// the whole plan from the same planes: each pixel's luma, and the chroma of each block where the picture's is flat
// around it, within the rounding of the GPU's 8-bit RGB frame.
TEST(ScreenFrames, AZoomThatHidesTheBackdropIsScaledInItsPlanesAsTheGpuScalesIt) {
    Painted painted;
    const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, FRAME_W, FRAME_H);
    struct Case {
        double x, y, scale;
        bool pointer;
    };
    for (const Case c : {Case{0.5, 0.5, 2, true}, Case{0.45, 0.55, 2.2, true}, Case{0, 0.5, 2.5, false}}) {
        SCOPED_TRACE(testing::Message() << "centre " << c.x << "," << c.y << " scale " << c.scale);
        const auto doc =
            recording(fmt::format(R"({{"pointer": {{"show": {}, "size": 1, "smooth": 0}}, "keys": {{"show": "all"}},
                "zooms": [{{"start": 1.2, "end": 1.9, "scale": {}, "x": {}, "y": {}}}],
                "frame": {{"on": true, "padding": 10, "device": "laptop",
                           "background": {{"kind": "color", "color": "#00FF00"}}}}}})",
                                  c.pointer, c.scale, c.x, c.y),
                      frames_test::inside_pattern(FRAME_W, FRAME_H));
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
        frames::GpuDraw gpu;
        frames::Timing timing;

        // Before the zoom the laptop and its backdrop show around the recording, shrunk into the laptop's screen
        // (below three quarters of its size): the recording is laid over them, drawn under it.
        {
            const auto before = frames::prepare(project.plan_doc(), {}, media, 3, FRAME_W, FRAME_H, 30, space);
            ASSERT_FALSE(before.gpu);
            ASSERT_TRUE(before.split && before.split->under);
            Drawers drawers;
            expect_drawn_as_on_gpu(before, media, space, drawers, Kept::No);
        }

        const auto prepared = frames::prepare(project.plan_doc(), {}, media, 45, FRAME_W, FRAME_H, 30, space);
        ASSERT_TRUE(prepared.split);
        ASSERT_TRUE(prepared.split->scaled);
        ASSERT_FALSE(prepared.gpu);
        EXPECT_TRUE(prepared.split->above.layers.empty()) << "nothing left for the GPU to draw";
        EXPECT_EQ(prepared.split->top.size(), c.pointer ? 2u : 1u) << "the pointer and the keys";
        const auto laid = frames::compose(prepared, gpu, timing);
        ASSERT_TRUE(laid.has_value());
        ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
        EXPECT_EQ(timing.split_frames + timing.cpu_frames, 1);
        // The whole plan on the GPU, its clip handed over in the same planes.
        frames::Prepared whole = prepared;
        whole.gpu = true;
        whole.split.reset();
        whole.pictures.clear();
        for (const auto* src : whole.plan.sources())
            if (auto px = media.pixels(*src, space)) whole.by_key.emplace(src->key(), std::move(*px));
        const auto want = frames::compose(whole, gpu, timing);
        ASSERT_TRUE(want.has_value());
        ASSERT_EQ(want->format, kavro_render::sources::Pixels::Format::Rgba);
        const auto all = frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want->bytes,
                                                FRAME_W, FRAME_H, space, [](std::size_t, std::size_t) { return true; });
        EXPECT_GT(all.covered, int(FRAME_W * FRAME_H));
        frames_test::within("planes_worst", all.worst, 2);
        frames_test::within("planes_mean", all.mean, 0.35, frames_test::Limit::Below);
    }
}

// The player's frame of a recording zoomed in to the frame's edges is drawn on the processor: the picture scaled
// into the frame in RGBA as the GPU samples it, the device and backdrop laid into its rounded corners where a zoom
// held in a corner shows them, the pointer and the keys laid over it. Each pixel is the GPU's frame of the whole
// plan, within the rounding of its 8-bit sampling.
TEST(ScreenFrames, APlayerFrameZoomedToTheFrameIsDrawnOnTheProcessorAsTheGpuDrawsIt) {
    Painted painted;
    struct Case {
        const char* frame;
        double x, y;
        bool pointer;
    };
    for (const Case c : {
             Case{R"("device": "laptop", "background": {"kind": "color", "color": "#00FF00"})", 0.45, 0.55, true},
             Case{R"("device": "laptop", "background": {"kind": "color", "color": "#00FF00"})", 0.45, 0.55, false},
             Case{R"("device": "window", "background": {"kind": "gradient", "id": "mint"})", 1, 1, false},
             Case{R"("corners": 30, "shadow": 0, "background": {"kind": "color", "color": "#2040C0"})", 0, 1, true},
             Case{R"("background": {"kind": "gradient", "id": "dusk"})", 0, 1, true},
         }) {
        SCOPED_TRACE(testing::Message() << c.frame << " centre " << c.x << "," << c.y << " pointer " << c.pointer);
        const auto doc =
            recording(fmt::format(R"({{"pointer": {{"show": {}, "size": 1, "smooth": 0}}, "keys": {{"show": "all"}},
                "zooms": [{{"start": 1.2, "end": 1.9, "scale": 2.2, "x": {}, "y": {}}}],
                "frame": {{"on": true, "padding": 10, {}}}}})",
                                  c.pointer, c.x, c.y, c.frame),
                      frames_test::inside_pattern(FRAME_W, FRAME_H));
        const auto project = frames::Project::of(doc);
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        const auto drawn = drawer.draw(project, 45, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_FALSE(drawn->gpu);
        kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
        frames::GpuDraw gpu;
        frames::Prepared whole;
        whole.plan = drawn->plan;
        const auto want = frames_test::on_gpu(whole, media, gpu);
        ASSERT_EQ(want.bytes->size(), drawn->rgba->size());
        int worst = 0;
        double sum = 0;
        for (std::size_t i = 0; i < want.bytes->size(); ++i) {
            const int d = std::abs(int((*want.bytes)[i]) - int((*drawn->rgba)[i]));
            worst = std::max(worst, d);
            sum += d;
        }
        frames_test::within("rgba_worst", worst, 2);
        frames_test::within("rgba_mean", sum / double(want.bytes->size()), 0.35, frames_test::Limit::Below);
    }
}

// A zoom held in a corner of the recording meets two edges of the frame there, and its rounded corner shows a little
// of the device and the backdrop: the export still scales the picture in its planes, and lays into each such corner
// what the GPU drew under it — drawn once while the zoom is held — by the cover the layer shader gives each pixel. The
// frame is the GPU's whole frame in every pixel, the corners too, within the rounding of its 8-bit RGB frame.
TEST(ScreenFrames, AZoomHeldInACornerIsScaledInItsPlanesWithTheDeviceAndBackdropInItsCorner) {
    Painted painted;
    const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, FRAME_W, FRAME_H);
    struct Case {
        const char* frame;
        double x, y, scale;
        bool pointer;
    };
    for (const Case c : {
             Case{R"("device": "laptop", "background": {"kind": "color", "color": "#00FF00"})", 0, 0, 2, true},
             Case{R"("device": "window", "background": {"kind": "gradient", "id": "mint"})", 1, 1, 2.5, false},
             Case{R"("corners": 30, "shadow": 0, "background": {"kind": "color", "color": "#2040C0"})", 0, 1, 2, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.frame << " centre " << c.x << "," << c.y);
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": {}, "size": 1, "smooth": 0}},
                "zooms": [{{"start": 1.2, "end": 1.9, "scale": {}, "x": {}, "y": {}}}],
                "frame": {{"on": true, "padding": 10, {}}}}})",
                                               c.pointer, c.scale, c.x, c.y, c.frame),
                                   frames_test::inside_pattern(FRAME_W, FRAME_H));
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
        frames::GpuDraw gpu, whole;
        frames::Timing timing;
        for (const std::int64_t f : {45, 46}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, space);
            ASSERT_TRUE(prepared.split);
            ASSERT_TRUE(prepared.split->scaled);
            ASSERT_TRUE(prepared.split->under) << "the corner shows what lies under the recording";
            // A device held in place is laid by the processor over the ground the GPU drew.
            EXPECT_TRUE(prepared.split->under->layers.empty());
            EXPECT_EQ(prepared.split->under_laid.size(),
                      std::string_view(c.frame).find("device") != std::string_view::npos ? 1u : 0u);
            ASSERT_FALSE(prepared.gpu);
            const double gpu_before = timing.gpu + timing.upload;
            const auto laid = frames::compose(prepared, gpu, timing);
            ASSERT_TRUE(laid.has_value());
            ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
            if (f == 46 && !c.pointer) {
                EXPECT_EQ(timing.gpu + timing.upload, gpu_before) << "the corner's ground kept";
            }
            // The whole plan on the GPU, its clip handed over in the same planes.
            const auto want = whole_on_gpu(prepared, media, space, whole);
            ASSERT_TRUE(want.has_value());
            ASSERT_EQ(want->format, kavro_render::sources::Pixels::Format::Rgba);
            const auto all =
                frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want->bytes, FRAME_W,
                                       FRAME_H, space, [](std::size_t, std::size_t) { return true; });
            EXPECT_GT(all.covered, int(FRAME_W * FRAME_H));
            frames_test::within("planes_worst", all.worst, 2);
            frames_test::within("planes_mean", all.mean, 0.35, frames_test::Limit::Below);
            // The corners alone, where the recording gives way to what lies under it.
            const auto corners =
                frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want->bytes, FRAME_W,
                                       FRAME_H, space, [](std::size_t x, std::size_t y) {
                                           return std::min(x, FRAME_W - 1 - x) < 6 && std::min(y, FRAME_H - 1 - y) < 6;
                                       });
            frames_test::within("corners_worst", corners.worst, 2);
            frames_test::within("corners_mean", corners.mean, 0.6, frames_test::Limit::Below);
        }
    }
}

// A recording framed as it is placed (no device, its rounded corners casting the frame's shadow on the backdrop) and
// zoomed in is drawn in its planes too: zoomed past the frame its shadow is hidden under it, and held in a corner the
// shadow it casts there is drawn by the GPU with the ground under it, once while the zoom is held. The pointer with
// its click ring and the keys are laid over it. The frame is the GPU's whole frame in every pixel.
TEST(ScreenFrames, AZoomedRecordingCastingItsShadowIsScaledInItsPlanesAsTheGpuDrawsIt) {
    Painted painted;
    const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, FRAME_W, FRAME_H);
    struct Case {
        const char* frame;
        double x, y, scale;
        bool corner;
    };
    for (const Case c : {
             Case{R"("background": {"kind": "gradient", "id": "dusk"})", 0.5, 0.5, 2, false},
             Case{R"("background": {"kind": "gradient", "id": "dusk"})", 0, 0, 2, true},
             Case{R"("shadow": 90, "corners": 40, "background": {"kind": "wallpaper", "id": "aurora"})", 1, 1, 2.5,
                  true},
         }) {
        SCOPED_TRACE(testing::Message() << c.frame << " centre " << c.x << "," << c.y);
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": true, "size": 1, "smooth": 0}},
                "keys": {{"show": "all"}}, "zooms": [{{"start": 1.2, "end": 1.9, "scale": {}, "x": {}, "y": {}}}],
                "frame": {{"on": true, {}}}}})",
                                               c.scale, c.x, c.y, c.frame),
                                   frames_test::inside_pattern(FRAME_W, FRAME_H), CLICKING);
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
        Drawers drawers;
        for (const std::int64_t f : {45, 46}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, space);
            ASSERT_TRUE(prepared.split);
            ASSERT_TRUE(prepared.split->scaled);
            ASSERT_FALSE(prepared.gpu);
            EXPECT_TRUE(prepared.split->above.layers.empty()) << "nothing over the recording left to the GPU";
            EXPECT_EQ(prepared.split->under.has_value(), c.corner);
            if (c.corner) {
                ASSERT_EQ(prepared.split->under->layers.size(), 1u);
                EXPECT_TRUE(prepared.split->under->layers.front().shadow_only);
            }
            expect_drawn_as_on_gpu(prepared, media, space, drawers, f == 46 ? Kept::Yes : Kept::No);
        }
    }
}

// A recording framed as the Screen page places it and not zoomed (its rounded box inset on the backdrop, casting its
// shadow there) is drawn in its planes: the ground around the box with the shadow is drawn by the GPU once while the
// box stays, and the recording is scaled into its box with the pointer, its click ring and the keys laid over it. The
// frame is the GPU's whole frame in every pixel.
TEST(ScreenFrames, AnUnzoomedFramedRecordingIsScaledIntoItsBoxOverTheGroundDrawnOnce) {
    Painted painted;
    const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, FRAME_W, FRAME_H);
    // Clicking at 1.4 s with "k" typed just before.
    constexpr const char* TYPING =
        R"({"v":2,"hz":60,"size":[160,90],"scale":1,"samples":[[0,80,45,0],[1.4,80,45,1],[1.45,80,45,0],)"
        R"([2,80,45,0]],"keys":[[1.3,"k",0]]})";
    for (const char* frame : {
             R"("shadow": 55, "corners": 20, "background": {"kind": "gradient", "id": "dusk"})",
             R"("shadow": 90, "corners": 40, "background": {"kind": "wallpaper", "id": "aurora"})",
         }) {
        SCOPED_TRACE(frame);
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": true, "size": 1, "smooth": 0}},
                "keys": {{"show": "all"}}, "frame": {{"on": true, {}}}}})",
                                               frame),
                                   frames_test::inside_pattern(FRAME_W, FRAME_H), TYPING);
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
        Drawers drawers;
        for (const std::int64_t f : {43, 44}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, space);
            ASSERT_FALSE(prepared.gpu);
            ASSERT_TRUE(prepared.split);
            ASSERT_TRUE(prepared.split->under);
            EXPECT_TRUE(prepared.split->above.layers.empty()) << "nothing over the recording left to the GPU";
            EXPECT_GE(prepared.split->top.size(), 2u) << "the pointer and the keys laid by the processor";
            expect_drawn_as_on_gpu(prepared, media, space, drawers, f == 44 ? Kept::Yes : Kept::No);
        }
    }
}

// While a zoom ramps in or out, or moves a framed recording towards a corner, the recording reaches past some of the
// frame's edges and its shadow moves with it over the backdrop: the processor draws the backdrop with that shadow in
// the renderer's own steps (at these sizes the renderer halves the shadow once or twice before blurring it) and lays
// the recording scaled into the frame over it, with nothing drawn on the GPU. Each frame is the GPU's whole frame.
TEST(ScreenFrames, AFramedRecordingWhileItsZoomRampsOrMovesIsDrawnOnTheProcessorWithItsShadow) {
    Painted painted;
    struct Case {
        std::uint32_t w, h;
        const char* frame;
        const char* zoom;
        std::int64_t from, to;  // the frames of the ramp
    };
    // The zooms ramp in before their start and out after their end, for about 0.9 s unless they say otherwise.
    const std::vector<Case> cases{
        {640, 360, R"("background": {"kind": "gradient", "id": "dusk"})",
         R"({"start": 1.9, "end": 1.95, "scale": 2, "x": 0.5, "y": 0.5, "ease": "linear", "ramp": 2})", 0, 30},
        {640, 360, R"("shadow": 90, "corners": 40, "background": {"kind": "color", "color": "#2040C0"})",
         R"({"start": 0.2, "end": 0.6, "scale": 2.5, "x": 0, "y": 0})", 18, 60},
        {1280, 720, R"("background": {"kind": "wallpaper", "id": "aurora"})",
         R"({"start": 1.0, "end": 1.9, "scale": 1.8, "x": 1, "y": 1})", 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.frame << " " << c.zoom);
        const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, c.w, c.h);
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": true, "size": 1, "smooth": 0}},
                "zooms": [{}], "frame": {{"on": true, {}}}}})",
                                               c.zoom, c.frame),
                                   frames_test::inside_pattern(c.w, c.h));
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, c.w, c.h);
        // The frames of the ramp in which the recording reaches past some edges of the frame, its box or its corner
        // still in sight.
        std::vector<std::int64_t> moving;
        for (std::int64_t f = c.from; f < c.to; ++f) {
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, c.w, c.h, 30, space);
            ASSERT_FALSE(prepared.gpu) << "frame " << f;
            if (!prepared.split || !prepared.split->scaled || !prepared.split->under) continue;
            const auto& r = prepared.split->scaled->picture;
            if (r.x < 0 || r.y < 0 || r.x + r.w > c.w || r.y + r.h > c.h) moving.push_back(f);
        }
        ASSERT_GE(moving.size(), 2u);
        Drawers drawers;
        for (const std::int64_t f : {moving.front(), moving[moving.size() / 2], moving.back()}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, c.w, c.h, 30, space);
            ASSERT_TRUE(prepared.split);
            ASSERT_EQ(prepared.split->under->layers.size(), 1u);
            EXPECT_TRUE(prepared.split->under->layers.front().shadow_only);
            expect_drawn_as_on_gpu(prepared, media, space, drawers, Kept::No);
        }
        EXPECT_EQ(drawers.timing.gpu + drawers.timing.upload, 0) << "nothing drawn on the GPU";
        EXPECT_EQ(drawers.timing.ground_frames, 0);
    }
}

// A recording framed with a wide padding is drawn smaller than three quarters of its size: the renderer then samples
// it from its halved levels too, mixed by the level of detail of the shrink. The processor makes those levels of the
// picture's planes as the renderer's level pass halves them and samples them alike, at rest and while a zoom ramps
// (the shrink then changes from frame to frame): each frame is the GPU's whole frame.
TEST(ScreenFrames, AFramedRecordingShrunkFromItsHalvedLevelsIsDrawnOnTheProcessorAsTheGpuSamplesIt) {
    Painted painted;
    struct Case {
        std::uint32_t w, h;
        int padding;
        double shrink;  // the recording's height in the frame against its own, at rest
        std::vector<std::int64_t> frames;
    };
    // A zoom of 1.3 ramps in from about 0.3 s and holds from 1.2 s.
    const std::vector<Case> cases{
        {640, 360, 25, 0.5, {3, 4, 40}},
        {640, 360, 15, 0.7, {3, 4}},
        {1280, 720, 20, 0.6, {3, 4, 15}},
        {1280, 720, 30, 0.4, {3, 4, 15, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " shrunk " << c.shrink);
        const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, c.w, c.h);
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": true, "size": 1, "smooth": 0}},
                "keys": {{"show": "all"}}, "zooms": [{{"start": 1.2, "end": 1.9, "scale": 1.3, "x": 0.5, "y": 0.5}}],
                "frame": {{"on": true, "padding": {}, "shadow": 60, "corners": 30,
                           "background": {{"kind": "gradient", "id": "dusk"}}}}}})",
                                               c.padding),
                                   frames_test::inside_pattern(c.w, c.h));
        const auto project = frames::Project::of(doc);
        kavro_render::sources::FrameSources media(doc.folder, c.w, c.h);
        Drawers drawers;
        for (const std::int64_t f : c.frames) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, c.w, c.h, 30, space);
            ASSERT_FALSE(prepared.gpu);
            ASSERT_TRUE(prepared.split);
            ASSERT_TRUE(prepared.split->scaled);
            ASSERT_TRUE(prepared.split->under);
            const double shrink = prepared.split->scaled->picture.h / c.h;
            if (f < 5) {
                EXPECT_NEAR(shrink, c.shrink, 0.01);
            }
            EXPECT_LT(shrink, 0.75);
            expect_drawn_as_on_gpu(prepared, media, space, drawers, f == 4 ? Kept::Yes : Kept::No);
        }
    }
}

// While a zoom moves the recording with a corner in sight, the device it moves is drawn once in a frame of its own and
// laid scaled where the zoom puts it: the processor lays it into the rounded corner from that kept picture, by the
// bilinear samples the renderer takes, over the ground the GPU draws once. Each frame of the move, in its planes (the
// export) and in RGBA (the player), is the GPU's whole frame, the corners too, within the rounding of its 8-bit frame.
TEST(ScreenFrames, ADeviceMovedByAZoomIsLaidIntoTheCornerFromItsKeptPictureAsTheGpuDrawsIt) {
    Painted painted;
    const auto space = kavro_media::yuv::read_as(std::nullopt, std::nullopt, FRAME_W, FRAME_H);
    struct Case {
        const char* frame;
        double x, y;
        bool backdrop;  // a named backdrop, its picture the frame under the corners as it is: no GPU at all
    };
    for (const Case c : {
             Case{R"("device": "laptop", "shadow": 40, "background": {"kind": "color", "color": "#00FF00"})", 0, 0,
                  false},
             Case{R"("device": "window", "background": {"kind": "gradient", "id": "mint"})", 1, 1, true},
             Case{R"("device": "browser", "background": {"kind": "wallpaper", "id": "aurora"})", 1, 0, true},
         }) {
        SCOPED_TRACE(testing::Message() << c.frame << " centre " << c.x << "," << c.y);
        // The zoom's ramp in moves the recording into the corner from 0.5 s.
        const auto doc = recording(fmt::format(R"({{"pointer": {{"show": false}},
                "zooms": [{{"start": 0.5, "end": 1.9, "scale": 2.5, "x": {}, "y": {}}}],
                "frame": {{"on": true, "padding": 10, {}}}}})",
                                               c.x, c.y, c.frame),
                                   frames_test::inside_pattern(FRAME_W, FRAME_H));
        const auto project = frames::Project::of(doc);
        for (const auto& planes : {std::optional(space), std::optional<kavro_media::yuv::Space>()}) {
            SCOPED_TRACE(planes ? "planes" : "RGBA");
            kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
            frames::GpuDraw gpu, whole;
            frames::Timing timing;
            int moved = 0;
            std::optional<double> ground_drawn;
            for (std::int64_t f = 14; f < 45; ++f) {
                SCOPED_TRACE(testing::Message() << "frame " << f);
                const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, planes);
                if (!prepared.split || !prepared.split->scaled || !prepared.split->under) continue;
                const auto& laid_under = prepared.split->under_laid;
                const bool scaled = laid_under.size() == 1 && [&] {
                    const auto pic = prepared.by_key.find(laid_under.front().source.key());
                    return pic != prepared.by_key.end() &&
                           frames::laid_at(laid_under.front(), pic->second, FRAME_W, FRAME_H).has_value();
                }();
                if (!scaled) continue;
                ++moved;
                EXPECT_TRUE(prepared.split->under->layers.empty()) << "the GPU draws the ground alone";
                ASSERT_FALSE(prepared.gpu);
                const double gpu_before = timing.gpu + timing.upload;
                const auto laid = frames::compose(prepared, gpu, timing);
                ASSERT_TRUE(laid.has_value());
                if (ground_drawn) {
                    EXPECT_EQ(timing.gpu + timing.upload, gpu_before) << "the ground kept while the device moves";
                }
                ground_drawn = timing.gpu + timing.upload;
                {
                    // Handed over, the frame's own zoomed picture takes the device's corners in place: the same frame.
                    auto fresh = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, planes);
                    ASSERT_EQ(fresh.pictures.size(), 1u);
                    const auto* own = fresh.pictures.front().pixels.bytes->data();
                    const auto handed = frames::compose(std::move(fresh), gpu, timing);
                    ASSERT_TRUE(handed.has_value());
                    EXPECT_EQ(handed->bytes->data(), own) << "laid in place";
                    EXPECT_TRUE(*handed->bytes == *laid->bytes);
                }
                const auto want = whole_on_gpu(prepared, media, planes, whole);
                ASSERT_TRUE(want.has_value());
                const auto near_corner = [](std::size_t x, std::size_t y) {
                    return std::min(x, FRAME_W - 1 - x) < 6 && std::min(y, FRAME_H - 1 - y) < 6;
                };
                if (planes) {
                    ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
                    const auto all =
                        frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes, *want->bytes,
                                               FRAME_W, FRAME_H, space, [](std::size_t, std::size_t) { return true; });
                    frames_test::within("planes_worst", all.worst, 2);
                    frames_test::within("planes_mean", all.mean, 0.35, frames_test::Limit::Below);
                    const auto corners = frames_test::laid_over(*laid->bytes, *prepared.pictures.front().pixels.bytes,
                                                                *want->bytes, FRAME_W, FRAME_H, space, near_corner);
                    frames_test::within("corners_worst", corners.worst, 2);
                    frames_test::within("corners_mean", corners.mean, 0.6, frames_test::Limit::Below);
                    continue;
                }
                ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Rgba);
                ASSERT_EQ(laid->bytes->size(), want->bytes->size());
                int worst = 0, corner_worst = 0;
                double sum = 0;
                for (std::size_t i = 0; i < want->bytes->size(); ++i) {
                    const int d = std::abs(int((*want->bytes)[i]) - int((*laid->bytes)[i]));
                    worst = std::max(worst, d);
                    sum += d;
                    const std::size_t px = i / 4 % FRAME_W, py = i / 4 / FRAME_W;
                    if (near_corner(px, py)) corner_worst = std::max(corner_worst, d);
                }
                frames_test::within("rgba_worst", worst, 2);
                frames_test::within("rgba_corners_worst", corner_worst, 2);
                frames_test::within("rgba_mean", sum / double(want->bytes->size()), 0.35, frames_test::Limit::Below);
            }
            EXPECT_GE(moved, 2) << "frames of the move show the device in a corner";
            if (c.backdrop) {
                EXPECT_EQ(timing.gpu + timing.upload, 0) << "nothing drawn on the GPU";
            }
        }
    }
}

// While a zoom moves a laptop that it leaves in sight, the laptop is drawn once, at the zoom's largest scale, and laid
// scaled where the zoom puts it: the same picture in every frame of the move, and each frame the one with the
// laptop drawn in its place, but for the softening of its edges by the scaling.
TEST(ScreenFrames, ALaptopMovedByAZoomIsDrawnOnceAndLaidWhereTheZoomPutsIt) {
    Painted painted;
    const auto doc = recording(
        R"({"pointer": {"show": false}, "zooms": [{"start": 1.2, "end": 1.9, "scale": 1.5}],
            "frame": {"on": true, "padding": 20, "device": "laptop", "shadow": 40,
                      "background": {"kind": "color", "color": "#00FF00"}}})");
    const auto project = frames::Project::of(doc);
    kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
    frames::GpuDraw gpu;
    frames::Timing timing;
    const auto drawn = [&](const kavro_render::plan::FramePlan& plan) {
        frames::Prepared p;
        p.plan = plan;
        p.gpu = true;
        for (const auto* src : p.plan.sources())
            if (auto px = media.pixels(*src, std::nullopt)) p.by_key.emplace(src->key(), std::move(*px));
        auto frame = frames::compose(p, gpu, timing);
        EXPECT_TRUE(frame.has_value());
        return frame ? *frame->bytes : std::vector<std::uint8_t>{};
    };
    std::set<std::string> devices;
    for (const std::int64_t f : {27, 30, 33}) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        auto plan = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, std::nullopt).plan;
        const auto device = std::find_if(plan.layers.begin(), plan.layers.end(), [](const auto& l) {
            return l.source.key().find("#device") != std::string::npos;
        });
        ASSERT_NE(device, plan.layers.end());
        ASSERT_NE(device + 1, plan.layers.end());
        const auto& live = std::get<kavro_render::plan::LiveSource>(device->source.v);
        EXPECT_GT(live.draw->frame.first, FRAME_W) << "drawn larger than the frame, to be laid scaled";
        devices.insert(device->source.key());
        const auto laid = drawn(plan);
        *device = kavro_render::screen::live_layer(
            "cut0#device",
            kavro_render::screen::live_what(kavro_render::screen::DeviceDraw{"laptop", (device + 1)->picture, 40}),
            FRAME_W, FRAME_H);
        const auto in_place = drawn(plan);
        ASSERT_EQ(laid.size(), in_place.size());
        double sum = 0;
        int worst = 0;
        for (std::size_t i = 0; i < laid.size(); ++i) {
            const int d = std::abs(int(laid[i]) - int(in_place[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        EXPECT_LT(sum / double(laid.size()), 0.6);
        EXPECT_LT(worst, 80) << "edges softened, nothing moved";
    }
    EXPECT_EQ(devices.size(), 1u) << "one picture of the laptop for the whole move";
}

TEST(ScreenFrames, ADeviceMovedByZoomsHeldBetweenIsPaintedOncePerDrawing) {
    Painted painted;
    // Each paint of the device counted through the installed painter.
    int paints = 0;
    auto counting = std::make_shared<kavro_render::screen::Painters>(*kavro_render::screen::painters());
    counting->device = [&paints, paint = counting->device](const kavro_render::screen::DeviceDraw& d, std::uint32_t w,
                                                           std::uint32_t h) {
        ++paints;
        return paint(d, w, h);
    };
    kavro_render::screen::set_painters(counting);
    // Two zooms of one scale with the recording held between and within them: the moving zoom's drawing of the
    // device is asked for again after each stretch held.
    const auto doc = recording(
        R"({"pointer": {"show": false},
            "zooms": [{"start": 0.1, "end": 0.9, "scale": 1.5}, {"start": 1.1, "end": 1.9, "scale": 1.5}],
            "frame": {"on": true, "padding": 20, "device": "laptop", "shadow": 40,
                      "background": {"kind": "color", "color": "#00FF00"}}})");
    const auto project = frames::Project::of(doc);
    kavro_render::sources::FrameSources media(doc.folder, FRAME_W, FRAME_H);
    std::set<std::string> drawings;
    std::string last;
    int changes = 0;
    for (std::int64_t f = 0; f < 60; ++f) {
        const auto plan = frames::prepare(project.plan_doc(), {}, media, f, FRAME_W, FRAME_H, 30, std::nullopt).plan;
        for (const auto& l : plan.layers)
            if (const auto* live = std::get_if<kavro_render::plan::LiveSource>(&l.source.v);
                live && l.source.key().find("#device") != std::string::npos) {
                const std::string record = live->draw->text_form();
                changes += record != last;
                last = record;
                drawings.insert(record);
            }
    }
    ASSERT_GT(changes, static_cast<int>(drawings.size())) << "some drawing is asked for again";
    EXPECT_EQ(paints, static_cast<int>(drawings.size())) << "each drawing of the device is painted once";
}

}  // namespace screen_frames_test
