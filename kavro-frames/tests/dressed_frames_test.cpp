// A dressed project (a LUT filter, a circle mask, double speed, a picture moved by keyframes, a title, captions and
// a greyscale adjustment stretch over dissolves) drawn as the export draws it, on the CPU wherever the frame allows,
// comes out as the GPU renderer draws the same frames alone.
#include "kavro_media/yuv.h"
#include "kavro_render/bitmap.h"
#include "kavro_render/frames.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/steps.h"
#include "kavro_text/live.h"

#include <gtest/gtest.h>

#include "support/cpu_frames.h"
#include "support/fonts.h"
#include "support/laid.h"
#include "support/media.h"
#include "support/project.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace dressed_frames_test {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using kavro_render::sources::Pixels;

constexpr std::uint32_t W = 320, H = 180;
constexpr int FRAMES = 60;

// A warm look: red lifted, blue lowered, on a 5-point table.
std::string warm_cube() {
    std::string text = "TITLE \"warm\"\nLUT_3D_SIZE 5\n";
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                text += fmt::format("{:.6f} {:.6f} {:.6f}\n", std::min(1.0, std::pow(r / 4.0, 0.7) * 1.12),
                                    0.04 + 0.92 * g / 4.0, 0.75 * b / 4.0);
    return text;
}

// Two seconds at 30 frames a second: the LUT clip to 0.8 s, the masked clip from 0.8 s (coming in through a
// dissolve of 0.2 s) and the clip at double speed from 1.4 s (another dissolve); the picture moves from 0.3 to 1.2 s
// over all of it, the title shows to 0.6 s, the captions from 0.2 to 1.0 s and the greyscale stretch from 1.5 to
// 1.8 s (a caption over it too).
struct Dressed {
    frames_test::WithGraphics world;
    fs::path folder = media_test::scratch() / "dressed-frames";
    frames::Project project;

    Dressed() {
        fs::create_directories(folder / "media" / "luts");
        fs::copy_file(frames_test::inside_pattern(W, H), folder / "media" / "a.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(media_test::make("dressed-bars-320x180.mp4",
                                       {"-f", "lavfi", "-i", "smptehdbars=s=320x180:r=30:d=2", "-vf",
                                        "format=rgb24,lutrgb=r=val*0.75+32:g=val*0.75+32:b=val*0.75+32", "-c:v",
                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                      folder / "media" / "b.mp4", fs::copy_options::overwrite_existing);
        fs::copy_file(media_test::make("dressed-badge.png", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1", "-vf",
                                                             "format=rgba,colorchannelmixer=aa=0.8", "-frames:v", "1"}),
                      folder / "media" / "badge.png", fs::copy_options::overwrite_existing);
        std::ofstream(folder / "media" / "luts" / "0123456789ab.cube") << warm_cube();

        frames_test::ProjectSpec p;
        p.duration = 2;
        p.items =
            frames_test::cut(0, 0, 0.8, "media/a.mp4", R"(,"filter":{"id":"own:0123456789ab","strength":100})") + "," +
            frames_test::cut(1, 0.8, 1.4, "media/b.mp4",
                             R"(,"transitionIn":{"type":"dissolve","duration":0.2},)"
                             R"("mask":{"shape":"circle","x":0,"y":0,"w":0.74,"h":0.74,"rotation":0,"feather":0})") +
            "," +
            frames_test::cut(2, 1.4, 2, "media/a.mp4",
                             R"(,"transitionIn":{"type":"dissolve","duration":0.2},"speed":2)");
        p.overlays =
            frames_test::graphic_overlay(
                "title", 0, 0.6,
                R"({"kind":"glyphworks","text":"Title","typography":{"fontFamily":"DejaVu Sans","fontSize":96,)"
                R"("fontWeight":700},"look":{"fill":{"kind":"solid","color":"#ffffff"},"background":{"paint":)"
                R"({"kind":"solid","color":"#000000"},"opacity":0.5,"padX":20,"padY":20}}})",
                1920, 1080) +
            "," +
            R"({"id":"badge","lane":1,"start":0,"end":2,"visual":{"id":"v-badge","kind":"image","source":"local",)"
            R"("localPath":"media/badge.png","pexelsId":0,"sourceUrl":"","thumbnailUrl":"","width":64,"height":48},)"
            R"("videoOffset":0,"transform":{"scale":0.2666667,"x":0.3,"y":-0.25,"rotation":0},)"
            R"("keys":{"x":[{"t":0.3,"v":0.3},{"t":1.2,"v":-0.3}]}})";
        p.options =
            R"("frameRate":30,"captions":{"on":true,"template":"plain","heard":{"words":[)"
            R"({"t":"Dressed","s":0.2,"e":0.6},{"t":"frames.","s":0.6,"e":1.0},{"t":"Grey","s":1.5,"e":1.8}]}},)";
        p.extra = R"("effects":[{"id":"grey","lane":0,"start":1.5,"end":1.8,"effect":"adjust","intensity":100,)"
                  R"("speed":100,"applyTo":"all","kind":"adjust","adjust":{"saturation":-50}}],)";
        project = frames::Project::of(frames_test::open(p, folder), frames::Project::Burn::Captions);
    }
};

TEST(DressedFrames, TheCpuDrawsEveryFrameAsTheGpuDoes) {
    Dressed fx;
    ASSERT_EQ(fx.project.captions.size(), 1u);
    const auto doc = fx.project.plan_doc();
    const auto space = frames_test::clip_space(W, H);
    frames::GpuDraw gpu;
    frames::Timing timing;
    int off_gpu = 0;
    double least = 99;
    for (int f = 0; f < FRAMES; ++f) {
        SCOPED_TRACE(fmt::format("frame {}", f));
        // As the export draws it, in the decoder's planes, and whole on the GPU, made into planes as the export makes
        // the GPU's frames.
        kavro_render::sources::FrameSources media(fx.folder, W, H);
        const auto prepared = frames::prepare(doc, fx.project.captions, media, f, W, H, 30, space);
        const auto drawn = frames::compose(prepared, gpu, timing);
        ASSERT_TRUE(drawn.has_value());
        const Pixels alone = frames_test::on_gpu(prepared, media, gpu);
        ASSERT_EQ(alone.bytes->size(), std::size_t{W} * H * 4);
        const auto want = frames::planes_of_frame(*alone.bytes, W, H, space);
        const auto got = drawn->format == Pixels::Format::Yuv420 ? *drawn->bytes
                                                                 : frames::planes_of_frame(*drawn->bytes, W, H, space);
        const double planes = frames_test::psnr(got, want);
        EXPECT_GE(planes, 40);
        least = std::min(least, planes);
        off_gpu += prepared.gpu ? 0 : 1;

        // In RGBA (an export with a clear ground, a still): the same pixels again.
        kavro_render::sources::FrameSources rgba_media(fx.folder, W, H);
        const auto rgba = frames::prepare(doc, fx.project.captions, rgba_media, f, W, H, 30, std::nullopt);
        const auto rgba_drawn = frames::compose(rgba, gpu, timing);
        ASSERT_TRUE(rgba_drawn.has_value());
        ASSERT_EQ(rgba_drawn->format, Pixels::Format::Rgba);
        EXPECT_GE(frames_test::psnr(*rgba_drawn->bytes, *alone.bytes, 4), 40);
    }
    RecordProperty("least_psnr", std::to_string(least));
    // The dressed frames do reach the CPU: the test compares two drawings, not one with itself.
    EXPECT_GT(off_gpu, FRAMES / 3) << timing.cpu_frames << " on the CPU, " << timing.split_frames << " split";
}

// The rest of the looks a dressed export shows, each in a second of its own: a LUT filter that protects skin tones
// (over a field of warm colours around and inside skin's), the masks the layer shader draws from an outline (heart,
// star) and the drawn ones (pen, brush, text), a saturation raised over the whole frame (with and without a picture
// over it), and a masked clip coming in through a dissolve on no ground of its own (a plan no project makes, as the
// planner gives a masked side black; built from one here).
struct Look {
    const char* name;
    std::string items;
    std::string overlays = "";
    std::string extra = "";
    bool bare_incoming = false;  ///< the incoming side's ground taken away
};

std::string masked(std::string_view mask) {
    return frames_test::cut(0, 0, 1, "media/b.mp4", fmt::format(R"(,"mask":{})", mask));
}

std::vector<Look> looks() {
    const std::string badge =
        R"({"id":"badge","lane":1,"start":0,"end":0.5,"visual":{"id":"v-badge","kind":"image","source":"local",)"
        R"("localPath":"media/badge.png","pexelsId":0,"sourceUrl":"","thumbnailUrl":"","width":64,"height":48},)"
        R"("videoOffset":0,"transform":{"scale":0.2666667,"x":0.3,"y":-0.25,"rotation":0}})";
    return {
        {"a LUT protecting skin tones",
         frames_test::cut(0, 0, 1, "media/skin.mp4",
                          R"(,"filter":{"id":"own:0123456789ab","strength":100,"skin":true})")},
        {"a heart", masked(R"({"shape":"heart","x":0.05,"y":0,"w":0.8,"h":0.8,"rotation":0,"feather":8})")},
        {"a star, turned and inverted",
         masked(R"({"shape":"star","x":0,"y":0.1,"w":0.9,"h":0.9,"rotation":25,"feather":0,"invert":true})")},
        {"a pen path", masked(R"({"shape":"pen","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":20,"pen":[)"
                              R"({"x":0.2,"y":0.2},{"x":0.8,"y":0.15,"ox":0.1,"oy":0.2,"ix":-0.1,"iy":-0.2},)"
                              R"({"x":0.7,"y":0.85},{"x":0.3,"y":0.7,"ix":0.2,"iy":0.1}]})")},
        {"brush strokes",
         masked(R"({"shape":"brush","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":10,"brush":[)"
                R"({"s":0.12,"p":[0.1,0.2,0.5,0.6,0.9,0.3]},{"s":0.05,"e":true,"p":[0.3,0.3,0.6,0.5]}]})")},
        {"a text mask", masked(R"({"shape":"text","x":0,"y":0,"w":0.5,"h":0.5,"rotation":0,"feather":0,)"
                               R"("text":"Kavro","bold":true})")},
        {"a raised saturation over the whole frame", frames_test::cut(0, 0, 1, "media/skin.mp4"), badge,
         R"("effects":[{"id":"vivid","lane":0,"start":0,"end":1,"effect":"adjust","intensity":100,)"
         R"("speed":100,"applyTo":"all","kind":"adjust","adjust":{"saturation":60}}],)"},
        {"a masked clip coming in on no ground",
         frames_test::cut(0, 0, 0.5, "media/a.mp4") + "," +
             frames_test::cut(1, 0.5, 1, "media/b.mp4",
                              R"(,"transitionIn":{"type":"dissolve","duration":0.6},)"
                              R"("mask":{"shape":"circle","x":0.1,"y":0,"w":0.7,"h":0.6,"rotation":0,"feather":40})"),
         "", "", true},
    };
}

TEST(DressedFrames, TheRestOfTheLooksAreDrawnOnTheCpuAsOnTheGpu) {
    frames_test::WithGraphics world;
    kavro_text::live::install_text_masks();
    const fs::path folder = media_test::scratch() / "dressed-looks";
    fs::create_directories(folder / "media" / "luts");
    fs::copy_file(frames_test::inside_pattern(W, H), folder / "media" / "a.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::make("dressed-bars-320x180.mp4",
                                   {"-f", "lavfi", "-i", "smptehdbars=s=320x180:r=30:d=2", "-vf",
                                    "format=rgb24,lutrgb=r=val*0.75+32:g=val*0.75+32:b=val*0.75+32", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                  folder / "media" / "b.mp4", fs::copy_options::overwrite_existing);
    // Red over green over blue across the frame, red 0.06 to 0.7 above blue: skin's colours and those around them.
    fs::copy_file(media_test::make("dressed-skin-320x180.mp4",
                                   {"-f", "lavfi", "-i", "color=c=black:s=320x180:r=30:d=1", "-vf",
                                    "format=rgb24,geq=r='120+100*X/W':g='70+90*Y/H':b='40+50*(X+Y)/(W+H)'", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                  folder / "media" / "skin.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::make("dressed-badge.png", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1", "-vf",
                                                         "format=rgba,colorchannelmixer=aa=0.8", "-frames:v", "1"}),
                  folder / "media" / "badge.png", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "media" / "luts" / "0123456789ab.cube") << warm_cube();
    const auto space = frames_test::clip_space(W, H);
    frames::GpuDraw gpu;
    for (const auto& look : looks()) {
        SCOPED_TRACE(look.name);
        frames_test::ProjectSpec p;
        p.duration = 1;
        p.items = look.items;
        p.overlays = look.overlays;
        p.options = R"("frameRate":30,)";
        p.extra = look.extra;
        const auto project = frames::Project::of(frames_test::open(p, folder));
        const auto doc = project.plan_doc();
        frames::Timing timing;
        double least = 99;
        int compared = 0;
        for (int f = 0; f < 30; f += 3) {
            SCOPED_TRACE(fmt::format("frame {}", f));
            kavro_render::sources::FrameSources media(folder, W, H);
            auto prepared = frames::prepare(doc, {}, media, f, W, H, 30, space);
            if (look.bare_incoming) {
                auto* t = prepared.plan.transition.get();
                if (t == nullptr || !t->to.layer || !t->to.layer->mask) continue;
                t->to.ground.reset();
                ASSERT_TRUE(frames::cpu_sources(prepared.plan, frames::Scaling::Recordings));
            }
            // Every frame of these looks is drawn off the GPU, in the decoder's planes.
            EXPECT_FALSE(prepared.gpu);
            const auto drawn = frames::compose(prepared, gpu, timing);
            ASSERT_TRUE(drawn.has_value());
            ASSERT_EQ(drawn->format, Pixels::Format::Yuv420);
            const Pixels alone = frames_test::on_gpu(prepared, media, gpu);
            ASSERT_EQ(alone.bytes->size(), std::size_t{W} * H * 4);
            const double planes = frames_test::psnr(*drawn->bytes, frames::planes_of_frame(*alone.bytes, W, H, space));
            EXPECT_GE(planes, 40);
            least = std::min(least, planes);
            ++compared;

            if (look.bare_incoming) continue;
            kavro_render::sources::FrameSources rgba_media(folder, W, H);
            const auto rgba = frames::prepare(doc, {}, rgba_media, f, W, H, 30, std::nullopt);
            const auto rgba_drawn = frames::compose(rgba, gpu, timing);
            ASSERT_TRUE(rgba_drawn.has_value());
            EXPECT_GE(frames_test::psnr(*rgba_drawn->bytes, *alone.bytes, 4), 40);
        }
        EXPECT_GE(compared, 5);
        RecordProperty(fmt::format("least_psnr {}", look.name), std::to_string(least));
    }
    kavro_render::bitmap::set_text_masks(nullptr);
}

// The export starts the GPU renderer when a frame's plan says the GPU will draw it, before its pictures are fetched:
// the plan tells what the fetch then chooses, in planes, in RGBA and with a clear ground, for frames drawn on the
// CPU, split and whole on the GPU alike.
TEST(DressedFrames, ThePlanTellsWhichFramesTheGpuWillDraw) {
    Dressed fx;
    // The same clips as plain cuts through a dissolve, which the CPU draws whole.
    frames_test::ProjectSpec plain;
    plain.duration = 2;
    plain.items = frames_test::cut(0, 0, 1, "media/a.mp4", "") + "," +
                  frames_test::cut(1, 1, 2, "media/b.mp4", R"(,"transitionIn":{"type":"dissolve","duration":0.2})");
    plain.options = R"("frameRate":30,)";
    const auto cuts = frames::Project::of(frames_test::open(plain, fx.folder), frames::Project::Burn::Captions);
    const auto space = frames_test::clip_space(W, H);
    struct Way {
        const char* name;
        std::optional<kavro_media::yuv::Space> planes;
        bool clear;
    };
    int wanted = 0, unwanted = 0;
    for (const frames::Project* project : {&std::as_const(fx.project), &cuts}) {
        const auto doc = project->plan_doc();
        for (const Way& way :
             {Way{"planes", space, false}, Way{"rgba", std::nullopt, false}, Way{"clear", space, true}}) {
            kavro_render::sources::FrameSources media(fx.folder, W, H);
            for (int f = 0; f < FRAMES; ++f) {
                SCOPED_TRACE(fmt::format("{} {} frame {}", project == &cuts ? "cuts" : "dressed", way.name, f));
                auto p = frames::planned(doc, project->captions, media, f, W, H, 30, way.clear);
                const bool wants = frames::wants_gpu(p, way.planes, way.clear);
                frames::fetch(p, media, way.planes, way.clear);
                const bool drawn_on_gpu =
                    p.gpu || (p.split && (!p.split->above.layers.empty() || !p.split->above.top.empty()));
                EXPECT_EQ(wants, drawn_on_gpu);
                (wants ? wanted : unwanted) += 1;
            }
        }
    }
    // Both answers are seen.
    EXPECT_GT(wanted, 0);
    EXPECT_GT(unwanted, 0);
}

}  // namespace dressed_frames_test
