/*
 * Runs the speed, curve, pitch and source start edits on short hand-built lists and checks the
 * lists they return. Cuts are addressed by position, layers by id. The two helpers put a media
 * duration on the visual, which limits how far slowed footage can stretch. An edit that is refused
 * or has nothing to change is expected to return a list equal to its input, so many checks compare
 * the result with the list passed in.
 */
#include "kavro_core/edits/clip_speed.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
namespace cs = edits::clip_speed;
using cs::End;
using cs::Timing;

namespace {

// The tests pass 600 s where the media must not limit the result, and a few seconds where it must.
model::Item footage(double start, double end, double duration, std::string_view kept = "{}") {
    model::Item c = clips::scripted_cut(start, end, kept, true);
    c.edit_shot().visual.edit().extra["durationSeconds"] = duration;
    return c;
}

overlays::Overlay clip_layer(std::string id, std::uint64_t lane, double start, double end, double duration,
                             std::string_view kept = "{}") {
    // An empty graphic gives a plain picture layer, which the next lines turn into footage.
    overlays::Overlay o = clips::layer(std::move(id), lane, start, end, "");
    o.visual.kind = "video";
    o.visual.extra["durationSeconds"] = duration;
    // Replaces the layer's own extra keys as a whole; the duration sits on the visual and is not
    // touched.
    o.extra = object(kept);
    return o;
}

}  // namespace

TEST(ClipSpeed, SpeedsAreStoredWithinBoundsToTheHundredth) {
    struct Case {
        double speed;
        const char* kept;
    };
    // Out of range speeds are clamped to 0.1 and 100, and 1.234 is rounded to 1.23. Speed 1 is the
    // default and is stored as no key, and the pitch flag goes with it.
    const Case cases[] = {{0.04, R"({"speed":0.1,"pitch":true})"},
                          {250, R"({"speed":100,"pitch":true})"},
                          {1.234, R"({"speed":1.23,"pitch":true})"},
                          {1, "{}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // The cut starts with a curve, so the expected texts also show that a plain speed replaces
        // it.
        const clips::Cuts in =
            clips::track({footage(0, 4, 600, R"({"speed": 3, "curve": {"name": "hero"}, "pitch": true})")});
        EXPECT_EQ(clips::kept_text(cs::set_speed(in, 0, Timing::Fixed, c.speed)[0]), c.kept);
    }
    // Three requests that change nothing: the speed it already has, a speed that is no number, and
    // index 3 on a track of one cut.
    const clips::Cuts plain = clips::track({footage(0, 4, 600, R"({"speed": 2})")});
    EXPECT_EQ(cs::set_speed(plain, 0, Timing::OwnTrack, 2), plain);
    EXPECT_EQ(cs::set_speed(plain, 0, Timing::OwnTrack, NAN), plain);
    EXPECT_EQ(cs::set_speed(plain, 3, Timing::OwnTrack, 3), plain);
    const clips::Cuts picture = clips::track({clips::scripted_cut(0, 4)});
    EXPECT_EQ(cs::set_speed(picture, 0, Timing::OwnTrack, 3), picture);
}

TEST(ClipSpeed, OwnTrackCutsChangeLengthWithinTheirMedia) {
    const clips::Cuts in = clips::track({footage(0, 4, 600), clips::scripted_cut(4, 6)});
    clips::Cuts out = cs::set_speed(in, 0, Timing::OwnTrack, 2);
    // The cut played 4 s of source, which takes 4 / 2 = 2 s at double speed.
    EXPECT_EQ(out[0].end, 2);
    EXPECT_EQ(out[1].start, 2);  // the track closes up
    EXPECT_EQ(out[1].end, 4);

    // 5 s of media would last 10 s at half speed, so the limit does not bite here.
    const clips::Cuts short_media = clips::track({footage(0, 4, 5), clips::scripted_cut(4, 6)});
    out = cs::set_speed(short_media, 0, Timing::OwnTrack, 0.5);
    EXPECT_EQ(out[0].end, 8);  // the 4 s of source it played, at half speed
    // Without the media limit the result would be 4 / 0.5 = 8 s; 1.5 s of source gives 1.5 / 0.5 =
    // 3 s.
    out = cs::set_speed(clips::track({footage(0, 4, 1.5)}), 0, Timing::OwnTrack, 0.5);
    EXPECT_EQ(out[0].end, 3);  // the footage runs out after 1.5 s of source
}

TEST(ClipSpeed, PresetsWriteTheirMeanSpeed) {
    struct Case {
        const char* name;
        double mean;
    };
    const Case cases[] = {{"montage", 1.66}, {"hero", 1.49},   {"bullet", 1.76},
                          {"jumpCut", 1.45}, {"flashIn", 1.6}, {"flashOut", 1.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const clips::Cuts in = clips::track({footage(0, 4, 600)});
        const clips::Cuts out = cs::set_curve(in, 0, c.name, Timing::Fixed);
        EXPECT_EQ(json::num_of(out[0].extra, "speed"), c.mean);
        EXPECT_EQ(json::str_of(out[0].extra.at("curve").as_object(), "name"), c.name);
        EXPECT_EQ(cs::set_curve(out, 0, c.name, Timing::Fixed), out);  // the same preset again
        // An unknown name acts like no name: the curve and its mean speed are both removed.
        EXPECT_EQ(clips::kept_text(cs::set_curve(out, 0, "nope", Timing::Fixed)[0]), "{}");
        EXPECT_EQ(clips::kept_text(cs::set_curve(out, 0, std::nullopt, Timing::Fixed)[0]), "{}");
    }
    const clips::Cuts none = clips::track({footage(0, 4, 600)});
    EXPECT_EQ(cs::set_curve(none, 0, "nope", Timing::Fixed), none);
    EXPECT_EQ(cs::set_curve(none, 0, std::nullopt, Timing::Fixed), none);
}

TEST(ClipSpeed, KeyframesStayOnTheirSourceFrames) {
    // At speed 1 the key at t 2 shows source second 2, which double speed reaches after 1 s. The
    // entry that is no object passes through untouched.
    const clips::Cuts in = clips::track({footage(0, 4, 600, R"({"keys": {"zoom": [{"t": 2, "v": 1}, "odd"]}})")});
    clips::Cuts out = cs::set_speed(in, 0, Timing::Fixed, 2);
    EXPECT_EQ(json::to_text(out[0].extra.at("keys")), R"({"zoom":[{"t":1,"v":1},"odd"]})");

    out = cs::set_curve(in, 0, "flashIn", Timing::OwnTrack);
    // Under a ramp the new key time is no simple ratio, so the check maps it back to source time
    // and allows for rounding.
    const double t = json::as_number(out[0].extra.at("keys").at("zoom").at(0).at("t")).value();
    // The key shows the same source second in the ramped cut.
    EXPECT_NEAR(out[0].shot().video_offset + speed::clip_offset_at(model::shown(out[0]), t), 2, 1e-5);
}

TEST(ClipSpeed, PitchAndSourceStart) {
    const clips::Cuts in = clips::track({footage(0, 4, 10)});
    clips::Cuts out = cs::set_pitch(in, 0, true);
    EXPECT_EQ(clips::kept_text(out[0]), R"({"pitch":true})");
    EXPECT_EQ(cs::set_pitch(out, 0, true), out);
    // Switching pitch off removes the key instead of storing false.
    EXPECT_EQ(clips::kept_text(cs::set_pitch(out, 0, false)[0]), "{}");

    EXPECT_EQ(cs::set_clip_start(in, 0, 9)[0].shot().video_offset, 5.4);  // 10 s - 4 s played - 0.6 s to spare
    // A negative start ends at 0, where the cut already is.
    EXPECT_EQ(cs::set_clip_start(in, 0, -2), in);
    EXPECT_EQ(cs::set_clip_start(clips::track({footage(0, 4, 0)}), 0, 3)[0].shot().video_offset, 0);
    EXPECT_EQ(cs::set_clip_start(in, 0, INFINITY), in);
}

TEST(ClipSpeed, FitOwnTimingAfterAnotherEdit) {
    const clips::Cuts in = clips::track({footage(0, 4, 600, R"({"speed": 2})"), clips::scripted_cut(4, 5)});
    // Stands for the cut as it was before the edit, here without a speed, so at speed 1.
    model::Item before = in[0];
    json::remove(before.extra, "speed");
    clips::Cuts out = cs::fit_own_timing(in, 0, before);  // the same footage went from speed 1 to 2
    EXPECT_EQ(out[0].end, 2);
    EXPECT_EQ(out[1].start, 2);
    EXPECT_EQ(cs::fit_own_timing(in, 0, in[0]), in);

    model::Item other = before;
    // With another visual id the two speeds are not compared; what remains is the limit of 3 s of
    // media on an 8 s cut.
    other.edit_shot().visual.edit().id = "other";
    const clips::Cuts too_long = clips::track({footage(0, 8, 3)});
    out = cs::fit_own_timing(too_long, 0, other);
    EXPECT_EQ(out[0].end, 3);  // kept within its media
}

TEST(OverlaySpeed, MovesToAFreeLaneOrStopsAtTheNextLayer) {
    // At half speed the clip needs 0 to 8 s, but the next layer on lane 0 starts at 5.
    const kavro_core::lists::List<overlays::Overlay> in = {clip_layer("a", 0, 0, 4, 600),
                                                           clips::layer("next", 0, 5, 9, "")};
    auto out = cs::set_overlay_speed(in, "a", End::Free, 0.5, 100);
    const overlays::Overlay* a = &out[0];
    // The move can change the order of the list, so the layer is looked up by id.
    for (const auto& o : out) {
        if (o.id == "a") a = &o;
    }
    EXPECT_EQ(a->end, 8);
    EXPECT_EQ(a->lane, 1u);

    kavro_core::lists::List<overlays::Overlay> full = in;
    // Lanes 1 to 9 are taken from 0 to 20 s, so the clip has to stay on lane 0 and stop at 5.
    for (std::uint64_t l = 1; l < 10; ++l) full.push_back(clips::layer("f" + std::to_string(l), l, 0, 20, ""));
    out = cs::set_overlay_speed(full, "a", End::Free, 0.5, 100);
    for (const auto& o : out) {
        if (o.id == "a") {
            EXPECT_EQ(o.end, 5);
        }
    }

    out = cs::set_overlay_speed({clip_layer("a", 0, 0, 4, 600)}, "a", End::Bounded, 0.5, 6);
    EXPECT_EQ(out[0].end, 6);
    // 4 s at speed 100 would last 0.04 s; the result is held at the shortest length of 0.05 s.
    out = cs::set_overlay_speed({clip_layer("a", 0, 0, 4, 600)}, "a", End::Bounded, 100, 6);
    EXPECT_EQ(out[0].end, 0.05);
}

TEST(OverlaySpeed, CurvesAndPitch) {
    const kavro_core::lists::List<overlays::Overlay> in = {
        clip_layer("a", 0, 0, 4, 600, R"({"pitch": true, "speed": 2})")};
    auto out = cs::set_overlay_curve(in, "a", "hero", End::Free, 100);
    // Setting a curve drops the pitch flag and replaces the old speed 2 with the mean of the
    // curve.
    EXPECT_FALSE(out[0].extra.contains("pitch"));
    EXPECT_EQ(json::num_of(out[0].extra, "speed"), 1.49);
    EXPECT_EQ(cs::set_overlay_curve(out, "a", "hero", End::Free, 100), out);

    const kavro_core::lists::List<overlays::Overlay> plain = {clip_layer("a", 0, 0, 4, 600)};
    EXPECT_EQ(cs::set_overlay_pitch(plain, "a", true), plain);  // speed 1 and no curve: nothing to follow
    EXPECT_TRUE(cs::set_overlay_pitch(in, "a", false)[0].extra.contains("speed"));
    EXPECT_FALSE(cs::set_overlay_pitch(in, "a", false)[0].extra.contains("pitch"));
    // A text layer has no footage to speed up, so it comes back as it was.
    const kavro_core::lists::List<overlays::Overlay> text = {clips::layer("t", 0, 0, 4, "text")};
    EXPECT_EQ(cs::set_overlay_speed(text, "t", End::Free, 2, 100), text);
}
