// Earlier frames of temporal effects: the past plan, the kept copies, and the time primitives' own numbers.

#include "kavro_qm/effects/past.h"
#include "kavro_qm/effects/prims/time.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"

#include <gtest/gtest.h>

namespace {

using namespace kavro_qm::effects;

// Starts from the primitive's defaults and lays the overrides on top, so a test gives just the
// values it depends on. `id` must be a registered one, as the lookup's result is dereferenced
// unchecked.
ResolvedLayer layer(std::string_view id, Values overrides) {
    auto prim = by_id(id);
    Values values = resolve::param_defaults(prim->params());
    for (auto& [k, v] : overrides) values[k] = v;
    return {prim, std::move(values), 1, 1};
}

TEST(QmPast, PlanKeepsWhatLaterFramesRead) {
    using S = std::string;
    const auto plan = past::past_plan({layer("echo", {{"taps", 2.0}, {"spacing", 0.1}, {"mode", S("ghost")}})}, 1, 30);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->size(), 27u);
    for (const auto& [k, last] : *plan) {
        SCOPED_TRACE(k);
        // Spacing 0.1 s at 30 fps is 3 frames, so the two taps read 3 and 6 frames back. Of frames
        // 0 to 29, 23 is last read by 29, 24 by 27 (30 is past the end), and 27 onwards by none.
        EXPECT_EQ(last, k <= 23 ? k + 6 : k + 3);
    }
    EXPECT_FALSE(past::past_plan({layer("blur", {})}, 1, 30));
    EXPECT_FALSE(past::past_plan({layer("echo", {})}, 0, 30));
    // Stuttering at 8 a second holds each picture for 1/8 s: frames are kept while a later frame shows them.
    const auto held = past::past_plan({layer("timeRemap", {{"mode", S("stutter")}, {"fps", 8.0}})}, 1, 24);
    ASSERT_TRUE(held);
    // 24 / 8 = 3 frames to a hold: frame 0 is shown through 2 and frame 3 through 5.
    EXPECT_EQ(held->at(0), 2);
    EXPECT_EQ(held->at(3), 5);
    EXPECT_FALSE(held->contains(1));
}

TEST(QmPast, KeptFramesFollowThePlanAndPlayback) {
    // Maps a frame to the last frame that reads it.
    past::PastPlan plan{{10, 12}, {11, 12}, {12, 14}, {300, 302}};
    past::Kept<int> kept;
    int made = 0;
    auto copy = [&] { return ++made; };
    kept.keep("a", plan, 10, copy);
    kept.keep("a", plan, 11, copy);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.frame_of(10 / 30.0, 30), 1);
    kept.keep("a", plan, 13, copy);  // 10 and 11 are not needed after 12
    EXPECT_EQ(kept.size(), 0u);
    kept.keep("a", plan, 300, copy);
    EXPECT_EQ(kept.frame_of(10.02, 30), 3) << "301 is not kept, 300 is";
    kept.keep("a", plan, 12, copy);  // backwards: everything goes
    EXPECT_EQ(kept.size(), 1u);
    kept.keep("b", plan, 12, copy);  // another plan: everything goes, 12 is kept again
    EXPECT_EQ(kept.size(), 1u);
    // Frames 10, 11, 300, 12 and 12 again under "b"; 13 is not in the plan, so it made no copy.
    EXPECT_EQ(made, 5);
}

TEST(QmTime, EchoTapsAndRemappedTimes) {
    using S = std::string;
    auto input = [](const ResolvedLayer& l, double t, double duration = 4) {
        // Holds a pointer into the layer, which must outlive the input.
        return FrameInput{&l.values, t, duration, std::min(t / duration, 1.0), 0, 30, 1, {100, 100}};
    };
    const auto strobe = layer("echo", {{"taps", 2.5}, {"spacing", 0.1}, {"mode", S("strobe")}});
    const auto taps = *strobe.prim->taps(input(strobe, 1));
    ASSERT_EQ(taps.size(), 3u);
    // Strobe steps at twice the spacing here, and 2.5 taps become 3: -0.2, -0.4, -0.6.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(taps[i], -0.2 * double(i + 1), 1e-12);
    struct Case {
        Values values;
        double t, want;
    };
    // Stutter: 0.3 × 8 = 2.4, held at 2 / 8 = 0.25. Freeze settings are fractions of the 4 s
    // duration: time stops at 1 s for 1 s, so 1.5 shows 1 and 3 shows 2.
    const Case cases[] = {
        {{{"mode", S("stutter")}, {"fps", 8.0}}, 0.3, 0.25},
        {{{"mode", S("skip")}}, 2.5 / 24, 1.0 / 24},
        {{{"mode", S("freeze")}, {"freezeAt", 0.25}, {"freezeLength", 0.25}}, 1.5, 1},
        {{{"mode", S("freeze")}, {"freezeAt", 0.25}, {"freezeLength", 0.25}}, 3, 2},
        {{{"mode", S("reverse-bounce")}}, 1.0, 0.4},
        {{{"mode", S("reverse-bounce")}}, 1.3, 1.3},
        {{{"mode", S("choppy")}, {"fps", 10.0}, {"irregularity", 0.0}}, 0.35, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto l = layer("timeRemap", c.values);
        EXPECT_NEAR(*l.prim->remap(input(l, c.t)), c.want, 1e-9);
    }
    EXPECT_TRUE(by_id("echo")->temporal());
    EXPECT_TRUE(by_id("timeRemap")->passes(input(layer("timeRemap", {}), 1)).empty());
}

}  // namespace
