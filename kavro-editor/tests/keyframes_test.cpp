// Clip properties read and written through an edit target: the time rule, keyed and plain writes, the key cap,
// merging of one control's gesture and the records each target addresses, driven through `EditorState`.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_render/keys.h"

namespace keyframes_test {

using namespace edit_fixture;
namespace json = kavro_core::json;
using details::Cut;
using details::Effect;
using details::Layer;
using details::Target;
using kavro_core::looks::Transform;

namespace {

using Values = std::vector<std::pair<std::string, double>>;

// A cut from `start` to `end` whose kept values are `extra` (JSON text).
Item cut_with(double start, double end, std::string_view extra) { return clips::cut(start, end, "image", extra); }

// `n` opacity keys from time `from` on, one every `step` seconds.
std::string opacity_keys(int n, double from, double step) {
    std::string out = R"({"keys":{"opacity":[)";
    for (int i = 0; i < n; ++i) {
        out += fmt::format(R"({}{{"t":{},"v":0.5}})", i ? "," : "", from + i * step);
    }
    return out + "]}}";
}

std::size_t key_count(const json::Object& values, std::string_view name) {
    return kavro_render::keys::keys_of(values, name).size();
}

}  // namespace

TEST(KeyframesMoment, FramesOfTheRecordFollowTheProjectGrid) {
    struct Case {
        const char* what;
        double playhead, start, end, fps;
        bool on;
        double local, viewing;
    };
    const Case cases[] = {
        {"first frame is on", 2.0, 2.0, 4.0, 30, true, 0, 0},
        {"end frame is off", 4.0, 2.0, 4.0, 30, false, 2, 2},
        {"last frame before the end is on", 4.0 - 1.0 / 30, 2.0, 4.0, 30, true, 2 - 1.0 / 30, 2 - 1.0 / 30},
        {"before the record views its start", 1.0, 2.0, 4.0, 30, false, 0, 0},
        {"a frame mid-way is floored to its frame", 2.51, 2.0, 4.0, 10, true, 0.5, 0.5},
        // A record shorter than a frame still has one frame, whose start may lie before the record's start.
        {"shorter than a frame is one frame, clamped to 0", 1.0, 1.01, 1.02, 30, true, 0, 0},
        {"no rate counts as 30", 2.0 + 1.0 / 30, 2.0, 4.0, 0, true, 1.0 / 30, 1.0 / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = keyframes::moment(c.playhead, c.start, c.end, c.fps);
        EXPECT_EQ(m.on, c.on);
        EXPECT_NEAR(m.local, c.local, 1e-6);
        EXPECT_NEAR(m.viewing, c.viewing, 1e-6);
        EXPECT_GE(m.local, 0);
        EXPECT_LE(m.local, m.length);
    }
}

struct Keyframes : EditorTest {};

TEST_F(Keyframes, PlainValueOffTheRecordButAKeyedOneIsRefused) {
    open(cuts({cut_with(0, 4, "{}"), cut_with(4, 8, R"({"keys":{"opacity":[{"t":0,"v":1},{"t":2,"v":0.5}]}})")}));
    state->playhead = 5;  // on the second cut, off the first

    ASSERT_TRUE(state->write_values(Cut{0}, Values{{"opacity", 0.4}}, "Opacity", "ed-opacity"));
    EXPECT_EQ(state->doc.project.items[0].extra.at("opacity"), json::Value(0.4));
    EXPECT_EQ(steps(), 1u);

    state->playhead = 1;  // off the keyed second cut
    EXPECT_FALSE(state->write_values(Cut{1}, Values{{"opacity", 0.3}}, "Opacity", "ed-opacity"));
    EXPECT_EQ(state->messages.back(), "Move the playhead onto it to set a keyframe.");
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(key_count(state->doc.project.items[1].extra, "opacity"), 2u);
}

TEST_F(Keyframes, KeyedValueBecomesAKeyAtThePlayheadAndUndoesAsOneStep) {
    open(cuts({cut_with(0, 4, "{}"), cut_with(4, 8, R"({"keys":{"opacity":[{"t":0,"v":1},{"t":2,"v":0.5}]}})")}));
    const std::string before = saved_text();
    state->playhead = 5;  // one second into the second cut

    ASSERT_TRUE(state->write_values(Cut{1}, Values{{"opacity", 0.2}, {"x", 0.1}}, "Opacity", "ed-opacity"));
    const auto& extra = state->doc.project.items[1].extra;
    const auto keys = kavro_render::keys::keys_of(extra, "opacity");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_DOUBLE_EQ(keys[1].time, 1);
    EXPECT_DOUBLE_EQ(keys[1].value, 0.2);
    EXPECT_FALSE(extra.contains("opacity")) << "a keyed property gets no plain value";
    EXPECT_EQ(state->box_now(Cut{1})->x, 0.1) << "the unkeyed value beside it is written plainly";
    EXPECT_NEAR((*state->shown_extra(Cut{1})).at("opacity").to_number<double>(), 0.2, 1e-9);

    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(state->undo(), "Opacity");
    EXPECT_EQ(saved_text(), before);
}

TEST_F(Keyframes, FiftyKeysAcceptAReplacementAndRefuseANewTimeWhole) {
    // 50 keys inside a 10 s cut, every 0.2 s from 0.
    open(cuts({cut_with(0, 10, opacity_keys(50, 0, 0.2))}));
    const std::string before = saved_text();

    state->playhead = 0.4;  // on the key at 0.4
    ASSERT_TRUE(state->write_values(Cut{0}, Values{{"opacity", 0.9}}, "Opacity", "o"));
    EXPECT_EQ(key_count(state->doc.project.items[0].extra, "opacity"), 50u);

    const std::string replaced = saved_text();
    state->playhead = 0.5;  // between keys: would be the 51st; the plain value first in the list is not kept either
    EXPECT_FALSE(state->write_values(Cut{0}, Values{{"x", 0.3}, {"opacity", 0.1}}, "Opacity", "o"));
    EXPECT_EQ(state->messages.back(), "At most 50 keyframes on one value.");
    EXPECT_EQ(saved_text(), replaced);
    EXPECT_NE(saved_text(), before);
}

TEST_F(Keyframes, KeysFarOutsideTheRecordMakeRoomForANewOne) {
    // 3 keys before the cut, 47 inside: the two farthest before go, the nearest stays.
    std::string extra = R"({"keys":{"opacity":[{"t":-3,"v":1},{"t":-2,"v":1},{"t":-1,"v":1})";
    for (int i = 0; i < 47; ++i) {
        extra += fmt::format(R"(,{{"t":{},"v":0.5}})", i * 0.2);
    }
    extra += "]}}";
    open(cuts({cut_with(0, 10, extra)}));
    state->playhead = 9.5;
    ASSERT_TRUE(state->write_values(Cut{0}, Values{{"opacity", 0.1}}, "Opacity", "o"));
    const auto keys = kavro_render::keys::keys_of(state->doc.project.items[0].extra, "opacity");
    EXPECT_EQ(keys.size(), 49u);
    EXPECT_DOUBLE_EQ(keys.front().time, -1);
}

TEST_F(Keyframes, OneControlsGestureFoldsWhileItsPausesStayUnderOneAndAHalfSeconds) {
    struct Case {
        const char* what;
        std::chrono::milliseconds pause;
        bool other_edit_between;
        std::size_t steps;
    };
    const Case cases[] = {
        {"1.4 s apart: one step", 1400ms, false, 1},
        {"1.6 s apart: two steps", 1600ms, false, 2},
        {"another commit between: two steps", 100ms, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(cuts({cut_with(0, 4, "{}"), cut_with(4, 8, "{}")}));
        ASSERT_TRUE(state->write_values(Cut{0}, Values{{"opacity", 0.5}}, "Opacity", "ed-opacity"));
        wait(c.pause);
        if (c.other_edit_between) {
            ASSERT_TRUE(state->change_extra(Cut{1}, "Name", "ed-name", [](json::Object& o) { o["name"] = "b"; }));
        }
        ASSERT_TRUE(state->write_values(Cut{0}, Values{{"opacity", 0.6}}, "Opacity", "ed-opacity"));
        EXPECT_EQ(steps(), c.steps);
    }
}

TEST_F(Keyframes, AnUnchangedResultLeavesHistoryAndMergeRecordAlone) {
    open(cuts({cut_with(0, 4, R"({"opacity":0.5})")}));
    ASSERT_TRUE(state->change_extra(Cut{0}, "Name", "ed-name", [](json::Object& o) { o["name"] = "a"; }));
    const auto merge_key = state->editing.merge_key;
    const auto merge_at = state->editing.merge_at;
    wait(100ms);
    EXPECT_FALSE(state->write_values(Cut{0}, Values{{"opacity", 0.5}}, "Opacity", "ed-opacity"));
    EXPECT_FALSE(state->change_extra(Cut{0}, "Name", "ed-other", [](json::Object&) {}));
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(state->editing.merge_key, merge_key);
    EXPECT_EQ(state->editing.merge_at, merge_at);
    EXPECT_TRUE(state->messages.empty());
}

TEST_F(Keyframes, EachTargetReadsAndWritesItsOwnRecord) {
    auto text = clips::layer("o1", 1, 0, 4, "glyphworks");
    text.visual.extra["graphic"].as_object()["typography"] = json::Object{{"fontSize", 40}};
    auto effect = clips::effect("e1", 0, 0, 4);
    effect.effect = "warm-glow";
    open(cuts({cut_with(0, 4, "{}")}).with_layers({text}).with_effects({effect}));

    struct Case {
        Target target;
        const char* what;
    };
    const Case cases[] = {
        {Cut{0}, "cut 1"}, {Layer{"o1"}, "the overlay on Overlay 2"}, {Effect{"e1"}, "the effect Warm Glow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(details::describe(c.target));
        EXPECT_EQ(state->key_what(c.target), c.what);
        EXPECT_TRUE(state->key_item(c.target).has_value());
    }
    EXPECT_EQ(state->key_what(Layer{"gone"}), "the overlay on Overlay 1");
    EXPECT_EQ(state->key_what(Effect{"gone"}), "the effect gone");

    // The layer's drawn text is edited like its own values and stays in its visual.
    EXPECT_TRUE(state->key_item(Layer{"o1"})->values.contains(keyframes::GRAPHIC));
    EXPECT_FALSE(state->target_extra(Layer{"o1"})->contains(keyframes::GRAPHIC));
    ASSERT_TRUE(state->write_values(Layer{"o1"}, Values{{"text.size", 60}}, "Text size", "ed-text-size"));
    const auto& layer = state->doc.overlays[0];
    EXPECT_FALSE(layer.extra.contains(keyframes::GRAPHIC));
    EXPECT_EQ(layer.visual.extra.at("graphic").at("kind"), json::Value("glyphworks"));
    EXPECT_EQ(layer.visual.extra.at("graphic").at("typography").at("fontSize").to_number<double>(), 60);

    // An effect's intensity is its own field, not a kept value.
    ASSERT_TRUE(state->write_values(Effect{"e1"}, Values{{"intensity", 30}}, "Intensity", "ed-intensity"));
    EXPECT_EQ(state->doc.effects[0].intensity, 30);
    EXPECT_FALSE(state->doc.effects[0].extra.contains("intensity"));
    EXPECT_FALSE(state->doc.effects[0].extra.contains("effect"));
}

TEST_F(Keyframes, AMissingRecordReadsNothingAndWritesNothingSilently) {
    open(cuts({cut_with(0, 4, "{}")}));
    for (const Target& t : {Target{Cut{5}}, Target{Layer{"x"}}, Target{Effect{"x"}}}) {
        SCOPED_TRACE(details::describe(t));
        EXPECT_FALSE(state->key_item(t));
        EXPECT_FALSE(state->shown_extra(t));
        EXPECT_FALSE(state->box_now(t));
        EXPECT_FALSE(state->target_extra(t));
        EXPECT_FALSE(state->write_values(t, Values{{"opacity", 0.2}}, "Opacity", "o"));
        EXPECT_FALSE(state->write_box(t, Transform{}, "Move", "player-box"));
        EXPECT_FALSE(state->change_extra(t, "Name", "n", [](json::Object& o) { o["a"] = 1; }));
    }
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(state->messages.empty());
}

TEST_F(Keyframes, TheBoxIsKeyedOnTheRecordAndPlainOnlyOffIt) {
    open(cuts({cut_with(0, 4, R"({"keys":{"x":[{"t":0,"v":0},{"t":2,"v":0.5}]}})"), cut_with(4, 8, "{}")}));
    state->playhead = 1;
    EXPECT_NEAR(state->box_now(Cut{0})->x, 0.25, 1e-9);

    Transform moved;
    moved.x = 0.25;  // as shown: no new key
    moved.scale = 1.5;
    ASSERT_TRUE(state->write_box(Cut{0}, moved, "Move", "player-box"));
    EXPECT_EQ(key_count(state->doc.project.items[0].extra, "x"), 2u);
    EXPECT_EQ(state->box_now(Cut{0})->scale, 1.5);

    state->playhead = 6;  // after the first cut: it views its end
    moved.x = 0.9;
    EXPECT_FALSE(state->write_box(Cut{0}, moved, "Move", "player-box"));
    EXPECT_EQ(state->messages.back(), "Move the playhead onto it to set a keyframe.");
    moved.x = 0.5;  // the keyed x as shown at the end; the plain scale may change
    moved.scale = 2;
    EXPECT_TRUE(state->write_box(Cut{0}, moved, "Move", "other"));
    EXPECT_EQ(state->box_now(Cut{0})->scale, 2);
}

TEST_F(Keyframes, ALyricProjectTakesNoPropertyEdit) {
    open(cuts({cut_with(0, 4, "{}")}).of_kind(Kind::Lyric));
    EXPECT_FALSE(state->change_extra(Cut{0}, "Name", "n", [](json::Object& o) { o["a"] = 1; }));
    EXPECT_FALSE(state->write_values(Cut{0}, Values{{"opacity", 0.2}}, "Opacity", "o"));
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Keyframes, TheKeyframeButtonFollowsTheSelectionAndThePlayhead) {
    auto adjust = clips::effect("adj", 0, 0, 4);
    adjust.kind = kavro_core::effects::LayerKind::Adjust;
    open(cuts({cut_with(0, 4, "{}"), clips::gap(4, 6), cut_with(6, 8, R"({"keys":{"opacity":[{"t":1,"v":0.5}]}})")})
             .with_effects({adjust}));

    struct Case {
        const char* what;
        edit::Pick pick;
        double playhead;
        std::string_view state;
    };
    edit::Pick first;
    first.cut = 0;
    edit::Pick gap;
    gap.cut = 1;
    edit::Pick keyed;
    keyed.cut = 2;
    const Case cases[] = {
        {"nothing picked", {}, 1, "none"},
        {"a gap has no keys", gap, 5, "none"},
        {"an adjustment layer is not keyed from here", edit::Pick::of_effect("adj"), 1, "none"},
        {"playhead off the cut", first, 5, "off"},
        {"on the cut's end frame is off it", first, 4, "off"},
        {"on a cut without keys", first, 1, "add"},
        {"the playhead within the key's frame", keyed, 7.01, "remove"},
        {"the frame after the key's", keyed, 7.04, "add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->editing.pick = c.pick;
        state->playhead = c.playhead;
        EXPECT_EQ(state->key_button_state(), c.state);
    }
}

TEST_F(Keyframes, TheKeyframeButtonKeysEverythingThenRemovesWhatIsAtThePlayhead) {
    open(cuts({cut_with(0, 4, R"({"adjust":{"saturation":20,"contrast":0},"transform":{"scaleY":1.2}})")}));
    state->editing.pick.cut = 0;
    state->playhead = 1;

    ASSERT_TRUE(state->toggle_keys_at_playhead());
    const auto& item = state->doc.project.items[0].extra;
    for (const char* name : {"x", "y", "scale", "rotation", "opacity", "scaleY", "adjust.saturation"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(key_count(item, name), 1u);
        EXPECT_NEAR(kavro_render::keys::keys_of(item, name)[0].time, 1, 1e-6);
    }
    EXPECT_EQ(key_count(item, "adjust.contrast"), 0u) << "an adjustment at 0 is not keyed";
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Keyframe on cut 1");
    EXPECT_EQ(state->key_button_state(), "remove");

    ASSERT_TRUE(state->toggle_keys_at_playhead());
    const auto& after = state->doc.project.items[0].extra;
    EXPECT_EQ(key_count(after, "x"), 0u);
    EXPECT_EQ(key_count(after, "adjust.saturation"), 0u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Removed a keyframe from cut 1");
    EXPECT_EQ(steps(), 2u);

    // Off the cut nothing is keyed, and the user is told why.
    state->playhead = 5;
    EXPECT_FALSE(state->toggle_keys_at_playhead());
    EXPECT_EQ(state->messages.back(), "Move the playhead onto it to set a keyframe.");
    EXPECT_EQ(steps(), 2u);
}

TEST_F(Keyframes, KeyingEverythingKeepsExistingKeysAndRefusesAFullValueWhole) {
    // Fifty opacity keys inside the cut: keying a new time would make a 51st.
    open(cuts({cut_with(0, 60, opacity_keys(50, 0.5, 1))}));
    state->editing.pick.cut = 0;
    state->playhead = 0.2;
    EXPECT_EQ(state->key_button_state(), "add");
    EXPECT_FALSE(state->toggle_keys_at_playhead());
    EXPECT_EQ(state->messages.back(), "At most 50 keyframes on one value.");
    EXPECT_EQ(key_count(state->doc.project.items[0].extra, "x"), 0u) << "nothing is keyed when one value is full";
    EXPECT_EQ(steps(), 0u);

    // At a time that already holds an opacity key, the other values are keyed there and the key stays one.
    open(cuts({cut_with(0, 4, R"({"keys":{"opacity":[{"t":0,"v":0.2},{"t":2,"v":0.8}]}})")}));
    ASSERT_TRUE(state->key_everything(Cut{0}));
    const auto& item = state->doc.project.items[0].extra;
    EXPECT_EQ(key_count(item, "opacity"), 2u);
    EXPECT_EQ(key_count(item, "x"), 1u);
}

}  // namespace keyframes_test
