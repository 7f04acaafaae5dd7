// Keyframes of one property or one group: the group members, the state a row's controls show, toggling at the
// playhead with the same-time tolerance and the key cap, seeking between key frames, snapping moved keys onto the
// record's frames, and the look rows of a clip's details written through the edit target.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_core/looks.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/values.h"

namespace keyframe_groups_test {

using namespace edit_fixture;
namespace json = kavro_core::json;
using details::Cut;

namespace {

Item cut_with(double start, double end, std::string_view extra) { return clips::cut(start, end, "image", extra); }

// The text must be a valid JSON object, as the parse result is used without a check.
json::Object object(std::string_view text) { return kavro_core::json::parse(text)->as_object(); }

// Counts through the renderer's own key reader, so the tests see the keys that drawing would see.
// A property without keys counts as 0.
std::size_t key_count(const json::Object& values, std::string_view name) {
    return kavro_render::keys::keys_of(values, name).size();
}

// `n` keys of `name` from time `from` on, one every `step` seconds, as the members of a "keys" object.
std::string keys_of(std::string_view name, int n, double from, double step) {
    // Doubled braces are literal ones in a fmt pattern. The result is a bare member such as
    // "x":[...], without outer braces, so that two of them can be joined with a comma inside one
    // "keys" object.
    std::string out = fmt::format(R"("{}":[)", name);
    for (int i = 0; i < n; ++i) {
        out += fmt::format(R"({}{{"t":{},"v":0.1}})", i ? "," : "", from + i * step);
    }
    return out + "]";
}

}  // namespace

TEST(KeyGroups, MembersFollowTheValues) {
    struct Case {
        const char* group;
        const char* values;
        std::vector<std::string> want;
    };
    // "scale" gains "scaleY" once the values hold one, either in the transform or as keys.
    // "mask.size" depends on the shape: a star has only its width, a band only its height, and
    // without a mask both are listed.
    const Case cases[] = {
        {"scale", "{}", {"scale"}},
        {"scale", R"({"transform":{"scale":1,"x":0,"y":0,"rotation":0,"scaleY":2}})", {"scale", "scaleY"}},
        {"scale", R"({"keys":{"scaleY":[{"t":0,"v":2}]}})", {"scale", "scaleY"}},
        {"position", "{}", {"x", "y"}},
        {"mask.position", "{}", {"mask.x", "mask.y"}},
        {"mask.size", R"({"mask":{"shape":"star","x":0,"y":0,"w":0.5,"h":0.5,"rotation":0,"feather":0}})", {"mask.w"}},
        {"mask.size", R"({"mask":{"shape":"band","x":0,"y":0,"w":0.5,"h":0.5,"rotation":0,"feather":0}})", {"mask.h"}},
        {"mask.size", "{}", {"mask.w", "mask.h"}},
        {"opacity", "{}", {"opacity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} in {}", c.group, c.values));
        EXPECT_EQ(keyframes::group_props(c.group, object(c.values)), c.want);
    }
}

struct KeyGroupEdits : EditorTest {};

TEST_F(KeyGroupEdits, AKeyWithinASixtiethOfTheRowIsAtThePlayhead) {
    // Keys 10 ms and 20 ms after 1 s on two cuts.
    open(cuts({cut_with(0, 4, R"({"keys":{"x":[{"t":1.01,"v":0.2}]}})"),
               cut_with(4, 8, R"({"keys":{"x":[{"t":1.02,"v":0.2}]}})")}));
    // The key at 1.01 s is 10 ms away, less than a sixtieth of a second (16.7 ms), so it counts as
    // being at the playhead and the toggle removes it.
    state->playhead = 1;
    EXPECT_EQ(state->key_group_state(Cut{0}, "position"), (keyframes::GroupState{1, 2, true}));
    ASSERT_TRUE(state->toggle_key_group(Cut{0}, "position"));
    EXPECT_EQ(last_label(*state), "Removed a keyframe from cut 1");
    EXPECT_EQ(key_count(state->doc.project.items[0].extra, "x"), 0u);

    // Cut 2 starts at 4 s, so 5 s is its time 1. Its key at 1.02 is 20 ms away, outside the
    // tolerance, so the toggle adds a key instead: x then has two and y its first.
    state->playhead = 5;
    EXPECT_EQ(state->key_group_state(Cut{1}, "position").state, 1);
    ASSERT_TRUE(state->toggle_key_group(Cut{1}, "position"));
    EXPECT_EQ(last_label(*state), "Keyframe on cut 2");
    EXPECT_EQ(key_count(state->doc.project.items[1].extra, "x"), 2u);
    EXPECT_EQ(key_count(state->doc.project.items[1].extra, "y"), 1u) << "the group keys both members";
    // With the new keys at the playhead, another toggle would now remove instead of add.
    EXPECT_EQ(state->key_group_state(Cut{1}, "position"), (keyframes::GroupState{2, 2, true}));
}

TEST_F(KeyGroupEdits, AFullMemberRefusesTheWholeGroupAndOffTheRecordNothingToggles) {
    // x holds 50 keys, from 0 to 9.8 s, and is at the cap; y holds 49 and has room for one more.
    open(cuts({cut_with(0, 10, "{\"keys\":{" + keys_of("x", 50, 0, 0.2) + "," + keys_of("y", 49, 0, 0.2) + "}}")}));
    // A copy, not a reference, so it keeps the values from before the refused edit.
    const json::Object before = state->doc.project.items[0].extra;
    // Half a second lies between the keys at 0.4 and 0.6, 100 ms from both, so the toggle would
    // have to add a key and not remove one.
    state->playhead = 0.5;
    EXPECT_FALSE(state->toggle_key_group(Cut{0}, "position"));
    EXPECT_EQ(state->messages.back(), "At most 50 keyframes on one value.");
    // y could have taken the key, so unchanged values prove that the members are checked before
    // any of them is written.
    EXPECT_EQ(state->doc.project.items[0].extra, before);

    state->playhead = 10;  // the end frame is off the record
    EXPECT_FALSE(state->toggle_prop_key(Cut{0}, "opacity"));
    EXPECT_EQ(state->messages.back(), "Move the playhead onto it to set a keyframe.");
    // Neither refusal may leave an undo step behind.
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(state->key_group_state(Cut{0}, "opacity").on);
}

TEST_F(KeyGroupEdits, SeekingSkipsTheKeyOnThePlayheadsOwnFrame) {
    open(cuts(
        {cut_with(0, 1, "{}"), cut_with(1, 5, R"({"keys":{"scale":[{"t":0.5,"v":1},{"t":1,"v":2},{"t":2,"v":1}]}})")}));
    // Key times count from the start of their cut. The second cut starts at 1 s, so its keys at
    // 0.5, 1 and 2 stand at 1.5, 2 and 3 s on the playhead's scale.
    state->seek(2);  // exactly on the key at 1 s of the second cut
    ASSERT_TRUE(state->go_to_key(Cut{1}, "scale", 1));
    EXPECT_NEAR(state->playhead, 3, 1e-9);
    EXPECT_FALSE(state->go_to_key(Cut{1}, "scale", 1)) << "no key after the last one";
    // Without a group and with 0 as the direction, the search goes back from 3 s to the key at 2
    // s.
    ASSERT_TRUE(state->go_to_key(Cut{1}, std::nullopt, 0));
    EXPECT_NEAR(state->playhead, 2, 1e-9);
    ASSERT_TRUE(state->go_to_prop_key(Cut{1}, "scale", -1));
    EXPECT_NEAR(state->playhead, 1.5, 1e-9);
    EXPECT_FALSE(state->go_to_key(Cut{1}, "position", 1)) << "a group without keys goes nowhere";
    // Seeking moves the playhead and never counts as an edit.
    EXPECT_EQ(steps(), 0u);
}

TEST_F(KeyGroupEdits, MovedKeysLandOnTheRecordsFrames) {
    open(cuts({cut_with(0, 1.01, "{}"), cut_with(1.01, 3, R"({"keys":{"x":[{"t":0.5,"v":0.1},{"t":1,"v":0.2}]}})")}));
    struct Case {
        const char* what;
        double t, want;
    };
    // The record starts between two frames: its first frame begins before it (time 0), its last is 2.9667 s.
    const Case cases[] = {
        {"before the start lands on time 0", -1, 0},
        {"on a project frame", 0.49, keyframes::micro(45.0 / 30 - 1.01)},
        {"past the end lands on the last frame", 5, keyframes::micro(89.0 / 30 - 1.01)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(state->snap_key_time(1.01, 3, c.t), c.want, 1e-9);
    }
    // 0.505 is 1.515 s in the project and snaps to frame 45, which is 0.49 in the cut. That is 10
    // ms from the old time, too little to count as a move.
    EXPECT_FALSE(state->move_prop_key(Cut{1}, "x", 0.5, 0.505)) << "less than a sixtieth after snapping";
    EXPECT_EQ(steps(), 0u);
    // 0.2 is 1.21 s in the project and snaps to frame 36, so the key ends up at 0.19.
    ASSERT_TRUE(state->move_prop_key(Cut{1}, "x", 0.5, 0.2));
    EXPECT_EQ(last_label(*state), "Moved a keyframe of cut 2");
    // The first curve has control values outside 0 to 1 and is still accepted. The second one
    // follows it in the same drag and replaces it.
    ASSERT_TRUE(state->set_prop_curve(Cut{1}, "x", 1.7, -3, 0.25, 0.12345, 1));
    ASSERT_TRUE(state->set_prop_curve(Cut{1}, "x", 0.3, 0.4, 0.5, 0.6, 1));
    // The move is one step and the two curve calls together are the other.
    EXPECT_EQ(steps(), 2u) << "one curve drag is one step";
    const auto keys = kavro_render::keys::keys_of(state->doc.project.items[1].extra, "x");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].ease, kavro_render::keys::Ease::custom(0.3, 0.4, 0.5, 0.6));
}

TEST_F(KeyGroupEdits, LookRowsWriteTheirKeysThroughTheEditTarget) {
    open(cuts({cut_with(0, 4, "{}")}));
    // Fetches the item's values at each use, so a check sees the state after the latest edit. The
    // written return type makes it a reference; without it the lambda would return a copy.
    const auto& extra = [&]() -> const json::Object& { return state->doc.project.items[0].extra; };

    ASSERT_TRUE(state->flip_target(Cut{0}, true));
    ASSERT_TRUE(state->flip_target(Cut{0}, false));
    EXPECT_EQ(json::to_text(extra().at("flip")), R"({"h":true,"v":true})");
    ASSERT_TRUE(state->flip_target(Cut{0}, true));
    ASSERT_TRUE(state->flip_target(Cut{0}, false));
    // With both directions off again the member is removed, not stored as two false values, so the
    // clip's record is as it was before the first click.
    EXPECT_FALSE(extra().contains("flip")) << "two clicks on each leave no flip";

    // The left side takes 0.6 first. The right side asks for 0.6 too but gets 1 - 0.6 - 0.05 =
    // 0.35.
    ASSERT_TRUE(state->set_crop_side(Cut{0}, 'l', 0.6));
    ASSERT_TRUE(state->set_crop_side(Cut{0}, 'r', 0.6));
    EXPECT_NEAR(kavro_core::looks::crop_of(extra())->r, 0.35, 1e-12) << "at least 5 % stays";
    ASSERT_TRUE(state->reset_crop(Cut{0}));
    EXPECT_FALSE(extra().contains("crop"));

    // This first key makes x a keyed property, so the align at 2 s further down has to write a key
    // and not a plain value.
    state->playhead = 1;
    ASSERT_TRUE(state->toggle_prop_key(Cut{0}, "x"));
    state->playhead = 2;
    EXPECT_FALSE(state->align_target(Cut{0}, 0)) << "a picture filling the frame is flush left already";
    // At half scale the clip is 0.5 of the frame wide, so there is room to move: flush left puts
    // its centre at -(1 - 0.5) / 2 = -0.25.
    kavro_core::looks::Transform half;
    half.scale = 0.5;
    ASSERT_TRUE(state->write_box(Cut{0}, half, "Scale cut 1", "scale"));
    ASSERT_TRUE(state->align_target(Cut{0}, 0));
    EXPECT_EQ(key_count(extra(), "x"), 2u) << "aligning a keyed box writes a key";
    EXPECT_DOUBLE_EQ(state->box_now(Cut{0})->x, -0.25);
    // Centring brings x from -0.25 to 0. The text search would also find a leftover such as -0.25,
    // so it checks the new position along with the sign of zero.
    ASSERT_TRUE(state->align_target(Cut{0}, 1));
    EXPECT_EQ(json::to_text(kavro_render::keys::transform_json(*state->box_now(Cut{0}))).find("-0"), std::string::npos)
        << "a centred clip is stored at 0, never -0";

    // The value is stored as a whole number, and 12.5 rounds up to 13. A value of 0 removes the
    // member, as with the flip and the crop above.
    ASSERT_TRUE(state->set_corners(Cut{0}, 12.5));
    EXPECT_EQ(json::to_text(extra().at("corners")), "13");
    ASSERT_TRUE(state->set_corners(Cut{0}, 0));
    EXPECT_FALSE(extra().contains("corners"));
    EXPECT_FALSE(state->reset_pin(Cut{0})) << "no pin, no step";
}

}  // namespace keyframe_groups_test
