#include "kavro_core/library.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/plan/transition.h"
#include "library_guard.h"
#include "plan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_render::plan {
namespace {

using test::cut;
using test::FakeMedia;
using test::LibraryGuard;
using test::overlay;
using test::visual;

using test::FRAME_H;
using test::FRAME_W;

// A library transition program with one float parameter, eased out.
constexpr const char* WAVE = R"({"kind": "transition", "name": "Wave", "appId": "lab:wave", "data": {
    "shader": "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress * amount); }",
    "easing": "easeOut", "params": {"amount": 0.5},
    "impl": {"kind": "webgl", "id": "wave", "parameters": [
        {"key": "amount", "type": "float", "min": 0, "max": 1, "default": 1}]}}})";
constexpr const char* DISSOLVE = R"({"kind": "transition", "name": "Dissolve", "appId": "dissolve"})";

// Two picture cuts of 4 s with a transition of a third of a second into the second: frames 115 to 124.
test::Project two_cuts(FakeMedia& media, std::string_view type, std::string_view params = "{}",
                       std::string_view second_file = "p2") {
    media.add("p1", "/m/p1.png", Pair{1920, 1080});
    media.add("p2", "/m/p2.png", Pair{1920, 1080});
    test::Project p;
    p.items = {cut(0, 4, visual("p1", "image")),
               cut(4, 8, visual(std::string(second_file), "image"),
                   "{\"transitionIn\": {\"type\": \"" + std::string(type) +
                       "\", \"duration\": 0.3333333, \"params\": " + std::string(params) + "}}")};
    p.overlays = {overlay("title", 0, 0, 8, visual("p1", "image"))};
    p.duration = 8;
    return p;
}

TEST(TransitionPlan, TheMixFollowsTheLibrary) {
    struct Case {
        const char* name;
        std::vector<std::string> library;
        const char* type;
        std::size_t mix;  // 0 classic, 1 library program, 2 cut
        std::int64_t frame;
        double progress;
    };
    const double in_out_start = 2 * 0.05 * 0.05;
    const double out_middle = 1 - std::pow(1 - 0.45, 3);
    const Case cases[] = {
        {"built-in before any library is installed", {}, "dissolve", 0, 115, in_out_start},
        {"a library name before any library is installed", {}, "lab:wave", 2, 115, in_out_start},
        {"a built-in kept by the library", {DISSOLVE}, "dissolve", 0, 115, in_out_start},
        {"a built-in the library does not keep", {DISSOLVE}, "spin", 2, 115, in_out_start},
        {"a library program with its easing", {WAVE}, "lab:wave", 1, 119, out_middle},
        {"the last frame of the window", {WAVE}, "lab:wave", 1, 124, 1 - std::pow(0.05, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryGuard guard(c.library);
        FakeMedia media;
        const test::Project p = two_cuts(media, c.type);
        const FramePlan plan = plan_frame(p.doc(), media, c.frame, FRAME_W, FRAME_H, 30);
        ASSERT_NE(plan.transition, nullptr);
        const TransitionPlan& t = *plan.transition;
        EXPECT_EQ(t.cut, 1u);
        EXPECT_EQ(t.kind, c.type);
        EXPECT_EQ(t.mix.index(), c.mix);
        EXPECT_NEAR(t.progress, c.progress, 1e-12);
        // The sides carry the cuts; the plan's own layers are the overlays only, over black.
        EXPECT_EQ(plan.ground, Ground{GroundBlack{}});
        ASSERT_EQ(plan.layers.size(), 1u);
        EXPECT_EQ(plan.layers[0].who, Who{WhoOverlay{"title"}});
        ASSERT_TRUE(t.from.layer && t.to.layer);
        EXPECT_EQ(t.from.layer->who, Who{WhoCut{0}});
        EXPECT_EQ(t.to.layer->who, Who{WhoCut{1}});
        EXPECT_FALSE(t.from.ground);  // opaque cuts cover their sides
    }
}

TEST(TransitionPlan, TheWindowBoundsTheTransition) {
    FakeMedia media;
    const test::Project p = two_cuts(media, "dissolve");
    struct Case {
        std::int64_t frame;
        bool inside;
        std::size_t cut;  // the cut shown outside the window
    };
    const Case cases[] = {{114, false, 0}, {115, true, 0}, {119, true, 0},
                          {120, true, 0},  {124, true, 0}, {125, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const FramePlan plan = plan_frame(p.doc(), media, c.frame, FRAME_W, FRAME_H, 30);
        EXPECT_EQ(plan.transition != nullptr, c.inside);
        if (!c.inside) {
            EXPECT_EQ(plan.layers.at(0).who, Who{WhoCut{c.cut}});
        }
    }
}

TEST(TransitionPlan, LibraryValuesAreLaidOverThePresetAndCleaned) {
    LibraryGuard guard({WAVE});
    struct Case {
        const char* params;
        double amount;
    };
    const Case cases[] = {
        {"{}", 0.5},                     // the preset
        {R"({"amount": 0.25})", 0.25},   // the cut's own value
        {R"({"amount": 7})", 1},         // clamped to the table's range
        {R"({"amount": "lots"})", 0.5},  // the wrong kind is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const json::Value params = json::parse(c.params).value();
        auto [mix, easing] = transition_mix("lab:wave", &params);
        const auto* lab_mix = std::get_if<MixLab>(&mix);
        ASSERT_NE(lab_mix, nullptr);
        ASSERT_TRUE(lab_mix->imp);
        EXPECT_EQ(lab_mix->imp->id, "wave");
        EXPECT_EQ(lab_mix->uniforms, (lab::Uniforms{{"amount", {c.amount}}}));
        EXPECT_DOUBLE_EQ(easing(0.5), 0.875);
    }
}

TEST(TransitionPlan, OneFileOnBothSidesIsDecodedApart) {
    for (bool same : {true, false}) {
        SCOPED_TRACE(same ? "same file" : "two files");
        FakeMedia media;
        media.add("v1", "/m/v.mp4", Pair{1920, 1080});
        media.add("v2", same ? "/m//v.mp4" : "/m/w.mp4", Pair{1920, 1080});
        test::Project p;
        p.items = {cut(0, 4, visual("v1", "video")),
                   cut(4, 8, visual("v2", "video"), R"({"transitionIn": {"type": "dissolve", "duration": 0.5}})")};
        p.duration = 8;
        const FramePlan plan = plan_frame(p.doc(), media, 120, FRAME_W, FRAME_H, 30);
        ASSERT_NE(plan.transition, nullptr);
        EXPECT_FALSE(std::get<ClipSource>(plan.transition->from.layer->source.v).apart);
        EXPECT_EQ(std::get<ClipSource>(plan.transition->to.layer->source.v).apart, same);
    }
}

TEST(TransitionPlan, SideGrounds) {
    auto drawn = [](bool blank, bool with_layer, double opacity, bool canvas) {
        CutDraw c;
        c.blank = blank;
        c.canvas = canvas;
        c.ground = GroundColor{1, 2, 3};
        if (with_layer) {
            c.layer = Layer{};
            c.layer->opacity = opacity;
        }
        c.missing = "gone.mp4";
        return c;
    };
    struct Case {
        const char* name;
        CutDraw cut;
        std::optional<Ground> ground;
    };
    const Case cases[] = {
        {"blank", drawn(true, false, 1, true), GroundBlack{}},
        {"no layer, no canvas", drawn(false, false, 1, false), std::nullopt},
        {"no layer over a canvas", drawn(false, false, 1, true), GroundColor{1, 2, 3}},
        {"see-through layer", drawn(false, true, 0.9, false), GroundBlack{}},
        {"see-through layer over a canvas", drawn(false, true, 0.9, true), GroundColor{1, 2, 3}},
        {"opaque layer", drawn(false, true, 1, false), std::nullopt},
        {"opaque layer over a canvas", drawn(false, true, 1, true), GroundColor{1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> missing;
        const Side side = side_of(c.cut, missing);
        EXPECT_EQ(side.ground, c.ground);
        EXPECT_EQ(side.layer.has_value(), c.cut.layer.has_value());
        EXPECT_EQ(missing, std::vector<std::string>{"gone.mp4"});
    }
}

}  // namespace
}  // namespace kavro_render::plan
