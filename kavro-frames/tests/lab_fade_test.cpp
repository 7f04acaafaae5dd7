// A library transition that is only a cross-fade is mixed on the CPU, and the picture is the one the GPU draws for
// the same mix written any other way.
#include "kavro_render/frames.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "library_guard.h"
#include "support/media.h"
#include "support/project.h"
#include "support/room.h"

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using frames_test::FRAME_H;
using frames_test::FRAME_W;

// Doubled braces are fmt's escapes for the literal ones of the JSON and the shader. The id goes
// into the name, the appId and the impl id, and a cut asks for the entry as "lab:" plus that id.
// The weight is pasted unescaped into a JSON string, so it must hold no quotes or backslashes.
std::string program(std::string_view id, std::string_view weight) {
    return fmt::format(
        R"({{"kind": "transition", "name": "{0}", "appId": "lab:{0}", "data": {{)"
        R"("shader": "vec4 transition(vec2 uv) {{ return mix(getFromColor(uv), getToColor(uv), {1}); }}",)"
        R"( "easing": "easeOut", "impl": {{"kind": "webgl", "id": "{0}", "parameters": []}}}}}})",
        id, weight);
}

TEST(LabCrossFade, IsMixedOnTheCpuAsTheGpuMixesIt) {
    // Both weights have the same value and differ only in their text, so the pictures must agree
    // while the way of drawing may not.
    const kavro_render::test::LibraryGuard library(
        {program("fade", "progress"), program("fade-gpu", "progress * 1.0")});
    const fs::path folder = media_test::scratch() / "frames-lab-fade";
    fs::create_directories(folder / "media");
    for (const auto& [name, source] : {std::pair{"a.mp4", "testsrc2"}, std::pair{"b.mp4", "testsrc"}}) {
        fs::copy_file(media_test::make(fmt::format("frames-fade-{}", name),
                                       {"-f", "lavfi", "-i", fmt::format("{}=s=160x90:r=30:d=2", source), "-c:v",
                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                      folder / "media" / name, fs::copy_options::overwrite_existing);
    }
    struct Drawn {
        std::vector<std::uint8_t> rgba;
        std::int64_t cpu_frames = 0;
    };
    // Each call has a drawer of its own, so cpu_frames counts this one frame alone.
    auto draw = [&](std::string_view type) {
        frames_test::ProjectSpec p;
        p.duration = 2;
        p.items = frames_test::cut(0, 0, 1, "media/a.mp4") + "," +
                  frames_test::cut(1, 1, 2, "media/b.mp4",
                                   fmt::format(R"(,"transitionIn":{{"type":"lab:{}","duration":0.6}})", type));
        p.options = R"("frameRate":30,)";
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        // Frame 27 at 30 fps is 0.9 s, ahead of the cut at 1 s, so the second clip shows there
        // only through the transition.
        auto drawn = drawer.draw(frames::Project::of(frames_test::open(p, folder)), 27, 30);
        // An ASSERT can't be used in a lambda that returns a value; a failed draw gives empty
        // bytes instead, which the size checks below stop.
        EXPECT_TRUE(drawn) << drawn.error().message;
        return drawn ? Drawn{*drawn->rgba, drawer.timing().cpu_frames} : Drawn{};
    };
    const Drawn cpu = draw("fade"), gpu = draw("fade-gpu");
    EXPECT_EQ(cpu.cpu_frames, 1) << "the cross-fade skips the GPU";
    EXPECT_EQ(gpu.cpu_frames, 0) << "any other program is drawn by the GPU";
    ASSERT_EQ(cpu.rgba.size(), std::size_t{FRAME_W} * FRAME_H * 4);
    // The loop indexes both pictures by the size of the first.
    ASSERT_EQ(cpu.rgba.size(), gpu.rgba.size());
    int worst = 0;
    // Bytes promote to int before subtracting, so 10 - 12 is -2 and counts as 2.
    for (std::size_t i = 0; i < cpu.rgba.size(); ++i) worst = std::max(worst, std::abs(cpu.rgba[i] - gpu.rgba[i]));
    frames_test::within("fade_worst", worst, 2);  // the same picture to the rounding of one mix
    // Both sides show: the frame is neither of the clips alone.
    const Drawn a = [&] {
        frames_test::ProjectSpec p;
        p.duration = 1;
        p.items = frames_test::cut(0, 0, 1, "media/a.mp4");
        p.options = R"("frameRate":30,)";
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        auto drawn = drawer.draw(frames::Project::of(frames_test::open(p, folder)), 27, 30);
        return drawn ? Drawn{*drawn->rgba, 0} : Drawn{};
    }();
    // Without this, an empty picture from a failed draw would pass as a different one.
    ASSERT_EQ(a.rgba.size(), cpu.rgba.size());
    EXPECT_NE(a.rgba, cpu.rgba);
}

}  // namespace
