/*
 * Checks the speed ramps that put an effect on their hit. The hit is the middle of the curve's
 * steepest fall, scaled to the cut's length and moved to a music beat if one is near enough. The
 * first tests take these steps alone; the later ones run them together through apply_velocity,
 * which returns the new cuts and effects or nothing.
 */
#include "kavro_core/edits/velocity.h"

#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace velocity = edits::velocity;
using edits::clip_speed::Timing;

namespace {

// Only the first cut is footage; the second serves as the picture cut that must be refused.
clips::Cuts footage_track() {
    Item c = clips::scripted_cut(0, 4, "{}", true);
    c.edit_shot().visual.edit().extra["durationSeconds"] = 600;
    return clips::track({c, clips::scripted_cut(4, 6)});
}

}  // namespace

TEST(RampHit, MiddleOfTheSteepestFall) {
    // The speed drops from 2 to 0.3 between 0.3 and 0.45, and the middle of that stretch is 0.375.
    EXPECT_DOUBLE_EQ(velocity::ramp_hit({{0, 2}, {0.3, 2}, {0.45, 0.3}, {0.6, 0.3}, {0.75, 2}, {1, 2}}), 0.375);
    EXPECT_DOUBLE_EQ(velocity::ramp_hit({{0, 1}, {0.5, 2}, {1, 3}}), 0);                // never falls
    EXPECT_DOUBLE_EQ(velocity::ramp_hit({{0, 2}, {0.2, 1}, {0.4, 2}, {0.6, 1}}), 0.1);  // the first of equal falls
}

TEST(NearestBeat, WithinHalfASecondAndInsideTheCut) {
    EXPECT_EQ(velocity::nearest_beat({1.0, 2.4, 2.6}, 2.0, 0, 4), 2.4);
    EXPECT_FALSE(velocity::nearest_beat({2.6}, 2.0, 0, 4));
    // 1.8 is near enough to 2.0 but lies before the cut's start at 1.9.
    EXPECT_FALSE(velocity::nearest_beat({1.8}, 2.0, 1.9, 4));
    EXPECT_EQ(velocity::nearest_beat({1.6, 2.4}, 2.0, 0, 4), 1.6);  // a tie: the earlier in the list
}

TEST(ApplyVelocity, FlashAroundTheSteepestFall) {
    auto out = velocity::apply_velocity(footage_track(), {}, {}, 0, "flash", Timing::Fixed, "fx-hit", 100);
    ASSERT_TRUE(out);
    const auto& [items, effects] = *out;
    EXPECT_EQ(json::str_of(items[0].extra.at("curve").as_object(), "name"), "hero");
    ASSERT_EQ(effects.size(), 1u);
    // The hit is at 1.5 s, so the effect runs from 1.35 to 1.85.
    const double hit = 4 * 0.375;
    EXPECT_EQ(effects[0].effect, "flash");
    EXPECT_EQ(effects[0].intensity, 80);
    EXPECT_DOUBLE_EQ(effects[0].start, hit - 0.15);
    EXPECT_DOUBLE_EQ(effects[0].end, hit + 0.35);

    out = velocity::apply_velocity(footage_track(), {}, {1.9, 2.1}, 0, "flash", Timing::Fixed, "fx-hit", 100);
    ASSERT_TRUE(out);
    // 1.9 is 0.4 s from the hit at 1.5, and 1.9 - 0.15 = 1.75.
    EXPECT_DOUBLE_EQ(out->second[0].start, 1.75);  // moved to the beat at 1.9 s
}

TEST(ApplyVelocity, Refusals) {
    clips::Cuts tiny = footage_track();
    tiny.edit(0).end = 0.06;
    tiny = clips::track(tiny);
    struct Case {
        const char* name;
        clips::Cuts cuts;
        std::size_t index;
        const char* preset;
    };
    const Case cases[] = {
        {"unknown preset", footage_track(), 0, "wobble"},
        {"a picture cut", footage_track(), 1, "blur"},
        {"past the end", footage_track(), 5, "blur"},
        {"a window under 0.1 s", tiny, 0, "shake"},
        {"a gap", clips::track({clips::scripted_gap(0, 4)}), 0, "blur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(velocity::apply_velocity(c.cuts, {}, {}, c.index, c.preset, Timing::Fixed, "fx-hit", 100));
    }
}
