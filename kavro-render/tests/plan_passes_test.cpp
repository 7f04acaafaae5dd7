/*
 * Checks how an effect clip becomes a drawable pass at one frame, how a library tile is drawn
 * without a clip, and how a whole plan sorts such passes. Each test first installs the glow
 * program through a guard, since the calls under test take no library argument and find the effect
 * by its id. The clip helper supplies the record, and a pass is opened with std::get only after a
 * check that it exists.
 */
#include "kavro_core/library.h"
#include "kavro_core/looks/mask.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/planner.h"
#include "library_guard.h"
#include "plan_fixture.h"

#include <gtest/gtest.h>

namespace kavro_render::plan {
namespace {

using kavro_core::effects::EffectClip;
using kavro_core::effects::LayerKind;

// A library effect program with one float parameter and one fixed uniform.
constexpr const char* GLOW = R"({"kind": "effect", "name": "Glow",
    "appId": "lab:glow", "data": {"shader": "vec4 effect(vec2 uv) { return vec4(uv, 0.0, 1.0); }",
    "impl": {"kind": "webgl", "id": "glow", "fixedUniforms": {"rings": 3},
             "parameters": [{"key": "radius", "type": "float", "min": 0, "max": 4, "default": 1}]}}})";

// The extra text must parse to a JSON object; params, mask, keys and adjust all travel in it. The
// id is the same for all clips made here, so a test that has to tell two apart renames one.
EffectClip clip(std::string effect, double start, double end, std::string_view extra = "{}") {
    EffectClip c;
    c.id = "e1";
    c.effect = std::move(effect);
    c.start = start;
    c.end = end;
    c.extra = json::parse(extra).value().get_object();
    return c;
}

const LutLookup NO_LUTS = [](std::string_view) { return nullptr; };

TEST(FramePass, ALibraryEffectWithItsUniformsAndProgress) {
    const test::LibraryGuard lib({GLOW});
    EffectClip c = clip(
        "lab:glow", 0, 10,
        R"({"params": {"radius": 9, "other": 1}, "mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0}})");
    // Both are percentages: 250 is held at an intensity of 1, and speed 50 turns the 2 s into the
    // clip into a time uniform of 1.
    c.intensity = 250;
    c.speed = 50;
    const auto pass = frame_pass(c, 60, 30, NO_LUTS);  // 2 s in
    ASSERT_TRUE(pass);
    const auto& draw = std::get<effects::EffectDraw>(*pass);
    EXPECT_EQ(draw.id, "e1");
    EXPECT_EQ(draw.name, "Glow");
    ASSERT_TRUE(draw.imp);
    EXPECT_EQ(draw.imp->id, "glow");
    // The order counts: time and intensity, then fixed uniforms, then parameters. Radius 9 is held
    // to its maximum of 4, and other is dropped because the program declares no such parameter.
    EXPECT_EQ(draw.uniforms, (lab::Uniforms{{"time", {1}}, {"intensity", {1}}, {"rings", {3}}, {"radius", {4}}}));
    // Progress ignores speed: 2 s of 10 s is 0.2, not 0.1.
    EXPECT_DOUBLE_EQ(draw.progress, 0.2);
    ASSERT_TRUE(draw.mask);
    EXPECT_EQ(draw.mask->shape, "circle");

    // A clip with no length counts one frame.
    const auto instant = frame_pass(clip("lab:glow", 1, 1), 31, 30, NO_LUTS);
    ASSERT_TRUE(instant);
    // Frame 31 is 1/30 s past the start, the whole of that one-frame length, so progress is 1.
    EXPECT_DOUBLE_EQ(std::get<effects::EffectDraw>(*instant).progress, 1);
}

TEST(TileDraw, ALibraryEffectsTileLoopsEveryThreeSecondsAtItsDefaults) {
    const test::LibraryGuard lib({GLOW});
    struct Case {
        double time;
        bool masked;
        double progress;
        double intensity;
    };
    // Progress is the time wrapped into 3 s and divided by 3: 4.5 wraps to 1.5 and gives 0.5,
    // -0.75 wraps to 2.25 and gives 0.75. A mask raises the intensity from 0.85 to 1.
    const Case cases[] = {
        {0, false, 0, 0.85},        {1.5, false, 0.5, 0.85}, {4.5, false, 0.5, 0.85},
        {-0.75, false, 0.75, 0.85}, {3, true, 0, 1},
    };
    const auto mask = kavro_core::looks::mask_of(
        json::parse(R"({"mask": {"shape": "rect", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0}})")
            .value()
            .get_object());
    ASSERT_TRUE(mask);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << (c.masked ? " masked" : ""));
        const auto draw = effects::tile_draw("lab:glow", c.masked ? mask : std::nullopt, c.time);
        ASSERT_TRUE(draw);
        EXPECT_EQ(draw->id, "tile:lab:glow");
        EXPECT_EQ(draw->name, "Glow");
        // The parameters keep their defaults whatever a clip of the effect would hold.
        EXPECT_EQ(draw->uniforms,
                  (lab::Uniforms{{"time", {c.time}}, {"intensity", {c.intensity}}, {"rings", {3}}, {"radius", {1}}}));
        // Only progress wraps; the time uniform checked above keeps the raw value, even a negative
        // one.
        EXPECT_DOUBLE_EQ(draw->progress, c.progress);
        EXPECT_EQ(draw->mask.has_value(), c.masked);
    }
    EXPECT_FALSE(effects::tile_draw("lab:nope", std::nullopt, 1));
}

TEST(FramePass, ClipsWithNothingToDrawGiveNoPass) {
    const test::LibraryGuard lib({GLOW});
    struct Case {
        const char* name;
        EffectClip clip;
        // Null means no pass. The numbers are positions in the pass variant, so reordering its
        // alternatives changes what is expected here.
        std::optional<std::size_t> pass;  // the variant index of the pass
    };
    auto adjust = [](std::string_view extra) {
        EffectClip c = clip("adjust", 0, 5, extra);
        c.kind = LayerKind::Adjust;
        return c;
    };
    const Case cases[] = {
        {"neutral adjustments", adjust(R"({"adjust": {"exposure": 0}})"), std::nullopt},
        {"adjustments", adjust(R"({"adjust": {"exposure": 20}})"), 1},
        {"an effect no library keeps", clip("lab:nope", 0, 5), std::nullopt},
        {"a kept effect", clip("lab:glow", 0, 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pass = frame_pass(c.clip, 30, 30, NO_LUTS);
        EXPECT_EQ(pass ? std::optional<std::size_t>(pass->index()) : std::nullopt, c.pass);
    }
}

TEST(FramePass, KeyedValuesAreTakenAtTheFrame) {
    const test::LibraryGuard lib({GLOW});
    // Key times count from the clip's start: 1 s in, halfway between 0 at 0 s and 2 at 2 s, radius
    // is 1. Counted from the timeline's start it would be 2.
    const EffectClip c = clip("lab:glow", 1, 5, R"({"keys": {"param.radius": [{"t": 0, "v": 0}, {"t": 2, "v": 2}]}})");
    const auto pass = frame_pass(c, 60, 30, NO_LUTS);  // 1 s into the clip
    ASSERT_TRUE(pass);
    const auto& uniforms = std::get<effects::EffectDraw>(*pass).uniforms;
    ASSERT_EQ(uniforms.size(), 4u);
    EXPECT_EQ(uniforms[3], (std::pair<std::string, std::vector<double>>{"radius", {1}}));
}

TEST(PlanFrame, EffectClipsBecomeTheMainAndWholeFramePasses) {
    const test::LibraryGuard lib({GLOW});
    test::FakeMedia media;
    test::Project p;
    p.duration = 5;
    EffectClip main = clip("lab:glow", 0, 5);
    main.apply_to = "main";
    EffectClip all = clip("lab:glow", 0, 5);
    all.id = "e2";
    EffectClip missing = clip("lab:nope", 0, 5);
    // All three clips cover frame 10, so only apply_to and the library decide where each goes; the
    // unknown effect leaves no entry in either list.
    p.effects = {main, all, missing};
    const FramePlan plan = plan_frame(p.doc(), media, 10, 64, 36, 30);
    ASSERT_EQ(plan.main_looks.size(), 1u);
    EXPECT_EQ(std::get<effects::EffectDraw>(plan.main_looks[0]).id, "e1");
    ASSERT_EQ(plan.all_looks.size(), 1u);
    EXPECT_EQ(std::get<effects::EffectDraw>(plan.all_looks[0]).id, "e2");
}

}  // namespace
}  // namespace kavro_render::plan
