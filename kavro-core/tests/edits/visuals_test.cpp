/*
 * Checks how a visual is chosen and placed on a cut: replacing one cut's visual, finding where
 * footage starts, and setting a still picture in motion. The random parts draw from a 32-bit state
 * that each draw advances, so runs from equal states must agree. Several expected values are
 * therefore computed by calling the library again with a second, equal state.
 */
#include "kavro_core/edits/visuals.h"

#include "kavro_core/mulberry.h"
#include "kavro_core/own_track.h"
#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace visuals = edits::visuals;

namespace {

// Text that does not parse, or is not an object, gives empty extra fields instead of failing, so a
// typo in a test's JSON shows up only in later expectations.
model::Visual visual(std::string id, std::string_view kind, std::string_view extra = "{}") {
    auto v = json::parse(extra);
    return model::Visual{std::move(id), std::string(kind), v && v->is_object() ? v->get_object() : json::Object{}};
}

std::string motion_text(const Item& c) { return json::to_text(c.shot().motion); }

}  // namespace

TEST(Mulberry, DrawsThePublishedSequence) {
    // The first draws of seed 0, as the published generator gives them.
    std::uint32_t state = 0;
    EXPECT_NEAR(mulberry::next(state), 0.26642920868471265, 1e-15);
    EXPECT_NEAR(mulberry::next(state), 0.0003297457005828619, 1e-15);
    EXPECT_EQ(state, 2u * mulberry::STEP);
}

TEST(ReplaceVisual, MarksTheCutChosenAndIsRepeatable) {
    const clips::Cuts in =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6),
                      clips::scripted_cut(6, 11, R"({"weakReason": "dull", "replaced": 1,
        "gap": false, "speed": 2})")});
    const model::Visual footage = visual("f", "video", R"({"durationSeconds": 20})");
    const clips::Cuts out = visuals::replace_visual(in, 3, footage, 12.7);
    EXPECT_EQ(out, visuals::replace_visual(in, 3, footage, 12.9));  // the same seed 3 × 7919 + 12
    // The replaced cut loses weakReason, replaced and gap, keeps speed and gains chosen.
    EXPECT_EQ(clips::kept_text(out[3]), R"({"speed":2,"chosen":true})");
    EXPECT_EQ(out[3].shot().visual->id, "f");
    EXPECT_LE(out[3].shot().video_offset, 4);

    // 3 × 7919 + 12 = 23769, from position 3 and the whole seconds of 12.7. The length 5 is the
    // cut's own, 11 − 6.
    std::uint32_t state = 23769;
    EXPECT_EQ(out[3].shot().video_offset, visuals::clip_offset_for(footage, state, 5));

    EXPECT_EQ(visuals::replace_visual(in, 3, visual("v", "image"), 1), in);  // the same id
    EXPECT_EQ(visuals::replace_visual(in, 9, footage, 1), in);
}

TEST(ClipOffsetFor, BestFrameOrRandomWithinTheFootage) {
    struct Case {
        const char* name;
        const char* extra;
        double length;
        double lo, hi;
    };
    // Frame numbers count from 1: frame 2 of [1, 9, 15] is at 9 s, so a 4 s cut centred on it
    // starts at 9 − 4 / 2 = 7.
    const Case cases[] = {
        {"random, at most 4 s", R"({"durationSeconds": 20})", 5, 0, 4},
        {"no room past the margin", R"({"durationSeconds": 5.3})", 5, 0, 0},
        {"centred on the best frame",
         R"({"durationSeconds": 30, "vision": {"frame": 2}, "checkFrameTimes": [1, 9, 15]})", 4, 7, 7},
        {"best frame beyond the list", R"({"durationSeconds": 30, "vision": {"frame": 4}, "checkFrameTimes": [1]})", 4,
         0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t state = 99;
        const double offset = visuals::clip_offset_for(visual("f", "video", c.extra), state, c.length);
        EXPECT_GE(offset, c.lo);
        EXPECT_LE(offset, c.hi);
    }
}

TEST(PlaceVisual, StillPictureMotions) {
    Item picture = clips::scripted_cut(0, 4, "{}");
    picture.edit_shot().motion = json::Object{{"zoomFrom", 1.3}, {"panX", 0.2}};
    std::uint32_t state = 5;

    Item out = visuals::place_visual(picture, visual("p", "image", R"({"vision": {"focus": {"x": 0.5, "y": 0,
        "w": 0.5, "h": 0.5}}})"),
                                     state);
    // The focus box is centred at x 0.75, y 0.25. The pan is the distance from the middle, doubled
    // and reversed: (0.5 − 0.75) × 2 = −0.5 and (0.5 − 0.25) × 2 = 0.5.
    EXPECT_EQ(motion_text(out), R"({"zoomFrom":1.3,"zoomTo":1,"panX":-0.5,"panY":0.5,"centred":true,"ease":true})");

    out = visuals::place_visual(picture, visual("p", "image"), state);  // no focus: the motion goes on
    EXPECT_EQ(out.shot().motion, picture.shot().motion);

    Item aimed = picture;
    aimed.edit_shot().motion = json::Object{{"centred", true}};
    Item close_up = clips::scripted_cut(0, 4, R"({"weakReason": "close-up"})");
    Item was_footage = clips::scripted_cut(0, 4, "{}", true);
    // None of these cuts hands its motion on; the still gets a newly picked one. Equality with a
    // pick from the same state 5 also shows that nothing is drawn before the pick.
    for (const Item* from : {&aimed, &close_up, &was_footage}) {
        std::uint32_t s = 5;
        out = visuals::place_visual(*from, visual("p", "image"), s);
        std::uint32_t again = 5;
        EXPECT_EQ(out.shot().motion, json::Value(visuals::pick_image_motion(again)));
    }

    out = visuals::place_visual(picture, std::nullopt, state);
    EXPECT_FALSE(out.shot().visual);
    EXPECT_EQ(out.shot().video_offset, 0);
    EXPECT_EQ(out.shot().motion, json::Value(own_track::neutral_motion()));
}

TEST(PickImageMotion, ZoomsAndPansWithinBounds) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        SCOPED_TRACE(seed);
        std::uint32_t state = seed;
        const json::Object m = visuals::pick_image_motion(state);
        // Three draws per motion, whatever comes out; another count would shift all later draws
        // from the same state.
        EXPECT_EQ(state, seed + 3 * mulberry::STEP);
        const double from = json::num_of(m, "zoomFrom").value();
        const double to = json::num_of(m, "zoomTo").value();
        EXPECT_TRUE((from == 1 && to == visuals::ZOOM) || (from == visuals::ZOOM && to == 1));
        EXPECT_LE(std::abs(json::num_of(m, "panX").value()), 0.6);
        EXPECT_LE(std::abs(json::num_of(m, "panY").value()), 0.4);
    }
}
