// Clips and photos of any size or shape, scaled into the frame on the CPU where the GPU is the software device:
// filling the frame, fitted in it on black, a colour or a blurred copy of themselves, a photo moving with its slow
// zoom and pan, cropped, flipped either way, placed smaller or moved in the frame, at an opacity, and captions over
// them. Each frame is what the GPU draws of the whole plan.
#include "kavro_render/frames.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/cpu_grade.h"
#include "kavro_render/frames/steps.h"

#include <gtest/gtest.h>

#include "support/cpu_frames.h"
#include "support/fonts.h"
#include "support/laid.h"
#include "support/media.h"
#include "support/project.h"
#include "support/room.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace scaled_frames_test {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;

// Colours well inside RGB, so that the GPU's 8-bit RGB frame clips nothing.
constexpr const char* INSIDE = "format=rgb24,lutrgb=r=val*0.75+32:g=val*0.75+32:b=val*0.75+32";

// A moving pattern of saturated colour bars whose 4:2:0 colours reach beyond RGB, as many clips' do: coded in BT.601
// as ffmpeg codes an untagged picture, and read in BT.709 as the high-definition clip it is.
fs::path bars(std::uint32_t w, std::uint32_t h) {
    return media_test::make(fmt::format("beyond-rgb-bars-{}x{}.mp4", w, h),
                            {"-f", "lavfi", "-i", fmt::format("testsrc2=s={}x{}:r=30:d=2", w, h), "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A moving pattern of `w` × `h` (a stock clip), or one still of it (a stock photo, opaque PNG).
fs::path picture(std::uint32_t w, std::uint32_t h, bool still) {
    if (!still) return frames_test::inside_pattern(w, h);
    return media_test::make(
        fmt::format("scaled-still-{}x{}.png", w, h),
        {"-f", "lavfi", "-i", fmt::format("testsrc2=s={}x{}", w, h), "-vf", INSIDE, "-frames:v", "1"});
}

struct Case {
    const char* what;
    std::uint32_t pw, ph;  // the picture's size
    bool still;
    std::uint32_t fw, fh;  // the frame's
    std::string canvas;    // the cut's canvas (fitted in the frame on it), or none (filling the frame)
    std::string motion;    // a still's slow zoom and pan
    bool captions;
    bool gpu_ground;        // the ground around the fitted picture is drawn by the GPU
    std::string look = "";  // the cut's crop, flips, transform, opacity and colours (members of its item)
    bool leaves = false;    // the look leaves some of what lies under the picture showing
    // The blurred copy shows where a picture filling the frame's shape hides it: made from the clip's texels as the
    // renderer's planes pass makes them and drawn in the renderer's steps, it comes within the pictures' own bounds
    // there (made from the reader's RGBA, most of a level off those texels, it came 3 codes off, 0.4 on average).
    bool blur_shows = false;
    // How near the GPU's frame the CPU's comes under a look of the colours, none for the bounds of the picture alone.
    std::optional<frames_test::Bounds> bounds = std::nullopt;
    bool beyond = false;    // the clip is the colour bars beyond RGB
    std::string flat = "";  // the clip is of this one colour (an ffmpeg colour name), else a pattern
};

// A clip of one colour (an ffmpeg colour name) all over, coded as ffmpeg codes an untagged picture: a saturated one
// lies beyond RGB once read in BT.709, as its high-definition size asks.
fs::path flat_clip(const std::string& colour, std::uint32_t w, std::uint32_t h) {
    return media_test::make(fmt::format("flat-{}-{}x{}.mp4", colour, w, h),
                            {"-f", "lavfi", "-i", fmt::format("color=c={}:s={}x{}:r=30:d=2", colour, w, h), "-c:v",
                             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A one-second project whose one cut shows the picture of `c`, with three caption words over it when `c` asks.
kavro_core::editor_doc::EditorDoc project_of(const Case& c, const fs::path& folder) {
    fs::create_directories(folder / "media");
    const std::string file = c.still ? "media/p.png" : "media/p.mp4";
    fs::copy_file(!c.flat.empty() ? flat_clip(c.flat, c.pw, c.ph)
                  : c.beyond      ? bars(c.pw, c.ph)
                                  : picture(c.pw, c.ph, c.still),
                  folder / file, fs::copy_options::overwrite_existing);
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = fmt::format(
        R"({{"index":0,"start":0,"end":1,"phraseIndex":0,"visual":{{"id":"v0","kind":"{}","source":"local",)"
        R"("localPath":"{}"}},"videoOffset":0,"motion":{},"keyword":""{}{}}})",
        c.still ? "image" : "video", file, c.motion.empty() ? "null" : c.motion,
        c.canvas.empty() ? "" : fmt::format(R"(,"canvas":{})", c.canvas), c.look);
    p.options = c.captions
                    ? R"("frameRate":30,"captions":{"on":true,"template":"plain","heard":{"words":[)"
                      R"({"t":"Scaled","s":0,"e":0.4},{"t":"into","s":0.4,"e":0.7},{"t":"frames.","s":0.7,"e":1}]}},)"
                    : R"("frameRate":30,)";
    return frames_test::open(p, folder);
}

// The looks the table's cases are made of, alone and together.
namespace table {

const std::string zoom_pan = R"({"zoomFrom":1,"zoomTo":1.15,"panX":0.4,"panY":-0.3})";
const std::string colour = R"({"background":"color","color":"#3050A0"})";
const std::string black = R"({"background":"black"})";
const std::string blur = R"({"background":"blur","blur":2})";
const std::string softer = R"({"background":"blur","blur":4})";
const std::string adjust =
    R"(,"adjust":{"saturation":-50,"exposure":15,"contrast":20,"temp":25,"tint":-10,"shadow":20,"highlight":-15,)"
    R"("whites":10,"blacks":-10,"colorBoost":30,"fade":10})";
const std::string curves = R"(,"grade":{"curves":{"luma":[[0,0],[0.25,0.2],[0.7,0.8],[1,1]]}})";
const std::string tools = R"(,"grade":{"curves":{"luma":[[0,0.03],[0.5,0.55],[1,0.97]],"r":[[0,0],[0.5,0.45],[1,1]]},)"
                          R"("wheels":{"shadows":{"r":0.1,"g":0,"b":-0.05},"highlights":{"r":0,"g":0.05,"b":0.1}},)"
                          R"("hsl":{"red":{"h":10,"s":-20,"l":10},"blue":{"s":20}}})";
const std::string warm = R"(,"filter":{"id":"kavro:warm","strength":100})";
const std::string greyer = R"(,"adjust":{"saturation":-50})";
const std::string colours = adjust + tools + R"(,"filter":{"id":"kavro:warm","strength":70})";
const std::string sharper = R"({"background":"blur","blur":1})";
// The looks, alone and together; a move of a fraction of a pixel leaves edges between pixels.
const std::string crop = R"(,"crop":{"l":0.1,"t":0.05,"r":0.15,"b":0.1})";
const std::string across = R"(,"flip":{"h":true})";
const std::string down = R"(,"flip":{"v":true})";
const std::string both = R"(,"flip":{"h":true,"v":true})";
const std::string smaller = R"(,"transform":{"scale":0.8,"x":0,"y":0,"rotation":0})";
const std::string moved = R"(,"transform":{"scale":0.7,"x":0.1013,"y":-0.0517,"rotation":0})";
const std::string faded = R"(,"opacity":0.6)";
const std::string half = R"(,"transform":{"scale":0.5,"x":-0.0731,"y":0.0412,"rotation":0})";
const std::string all = crop + across + moved + faded;
// Shares of a square photo fitted inside a wide frame, cut off the photo itself.
const std::string fitted_crop = R"(,"crop":{"l":0.25,"t":0.2,"r":0.15,"b":0})";
// A look's table of colours is read between its nodes, and the GPU keeps each step in bytes: a code more at most,
// and a little more on average, than a plain picture.
const frames_test::Bounds graded{4, 0.4};
// Decoded, a 4:2:0 clip's sharp colour edges reach past the RGB cube. The renderer clamps each texel into it before
// it samples the clip, the processor samples the planes: under a look that drives colours to the cube's edge, the
// few hundred pixels of such edges in a 1080p frame of the test pattern scaled from 720p differ by more.
const frames_test::Bounds clipped{14, 0.65};
// A look over a picture placed smaller or moved colours the picture in its box, whose levels are then halved and
// sampled into the frame, each step kept in bytes: up to 6 codes off (a 720p clip under curves), within the
// pictures' mean (0.32 for a 1080p clip moved under curves on its blur, its blurred copy made from its texels).
const frames_test::Bounds twice{6, 0.35};
// A square photo fitted inside a wide frame on black, cropped at its own edges.
Case cropped_square() {
    Case c{"1080x1080 photo cropped fitted on black", 1080, 1080, true, 1920, 1080, black, "", false, false};
    c.look = fitted_crop;
    c.leaves = true;
    return c;
}

}  // namespace table

// Each case's frames at its start, its middle (a caption word over it) and near its end (the photo's zoom near its
// height), prepared for the CPU and drawn there as the GPU draws the whole plan.
void expect_drawn_on_cpu_as_on_gpu(const std::vector<Case>& cases) {
    frames_test::WithGraphics world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = media_test::scratch() / "scaled-frames";
        const auto project = frames::Project::of(project_of(c, folder), frames::Project::Burn::Captions);
        ASSERT_EQ(project.captions.size(), c.captions ? 1u : 0u);
        const auto space = frames_test::clip_space(c.fw, c.fh);
        kavro_render::sources::FrameSources media(folder, c.fw, c.fh);
        frames_test::Drawers drawers;
        // The start, the middle (a caption word over it) and near the end (the photo's zoom near its height).
        for (const std::int64_t f : {0, 14, 27}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared =
                frames::prepare(project.plan_doc(), project.captions, media, f, c.fw, c.fh, 30, space);
            ASSERT_FALSE(prepared.gpu) << "drawn whole on the GPU";
            // A picture filling the frame comes scaled into it, drawn as a full-frame picture; one fitted in it
            // with a ground around it (of another shape) is laid over that ground.
            const bool fitted = (!c.canvas.empty() && c.pw * c.fh != c.ph * c.fw) || c.leaves;
            ASSERT_EQ(prepared.split && prepared.split->scaled, fitted);
            if (fitted) {
                EXPECT_TRUE(prepared.split->above.layers.empty() && prepared.split->above.top.empty())
                    << "nothing left for the GPU to draw over the picture";
                EXPECT_EQ(prepared.split->top.size(), c.captions ? 1u : 0u) << "the captions laid by the CPU";
            }
            const frames::Timing before = drawers.timing;
            // A picture of the frame's size is drawn texel for pixel, its sharp chroma edges kept, as the plain clip
            // shows: up to 3 codes off the GPU's frame in the g++ build, 4 in the sanitizer build. A row's own bounds
            // hold where its looks take it further.
            const bool texel_for_pixel = c.pw == c.fw && c.ph == c.fh;
            const frames_test::Bounds bounds = c.bounds.value_or(frames_test::Bounds{texel_for_pixel ? 4 : 2, 0.35});
            if (c.blur_shows && !c.still) {  // a still is laid on its ground once for its cut
                ASSERT_TRUE(prepared.split && prepared.split->under) << "the frame under the picture shows";
                EXPECT_TRUE(std::holds_alternative<kavro_render::plan::GroundBlur>(prepared.split->under->ground))
                    << "the blurred copy under the picture";
            }
            frames_test::expect_drawn_as_on_gpu(prepared, media, space, drawers, frames_test::Kept::No, bounds);
            // Each frame counted as drawn on the CPU, over a ground the GPU drew only where it did.
            EXPECT_EQ(drawers.timing.cpu_frames - before.cpu_frames, 1);
            EXPECT_EQ(drawers.timing.split_frames - before.split_frames, 0);
            EXPECT_EQ(drawers.timing.ground_frames - before.ground_frames, c.gpu_ground ? 1 : 0);
        }
    }
}

// The table is six suites, each a process of its own, so that they run side by side: pictures of each size and shape
// filling the frame or fitted in it on a ground, the same placed by their looks, under looks of the colours, under
// such looks coloured in their box, stills made once for their cut, and colours beyond RGB.
TEST(ScaledFrames, PicturesOfAnySizeAreScaledOnTheCpuAsTheGpuDrawsThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        {"720p clip filling 1080p", 1280, 720, false, 1920, 1080, "", "", true, false},
        {"640x360 clip filling 1080p", 640, 360, false, 1920, 1080, "", "", false, false},
        {"720p clip fitted on black", 1280, 720, false, 1920, 1080, black, "", false, false},
        {"1920x1280 photo filling 1080p", 1920, 1280, true, 1920, 1080, "", "", false, false},
        {"1920x1280 photo zooming and panning", 1920, 1280, true, 1920, 1080, "", zoom_pan, true, false},
        {"1920x1280 photo fitted on a colour", 1920, 1280, true, 1920, 1080, colour, "", true, false},
        {"portrait clip filling a landscape frame", 360, 640, false, 1920, 1080, "", "", false, false},
        {"portrait clip fitted on a colour", 360, 640, false, 1920, 1080, colour, "", false, false},
        {"portrait clip fitted on its blur", 360, 640, false, 1920, 1080, blur, "", false, false},
        {"1920x1280 photo fitted on its blur", 1920, 1280, true, 1920, 1080, sharper, "", false, false},
        {"landscape clip filling a portrait frame", 1280, 720, false, 1080, 1920, "", "", false, false},
        {"landscape clip fitted in a portrait frame on its blur", 1280, 720, false, 1080, 1920, softer, "", false,
         false},
        {"landscape clip fitted in a portrait frame on black", 1280, 720, false, 1080, 1920, black, "", false, false},
        {"1920x1280 photo zooming in a portrait frame", 1920, 1280, true, 1080, 1920, "", zoom_pan, false, false},
        {"1080p clip plain", 1920, 1080, false, 1920, 1080, "", "", false, false},
    });
}

// Pictures cropped, flipped, placed smaller, moved or at an opacity, alone and together, filling the frame or fitted in
// it on a ground.
TEST(ScaledPlaced, PicturesPlacedByTheirLooksAreScaledOnTheCpuAsTheGpuDrawsThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        {"1080p clip cropped", 1920, 1080, false, 1920, 1080, "", "", false, false, crop, true},
        {"1080p clip flipped across", 1920, 1080, false, 1920, 1080, "", "", true, false, across},
        {"1080p clip placed smaller", 1920, 1080, false, 1920, 1080, "", "", false, false, smaller, true},
        {"1080p clip with every look", 1920, 1080, false, 1920, 1080, "", "", false, false, all, true},
        {"720p clip flipped down filling 1080p", 1280, 720, false, 1920, 1080, "", "", false, false, down},
        {"720p clip cropped on a colour", 1280, 720, false, 1920, 1080, colour, "", true, false, crop, true},
        {"720p clip at an opacity on its blur", 1280, 720, false, 1920, 1080, blur, "", false, false, faded, true,
         true},
        {"720p clip placed smaller on its blur", 1280, 720, false, 1920, 1080, blur, "", false, false, smaller, true,
         true},
        {"720p clip with every look on a colour", 1280, 720, false, 1920, 1080, colour, "", false, false, all, true},
        {"640x360 clip moved on its blur", 640, 360, false, 1920, 1080, blur, "", false, false, moved, true},
        {"portrait clip flipped both ways fitted on its blur", 360, 640, false, 1920, 1080, blur, "", false, false,
         both},
        {"portrait clip cropped fitted on black", 360, 640, false, 1920, 1080, black, "", false, false, crop, true},
        {"1920x1280 photo at an opacity filling 1080p", 1920, 1280, true, 1920, 1080, "", "", false, false, faded,
         true},
        {"1920x1280 photo flipped fitted on a colour", 1920, 1280, true, 1920, 1080, colour, "", false, false, across},
        {"1920x1280 photo zooming and panning, flipped", 1920, 1280, true, 1920, 1080, "", zoom_pan, false, false,
         both},
        {"landscape clip in a portrait frame cropped and flipped on its blur", 1280, 720, false, 1080, 1920, softer, "",
         false, false, crop + across, true},
        {"landscape clip placed smaller in a portrait frame", 1280, 720, false, 1080, 1920, "", "", false, false,
         smaller, true},
    });
}

TEST(ScaledLooks, LooksOfTheColoursOverScaledPicturesAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        // Looks that read nothing but each pixel's colour, drawn over the picture once it is sampled into the frame,
        // alone, together and with the looks that place it.
        {"1080p clip with its colours adjusted", 1920, 1080, false, 1920, 1080, "", "", true, false, adjust, false,
         false, graded},
        {"1080p clip under luma curves", 1920, 1080, false, 1920, 1080, "", "", false, false, curves, false, false,
         graded},
        {"720p clip with the Warm filter filling 1080p", 1280, 720, false, 1920, 1080, "", "", true, false, warm, false,
         false, clipped},
        {"720p clip with its colours adjusted filling 1080p", 1280, 720, false, 1920, 1080, "", "", false, false,
         adjust, false, false, clipped},
        {"640x360 clip under curves, wheels and hue bands", 640, 360, false, 1920, 1080, "", "", false, false, tools,
         false, false, graded},
        {"720p clip adjusted, graded and filtered fitted on black", 1280, 720, false, 1920, 1080, black, "", false,
         false, colours, false, false, clipped},
        {"portrait clip with the Warm filter fitted on a colour", 360, 640, false, 1920, 1080, colour, "", false, false,
         warm, false, false, graded},
        {"portrait clip adjusted, graded and filtered on its blur", 360, 640, false, 1920, 1080, blur, "", true, false,
         colours, false, false, graded},
        {"1920x1280 photo under curves zooming and panning", 1920, 1280, true, 1920, 1080, "", zoom_pan, false, false,
         tools, false, false, graded},
        {"1920x1280 photo adjusted fitted on its blur", 1920, 1280, true, 1920, 1080, sharper, "", false, false, adjust,
         false, false, graded},
        {"landscape clip under the Warm filter fitted in a portrait frame on black", 1280, 720, false, 1080, 1920,
         black, "", false, false, warm, false, false, graded},
        {"720p clip cropped and flipped under the Warm filter on a colour", 1280, 720, false, 1920, 1080, colour, "",
         false, false, crop + across + warm, true, false, clipped},
        {"1080p clip cropped, faded and adjusted", 1920, 1080, false, 1920, 1080, "", "", false, false,
         crop + faded + adjust, true, false, graded},
        {"portrait clip flipped both ways and graded on its blur", 360, 640, false, 1920, 1080, blur, "", false, false,
         both + tools, false, false, graded},
    });
}

// A look over a picture placed smaller or moved colours the picture in its box, and the box is then sampled into the
// frame.
TEST(ScaledBoxLooks, LooksOverPicturesPlacedSmallerOrMovedAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        {"1080p clip placed smaller with its saturation lowered", 1920, 1080, false, 1920, 1080, "", "", false, false,
         smaller + greyer, true},
        {"720p clip placed smaller with its saturation lowered on its blur", 1280, 720, false, 1920, 1080, blur, "",
         false, false, smaller + greyer, true, true, twice},
        {"1080p clip moved under luma curves on its blur", 1920, 1080, false, 1920, 1080, blur, "", false, false,
         moved + curves, true, true, twice},
        {"720p clip moved under luma curves", 1280, 720, false, 1920, 1080, "", "", true, false, moved + curves, true,
         false, twice},
    });
}

TEST(ScaledStills, StillsMadeOnceForTheirCutAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        // A photo that stays in place is made once for its cut, laid on its ground where the CPU draws that, and the
        // same picture serves each frame, captions laid over a copy of it.
        {"1920x1280 photo placed at half its size at an opacity with its saturation lowered", 1920, 1280, true, 1920,
         1080, "", "", false, false, half + faded + greyer, true},
        {"1920x1280 photo cropped and placed at half its size at an opacity", 1920, 1280, true, 1920, 1080, "", "",
         true, false, crop + half + faded, true},
        {"1920x1280 photo moved at an opacity on its blur", 1920, 1280, true, 1920, 1080, sharper, "", false, false,
         moved + faded, true, true},
        {"1920x1280 photo placed at half its size under curves", 1920, 1280, true, 1920, 1080, "", "", true, false,
         half + curves, true},
        cropped_square(),
        // A photo in its slow zoom drawn smaller than it is reads the levels made of it at its first frame.
        {"1920x1280 photo zooming and panning at half its size", 1920, 1280, true, 1920, 1080, "", zoom_pan, false,
         false, half, true},
    });
}

TEST(BeyondRgb, ColoursBeyondRgbAreMixedOnTheCpuAsTheGpuMixesThem) {
    using namespace table;
    expect_drawn_on_cpu_as_on_gpu({
        // Colours beyond RGB, read as the renderer reads its texels wherever they are mixed or coloured: faded or
        // placed on a colour, the bars come within the pictures' own bounds (read as they were decoded, 12 and 16 codes
        // off, 2.1 on average), and so does their blurred copy showing through them. Two rows keep wider ones, each
        // for a cause of its own: a look over a box placed smaller, which samples its 4:2:0 box twice (9 codes, 0.25);
        // and a look over a clip scaled up, where the renderer interpolates its texels' colours, each texel its block's
        // chroma, and the CPU interpolates the chroma between blocks, which the look drives apart at the bars' edges
        // (16 codes, 0.65 on average, as the patterns' own colour rows do).
        {"1080p colour bars at an opacity", 1920, 1080, false, 1920, 1080, "", "", false, false, faded, true, false,
         std::nullopt, true},
        {"720p colour bars at an opacity on their blur", 1280, 720, false, 1920, 1080, blur, "", false, false, faded,
         true, true, std::nullopt, true},
        {"720p colour bars placed smaller on a colour", 1280, 720, false, 1920, 1080, colour, "", false, false, smaller,
         true, false, std::nullopt, true},
        {"1080p colour bars cropped, faded and adjusted", 1920, 1080, false, 1920, 1080, "", "", false, false,
         crop + faded + adjust, true, false, std::nullopt, true},
        {"720p colour bars under the Warm filter filling 1080p", 1280, 720, false, 1920, 1080, "", "", false, false,
         warm, false, false, frames_test::Bounds{17, 0.7}, true},
        {"720p colour bars placed smaller with their saturation lowered", 1280, 720, false, 1920, 1080, "", "", false,
         false, smaller + greyer, true, false, frames_test::Bounds{10, 0.35}, true},
        // A saturated colour clamped to the cube's edge stays on it: within a code of the renderer's.
        {"1080p saturated red placed smaller", 1920, 1080, false, 1920, 1080, "", "", false, false, smaller, true,
         false, frames_test::Bounds{1, 0.35}, false, "red"},

    });
}

// A crop cuts its shares off a photo fitted inside the frame, not off the frame around it: the square photo at x
// 420-1500 of a 1920 x 1080 frame on black, cropped 25 % at the left, 20 % at the top and 15 % at the right, shows
// x 690-1338 and y 216-1080, on the CPU as on the GPU.
TEST(ScaledStills, ACropCutsAFittedPhotoAtItsOwnEdges) {
    const Case c = table::cropped_square();
    const fs::path folder = media_test::scratch() / "scaled-fitted-crop";
    const auto doc = project_of(c, folder);
    // Where the picture shows along a row or a column: the first and last pixel that is not black (the picture's
    // colours are all well above black).
    using Span = std::pair<int, int>;
    auto span = [](const std::vector<std::uint8_t>& rgba, int from, int step, int count) {
        Span s{-1, -1};
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(from + i * step) * 4];
            if (std::max({p[0], p[1], p[2]}) <= 16) continue;
            if (s.first < 0) s.first = i;
            s.second = i;
        }
        return s;
    };
    kavro_render::frames::GpuDraw gpu;
    for (const auto way : {frames_test::Way::Rgba, frames_test::Way::Gpu}) {
        SCOPED_TRACE(way == frames_test::Way::Gpu ? "on the GPU" : "on the CPU");
        const auto drawn = frames_test::draw_frame(doc, folder, 0, way, gpu, c.fw, c.fh);
        ASSERT_EQ(drawn.format, kavro_render::sources::Pixels::Format::Rgba);
        ASSERT_EQ(drawn.bytes.size(), std::size_t{1920} * 1080 * 4);
        EXPECT_EQ(drawn.cpu_frames, way == frames_test::Way::Gpu ? 0 : 1);
        EXPECT_EQ(span(drawn.bytes, 600 * 1920, 1, 1920), (Span{690, 1337})) << "along row 600";
        EXPECT_EQ(span(drawn.bytes, 1000, 1920, 1080), (Span{216, 1079})) << "down column 1000";
    }
}

// Flat saturated colours (beyond RGB as they are read) placed smaller, cropped, moved, scaled, faded, coloured or
// dissolving, drawn on the CPU: each comes within a level of the renderer's colour, its colour clamped to the cube's
// edge kept on it (the chroma once left the luma's rounding out, and a red placed smaller came 1.1 levels inside the
// cube, read as 253 where the renderer gives 255). Where the CPU mixes the clamped colour, or a look colours it, the
// rounding of the mixed or coloured codes stands beside that (a luma code is 1.16 levels, a Cr code 1.79 levels of
// red): within two levels there. A clip masked at its own size is drawn texel for pixel: its codes are those the
// export makes of the renderer's frame, which read within the rounding of a luma code of the renderer's colour (red
// 1.1 levels inside the cube, as the renderer's frame exported reads).
TEST(BeyondRgb, FlatSaturatedColoursComeWithinALevelOfTheRenderer) {
    using namespace table;
    constexpr std::uint32_t W = 1920, H = 1080;
    constexpr double LUMA_CODE = 255.0 / 219;  // levels, in limited range
    struct Way {
        const char* what;
        std::uint32_t pw, ph;
        std::string look;
        std::int64_t frame;
        bool dissolve;  // the cut dissolves into a blue one
        double bound;
        bool as_exported = false;  // drawn texel for pixel: the codes the export makes of the renderer's frame
    };
    const std::string warm = R"(,"filter":{"id":"kavro:warm","strength":100})";
    const std::vector<Way> ways{
        {"1080p placed smaller", W, H, smaller, 5, false, 1},
        {"1080p cropped", W, H, crop, 5, false, 1},
        {"1080p flipped and moved", W, H, across + moved, 5, false, 1},
        {"720p placed smaller on a colour", 1280, 720, smaller, 5, false, 1},
        {"720p filling the frame", 1280, 720, "", 5, false, 1},
        {"1080p masked by a circle", W, H,
         R"(,"mask":{"shape":"circle","x":0,"y":0,"w":0.74,"h":0.74,"rotation":0,"feather":0})", 5, false, LUMA_CODE,
         true},
        {"1080p at an opacity", W, H, faded, 5, false, 2},
        {"1080p at the start of a dissolve", W, H, "", 23, true, 2},
        {"1080p in a dissolve", W, H, "", 30, true, 2},
    };
    frames_test::WithGraphics world;
    frames_test::Drawers drawers;
    const auto space = frames_test::clip_space(W, H);
    const kavro_media::yuv::Conversion convert(space);
    for (const std::string colour : {"red", "lime", "blue", "yellow", "cyan", "magenta"}) {
        std::vector<Way> all = ways;
        // A red 720p clip scaled under the Warm filter keeps its red.
        if (colour == "red") all.push_back({"720p under the Warm filter", 1280, 720, warm, 5, false, 2});
        for (const Way& way : all) {
            SCOPED_TRACE(testing::Message() << colour << ", " << way.what);
            const fs::path folder = media_test::scratch() / "scaled-flat";
            fs::create_directories(folder / "media");
            fs::copy_file(flat_clip(colour, way.pw, way.ph), folder / "media" / "a.mp4",
                          fs::copy_options::overwrite_existing);
            fs::copy_file(flat_clip("blue", W, H), folder / "media" / "b.mp4", fs::copy_options::overwrite_existing);
            frames_test::ProjectSpec p;
            p.duration = way.dissolve ? 2 : 1;
            p.items = frames_test::cut(0, 0, 1, "media/a.mp4", way.look);
            if (way.dissolve)
                p.items += "," + frames_test::cut(1, 1, 2, "media/b.mp4",
                                                  R"(,"transitionIn":{"type":"dissolve","duration":0.5})");
            p.options = R"("frameRate":30,)";
            const auto project = frames::Project::of(frames_test::open(p, folder));
            kavro_render::sources::FrameSources media(folder, W, H);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, way.frame, W, H, 30, space);
            ASSERT_FALSE(prepared.gpu) << "drawn whole on the GPU";
            ASSERT_EQ(bool(prepared.plan.transition), way.dissolve);
            frames::Timing timing;
            const auto laid = frames::compose(prepared, drawers.gpu, timing);
            ASSERT_TRUE(laid.has_value());
            ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
            const auto want = frames_test::whole_on_gpu(prepared, media, space, drawers.whole);
            ASSERT_TRUE(want.has_value());
            // The frame's centre, inside the picture however it is placed: its colour as a reader of the frame takes
            // it, clipped into RGB, against the renderer's.
            const std::size_t x = W / 2, y = H / 2, luma = std::size_t{W} * H, c = (y / 2) * (W / 2) + x / 2;
            const auto& got = *laid->bytes;
            const auto rgb = convert.to_rgb(got[y * W + x], got[luma + c], got[luma + luma / 4 + c]);
            const std::uint8_t* gpu = want->bytes->data() + (y * W + x) * 4;
            for (std::size_t k = 0; k < 3; ++k) {
                SCOPED_TRACE(testing::Message() << "channel " << k);
                EXPECT_LE(std::abs(std::clamp(rgb[k], 0.0f, 255.0f) - gpu[k]), way.bound)
                    << rgb[k] << " against the renderer's " << int(gpu[k]);
            }
            if (way.as_exported) {
                const auto exported = frames::planes_of_frame(*want->bytes, W, H, space);
                for (const std::size_t at : {y * W + x, luma + c, luma + luma / 4 + c})
                    EXPECT_EQ(int(got[at]), int(exported[at])) << "code " << at << " as the export makes it";
            }
        }
    }
}

// A clip of real content masked at its own size, its colours beyond RGB in many places (a fractal's saturated
// colours and fine detail, coded as ffmpeg codes an untagged picture and read in BT.709), is drawn on the CPU texel
// for pixel, read as the renderer reads its texels: its codes are those the export makes of the renderer's frame
// within a code, and rarely off one. Over the blocks the clamp moves, the chroma comes up to 0.09 (Cb) and 0.06 (Cr)
// codes off on average at a frame; with the chroma taking up the luma's rounding, as it does where the CPU samples a
// picture into the frame, it came 0.11 to 0.14 and 0.08 to 0.09 off, further from the renderer than the plain clamp.
TEST(BeyondRgb, AMaskedClipKeepsTheCodesTheExportMakesOfTheRenderersFrame) {
    constexpr std::uint32_t W = 1280, H = 720;
    const fs::path folder = media_test::scratch() / "scaled-masked";
    fs::create_directories(folder / "media");
    fs::copy_file(media_test::make(fmt::format("fractal-{}x{}.mp4", W, H),
                                   {"-f", "lavfi", "-i", fmt::format("mandelbrot=s={}x{}:r=30", W, H), "-t", "1",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                  folder / "media" / "a.mp4", fs::copy_options::overwrite_existing);
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = frames_test::cut(0, 0, 1, "media/a.mp4",
                               R"(,"mask":{"shape":"circle","x":0,"y":0,"w":0.74,"h":0.74,"rotation":0,"feather":0})");
    p.options = R"("frameRate":30,)";
    const auto project = frames::Project::of(frames_test::open(p, folder));
    const auto space = frames_test::clip_space(W, H);
    kavro_render::sources::FrameSources media(folder, W, H);
    frames_test::Drawers drawers;
    const std::size_t luma = std::size_t{W} * H, cw = W / 2, ch = H / 2, blocks = cw * ch;
    for (const std::int64_t f : {0, 14, 27}) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, W, H, 30, space);
        ASSERT_FALSE(prepared.gpu) << "drawn whole on the GPU";
        ASSERT_FALSE(prepared.split);
        ASSERT_EQ(prepared.pictures.size(), 1u);
        frames::Timing timing;
        const auto laid = frames::compose(prepared, drawers.gpu, timing);
        ASSERT_TRUE(laid.has_value());
        ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
        EXPECT_EQ(timing.cpu_frames, 1);
        const auto want = frames_test::whole_on_gpu(prepared, media, space, drawers.whole);
        ASSERT_TRUE(want.has_value());
        const auto exported = frames::planes_of_frame(*want->bytes, W, H, space);
        const auto decoded = media.pixels(*prepared.plan.sources().front(), space);
        ASSERT_TRUE(decoded && decoded->bytes);
        const auto &read = *decoded->bytes, &clamped = *prepared.pictures.front().pixels.bytes, &got = *laid->bytes;
        // Each block well inside the mask whose codes the clamp moved: its four luma codes, its Cb and its Cr.
        std::array<double, 3> off{};
        int moved = 0, worst = 0;
        for (std::size_t cy = 0; cy < ch; ++cy) {
            for (std::size_t cx = 0; cx < cw; ++cx) {
                const double dx = 2.0 * cx + 1 - W / 2.0, dy = 2.0 * cy + 1 - H / 2.0;
                if (dx * dx + dy * dy > 0.3 * H * 0.3 * H) continue;
                const std::size_t y0 = 2 * cy * W + 2 * cx;
                const std::array<std::size_t, 6> at{
                    y0, y0 + 1, y0 + W, y0 + W + 1, luma + cy * cw + cx, luma + blocks + cy * cw + cx};
                if (std::all_of(at.begin(), at.end(), [&](std::size_t i) { return read[i] == clamped[i]; })) continue;
                ++moved;
                for (std::size_t k = 0; k < at.size(); ++k) {
                    const int d = std::abs(int(got[at[k]]) - int(exported[at[k]]));
                    worst = std::max(worst, d);
                    off[k < 4 ? 0 : k - 3] += k < 4 ? d / 4.0 : d;
                }
            }
        }
        EXPECT_GT(moved, 10000) << "blocks beyond RGB";
        frames_test::within("masked_worst", worst, 1);
        frames_test::within("masked_luma_mean", off[0] / moved, 0.2, frames_test::Limit::Below);
        frames_test::within("masked_cb_mean", off[1] / moved, 0.1, frames_test::Limit::Below);
        frames_test::within("masked_cr_mean", off[2] / moved, 0.07, frames_test::Limit::Below);
    }
}

// A photo that stays in place gives the same picture at every frame of its cut: it is scaled, coloured and laid on
// the ground it leaves showing once, where the CPU draws that ground, and the frames after take that picture as it
// is. A photo in its slow zoom is sampled again at each frame.
TEST(ScaledStills, AStillThatStaysInPlaceIsMadeOnceForItsCut) {
    const std::string blur = R"({"background":"blur","blur":1})";
    const std::string colour = R"({"background":"color","color":"#3050A0"})";
    const std::string half = R"(,"transform":{"scale":0.5,"x":0.1,"y":-0.05,"rotation":0})";
    const std::string looks = R"(,"opacity":0.5,"adjust":{"saturation":-40},"crop":{"l":0.1,"t":0,"r":0,"b":0.1})";
    const std::string zoom_pan = R"({"zoomFrom":1,"zoomTo":1.15,"panX":0.4,"panY":-0.3})";
    struct Still {
        Case c;
        bool moves;  // the picture changes from frame to frame
    };
    for (const Still& s :
         {Still{{"placed at half its size, faded, cropped and greyer", 1920, 1280, true, 1920, 1080, "", "", false,
                 false, half + looks},
                false},
          Still{{"filling the frame under the Warm filter", 1920, 1280, true, 1920, 1080, "", "", false, false,
                 R"(,"filter":{"id":"kavro:warm","strength":100})"},
                false},
          Still{{"placed at half its size on its blur", 1920, 1280, true, 1920, 1080, blur, "", false, false, half},
                false},
          Still{{"placed at half its size on a colour", 1920, 1280, true, 1920, 1080, colour, "", false, false, half},
                false},
          Still{{"zooming under the Warm filter", 1920, 1280, true, 1920, 1080, "", zoom_pan, false, false,
                 R"(,"filter":{"id":"kavro:warm","strength":100})"},
                true},
          Still{{"a 720p clip placed at half its size", 1280, 720, false, 1920, 1080, "", "", false, false, half},
                true}}) {
        SCOPED_TRACE(s.c.what);
        const fs::path folder = media_test::scratch() / "scaled-frames-once";
        const auto project = frames::Project::of(project_of(s.c, folder));
        const auto space = frames_test::clip_space(s.c.fw, s.c.fh);
        kavro_render::sources::FrameSources media(folder, s.c.fw, s.c.fh);
        std::shared_ptr<const std::vector<std::uint8_t>> first;
        for (const std::int64_t f : {0, 1, 14}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, s.c.fw, s.c.fh, 30, space);
            ASSERT_FALSE(prepared.gpu);
            ASSERT_EQ(prepared.pictures.size(), 1u);
            const auto& bytes = prepared.pictures.front().pixels.bytes;
            if (!first) first = bytes;
            EXPECT_EQ(bytes == first, f == 0 || !s.moves) << "the picture made for the first frame";
            // Laid on its ground as it was made, it leaves nothing under it to draw as the frame is drawn.
            if (prepared.split && !s.moves) {
                EXPECT_FALSE(prepared.split->under) << "a ground left to lay";
            }
        }
    }
}

// Dissolves between pictures scaled into the frame: the script video's run of shots (a 720p stock clip dissolving
// into a 1920 × 1280 photo in its slow zoom and pan), and a portrait clip fitted on black dissolving into a 720p clip
// filling the frame. Each frame of the dissolve is drawn on the CPU, both sides scaled into the frame, as the GPU
// draws it.
TEST(ScaledDissolves, DissolvesBetweenScaledPicturesAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    constexpr std::uint32_t W = 1920, H = 1080;
    struct Sides {
        const char* what;
        std::uint32_t pw, ph;  // the first cut's clip
        const char* first;     // its extra members
        bool photo;            // the second cut a photo zooming (else the 720p clip)
        bool beyond = false;   // the first cut's clip the colour bars beyond RGB
        // The mean's bound. The bars at the frame's size keep their sharp chroma edges texel for pixel, as a plain
        // 1080p clip's do (up to 4 codes off the GPU's frame in the picture table): 0.54 on average at their side's
        // most, with each side read clamped into RGB as the renderer's texels are (3.2, and 20 codes at worst, as
        // the planes were decoded); 0.597 where the clamped chroma took up the luma's rounding before the mix.
        double mean = 0.45;
    };
    for (const Sides& c :
         {Sides{"720p clip into a zooming photo", 1280, 720, "", true},
          Sides{"portrait clip on black into a 720p clip", 360, 640, R"(,"canvas":{"background":"black"})", false},
          Sides{"1080p colour bars into a 720p clip", 1920, 1080, "", false, true, 0.55}}) {
        SCOPED_TRACE(c.what);
        const fs::path folder = media_test::scratch() / "scaled-dissolve";
        fs::create_directories(folder / "media");
        fs::copy_file(c.beyond ? bars(c.pw, c.ph) : picture(c.pw, c.ph, false), folder / "media" / "a.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(picture(1280, 720, false), folder / "media" / "b.mp4", fs::copy_options::overwrite_existing);
        fs::copy_file(picture(1920, 1280, true), folder / "media" / "b.png", fs::copy_options::overwrite_existing);
        frames_test::ProjectSpec p;
        p.duration = 2;
        const std::string second =
            c.photo ? R"({"index":1,"start":1,"end":2,"phraseIndex":0,"visual":{"id":"v1","kind":"image",)"
                      R"("source":"local","localPath":"media/b.png"},"videoOffset":0,"motion":{"zoomFrom":1,)"
                      R"("zoomTo":1.12,"panX":0.55,"panY":-0.09},"keyword":"",)"
                      R"("transitionIn":{"type":"dissolve","duration":0.5}})"
                    : frames_test::cut(1, 1, 2, "media/b.mp4", R"(,"transitionIn":{"type":"dissolve","duration":0.5})");
        p.items = frames_test::cut(0, 0, 1, "media/a.mp4", c.first) + "," + second;
        p.options = R"("frameRate":30,)";
        const auto project = frames::Project::of(frames_test::open(p, folder));
        const auto space = frames_test::clip_space(W, H);
        kavro_render::sources::FrameSources media(folder, W, H);
        frames_test::Drawers drawers;
        for (const std::int64_t f : {24, 30, 36}) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto prepared = frames::prepare(project.plan_doc(), {}, media, f, W, H, 30, space);
            ASSERT_TRUE(prepared.plan.transition) << "within the dissolve";
            ASSERT_FALSE(prepared.gpu) << "drawn whole on the GPU";
            frames::Timing timing;
            const auto laid = frames::compose(prepared, drawers.gpu, timing);
            ASSERT_TRUE(laid.has_value());
            ASSERT_EQ(laid->format, kavro_render::sources::Pixels::Format::Yuv420);
            EXPECT_EQ(timing.cpu_frames, 1);
            EXPECT_EQ(timing.ground_frames + timing.split_frames, 0);
            const auto want = frames_test::whole_on_gpu(prepared, media, space, drawers.whole);
            ASSERT_TRUE(want.has_value());
            // Chroma compared where both sides' is flat: where the GPU's frame of the two mixed is.
            const auto flat = frames::planes_of_frame(*want->bytes, W, H, space);
            const auto all = frames_test::laid_over(*laid->bytes, flat, *want->bytes, W, H, space,
                                                    [](std::size_t, std::size_t) { return true; });
            EXPECT_GT(all.covered, int(W * H));
            // Three roundings to bytes stand between the two: each side's scaled picture, the mix, and the GPU's
            // 8-bit RGB. With each side's colours read clamped into RGB as the GPU reads its texels, they stay within
            // the compositor's two codes (read as decoded, the sharp colour edges of a 720p clip dissolving into a
            // zooming photo came 2.7 and 2.9 off); a picture sampled at the wrong place differs by tens.
            frames_test::within("dissolve_worst", all.worst, 2);
            // Each side rounded to bytes before the mix, as the GPU's side targets keep them: the two roundings add
            // up to a little more than one picture's (a wrong matrix or mix gives more than twice this).
            frames_test::within("dissolve_mean", all.mean, c.mean, frames_test::Limit::Below);
        }
    }
}

// A frame whose pictures the CPU fetched but that the GPU draws in the end (a photo dissolving into a clip, a square
// picture over the middle of both, the photo in RGBA and the clip in planes, each under a look): the pictures that came
// as they were read (the photo, whose look the renderer draws) serve the renderer as they are, the one the CPU scaled
// and coloured is fetched again as read, and the frame is the renderer's from pictures fetched afresh, byte for byte.
TEST(ScaledPlans, PicturesFetchedAsReadServeTheRendererWhenTheFrameFallsBackToIt) {
    constexpr std::uint32_t W = 1920, H = 1080;
    const fs::path folder = media_test::scratch() / "scaled-served";
    fs::create_directories(folder / "media");
    fs::copy_file(picture(W, H, true), folder / "media" / "a.png", fs::copy_options::overwrite_existing);
    fs::copy_file(picture(1280, 720, false), folder / "media" / "b.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(picture(180, 180, true), folder / "media" / "o.png", fs::copy_options::overwrite_existing);
    frames_test::ProjectSpec p;
    p.duration = 2;
    p.items = frames_test::cut(0, 0, 1, "media/a.png", R"(,"adjust":{"saturation":-50})", "image") + "," +
              frames_test::cut(1, 1, 2, "media/b.mp4",
                               R"(,"adjust":{"saturation":40},"transitionIn":{"type":"dissolve","duration":0.5})");
    p.overlays = frames_test::picture_overlay("o1", 0, 2, "media/o.png");
    p.options = R"("frameRate":30,)";
    const auto project = frames::Project::of(frames_test::open(p, folder));
    const auto space = frames_test::clip_space(W, H);
    kavro_render::sources::FrameSources media(folder, W, H);
    frames_test::Drawers drawers;
    const auto prepared = frames::prepare(project.plan_doc(), {}, media, 30, W, H, 30, space);
    ASSERT_TRUE(prepared.plan.transition) << "within the dissolve";
    ASSERT_EQ(prepared.plan.layers.size(), 1u) << "the picture over the dissolve";
    ASSERT_TRUE(prepared.gpu) << "the pictures under the layer came in two formats";
    frames::Timing timing;
    const auto drawn = frames::compose(prepared, drawers.gpu, timing);
    ASSERT_TRUE(drawn.has_value());
    const auto want = frames_test::on_gpu(prepared, media, drawers.whole);
    ASSERT_TRUE(drawn->bytes && want.bytes);
    EXPECT_TRUE(*drawn->bytes == *want.bytes) << "the frame differs from the renderer's of pictures fetched afresh";
}

// Where the GPU is a real one it scales pictures as a matter of course: only recordings zoomed in past the frame are
// drawn on the CPU, and a picture merely scaled to fill the frame, cropped, flipped, placed smaller or at an opacity
// stays whole on the GPU.
TEST(ScaledPlans, OnlyRecordingsAreScaledOnTheCpuWhereTheGpuScalesPicturesItself) {
    const std::string zoom_pan = R"({"zoomFrom":1.1,"zoomTo":1.3,"panX":0.4,"panY":-0.3})";
    const std::string colour = R"({"background":"color","color":"#3050A0"})";
    for (const Case& c :
         {Case{"720p clip filling 1080p", 1280, 720, false, 1920, 1080, "", "", false, false},
          Case{"photo zoomed in past the frame", 1920, 1280, true, 1920, 1080, "", zoom_pan, false, false},
          Case{"1080p clip cropped", 1920, 1080, false, 1920, 1080, "", "", false, false,
               R"(,"crop":{"l":0.1,"t":0.05,"r":0.15,"b":0.1})"},
          Case{"1080p clip flipped", 1920, 1080, false, 1920, 1080, "", "", false, false, R"(,"flip":{"h":true})"},
          Case{"720p clip placed smaller on a colour", 1280, 720, false, 1920, 1080, colour, "", false, false,
               R"(,"transform":{"scale":0.8,"x":0,"y":0,"rotation":0})"},
          Case{"1080p clip at an opacity", 1920, 1080, false, 1920, 1080, "", "", false, false, R"(,"opacity":0.6)"}}) {
        SCOPED_TRACE(c.what);
        const fs::path folder = media_test::scratch() / "scaled-frames-real";
        const auto project = frames::Project::of(project_of(c, folder));
        kavro_render::sources::FrameSources media(folder, c.fw, c.fh);
        const auto prepared = frames::planned(project.plan_doc(), {}, media, 3, c.fw, c.fh, 30);
        EXPECT_FALSE(frames::cpu_sources(prepared.plan, frames::Scaling::Recordings));
        EXPECT_FALSE(frames::split_plan(prepared.plan, frames::Scaling::Recordings));
        EXPECT_TRUE(frames::cpu_sources(prepared.plan, frames::Scaling::Pictures) ||
                    frames::split_plan(prepared.plan, frames::Scaling::Pictures));
    }
}

// The export starts the GPU renderer when a frame's plan says the GPU will draw it: for a picture the CPU scales, the
// plan tells what the fetch then chooses, in planes and in RGBA alike (a picture placed smaller on a colour, alone, is
// drawn whole on the CPU either way).
TEST(ScaledPlans, ThePlanTellsWhichScaledFramesTheGpuWillDraw) {
    frames_test::WithGraphics world;
    const std::string colour = R"({"background":"color","color":"#3050A0"})";
    for (const Case& c : {Case{"720p clip filling 1080p", 1280, 720, false, 1920, 1080, "", "", false, false},
                          Case{"720p clip placed smaller on a colour", 1280, 720, false, 1920, 1080, colour, "", false,
                               false, R"(,"transform":{"scale":0.8,"x":0,"y":0,"rotation":0})"},
                          Case{"square photo fitted on a colour", 800, 800, true, 1920, 1080, colour, "", false, false},
                          Case{"720p clip fitted on a colour under a caption", 1280, 720, false, 1920, 1080, colour, "",
                               true, false}}) {
        const fs::path folder = media_test::scratch() / "scaled-frames-wanted";
        const auto project = frames::Project::of(project_of(c, folder), frames::Project::Burn::Captions);
        for (const auto& planes : {std::optional<kavro_media::yuv::Space>(frames_test::clip_space(c.fw, c.fh)),
                                   std::optional<kavro_media::yuv::Space>()}) {
            SCOPED_TRACE(testing::Message() << c.what << (planes ? " in planes" : " in RGBA"));
            kavro_render::sources::FrameSources media(folder, c.fw, c.fh);
            auto p = frames::planned(project.plan_doc(), project.captions, media, 14, c.fw, c.fh, 30);
            const bool wants = frames::wants_gpu(p, planes);
            frames::fetch(p, media, planes);
            EXPECT_EQ(wants, p.gpu || (p.split && (!p.split->above.layers.empty() || !p.split->above.top.empty())));
        }
    }
}

// A look that reads more than each pixel's own colour (the pixels around it, or where it lies) is drawn by the GPU,
// whatever the picture's size: each such look by name, alone or beside a look the CPU draws.
TEST(ScaledPlans, LooksThatReadMoreThanAPixelsColourStayOnTheGpu) {
    struct Look {
        const char* what;
        const char* item;  // the cut's members that give it the look
    };
    for (const Look& look : {
             Look{"vignette", R"(,"adjust":{"vignette":30})"},
             Look{"sharpen beside a saturation", R"(,"adjust":{"sharpen":40,"saturation":-20})"},
             Look{"grain", R"(,"adjust":{"grain":20})"},
             Look{"clarity", R"(,"adjust":{"clarity":30})"},
             Look{"curves inside a grade mask",
                  R"(,"grade":{"curves":{"luma":[[0,0.1],[1,0.9]]},"mask":{"shape":"circle","x":0.2,)"
                  R"("y":0.2,"w":0.5,"h":0.5,"rotation":0,"feather":0.1}})"},
             Look{"the HDR look", R"(,"adjust":{"hdr":40})"},
             Look{"backlight", R"(,"adjust":{"backlight":40})"},
             Look{"dehaze", R"(,"adjust":{"dehaze":40})"},
             Look{"soften", R"(,"adjust":{"soften":40})"},
             Look{"detail", R"(,"adjust":{"detail":40})"},
             Look{"dehaze beside the Warm filter",
                  R"(,"adjust":{"dehaze":40},"filter":{"id":"kavro:warm","strength":100})"},
             Look{"a chroma key", R"(,"chroma":{"color":"#00b140","intensity":40,"shadow":0,"feather":10})"},
             Look{"a luma key", R"(,"luma":{"mode":"light","level":50,"soft":20})"},
         }) {
        for (const std::uint32_t pw : {1920u, 1280u}) {
            SCOPED_TRACE(testing::Message() << look.what << " on a clip " << pw << " wide");
            const Case c{"", pw, pw * 9 / 16, false, 1920, 1080, "", "", false, false, look.item};
            const fs::path folder = media_test::scratch() / "scaled-frames-gpu-looks";
            const auto project = frames::Project::of(project_of(c, folder));
            kavro_render::sources::FrameSources media(folder, c.fw, c.fh);
            const auto prepared = frames::planned(project.plan_doc(), {}, media, 3, c.fw, c.fh, 30);
            ASSERT_EQ(prepared.plan.layers.size(), 1u);
            ASSERT_TRUE(prepared.plan.layers.front().look) << "the cut has its look";
            EXPECT_FALSE(frames::colour_look(*prepared.plan.layers.front().look));
            EXPECT_FALSE(frames::cpu_sources(prepared.plan, frames::Scaling::Pictures));
            EXPECT_FALSE(frames::split_plan(prepared.plan, frames::Scaling::Pictures));
        }
    }
}

}  // namespace scaled_frames_test
