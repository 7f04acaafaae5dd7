/*
 * Runs the effect edits on small hand-built clip lists and compares spans, lanes, settings and
 * kept JSON with exact values. An edit returns its result instead of changing its input, so one
 * const list can serve several calls in a test. Adding, moving, copying and pasting return an
 * optional that is empty when the edit is refused. Setting and trimming return an equal list when
 * the id is unknown or the value is unusable, so those checks compare with the whole input.
 */
#include "kavro_core/edits/effects.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
using kavro_core::effects::EffectClip;
using kavro_core::effects::LayerKind;
namespace fx = edits::effects;

namespace {

using Clips = kavro_core::lists::List<EffectClip>;

// A patch with the given changes; designated initializers would leave the other members to a warning.
fx::EffectPatch patch(const std::function<void(fx::EffectPatch&)>& set) {
    fx::EffectPatch p;
    set(p);
    return p;
}

}  // namespace

TEST(AddEffect, SpanIntensityAndMaskByKind) {
    struct Case {
        const char* effect;
        double time;
        double want_start, want_end, want_intensity;
        // Whether the new clip gets a "mask" entry in its extra JSON; of the effects tried here
        // only part-blur does.
        bool mask;
    };
    // The span runs 3 s from the given time, held inside 0 and the latest end of 10: time -4
    // starts at 0 and still gets the full 3 s, while time 9 leaves only 1 s.
    const Case cases[] = {
        {"blur", 2, 2, 5, 70, false},
        {"blur", 9, 9, 10, 70, false},  // shortened by the latest end
        {"qm:glow", 0, 0, 3, 100, false},
        {"part-blur", -4, 0, 3, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        auto out = fx::add_effect({}, c.effect, "fx-1", std::nullopt, c.time, 10);
        ASSERT_TRUE(out);
        const EffectClip& made = out->front();
        EXPECT_EQ(made.effect, c.effect);
        EXPECT_EQ(made.start, c.want_start);
        EXPECT_EQ(made.end, c.want_end);
        EXPECT_EQ(made.intensity, c.want_intensity);
        EXPECT_EQ(made.extra.contains("mask"), c.mask);
        // A plain effect has no kind; the layer test below expects one to be set.
        EXPECT_FALSE(made.kind);
    }
    // The limit is 100 clips. These end by 100 s, so lane 0 is free at 500 s and the count alone
    // can cause the refusal; with 99 clips the same call succeeds.
    Clips hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(clips::effect("e" + std::to_string(i), i % 4, i, i + 1));
    const Clips ninety_nine(hundred.begin(), hundred.end() - 1);
    EXPECT_FALSE(fx::add_effect(hundred, "blur", "x", 0, 500, 1000));
    EXPECT_TRUE(fx::add_effect(ninety_nine, "blur", "x", 0, 500, 1000));
    EXPECT_FALSE(fx::add_effect({}, "blur", "x", 0, 10, 10));  // an empty span at the end
    EXPECT_FALSE(fx::add_effect({}, "Not An Id", "x", 0, 1, 10));
}

TEST(AddEffect, LayersCarryTheirKindAndTheirOneEntry) {
    auto out = fx::add_layer({}, LayerKind::Filter, fx::KeptEntry{"filter", json::Object{{"name", "warm"}}}, "fx-l", 1,
                             4, 100);
    ASSERT_TRUE(out);
    const EffectClip& l = out->front();
    // For a layer, the effect name is the key of its kept entry, and that entry is all the extra
    // JSON holds.
    EXPECT_EQ(l.effect, "filter");
    EXPECT_EQ(l.kind, LayerKind::Filter);
    EXPECT_EQ(l.intensity, 70);
    EXPECT_EQ(l.lane, 1u);
    EXPECT_EQ(json::to_text(l.extra), R"({"filter":{"name":"warm"}})");
}

TEST(SetEffect, ClampsRoundsAndDropsSettingsOfAnotherEffect) {
    EffectClip with_settings = clips::effect("a", 0, 0, 3);
    with_settings.extra = object(R"({"params": {"r": 2}, "qm": {"k": 1}, "mask": {}})");
    // The second clip is a layer, needed below to show that a patch cannot give a layer another
    // effect.
    const Clips in = {with_settings, clips::effect("layer", 1, 0, 3, LayerKind::Adjust)};
    struct Case {
        const char* name;
        fx::EffectPatch patch;
        // A value the patch leaves alone is expected to stay at 70 for intensity and 100 for
        // speed.
        double intensity, speed;
        const char* effect;
        const char* kept;
    };
    const Case cases[] = {
        {"too intense", patch([](fx::EffectPatch& p) { p.intensity = 150; }), 100, 100, "blur",
         R"({"params":{"r":2},"qm":{"k":1},"mask":{}})"},
        {"half up", patch([](fx::EffectPatch& p) {
             // Halves round up, so 42.5 becomes 43, and speed 5 is raised to the lowest allowed
             // value, 10.
             p.intensity = 42.5;
             p.speed = 5;
         }),
         43, 10, "blur", R"({"params":{"r":2},"qm":{"k":1},"mask":{}})"},
        {"not finite ignored", patch([](fx::EffectPatch& p) {
             // NaN skips only the intensity: the speed in the same patch is still applied, cut
             // from 1000 to the upper limit of 300.
             p.intensity = NAN;
             p.speed = 1000;
         }),
         70, 300, "blur", R"({"params":{"r":2},"qm":{"k":1},"mask":{}})"},
        {"new effect drops its settings", patch([](fx::EffectPatch& p) { p.effect = "glow"; }), 70, 100, "glow",
         R"({"mask":{}})"},
        {"params cleared by an empty object", patch([](fx::EffectPatch& p) { p.params = json::Object{}; }), 70, 100,
         "blur", R"({"mask":{},"qm":{"k":1}})"},
        {"qm of another shape clears", patch([](fx::EffectPatch& p) { p.qm_values = json::Value(3); }), 70, 100, "blur",
         R"({"params":{"r":2},"mask":{}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clips out = fx::set_effect(in, "a", c.patch);
        const EffectClip& a = clips::by_id(out, "a");
        EXPECT_EQ(a.intensity, c.intensity);
        EXPECT_EQ(a.speed, c.speed);
        EXPECT_EQ(a.effect, c.effect);
        // The text comparison also fixes the order of entries. Erasing "params" from params, qm,
        // mask puts the last entry in its place, which is why mask comes before qm in that case.
        EXPECT_EQ(json::to_text(a.extra), c.kept);
    }
    // An unsupported apply_to value leaves the clip as it was, while "main" is accepted.
    EXPECT_EQ(fx::set_effect(in, "a", patch([](fx::EffectPatch& p) { p.apply_to = "sides"; })), in);
    EXPECT_EQ(
        clips::by_id(fx::set_effect(in, "a", patch([](fx::EffectPatch& p) { p.apply_to = "main"; })), "a").apply_to,
        "main");
    EXPECT_EQ(fx::set_effect(in, "layer", patch([](fx::EffectPatch& p) { p.effect = "glow"; })), in);
    EXPECT_EQ(fx::set_effect(in, "zz", patch([](fx::EffectPatch& p) { p.intensity = 1; })), in);
}

TEST(MoveEffect, NeverLooksForAnotherLane) {
    const Clips in = {clips::effect("a", 0, 0, 2), clips::effect("b", 1, 4, 8)};
    // Without a lane the clip stays on its own. It keeps its 2 s length, so it now covers 5 to 7.
    auto out = fx::move_effect(in, "a", std::nullopt, 5, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "a").lane, 0u);
    EXPECT_EQ(clips::by_id(*out, "a").start, 5);
    EXPECT_FALSE(fx::move_effect(in, "a", 1, 5, 10));  // busy, though lanes 2 and 3 are free
    // Lanes are numbered 0 to 3, so 4 is refused.
    EXPECT_FALSE(fx::move_effect(in, "a", 4, 5, 10));
    EXPECT_FALSE(fx::move_effect(in, "zz", 0, 5, 10));
    // A time too late is pulled back so that the whole clip fits: 10 - 2 = 8.
    out = fx::move_effect(in, "a", 2, 50, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(clips::by_id(*out, "a").start, 8);

    auto copied = fx::copy_effect(in, "b", 2, "b2", 4, 10);
    ASSERT_TRUE(copied);
    EXPECT_EQ(clips::by_id(*copied, "b2").lane, 2u);
    EXPECT_FALSE(fx::copy_effect(in, "b", std::nullopt, "b2", 5, 10));  // onto its own lane over itself

    Clips busy = in;
    busy.push_back(clips::effect("c", 0, 4, 8));
    // Unlike a move, a paste does look for a free lane, starting with the one the clip came from.
    auto pasted = fx::paste_effect(busy, in[1], "p", 4, 10);  // lane 1 then 0 are busy: lane 2
    ASSERT_TRUE(pasted);
    EXPECT_EQ(clips::by_id(*pasted, "p").lane, 2u);
}

TEST(TrimEffect, NeighboursWinOverTheShortestAndKeysKeepTheirPlace) {
    EffectClip a = clips::effect("a", 0, 2, 6);
    a.extra = object(R"({"keys": {"intensity": [{"t": 3, "v": 1}]}})");
    // The clip before "a" in time stands last in the list, so the neighbours must be found by time
    // and not by position.
    const Clips in = {a, clips::effect("n", 0, 6.05, 9), clips::effect("p", 0, 0, 1)};

    // Key times count from the clip's start. Moving the start from 2 to 4 lowers t from 3 to 1,
    // and the key stays at 5 s on the timeline.
    Clips out = fx::trim_effect(in, "a", fx::Edge::Start, 4, 100);
    EXPECT_EQ(clips::by_id(out, "a").start, 4);
    EXPECT_EQ(json::to_text(clips::by_id(out, "a").extra), R"({"keys":{"intensity":[{"t":1.0,"v":1}]}})");

    // The start stops at 1, where the clip before ends, and does not reach 0.
    out = fx::trim_effect(in, "a", fx::Edge::Start, -5, 100);
    EXPECT_EQ(clips::by_id(out, "a").start, 1);

    out = fx::trim_effect(in, "a", fx::Edge::End, 20, 100);
    EXPECT_EQ(clips::by_id(out, "a").end, 6.05);

    Clips tight = {clips::effect("a", 0, 2.45, 2.5), clips::effect("n", 0, 2.52, 9)};
    out = fx::trim_effect(tight, "a", fx::Edge::End, 2.46, 100);
    EXPECT_EQ(clips::by_id(out, "a").end, 2.52);  // 0.1 s would reach into the next clip: it stops there

    EXPECT_EQ(fx::trim_effect(in, "a", fx::Edge::End, NAN, 100), in);
    EXPECT_EQ(fx::trim_effect(in, "zz", fx::Edge::End, 3, 100), in);
    EXPECT_EQ(fx::remove_effect(in, "a").size(), 2u);
}
