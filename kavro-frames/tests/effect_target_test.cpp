// What an effect clip draws over: "Everything under it" (applyTo "all") reaches the layers above the main track,
// "Main track only" ("main") the main track's picture alone, under every layer.

#include "support/engine_library.h"
#include "support/media.h"
#include "support/media_into.h"
#include "support/project.h"

#include "kavro_render/frames.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace effect_target_test {
namespace {

// A red ring over the picture's edges, leaving its middle alone.
constexpr const char* RING = R"({"kind": "effect", "name": "Red ring", "appId": "qm:red-ring", "data": {"preset": {
    "id": "red-ring", "category": "light", "controls": [], "layers": [
      {"use": "vignette", "with": {"amount": 1, "size": 0.2, "softness": 0.1, "color": [1, 0, 0]}}]}}})";

TEST(EffectTarget, MainTrackOnlyLeavesTheLayersAboveItAlone) {
    const frames_test::EngineLibrary library({RING});
    const auto folder = media_test::scratch() / "effect-target";
    frames_test::media_into(folder, "grey.mp4", "overlay-grey.mp4", frames_test::GREY_CLIP);
    frames_test::media_into(folder, "blue.png", "target-blue.png",
                            {"-f", "lavfi", "-i", "color=c=0x2040c0:s=160x90", "-frames:v", "1"});

    // The colour at the left edge, half-way down, with the effect over "all" or "main", with or without a picture
    // layer over the whole frame.
    const auto edge = [&](std::string_view apply_to, bool layer) {
        frames_test::ProjectSpec p;
        p.duration = 2;
        p.items = frames_test::cut(0, 0, 2, "media/grey.mp4");
        if (layer) p.overlays = frames_test::picture_overlay("o1", 0, 2, "media/blue.png");
        p.extra = fmt::format(R"("effects":[{{"id":"e1","lane":0,"start":0,"end":2,"effect":"qm:red-ring",)"
                              R"("intensity":100,"speed":100,"applyTo":"{}"}}],)",
                              apply_to);
        p.options = R"("frameRate":30,)";
        const auto doc = frames_test::open(p, folder);
        kavro_render::frames::FrameDrawer drawer(frames_test::FRAME_W, frames_test::FRAME_H);
        auto drawn = drawer.draw(kavro_render::frames::Project::of(doc), 15, 30);
        EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().message);
        if (!drawn || !drawn->rgba) return std::array<int, 3>{};
        const auto* px = drawn->rgba->data() + (std::size_t{frames_test::FRAME_H / 2} * frames_test::FRAME_W + 1) * 4;
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    struct Case {
        const char* apply_to;
        bool layer;
        bool red;  // the ring shows at the edge
    };
    const Case cases[] = {
        {"all", false, true},
        {"main", false, true},  // with nothing above it the main track is the whole picture
        {"all", true, true},
        {"main", true, false},  // the layer covers the ringed main track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.apply_to, c.layer ? "under a layer" : "alone"));
        const auto px = edge(c.apply_to, c.layer);
        if (c.red) {
            EXPECT_GT(px[0], 180);
            EXPECT_LT(px[2], 90);
        } else {
            EXPECT_NEAR(px[0], 0x20, 12) << "the layer's own blue";
            EXPECT_NEAR(px[2], 0xc0, 12);
        }
    }
}

}  // namespace
}  // namespace effect_target_test
