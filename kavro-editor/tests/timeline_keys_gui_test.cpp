// The picked clip's keyframes on the timeline, driven headlessly through real frames: the diamonds on its row, the
// ease menu, the key lanes under it and the curve editor card; results are read from the accessibility tree and
// the document.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "kavro_core/key_values/props.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "support/app_on_project.h"

namespace timeline_keys_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
namespace kf = kavro_editor::editor::timeline::keyframes;
namespace kv = kavro_core::key_values;
using kavro_editor::ui::a11y::Node;

TEST(KeyTimeText, MinutesThenHoursInHundredths) {
    struct Case {
        double t;
        const char* text;
    };
    for (const Case c : {Case{0, "0:00.00"}, Case{-3, "0:00.00"}, Case{65.5, "1:05.50"}, Case{59.999, "1:00.00"},
                         Case{3599.99, "59:59.99"}, Case{3600, "1:00:00.00"}, Case{3725, "1:02:05.00"}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(kf::key_time_text(c.t), c.text);
    }
}

TEST(KeyLaneTable, GroupsNamesAndOrder) {
    struct Case {
        const char* prop;
        const char* group;
        const char* name;
    };
    for (const Case c :
         {Case{"x", "Transform", "X"}, Case{"scaleY", "Transform", "Height"}, Case{"opacity", "Blend", "Opacity"},
          Case{"adjust.colorBoost", "Adjust", "Colour boost"}, Case{"volume", "Audio", "Volume"},
          Case{"chroma.feather", "Chroma key", "Feather edge"}, Case{"filter.strength", "Filter", "Filter strength"},
          Case{"mask.radius", "Mask", "Round corners"}, Case{"intensity", "Transform", "Intensity"},
          Case{"param.p_glow", "Transform", "glow"}}) {
        SCOPED_TRACE(c.prop);
        EXPECT_EQ(kf::group_of(c.prop), c.group);
        EXPECT_EQ(kf::prop_name(c.prop), c.name);
    }
    // Lanes keep the table's order whatever order the keys object has, and leave out what has no lane.
    EXPECT_EQ(kf::lanes_of({"opacity", "param.glow", "volume", "x"}),
              (std::vector<std::string>{"x", "opacity", "volume"}));
}

TEST(CurveEditor, StartCurvesPresetsAndHandleLimits) {
    // An in-out key opens on the "Cubic in-out" preset; a linear one on a straight curve no preset equals.
    const kf::Curve in_out = kf::start_curve(kf::Ease::in_out());
    EXPECT_EQ(kf::presets()[8].name, "Cubic in-out");
    EXPECT_EQ(in_out, kf::presets()[8].curve);
    const kf::Curve linear = kf::start_curve(std::nullopt);
    for (const kf::Preset& p : kf::presets()) {
        EXPECT_NE(p.curve, linear) << p.name;
    }
    EXPECT_EQ(kf::start_curve(kf::Ease::custom(0.1, 0.2, 0.3, 0.4)), (kf::Curve{0.1, 0.2, 0.3, 0.4}));
    struct Case {
        int handle;
        double p, v;
        kf::Curve out;
    };
    const kf::Curve base{0.25, 0.1, 0.75, 0.9};
    for (const Case c :
         {Case{0, 0.5, 2.0, {0.5, 1.25, 0.75, 0.9}}, Case{0, -1, -1, {0, -0.25, 0.75, 0.9}},
          Case{1, 1.4, 0.12345, {0.25, 0.1, 1, 0.123}}, Case{1, 0.66666, 0.5, {0.25, 0.1, 0.667, 0.5}}}) {
        SCOPED_TRACE(testing::Message() << c.handle << " to " << c.p << ", " << c.v);
        EXPECT_EQ(kf::moved_handle(base, c.handle, c.p, c.v), c.out);
    }
    // The thumbnails: "Easing" passes through half height at half way; a custom curve is the Bezier's value.
    EXPECT_DOUBLE_EQ(kf::ease_value(kf::Ease::in_out(), 0.5), 0.5);
    EXPECT_DOUBLE_EQ(kf::ease_value(std::nullopt, 0.3), 0.3);
    EXPECT_EQ(kf::quick_name(kf::Ease::out()), "Ease out");
    EXPECT_EQ(kf::quick_name(kf::Ease::custom(0.1, 0.2, 0.3, 0.4)), "");
}

namespace {

// The fixture project with its first cut picked and its opacity keyed at 0.5 s (1), 1.5 s (0.2) and 3 s (0.6).
struct Keys : support::AppOnProject {
    const details::Target cut{details::Cut{0}};

    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        state->editing.snapping = false;
        state->editing.pick = {};
        state->editing.pick.cut = 0;
        state->seek(0.5);
        ASSERT_TRUE(state->toggle_prop_key(cut, "opacity"));
        for (const auto& [t, v] : {std::pair{1.5, 0.2}, std::pair{3.0, 0.6}}) {
            state->seek(t);
            const std::pair<std::string, double> value{"opacity", v};
            ASSERT_TRUE(state->write_values(cut, {&value, 1}, "Opacity", ""));
        }
        frame();
        frame();
        ASSERT_TRUE(preview_settled());
    }

    [[nodiscard]] const Node* node(std::string_view label) const { return support::last_node(app->a11y(), label); }
    [[nodiscard]] kv::Keys opacity() const {
        const auto item = state->key_item(cut);
        return item ? kv::keys_of(item->values, "opacity") : kv::Keys{};
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string last_step() const { return state->editing.history.undo_steps().back().label; }
    [[nodiscard]] double opacity_at(double t) {
        state->seek(t);
        const auto shown = state->shown_extra(cut);
        return shown && shown->contains("opacity") ? shown->at("opacity").to_number<double>() : -1;
    }

    void click_node(std::string_view label) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    void right_click_node(std::string_view label) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frame();
        window.set_button(1, true);
        frame();
        window.set_button(1, false);
        frame();
    }
    void drag_node(std::string_view label, float dx, float dy = 0) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        const float x0 = n->bounds.center_x();
        const float y0 = n->bounds.center_y();
        window.move_pointer(x0, y0);
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 4; ++i) {
            window.move_pointer(x0 + dx * static_cast<float>(i) / 4, y0 + dy * static_cast<float>(i) / 4);
            frame();
        }
        window.set_button(0, false);
        frame();
        frame();
    }
};

}  // namespace

TEST_F(Keys, ThreeKeysShowThreeDiamondsThatSeekAndMoveAsOneStep) {
    ASSERT_EQ(opacity().size(), 3u);
    for (const char* label : {"Keyframe at 0:00.50", "Keyframe at 0:01.50", "Keyframe at 0:03.00"}) {
        EXPECT_NE(node(label), nullptr) << label;
    }
    // A click seeks to the key and changes nothing.
    const std::size_t before = steps();
    click_node("Keyframe at 0:01.50");
    EXPECT_NEAR(state->playhead, 1.5, 1e-9);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(state->editing.pick.cut, std::optional<std::size_t>(0)) << "a press on a diamond is not the lanes'";

    // A drag moves the key half a second later on the frame grid, as one step.
    drag_node("Keyframe at 0:01.50", static_cast<float>(0.5 * state->zoom));
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(last_step(), "Moved a keyframe of cut 1");
    const kv::Keys moved = opacity();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_NEAR(moved[1].time, 2.0, 1.0 / 30 + 1e-9);
    EXPECT_NEAR(std::round(moved[1].time * 30), moved[1].time * 30, 1e-6) << "on the frame grid";
    EXPECT_NE(node("Keyframe at 0:02.00"), nullptr);

    // A drag released where it began makes no step.
    drag_node("Keyframe at 0:03.00", 0.1f);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Keys, TheDiamondsEaseMenuEasesTheSegmentThePreviewShows) {
    const double linear = opacity_at(1.0);
    EXPECT_NEAR(linear, 0.6, 0.011);
    frame();
    right_click_node("Keyframe at 0:00.50");
    ASSERT_NE(node("Ease out"), nullptr) << "the ease menu opens";
    const std::size_t before = steps();
    click_node("Ease out");
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(last_step(), "Changed a keyframe's curve on cut 1");
    EXPECT_EQ(opacity()[0].ease, kf::Ease::out());
    EXPECT_EQ(node("Ease out"), nullptr) << "the menu closes after a choice";
    // Half way between the keys the value has gone 87.5 % of the way, as an ease-out curve does.
    EXPECT_NEAR(opacity_at(1.0), 1 + (0.2 - 1) * 0.875, 0.011);

    // Choosing the ease the key has records nothing; "Delete keyframe" removes every key at that time.
    frame();
    right_click_node("Keyframe at 0:00.50");
    click_node("Ease out");
    EXPECT_EQ(steps(), before + 1);
    right_click_node("Keyframe at 0:00.50");
    click_node("Delete keyframe");
    EXPECT_EQ(last_step(), "Removed a keyframe from cut 1");
    EXPECT_EQ(opacity().size(), 2u);
}

TEST_F(Keys, TheKeyLanesPickEaseCurveAndDeleteAKey) {
    EXPECT_EQ(node("Keyframes under the clip"), nullptr) << "the lanes are off until asked for";
    state->key_lanes = true;
    frame();
    frame();
    ASSERT_NE(node("Keyframes under the clip"), nullptr);
    ASSERT_NE(node("Opacity at 0:01.50"), nullptr);
    {
        // The panel takes room of its own: the row under the clip's starts below it.
        frame();
        const auto* panel = node("Keyframes under the clip");
        ASSERT_NE(panel, nullptr);
        const auto& last = *state->timeline_view.last;
        const double below = last.origin.second + last.layout.voice.top;
        EXPECT_GE(below, panel->bounds.max_y) << "the voice row is not covered by the key lanes";
        EXPECT_GT(panel->bounds.max_y, last.origin.second + last.layout.main.top + last.layout.main.height);
    }
    click_node("Opacity at 0:01.50");
    ASSERT_TRUE(state->timeline_view.keys.picked);
    EXPECT_EQ(state->timeline_view.keys.picked->prop, "opacity");

    // A quick ease from the header.
    const std::size_t before = steps();
    click_node("Easing");
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(opacity()[1].ease, kf::Ease::in_out());
    frame();
    EXPECT_NE(node("Opacity at 0:01.50 \u00b7 Easing"), nullptr);

    // The curve editor opens on the key's curve; a preset writes its four numbers.
    click_node("Custom curve");
    ASSERT_TRUE(state->timeline_view.keys.curve_open);
    ASSERT_NE(node("Back out"), nullptr);
    click_node("Back out");
    ASSERT_EQ(steps(), before + 2);
    ASSERT_TRUE(opacity()[1].ease);
    EXPECT_EQ(opacity()[1].ease->points, (std::array<double, 4>{0.34, 1.5, 0.64, 1}));
    // The preview follows the curve: half way from 1.5 s to 3 s.
    const double expected = 0.2 + (0.6 - 0.2) * kavro_core::keyframes::cubic_bezier({0.34, 1.5, 0.64, 1}, 0.5);
    EXPECT_NEAR(opacity_at(2.25), expected, 0.011);
    state->seek(1.5);
    frame();

    // Dragging a handle is one step however many frames it lasts (it comes later than the preset's fold window).
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    state->clock = [later] { return later; };
    drag_node("Curve handle 1", -20, 30);
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(last_step(), "Changed a keyframe's curve on cut 1");
    EXPECT_NE(opacity()[1].ease->points[0], 0.34);

    // Delete takes the picked key only, never the picked clip.
    const std::size_t cuts = state->doc.project.items.size();
    window.press_combo(drive, "Delete");
    frame();
    EXPECT_EQ(opacity().size(), 2u);
    EXPECT_EQ(state->doc.project.items.size(), cuts);
    EXPECT_EQ(last_step(), "Removed a keyframe from cut 1");
    EXPECT_FALSE(state->timeline_view.keys.picked);
    EXPECT_FALSE(state->timeline_view.keys.curve_open) << "the card closes with the pick";
}

TEST_F(Keys, ALaneKeyDragsWithinTheClipAndGroupsFold) {
    state->key_lanes = true;
    frame();
    frame();
    const std::size_t before = steps();
    // Far past the clip's end: the key stops on the clip's last frame.
    drag_node("Opacity at 0:03.00", 4000);
    ASSERT_EQ(steps(), before + 1);
    const auto item = state->key_item(cut);
    ASSERT_TRUE(item);
    const double last = opacity().back().time;
    EXPECT_LE(last, item->end - item->start + 1e-9);
    EXPECT_GT(last, 3.0);
    ASSERT_TRUE(state->timeline_view.keys.picked);
    EXPECT_NEAR(state->timeline_view.keys.picked->time, last, 1e-9);

    // The group header folds its lanes away and back.
    click_node("Blend");
    frame();
    EXPECT_EQ(node(std::string("Opacity at ") + kf::key_time_text(0.5)), nullptr);
    click_node("Blend");
    frame();
    EXPECT_NE(node(std::string("Opacity at ") + kf::key_time_text(0.5)), nullptr);
}

// Keys at the clip's start once stood over the lanes' names ("X" and "Y" hidden, "Scale" read "\u25c6cale"): each name
// is read whole beside its row, clear of every key.
TEST_F(Keys, TheLanesNamesStayClearOfTheKeysAtTheClipsStart) {
    state->seek(0);
    for (const char* prop : {"x", "y", "scale"}) ASSERT_TRUE(state->toggle_prop_key(cut, prop)) << prop;
    state->key_lanes = true;
    frame();
    frame();
    frame();
    std::vector<kavro_editor::ui::Rect> keys;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == kavro_editor::ui::a11y::Role::Button && n.label.find(" at 0:") != std::string::npos) {
            keys.push_back(n.bounds);
        }
    }
    ASSERT_GE(keys.size(), 6U) << "the keys of the four lanes and the clip's diamonds";
    const auto& tracks = *state->timeline_view.last;
    for (const char* name : {"X", "Y", "Scale", "Opacity"}) {
        SCOPED_TRACE(name);
        const Node* shown = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == name && n.role == kavro_editor::ui::a11y::Role::Label) shown = &n;
        }
        ASSERT_NE(shown, nullptr) << "the lane's name is shown";
        EXPECT_GE(shown->bounds.min_y, tracks.lanes.min_y) << "in the timeline";
        EXPECT_LE(shown->bounds.max_y, tracks.lanes.max_y);
        for (const auto& k : keys) {
            EXPECT_FALSE(shown->bounds.overlaps(k)) << "a key stands over the name";
        }
    }
}

// Keys stored at one time (a hand-edited or damaged file) draw one diamond and two lane keys; each delete from the
// diamond's menu takes one of them, and the diamond stays until both are gone.
TEST_F(Keys, KeysAtEqualTimesDrawAndDeleteTogether) {
    auto item = state->key_item(cut);
    ASSERT_TRUE(item);
    kavro_core::json::Array list;
    for (const double v : {0.2, 0.8, 0.5}) {
        list.push_back(kavro_core::json::Object{{"t", v == 0.5 ? 3.0 : 1.0}, {"v", v}});
    }
    item->values["keys"] = kavro_core::json::Object{{"opacity", std::move(list)}};
    ASSERT_TRUE(state->edit({.label = "Keys"}, EditorState::key_put(cut, std::move(item->values))));
    state->key_lanes = true;
    frame();
    frame();
    std::size_t diamonds = 0;
    std::size_t lane_keys = 0;
    for (const auto& n : app->a11y().nodes()) {
        diamonds += n.label == "Keyframe at 0:01.00" ? 1 : 0;
        lane_keys += n.label == "Opacity at 0:01.00" ? 1 : 0;
    }
    EXPECT_EQ(diamonds, 1u);
    EXPECT_EQ(lane_keys, 2u);
    for (const std::size_t left : {2u, 1u}) {
        SCOPED_TRACE(left);
        frame();
        right_click_node("Keyframe at 0:01.00");
        click_node("Delete keyframe");
        ASSERT_EQ(opacity().size(), left);
    }
    EXPECT_DOUBLE_EQ(opacity()[0].time, 3.0);
    frame();
    EXPECT_EQ(node("Keyframe at 0:01.00"), nullptr);
}

}  // namespace timeline_keys_gui_test
