// A cut under an engine grade of its colours alone is graded on the CPU, in 4:2:0 planes or in RGBA, and comes out
// as the renderer's grade pass draws it; a grade that reads where a pixel lies stays on the GPU.
#include "kavro_render/frames/cpu_grade.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "support/cpu_frames.h"
#include "support/engine_library.h"
#include "support/media.h"
#include "support/project.h"

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using frames_test::Drawn;
using frames_test::FRAME_H;
using frames_test::FRAME_W;
using frames_test::planes_of;
using frames_test::psnr;
using frames_test::Way;
using kavro_render::sources::Pixels;

// Makes one library item holding a grade. The doubled braces are fmt's escapes for literal ones,
// {0} puts the id in three places, and {1} takes the grade in verbatim, so it has to be a complete
// JSON object. With the id "mono" the item's appId is "qm:mono", the name project("mono") asks
// for.
std::string filter(std::string_view id, std::string_view grade) {
    return fmt::format(R"({{"kind": "filter", "name": "{0}", "appId": "qm:{0}", "data": {{"preset": {{)"
                       R"("id": "{0}", "category": "film", "grade": {1}}}}}}})",
                       id, grade);
}

// The clips are made once and shared by both fixture tests, which differ only in the library they
// build and the documents they draw from the folder.
class CpuGrade : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(media_test::scratch() / "frames-cpu-grade");
        frames_test::make_two_clips(*folder_, {"160x90"});
    }
    // Frees the path object alone; the clips stay on disk.
    static void TearDownTestSuite() { delete folder_; }

    // Two cuts under the filter, the second coming in through a dissolve from 0.7 s to 1.3 s.
    static kavro_core::editor_doc::EditorDoc project(std::string_view id) {
        // The prefix has to match the one filter() writes into appId, or the cuts would name a
        // filter the library doesn't hold.
        return frames_test::two_cuts(*folder_, fmt::format("qm:{}", id));
    }

    static frames_test::Drawn draw(const kavro_core::editor_doc::EditorDoc& doc, std::int64_t frame, Way way) {
        return frames_test::draw_frame(doc, *folder_, frame, way);
    }
    // The colour space for turning the GPU's RGBA into planes, so that both sides of a comparison
    // are in the clips' own space.
    static kavro_media::yuv::Space space() { return frames_test::clip_space(); }

    // A pointer, so that the path is built in the suite's set-up instead of during static
    // initialisation; it may be dereferenced only between set-up and tear-down.
    static fs::path* folder_;
};
fs::path* CpuGrade::folder_ = nullptr;

TEST_F(CpuGrade, ColourGradesAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    struct Case {
        const char* id;
        const char* grade;
    };
    const Case cases[] = {
        {"film", R"({"temperature": 0.3, "contrast": 0.15, "saturation": 0.1,
                     "curves": {"master": [[0, 0.04], [1, 0.96]]}})"},
        {"mono", R"({"mono": {"amount": 1, "red": 0.5, "green": 0.3, "blue": 0.2}, "exposure": 0.4})"},
        {"tones", R"({"brightness": -0.3, "contrast": 0.6, "highlights": -0.5, "shadows": 0.4, "whites": 0.3,
                      "blacks": -0.2, "vibrance": 0.7, "tint": -0.4})"},
        {"bands", R"({"hsl": {"red": {"hue": 0.5, "sat": -0.6, "lum": 0.3}, "blue": {"hue": -0.4, "sat": 0.8}},
                      "saturation": -0.3, "vibrance": -0.5})"},
        {"wheels", R"({"wheels": {"shadows": {"hue": 200, "amount": 0.6, "lum": -0.2},
                                  "midtones": {"hue": 40, "amount": 0.3, "lum": 0.2},
                                  "highlights": {"hue": 60, "amount": 0.5, "lum": 0.1}},
                       "split": {"shadowAmount": 0.5, "highlightAmount": 0.4, "balance": 0.3}, "fade": 0.4,
                       "mixer": [[0.8, 0.2, 0], [0.1, 0.8, 0.1], [0, 0.3, 0.7]]})"},
        {"curves", R"({"curves": {"master": [[0, 0], [0.3, 0.15], [0.7, 0.85], [1, 1]],
                                  "red": [[0, 0.1], [1, 0.9]], "blue": [[0, 0], [0.5, 0.6], [1, 1]]}})"},
    };
    std::vector<std::string> items;
    for (const auto& c : cases) items.push_back(filter(c.id, c.grade));
    // Nothing below takes the library as an argument: the documents refer to its filters by id
    // alone, so it has to exist before the first draw and outlive the last.
    const frames_test::EngineLibrary library(items);
    for (const auto& c : cases) {
        const auto doc = project(c.id);
        // A frame of the first cut alone, and one in the dissolve's middle where both graded cuts show.
        for (const std::int64_t frame : {10, 30}) {
            // At 30 frames a second frame 10 is at 0.33 s, before the dissolve starts at 0.7 s,
            // and frame 30 is at 1.0 s, halfway from 0.7 to 1.3 s.
            SCOPED_TRACE(fmt::format("{} at frame {}", c.id, frame));
            const Drawn gpu = draw(doc, frame, Way::Gpu), rgba = draw(doc, frame, Way::Rgba),
                        planes = draw(doc, frame, Way::Planes);
            ASSERT_EQ(gpu.bytes.size(), std::size_t{FRAME_W} * FRAME_H * 4);
            // Shows that the reference did come from the GPU; otherwise the CPU's drawing could be
            // compared with itself.
            EXPECT_EQ(gpu.cpu_frames, 0);
            EXPECT_EQ(rgba.cpu_frames, 1) << "graded without the GPU";
            EXPECT_EQ(planes.cpu_frames, 1) << "graded without the GPU";
            // The last comparison is made plane by plane against 4:2:0 bytes, so an RGBA result
            // has to stop the test here.
            ASSERT_EQ(planes.format, Pixels::Format::Yuv420);
            // For 8-bit values 40 dB is a root mean square error of about 255 / 100 = 2.55 levels,
            // which leaves room for rounding but not for a missing grading step.
            EXPECT_GE(psnr(rgba.bytes, gpu.bytes, 4), 40);
            EXPECT_GE(psnr(planes.bytes, planes_of(gpu.bytes, FRAME_W, FRAME_H, space())), 40);
        }
    }
}

// The grade must have been drawn at all: the same frames without the filter differ from the graded ones.
TEST_F(CpuGrade, TheGradeChangesTheFrameAndGradesThatReadPlacesStayOnTheGpu) {
    const frames_test::EngineLibrary library(
        {filter("warm", R"({"temperature": 0.9, "saturation": 0.6, "exposure": 0.5})"),
         filter("vignette", R"({"vignette": {"amount": 0.5}})"), filter("grain", R"({"grain": {"amount": 0.3}})")});
    // One ungraded cut for comparison. Frame 10 comes before the dissolve in the graded project,
    // so the second clip has no part in the difference.
    frames_test::ProjectSpec plain;
    plain.duration = 2;
    plain.items = frames_test::cut(0, 0, 2, "media/a-160x90.mp4");
    plain.options = R"("frameRate":30,)";
    const Drawn ungraded = draw(frames_test::open(plain, *folder_), 10, Way::Planes);
    const Drawn warm = draw(project("warm"), 10, Way::Planes);
    ASSERT_EQ(ungraded.bytes.size(), warm.bytes.size());
    // An upper bound this time: under 30 dB the error is more than about 8 levels of 255, far
    // beyond rounding.
    EXPECT_LT(psnr(ungraded.bytes, warm.bytes), 30) << "the warm grade shows";
    for (const char* id : {"vignette", "grain"}) {
        SCOPED_TRACE(id);
        // Checks only who drew the frame, not its pixels. A table from colour to colour can't hold
        // these grades, since equal colours in two places come out different.
        EXPECT_EQ(draw(project(id), 10, Way::Planes).cpu_frames, 0) << "drawn by the GPU";
    }
}

// Tables of the same grade are made once; a grade that is switched off or reads places has none.
TEST(CodeGradeTable, IsKeptPerGradeAndMadeOnlyForColourGrades) {
    // Takes a grade from JSON to the packed form CodeGrade::of expects. The parse result is
    // dereferenced unchecked, so the text passed in must be valid JSON.
    auto packed = [](std::string_view json, double strength) {
        const auto grade = kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(json));
        return kavro_qm::grade::pack::pack_stage(grade, strength);
    };
    const kavro_media::yuv::Space space{};
    const auto warm = packed(R"({"temperature": 0.5})", 1);
    const auto first = frames::CodeGrade::of(warm, Pixels::Format::Yuv420, space);
    ASSERT_TRUE(first);
    // Asking again with the same three inputs gives back the first table. The next two checks
    // change one input each, the format and then the strength: without either in the key, a frame
    // would be graded with a table made for another layout or another strength.
    EXPECT_EQ(frames::CodeGrade::of(warm, Pixels::Format::Yuv420, space), first);
    EXPECT_NE(frames::CodeGrade::of(warm, Pixels::Format::Rgba, space), first);
    EXPECT_NE(frames::CodeGrade::of(packed(R"({"temperature": 0.5})", 0.5), Pixels::Format::Yuv420, space), first);
    struct Case {
        const char* name;
        const char* grade;
        double strength;
    };
    // Each case has its own reason for no table: nothing to change, a real temperature cancelled
    // by strength 0, and two that read places. The vignette comes with a temperature to show that
    // a mixed grade is refused whole, not drawn for its colour part alone.
    const Case none[] = {{"neutral", "{}", 1},
                         {"strength 0", R"({"temperature": 0.5})", 0},
                         {"a vignette", R"({"temperature": 0.5, "vignette": {"amount": 0.3}})", 1},
                         {"grain", R"({"grain": {"amount": 0.2}})", 1}};
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(frames::CodeGrade::of(packed(c.grade, c.strength), Pixels::Format::Yuv420, space));
    }
    // A picture too small for its size is left alone.
    std::vector<std::uint8_t> small(10, 7);
    // A 16 by 16 picture in 4:2:0 needs 256 + 64 + 64 = 384 bytes and this one has 10. The size
    // has to be checked before the first write, as the bytes must all still be 7 after the
    // refusal.
    EXPECT_FALSE(first->apply(small, 16, 16));
    EXPECT_EQ(small, std::vector<std::uint8_t>(10, 7));
}

}  // namespace
