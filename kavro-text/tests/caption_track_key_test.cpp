// The digest a track's page pictures are kept under: two looks that paint a still page differently must not share
// it, or a changed style would keep showing the pictures of the look before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track.h"

namespace kavro_text::captions::track_key_tests {
namespace {

// The mode is left at its default, which must not be "box": the last check of the test below sets
// "box" and expects another digest.
types::TextBackground blue_box() {
    types::TextBackground b;
    b.color = "#0000FF";
    b.pad_x_em = 0.2;
    b.pad_y_em = 0.1;
    b.radius_em = 0.1;
    return b;
}

TEST(CaptionTrackKey, EveryPaintedPartOfTheLookChangesTheDigest) {
    track::TrackInput base;
    base.look = *templates::plain_template();
    // One word gives the track something to show; it stays the same throughout, so only the look
    // can move the digest.
    paging::CaptionWord hello;
    hello.text = "Hello";
    hello.start = 1.0;
    hello.end = 1.5;
    base.words = {hello};
    const std::uint64_t key = track::input_key(base);
    EXPECT_EQ(track::input_key(base), key) << "the same input gives the same digest";

    using Change = std::function<void(types::CaptionTemplate&)>;
    const std::vector<std::pair<std::string, Change>> changes = {
        {"background on", [](auto& t) { t.text.background = blue_box(); }},
        {"stroke colour",
         [](auto& t) {
             // Picks a colour the look does not have yet. The plain template already has a
             // "#000000" stroke of 0.08, and setting that again would change nothing.
             t.text.stroke = types::TextStroke{t.text.stroke ? "#123456" : "#000000", 0.08};
         }},
        {"glow on",
         [](auto& t) {
             types::TextGlow g;
             g.color = "#FF0000";
             g.blur_em = 0.3;
             t.text.glow = g;
         }},
        {"shadow",
         [](auto& t) {
             types::TextShadow h;
             h.color = "#000000";
             h.offset_x_em = h.offset_y_em = 0.1;
             t.text.shadow = h;
         }},
        {"weight", [](auto& t) { t.text.font_weight += 100; }},
        {"curve", [](auto& t) { t.text.curve = 0.3; }},
        {"place across", [](auto& t) { t.position.wide.x_pct = 30; }},
        {"width", [](auto& t) { t.position.wide.max_width_pct = 60; }},
        {"spoken word colour",
         [](auto& t) {
             types::Active a;
             a.fill = "#FFD400";
             t.active = a;
         }},
    };
    for (const auto& [what, change] : changes) {
        // Starts from the untouched base each time, so changes do not pile up and a digest that
        // stays equal points to one part.
        track::TrackInput changed = base;
        change(changed.look);
        // Makes sure the change really altered the look. Without it, a change that matches the
        // plain template would look like a fault of the digest.
        ASSERT_FALSE(changed.look == base.look) << what;
        EXPECT_NE(track::input_key(changed), key) << what;
    }

    // The table only turns a background on. Here both sides have one, so the digest must take in
    // its members, not just its presence.
    track::TrackInput boxed = base;
    boxed.look.text.background = blue_box();
    track::TrackInput other = boxed;
    other.look.text.background->color = "#00FF00";
    EXPECT_NE(track::input_key(other), track::input_key(boxed)) << "the background's colour";
    // Goes back to the blue box first, so that the mode is the only difference.
    other = boxed;
    other.look.text.background->mode = "box";
    EXPECT_NE(track::input_key(other), track::input_key(boxed)) << "one box against a box a line";
}

}  // namespace
}  // namespace kavro_text::captions::track_key_tests
