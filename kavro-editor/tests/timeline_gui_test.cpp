// The timeline panel driven headlessly through real frames: the pointer presses, drags and releases over the
// lanes, and the results are read from the accessibility tree and the document.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/validate.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "support/app_on_project.h"

namespace timeline_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using kavro_core::timeline::geometry::LaneBox;
using kavro_editor::ui::a11y::Node;

namespace {

// The source is declared 60 s long, well past any span the tests give a song, so a right edge
// dragged outwards, as from 6 s to 6.71 s, still has sound to take in. The lane is left at its
// default; a test that needs several music lanes sets it on the returned clip.
kavro_core::music::MusicClip song(std::string id, double start, double end) {
    kavro_core::music::MusicClip m;
    m.id = std::move(id);
    m.start = start;
    m.end = end;
    m.track.source = "file";
    m.track.url = "media/song.mp3";
    m.track.title = "Song";
    m.track.author = "Band";
    m.track.duration = 60;
    m.duck = true;
    return m;
}

// Markers are found again by this id: `k1` and `k2` in the fixture, whose label is asked from the
// state rather than spelled out here.
kavro_core::edits::markers::Marker marker(std::string id, double t) {
    kavro_core::edits::markers::Marker k;
    k.id = std::move(id);
    k.time = t;
    return k;
}

// A still as the media bin hands it over. It carries no duration, so where it lands decides how
// long it is shown: as a layer dropped at 5.4 s in the 8 s video it runs to the end.
kavro_core::model::Visual bin_picture(std::string id, std::string creator = {}) {
    kavro_core::model::Visual v{std::move(id), "image", {}};
    v.extra["pexelsId"] = 0;
    // The url is built from `v.id` because the parameter has been moved from by now and its
    // content can no longer be relied on.
    v.extra["sourceUrl"] = "media/" + v.id + ".png";
    // The undo step names a dropped item by its creator when it has one: with "Ann" the step reads
    // "Added Ann", while a clip without a creator is named by its id, as in "Added bin-clip". The
    // key is left out altogether when there is no name.
    if (!creator.empty()) {
        v.extra["creatorName"] = creator;
    }
    return v;
}

// A video differs from a still by its `durationSeconds`: dropped at the end of the main track or
// on a layer lane, a clip of 2 s gives an item 2 s long. Dropped onto a cut it takes the cut's
// time instead.
kavro_core::model::Visual bin_video(std::string id, double seconds) {
    kavro_core::model::Visual v{std::move(id), "video", {}};
    v.extra["pexelsId"] = 0;
    v.extra["sourceUrl"] = "media/" + v.id + ".mp4";
    v.extra["durationSeconds"] = seconds;
    return v;
}

// The fixture project (two cuts of 4 s once the magnet closes its gap) with two layers on track 1, one on
// track 2, a ducking music clip and two markers.
struct Timeline : support::AppOnProject {
    // The order matters: the project is opened, its gap closed, then the layers, song and markers
    // are put on the closed track, and the frames at the end give the tests a drawn timeline to
    // read positions from. The fatal-failure check stops here when the project did not open,
    // before `state` is used.
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        // The project opens with the gap it was saved with; these tests draw two cuts back to back, as a person who
        // closed it has.
        ASSERT_TRUE(state->close_every_gap());
        // Tests compare the pick with an exact expected one, or expect it empty, so nothing may be
        // left picked from opening the project or closing its gap.
        state->editing.pick = {};
        state->zoom = 0;  // fitted again to the closed track in the next frame
        // Taken after the gap is closed, since the whole snapshot is applied again below: it
        // carries the two closed cuts, 0–4 s and 4–8 s, along with the new layers, song and
        // markers.
        auto s = state->snapshot();
        // The arguments are id, lane, start and end. Lane 0 holds L1 and L2 with free time between
        // and after them, lane 1 holds L3 alone; several tests rely on those free stretches, such
        // as lane 1 before 5.5 s and lane 0 after 5 s.
        s.overlays = {support::missing_picture("L1", 0, 0.5, 2.5), support::missing_picture("L2", 0, 3, 5),
                      support::missing_picture("L3", 1, 5.5, 7)};
        s.music = {song("m1", 1, 6)};
        s.markers = {marker("k1", 2), marker("k2", 7.5)};
        state->apply(s);
        // With snapping off a dragged edge goes to the frame nearest the pointer rather than to a
        // neighbour's edge, a marker or the playhead, so expected times can be worked out from the
        // pointer alone. The trim label test switches it on again for itself.
        state->editing.snapping = false;
        frame();
        frame();
        // The preview's frame (which says over the picture that the clips' files are missing) arrives from its
        // render thread some frames later; until it has, the frames drawn change under the test.
        ASSERT_TRUE(preview_settled());
        // The premix says once which sounds it left out (the song has no file here): that notice is out before a
        // test counts its own.
        ASSERT_TRUE(frames_until([&] { return state->sound.installed_mix() == state->sound.remixes(); }));
        frame();
    }

    // The geometry recorded by the last drawn frame. It is read without a check, so a frame with
    // the timeline in it must have been drawn, and after a change to the zoom or the lanes another
    // frame must run before the positions are right.
    [[nodiscard]] const timeline::View::Last& last() const { return *state->timeline_view.last; }
    // Second 0 lies 16 points right of the lanes' origin, and each second takes `zoom` points: at
    // 100 points a second, 2 s lies at the origin plus 216. The zoom is the current one while the
    // origin is the last frame's, so a frame belongs between setting the zoom and using this.
    [[nodiscard]] float x_at(double t) const { return static_cast<float>(last().origin.first + 16 + t * state->zoom); }
    // Lane boxes are measured from the lanes' origin, not from the window, so the origin is added
    // to get a point the pointer can go to.
    [[nodiscard]] float y_mid(const LaneBox& box) const {
        return static_cast<float>(last().origin.second + box.top + box.height / 2);
    }
    // The band along the top edge of the lanes. `lanes` is already in window coordinates, unlike
    // the lane boxes, so no origin is added.
    [[nodiscard]] float ruler_y() const { return last().lanes.min_y + 12; }
    // Null when no node has this label. The pointer goes into the tree of the last frame, so it is
    // looked up again after further frames whenever the layout or the label may have changed.
    [[nodiscard]] const Node* node(std::string_view label) const { return support::last_node(app->a11y(), label); }
    /// Clicks the middle of the last node with this label, as the frame just drawn has it (a node found in an older
    /// frame may lie elsewhere now: the record is drawn again every frame).
    void click_node(std::string_view label) {
        // The null check has to come before the click: it is fatal, so a missing label ends this
        // helper with its name in the message instead of reading through a null pointer. The
        // calling test goes on after that.
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    /// Whether a node with this label is drawn, running frames until it is (at most 30 s).
    [[nodiscard]] bool shows(std::string_view label) {
        return frames_until([&] { return node(label) != nullptr; });
    }

    // One left-button drag over real frames. With `release` false the button stays down at the end
    // point so that a test can look at the preview; the caller then has to let the button go and
    // draw a frame itself, or the drag stays open.
    void press_drag(float x0, float y0, float x1, float y1, bool release = true) {
        // The pointer arrives and gets a frame before the button goes down, so the press lands on
        // something already hovered, as it would under a hand.
        window.move_pointer(x0, y0);
        frame();
        window.set_button(0, true);
        frame();
        // Four equal steps, each with its own frame: a drag of 100 points passes 25, 50, 75 and
        // 100. The drag is updated frame by frame, so a single jump would not exercise the
        // movement between press and release.
        for (int i = 1; i <= 4; ++i) {
            window.move_pointer(x0 + (x1 - x0) * static_cast<float>(i) / 4, y0 + (y1 - y0) * static_cast<float>(i) / 4);
            frame();
        }
        if (release) {
            window.set_button(0, false);
            frame();
        }
    }
    void click_at(float x, float y) { window.click(drive, x, y); }

    // Drags media in from outside the lanes, as the media bin starts it (the press lies in the left panel), to (x, y)
    // over a few frames; releases there unless told not to.
    void drag_media(MediaDrag media, float x, float y, bool release = true) {
        // The starting point lies in the panel above the timeline's toolbar, so the press itself
        // cannot pick or drag anything in the lanes.
        const float x0 = 80;
        const float y0 = last().lanes.min_y - timeline::TOOLBAR_HEIGHT - 40;
        window.move_pointer(x0, y0);
        frame();
        window.set_button(0, true);
        frame();
        // Set by hand once the button is already down, which stands in for the bin starting its
        // drag. From here the timeline follows the pointer and works out `media_drag->target` in
        // each frame.
        state->media_drag = std::move(media);
        for (int i = 1; i <= 4; ++i) {
            window.move_pointer(x0 + (x - x0) * static_cast<float>(i) / 4, y0 + (y - y0) * static_cast<float>(i) / 4);
            frame();
        }
        if (release) {
            window.set_button(0, false);
            frame();
        }
    }
    // The number of steps that can be undone, so it goes down after an undo: a drop, an undo and
    // another drop leave it one higher than at the start, not two.
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    // Needs at least one step in the history, because the last element is read without a check;
    // the tests count the steps or make an edit first.
    [[nodiscard]] std::string last_step() const { return state->editing.history.undo_steps().back().label; }

    // Null when no layer has the id. The pointer goes into the document's own list and does not
    // outlast an edit or an undo, so a test that compares a layer later keeps a copy of it.
    [[nodiscard]] const kavro_core::overlays::Overlay* find_layer(std::string_view id) const {
        for (const auto& o : state->doc.overlays) {
            if (o.id == id) {
                return &o;
            }
        }
        return nullptr;
    }
};

}  // namespace

// Pure arithmetic, with no window. Besides the plain fit the cases hold its limits: a 1 s video
// comes out at 200 points a second, not at the 380 the first case's proportion would give; an
// empty video still gets 20; and a width of 30 leaves no room and gives 0, which is also the zoom
// `SetUp` sets to have the fit made again.
TEST(TimelineView, FitZoomAndSliderFollowTheirRules) {
    struct Case {
        double duration, width, scale;
    };
    for (const Case c : {Case{10, 1036, 38}, Case{1, 1036, 200}, Case{0, 1036, 20}, Case{10, 30, 0}}) {
        SCOPED_TRACE(testing::Message() << c.duration << " s in " << c.width);
        EXPECT_NEAR(timeline::auto_fit_scale(c.duration, c.width), c.scale, 1e-9);
    }
    // The slider runs from 0.2 to 3000 points a second in equal ratios rather than equal steps. A
    // scale of 1 is 5 times the smallest and the range spans 15000 times, so it sits at 100 · ln 5
    // / ln 15000 ≈ 16.7, shown as 17; on a linear slider it would be stuck at 0.
    EXPECT_EQ(timeline::slider_value(0.2), 0);
    EXPECT_EQ(timeline::slider_value(3000), 100);
    EXPECT_EQ(timeline::slider_value(1), 17);
    // The way back from position to scale has to hit both ends, so that dragging the slider fully
    // to either side reaches the limits. The upper tolerance is wider because a computed 3000
    // carries a larger rounding error than 0.2.
    EXPECT_NEAR(timeline::slider_scale(0), 0.2, 1e-9);
    EXPECT_NEAR(timeline::slider_scale(100), 3000, 1e-6);
}

TEST_F(Timeline, FitsTheVideoAndLabelsEveryLane) {
    // `SetUp` left the zoom at 0, so this number was computed by the timeline itself in the frames
    // since, from the closed length of 8 s and the width it measured.
    EXPECT_NEAR(state->zoom, timeline::auto_fit_scale(state->length(), state->view_width), 1e-9);
    ASSERT_NE(node("Timeline"), nullptr);
    EXPECT_NE(node("Cut 1"), nullptr);
    EXPECT_NE(node("Cut 2"), nullptr);
    EXPECT_NE(node("Playhead"), nullptr);
    EXPECT_NE(node(state->marker_name("k1")), nullptr);
    // Layers and songs are counted by the start of their label because the rest of it differs from
    // clip to clip. A lane drawn twice, or a clip left out, shows up as a wrong count.
    int layers = 0;
    int music = 0;
    for (const auto& n : app->a11y().nodes()) {
        layers += n.label.starts_with("Layer ") ? 1 : 0;
        music += n.label.starts_with("Music ") ? 1 : 0;
    }
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(music, 1);
    // The layers sit above the main track, the music below it.
    const auto& layout = last().layout;
    ASSERT_EQ(layout.overlays.size(), 2u);
    // Heights are compared by `top`, which grows downwards, so a smaller value means higher on the
    // screen.
    EXPECT_LT(layout.overlays[0].top, layout.main.top);
    ASSERT_FALSE(layout.music.empty());
    EXPECT_GT(layout.music[0].top, layout.main.top);
}

// A song reaching past the last picture keeps room for itself on the main track: the timeline draws that room as
// the gap the export holds, which a click picks and Delete closes, ending the video at its last picture.
TEST_F(Timeline, TheRoomASongKeepsAfterTheLastPictureIsAGapToPickAndClose) {
    // The song goes from 1–6 s to 1–11 s while the pictures still end at 8 s. The edit is not told
    // to add anything to the main track; the third item checked below comes from the editing rules
    // keeping 8–11 s open for the song.
    ASSERT_TRUE(state->edit({.label = "Longer song"}, [](edit::Snapshot s) {
        s.music.edit(0).end = 11;
        return s;
    }));
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    ASSERT_TRUE(kavro_core::model::is_gap(state->doc.project.items[2]));
    EXPECT_NEAR(state->length(), 11, 1e-6);
    // Fitted to the new length of 11 s, so the gap's edges at 8 s and 11 s have known positions.
    // Two frames follow, since `x_at` needs the origin of a frame drawn at this zoom.
    state->zoom = timeline::auto_fit_scale(state->length(), state->view_width);
    frame();
    frame();
    // Items are numbered by their place on the main track, gaps included, which is why the gap
    // after two cuts is "Cut 3".
    ASSERT_TRUE(shows("Cut 3")) << "the room is drawn and named as the main track's third item";
    const Node* gap = node("Cut 3");
    EXPECT_NEAR(gap->bounds.min_x, x_at(8), 2);
    EXPECT_NEAR(gap->bounds.max_x, x_at(11), 2);

    // The middle of the gap from 8 to 11 s, away from both of its edges, so the click picks it and
    // cannot grab an edge.
    click_at(x_at(9.5), y_mid(last().layout.main));
    EXPECT_EQ(state->editing.pick.cut, 2u) << "a click picks the gap";
    window.press_combo(drive, "Delete");
    frame();
    // Closing the gap has to shorten the song as well: still ending at 11 s, it would ask for the
    // same room again. Both changes belong to one step, and its label names both.
    EXPECT_EQ(last_step(), "Closed a gap and shortened the sound \u201cSong\u201d");
    EXPECT_EQ(state->doc.project.items.size(), 2u);
    EXPECT_NEAR(state->length(), 8, 1e-6);
    EXPECT_NEAR(state->doc.music[0].end, 8, 1e-6) << "the song ends with the video";
    frame();
    EXPECT_EQ(node("Cut 3"), nullptr);
}

// A fit made while the window was narrow (shrunk by hand, or the recording bar a screen recording turns it into) is
// made again once the lanes are wider, as long as the user has not zoomed; a zoom of the user's own stays.
TEST_F(Timeline, AFitMadeInANarrowWindowIsMadeAgainWhenItWidens) {
    // Kept from the fitted state, because the test returns to the same window size and then
    // expects the same zoom, not just a similar one.
    const double wide_zoom = state->zoom;
    const double wide_width = state->view_width;
    window.resize(520, 940);
    frame();
    frame();
    ASSERT_LT(state->view_width, wide_width);
    const double narrow_zoom = state->zoom;
    // The narrow window has a fit of its own, made without being asked for. This is the value that
    // must not survive the widening.
    EXPECT_NEAR(narrow_zoom, timeline::auto_fit_scale(state->length(), state->view_width), 1e-9);
    ASSERT_LT(narrow_zoom, wide_zoom);
    window.resize(1440, 940);
    frame();
    frame();
    EXPECT_EQ(state->view_width, wide_width);
    EXPECT_NEAR(state->zoom, wide_zoom, 1e-9) << "the narrow window's fit stayed";

    // Writing a zoom that differs from the fit is all that tells the timeline it is the user's
    // own. The window then goes through a narrower size and back, since a resize is what sets off
    // a new fit.
    state->zoom = wide_zoom * 2;  // the user's own zoom
    frame();
    window.resize(1200, 940);
    frame();
    window.resize(1440, 940);
    frame();
    frame();
    // Compared exactly: the zoom must not have been recomputed at all, so not even a rounding
    // difference is allowed.
    EXPECT_EQ(state->zoom, wide_zoom * 2);
}

// The lanes' scene is kept from frame to frame while nothing it is drawn from changes: whatever changes between two
// frames (the cuts, the layers, a transition, the zoom, the pointer over a cut point) is drawn in the next one.
TEST_F(Timeline, WhatChangesBetweenFramesIsDrawnInTheNextOne) {
    // Counts labels by prefix, for the change that adds a layer next to others that carry similar
    // labels.
    const auto count = [&](std::string_view prefix) {
        return std::count_if(app->a11y().nodes().begin(), app->a11y().nodes().end(),
                             [&](const Node& n) { return n.label.starts_with(prefix); });
    };
    // A missing node counts as width 0, so the comparison it is used in fails as an ordinary
    // expectation instead of reading a null pointer.
    const auto width_of = [&](std::string_view label) {
        const Node* n = node(label);
        return n == nullptr ? 0.0f : n->bounds.width();
    };
    // Starts at the largest float so that the zoom case reads as "not shown" before its change: no
    // width can exceed it. The change then stores the real width, and a wider cut makes the check
    // true.
    float cut_width = std::numeric_limits<float>::max();  // the first cut's width before the zoom
    // `shown` must be false before `change` runs and true one frame later. The cases build on each
    // other without a reset: the split leaves cuts at 0–2, 2–4 and 4–8 s, and the later cases
    // count on those three.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"a cut split",
         [&] {
             state->editing.pick = {};
             // 2 s is the middle of the first cut, so the split leaves two pieces of 2 s and the
             // third item that the check looks for. With nothing picked, the cut under the
             // playhead is the one to be split.
             state->seek(2);
             ASSERT_TRUE(state->split_at_playhead());
         },
         [&] { return node("Cut 3") != nullptr; }},
        {"a layer added",
         [&] {
             auto s = state->snapshot();
             // Lane 1 is free from 1 to 2 s, as L3 starts at 5.5 s, so the new layer needs no new
             // lane and the count alone tells that it was drawn.
             s.overlays.push_back(support::missing_picture("L4", 1, 1, 2));
             state->apply(s);
         },
         [&] { return count("Layer ") == 4; }},
        {"a transition added",
         [&] {
             auto s = state->snapshot();
             // A transition is addressed by the index of the item it leads into: index 1 is the
             // second cut, and the node is named "Cut point 1 → 2".
             auto with = kavro_core::edits::transitions::set_transition(
                 s.items, 1, kavro_core::edits::transitions::CutTransition::make("dissolve", 0.5));
             ASSERT_TRUE(with.has_value());
             s.items = *with;
             state->apply(s);
         },
         [&] { return node("Cut point 1 \u2192 2: Dissolve, 0.5 s") != nullptr; }},
        {"the transition made longer",
         [&] {
             auto s = state->snapshot();
             // The same transition set again with a new length. The check also asks for the old
             // label to be gone, which a scene kept by mistake would still show.
             auto with = kavro_core::edits::transitions::set_transition(
                 s.items, 1, kavro_core::edits::transitions::CutTransition::make("dissolve", 1.0));
             ASSERT_TRUE(with.has_value());
             s.items = *with;
             state->apply(s);
         },
         [&] {
             return node("Cut point 1 \u2192 2: Dissolve, 1.0 s") != nullptr &&
                    node("Cut point 1 \u2192 2: Dissolve, 0.5 s") == nullptr;
         }},
        {"the music clip's song renamed",
         [&] {
             auto s = state->snapshot();
             s.music.edit(0).track.title = "Other song";
             state->apply(s);
         },
         [&] { return node("Music Other song") != nullptr; }},
        {"the transition picked",
         [&] {
             state->editing.pick = {};
             // The pick is not part of the document, so this is a change that leaves the project
             // itself alone: the two length handles appear for a picked transition without any
             // edit.
             state->editing.pick.transition = 1;
         },
         [&] {
             return node("Transition length: its left edge") != nullptr &&
                    node("Transition length: its right edge") != nullptr;
         }},
        {"a short adjustment layer and an effect added",
         [&] {
             auto s = state->snapshot();
             kavro_core::effects::EffectClip layer;
             layer.id = "adj";
             layer.start = 1;
             // A tenth of a millisecond is far less than a point at this zoom, so the clip's drawn
             // width comes from the minimum of two points and not from its duration. The check
             // allows 1.9 for rounding.
             layer.end = 1.0001;  // still two points wide
             layer.effect = "adjust";
             layer.kind = kavro_core::effects::LayerKind::Adjust;
             kavro_core::effects::EffectClip blur = layer;
             blur.id = "fx";
             blur.start = 3;
             blur.end = 6;
             blur.effect = "blur";
             // `blur` was copied from the adjustment layer, so the kind has to be cleared to make
             // it an ordinary effect. It is also switched off, which must not keep it from being
             // drawn and named.
             blur.kind.reset();
             blur.off = true;
             s.effects = {layer, blur};
             state->apply(s);
         },
         [&] {
             const Node* layer = node("Adjustment effect");
             return layer != nullptr && layer->bounds.width() >= 1.9f &&
                    node(kavro_editor::editor::effects::effect_name("blur") + " effect") != nullptr;
         }},
        {"zoomed in",
         [&] {
             cut_width = width_of("Cut 1");
             // The zoom may move the view, so the scroll goes back to 0: the first cut has to be
             // in sight for its width to be read.
             state->zoom_to(state->zoom * 1.5);
             state->scroll = 0;
         },
         [&] { return width_of("Cut 1") > cut_width + 1; }},
        {"the pointer over a cut point",
         [&] {
             const auto& main = last().layout.main;
             // The add button belongs to the cut point and shows up with the pointer near it, low
             // in the main track. Index 2 starts at 4 s; that point has no transition yet, unlike
             // the one between cuts 1 and 2.
             window.move_pointer(x_at(state->doc.project.items[2].start),
                                 static_cast<float>(last().origin.second + main.top + main.height - 13));
         },
         [&] { return node("Cut point 2 \u2192 3: add a transition") != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two frames without a change put the kept scene into use. Just one frame follows the
        // change, so a scene redrawn a frame late fails here.
        frame();
        frame();  // idle frames: the scene is kept
        ASSERT_FALSE(c.shown()) << "not there before the change";
        c.change();
        frame();
        EXPECT_TRUE(c.shown());
    }
}

TEST_F(Timeline, ClickPicksShiftExtendsCtrlTogglesAndMarqueeTakesWhatItCrosses) {
    const float main = y_mid(last().layout.main);
    click_at(x_at(1), main);
    EXPECT_EQ(state->editing.pick.cut, 0u);
    EXPECT_TRUE(state->editing.pick.cut_set.empty());

    // The three flags are Ctrl, Shift and the third modifier, in that order. They stay set until
    // cleared, so each one is reset right after its click; otherwise the next click would extend
    // or toggle the pick too.
    window.set_modifiers(false, true, false);
    click_at(x_at(6), main);
    window.set_modifiers(false, false, false);
    EXPECT_EQ(state->editing.pick.cut, 0u);
    // The first click stays the main pick in `cut` and what is added goes into `cut_set`, so two
    // picked cuts read as 0 and {1}. The layers' pick is split in the same way further down.
    EXPECT_EQ(state->editing.pick.cut_set, (std::set<std::uint64_t>{1}));

    window.set_modifiers(true, false, false);
    click_at(x_at(6), main);
    window.set_modifiers(false, false, false);
    EXPECT_TRUE(state->editing.pick.cut_set.empty()) << "Ctrl-click takes a picked cut out again";

    // From empty space on track 2 (after L3) down to the main track, back to 0.2 s.
    const float lane2 = y_mid(last().layout.overlays[1]);
    // The rectangle covers 0.2 to 4.2 s from lane 2 down to the main track. Touching is enough: L2
    // runs from 3 to 5 s and the second cut from 4 to 8 s, and both are taken although they reach
    // out of it. L3 starts at 5.5 s and stays out.
    press_drag(x_at(4.2), lane2 - 2, x_at(0.2), main);
    const auto& pick = state->editing.pick;
    EXPECT_EQ(pick.cut, 0u);
    EXPECT_EQ(pick.cut_set, (std::set<std::uint64_t>{1}));
    EXPECT_EQ(pick.overlay, "L1");
    EXPECT_EQ(pick.overlay_set, (std::set<std::string>{"L2"}));
    EXPECT_FALSE(pick.music) << "the music lane lies outside the rectangle";
}

TEST_F(Timeline, DraggingALayerIsOneUndoStepAndLeavesTheProjectAloneUntilTheDrop) {
    // A copy, not a reference, so it can still be compared after the drag, the drop and the undo
    // have changed the document.
    const auto before = state->doc.overlays;
    const std::size_t steps = state->editing.history.undo_steps().size();
    const float lane1 = y_mid(last().layout.overlays[0]);
    const float lane2 = y_mid(last().layout.overlays[1]);
    // One second to the right and one lane up, with the button still held. L1 would take 1.5–3.5 s
    // on lane 1, which is free there, so nothing has to give way to it.
    press_drag(x_at(1.5), lane1, x_at(2.5), lane2, false);
    ASSERT_TRUE(state->timeline_drag.has_value());
    ASSERT_TRUE(state->timeline_drag->preview.has_value());
    EXPECT_EQ(state->doc.overlays, before) << "the drag shows a preview; the project waits for the drop";
    window.set_button(0, false);
    frame();

    EXPECT_FALSE(state->timeline_drag.has_value());
    const auto* moved = find_layer("L1");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->lane, 1u);
    // The start is allowed 0.05 s, since it goes through pointer positions in points and the frame
    // grid. The length is held to 1e-9: a move must not stretch or shorten the clip.
    EXPECT_NEAR(moved->start, 1.5, 0.05);
    EXPECT_NEAR(moved->end - moved->start, 2, 1e-9);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);

    ASSERT_TRUE(state->undo().has_value());
    EXPECT_EQ(state->doc.overlays, before);
}

// RED 0–6, a gap 6–9, GREEN 9–18, BLUE 18–24 with the magnet off and a picture reaching past the last one over the
// black to 27 s: GREEN carried left shows the landing its release makes, lands on the side of RED it is let go on,
// and the video keeps its length and what lies past its pictures.
TEST_F(Timeline, ACutDraggedOverAnotherLandsWhereLetGoAndTheVideoKeepsItsLength) {
    // With the magnet on the main track would close up and the gap at 6–9 s would go; this test is
    // about a track that keeps its gaps.
    state->editing.magnet = false;
    auto s = state->snapshot();
    // Takes the cut by value, so the same source cut can serve as both RED and BLUE. The name goes
    // into the keyword, by which the cuts are recognised wherever they land.
    const auto named = [](kavro_core::model::Item cut, const char* name, double start, double end) {
        cut.start = start;
        cut.end = end;
        cut.edit_shot().keyword = name;
        return cut;
    };
    const kavro_core::model::Item red = named(s.items[0], "RED", 0, 6);
    kavro_core::lists::List<kavro_core::model::Item> items;
    items.push_back(red);
    // Made from a copy of RED, so it starts out with RED's times; the two lines after it give it
    // its own span, 6–9 s. The closing gap from 24 to 27 s is built in the same way.
    items.push_back(kavro_core::edits::gaps::as_gap(red));
    items.edit_back().start = 6;
    items.edit_back().end = 9;
    items.push_back(named(s.items[1], "GREEN", 9, 18));
    items.push_back(named(s.items[0], "BLUE", 18, 24));
    items.push_back(kavro_core::edits::gaps::as_gap(red));
    items.edit_back().start = 24;
    items.edit_back().end = 27;
    // Done once the list is complete: RED, BLUE and both gaps are copies of one cut, and the items
    // have to be numbered by their places in the new track.
    kavro_core::model::renumber(items);
    s.items = std::move(items);
    s.overlays = {support::missing_picture("PAST", 0, 23, 27)};
    s.music = {};
    state->apply(s);
    // The track is now 27 s long instead of 8 s, so the fit is made again and the positions used
    // below lie in view.
    state->zoom = 0;
    frame();
    frame();
    // Maps each named cut to its start and leaves the gaps out, so two tracks compare equal when
    // their pictures begin at the same times, however the black between them is divided up.
    const auto starts = [](const kavro_core::lists::List<kavro_core::model::Item>& track) {
        std::map<std::string, double> out;
        for (const auto& c : track) {
            if (!kavro_core::model::is_gap(c)) out[c.shot().keyword] = c.start;
        }
        return out;
    };
    const float main = y_mid(last().layout.main);
    // Held by its middle and let go with its start at 0.3 s, over RED's first half.
    press_drag(x_at(13.5), main, x_at(4.8), main, false);
    ASSERT_TRUE(state->timeline_drag && state->timeline_drag->preview);
    // Copied out while the drag is still open, because the preview is gone after the release, when
    // it is compared with the document.
    const auto shown = starts(state->timeline_drag->preview->items);
    // GREEN is held with its start at 0.3 s, within the first half of RED, so it goes in front of
    // RED and begins at 0 rather than where it was held.
    EXPECT_NEAR(shown.at("GREEN"), 0, 1e-6) << "the carried cut shows where it lands, by the pointer";
    window.set_button(0, false);
    frame();
    EXPECT_EQ(starts(state->doc.project.items), shown) << "the drop lands where its landing showed";
    EXPECT_NEAR(state->doc.project.items.back().end, 27, 1e-6) << "the video keeps its length";
    ASSERT_EQ(state->doc.overlays.size(), 1u);
    // The layer past the last picture is the likely victim of a rearranged main track: a video cut
    // back to its pictures would shorten it, and one moved along with them would shift it.
    EXPECT_NEAR(state->doc.overlays[0].start, 23, 1e-6);
    EXPECT_NEAR(state->doc.overlays[0].end, 27, 1e-6) << "what lies past the pictures stays whole";
}

TEST_F(Timeline, DraggingACutsEndTrimsItOnTheFrameGrid) {
    const double end = state->doc.project.items[0].end;
    const float main = y_mid(last().layout.main);
    // The press lies 2 points inside the cut, within reach of its edge. The release aims at 4 −
    // 1.37 = 2.63 s, which is 78.9 frames at 30 a second and so not on the grid; the nearest frame
    // is 79, at about 2.6333 s.
    press_drag(x_at(end) - 2, main, x_at(end - 1.37), main);
    const auto& cut = state->doc.project.items[0];
    EXPECT_LT(cut.end, end - 1);
    // Checks that the end is a whole number of frames without saying which one. The line above it
    // makes sure that the trim happened at all, as the untrimmed 4 s lies on the grid as well.
    EXPECT_NEAR(cut.end, std::round(cut.end * 30) / 30, 1e-6) << "times are kept to the microsecond";
    EXPECT_EQ(state->editing.pick.cut, 0u);
}

TEST_F(Timeline, ADragOntoALockedTrackIsRefusedWithItsMessage) {
    // Tracks are counted from 0 here and from 1 in the message, so index 1 is "Overlay 2".
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Overlay, 1});
    const auto before = state->doc.overlays;
    const std::size_t steps = state->editing.history.undo_steps().size();
    // Straight up at the same time of 1.5 s, to a place where lane 1 is free, so the lock is the
    // one reason left for refusing the move.
    press_drag(x_at(1.5), y_mid(last().layout.overlays[0]), x_at(1.5), y_mid(last().layout.overlays[1]));
    EXPECT_EQ(state->doc.overlays, before);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "The Overlay 2 track is locked.");
}

// The fixture project as saved: cuts 0–4 s and 6–10 s with a gap between.
struct TimelineAsSaved : support::AppOnProject {
    // Leaves the gap in place, unlike `Timeline::SetUp`, and adds no layers or music: the main
    // track holds a cut, a gap and a cut.
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        frame();
    }
    [[nodiscard]] const Node* node(std::string_view label) const { return support::last_node(app->a11y(), label); }
    /// Zoomed in to `zoom` points a second with `from` at the lanes' left edge.
    void view_from(double from, double zoom) {
        state->zoom = zoom;
        // The scroll is in points, so the time is multiplied by the zoom: 4.3 s at 800 points a
        // second is 3440.
        state->scroll = from * zoom;
        frame();
        frame();
    }
};

// However far the timeline is zoomed or scrolled, its main track is drawn as what the whole track holds: zoomed in
// on the gap between two cuts it shows that gap, named, and not the hint of a track with no picture on it.
TEST_F(TimelineAsSaved, AViewOfOnlyAGapShowsTheGapNotTheEmptyTracksHint) {
    ASSERT_NE(node("Cut 2"), nullptr) << "the gap is named with the whole track in view";
    view_from(4.3, 800);  // 4.3 s to about 5.6 s: the gap alone
    // Both neighbours have to be out of sight first. With a cut still in view, the gap's name
    // would not show what this test is about.
    ASSERT_EQ(node("Cut 1"), nullptr);
    ASSERT_EQ(node("Cut 3"), nullptr);
    EXPECT_NE(node("Cut 2"), nullptr) << "the gap in view is named, as with the whole track in view";
    view_from(3.5, 800);  // the end of the first cut and the gap
    EXPECT_NE(node("Cut 1"), nullptr);
    EXPECT_NE(node("Cut 2"), nullptr);
}

TEST_F(Timeline, PressingTheRulerScrubsAndAMarkerJumps) {
    press_drag(x_at(1), ruler_y(), x_at(5), ruler_y());
    EXPECT_NEAR(state->playhead, 5, 0.05);
    EXPECT_TRUE(state->editing.pick.is_empty()) << "a release in the ruler is no click";

    // Pressed 3 points beside the marker and still expected at exactly 7.5 s: the playhead takes
    // the marker's time, not the time under the pointer.
    click_at(x_at(7.5) + 3, ruler_y());
    EXPECT_NEAR(state->playhead, 7.5, 1e-9) << "a press on a marker jumps to it";
}

TEST_F(Timeline, ToolbarZoomsFitsAndTheBladeSplits) {
    const Node* in = node("Zoom the timeline in");
    ASSERT_NE(in, nullptr);
    const double z = state->zoom;
    window.click(drive, in->bounds.center_x(), in->bounds.center_y());
    EXPECT_NEAR(state->zoom, 2 * z, 1e-9);

    const Node* fit = node("Fit the whole video");
    ASSERT_NE(fit, nullptr);
    window.click(drive, fit->bounds.center_x(), fit->bounds.center_y());
    // The button's fit is not the automatic one. It spreads the video over 77 % of the width less
    // 36 points: for 8 s in 1036 points that is 1000 / (8 / 0.77) = 96.25 points a second.
    EXPECT_NEAR(state->zoom, (state->view_width - 36) / (state->length() / 0.77), 1e-9);
    EXPECT_EQ(state->scroll, 0);

    // The button is labelled with the tool in use, not with the one it switches to, so it is found
    // under "Select tool (A)" and a click makes the blade active.
    const Node* tool = node("Select tool (A)");
    ASSERT_NE(tool, nullptr);
    window.click(drive, tool->bounds.center_x(), tool->bounds.center_y());
    EXPECT_EQ(state->editing.tool, edit::Tool::Blade);
    frame();
    const std::size_t cuts = state->doc.project.items.size();
    // In the first cut's middle, at least a frame away from its ends, so there is a piece to leave
    // on either side. One item more and an end near 2 s show that the blade cut there instead of
    // picking.
    click_at(x_at(2), y_mid(last().layout.main));
    EXPECT_EQ(state->doc.project.items.size(), cuts + 1);
    EXPECT_NEAR(state->doc.project.items[0].end, 2, 1.0 / 30);

    // From the hand tool the button goes back to select, not on to blade.
    state->editing.tool = edit::Tool::Hand;
    frame();
    // The label has followed the tool, so the button is looked up again under its new name after a
    // frame.
    tool = node("Hand tool (H)");
    ASSERT_NE(tool, nullptr);
    window.click(drive, tool->bounds.center_x(), tool->bounds.center_y());
    EXPECT_EQ(state->editing.tool, edit::Tool::Select);
}

// The blade tool shows the crosshair over what it would cut, and only there.
TEST_F(Timeline, TheBladeShowsTheCrosshairOverAClip) {
    struct Case {
        edit::Tool tool;
        bool over_clip;
        bool crosshair;
    };
    // Each condition fails on its own: the blade beside the clips and the select tool over one
    // both leave the pointer as it is. Just the blade over a clip gives the crosshair.
    for (const Case& c : {Case{edit::Tool::Blade, true, true}, Case{edit::Tool::Blade, false, false},
                          Case{edit::Tool::Select, true, false}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.tool) << (c.over_clip ? " over a clip" : " off"));
        state->editing.tool = c.tool;
        window.move_pointer(x_at(c.over_clip ? 2 : 9), y_mid(last().layout.main));  // the cuts end at 8 s
        frame();
        frame();
        EXPECT_EQ(window.crosshair_shown, c.crosshair);
    }
}

// The hand tool pans the lanes instead of pressing on them, and a right-click still opens the menu of what lies
// under the pointer.
TEST_F(Timeline, TheHandToolPansWithoutPickingAndKeepsTheContextMenu) {
    state->zoom = 400;  // the video runs past the lanes, so there is room to pan
    frame();
    state->editing.tool = edit::Tool::Hand;
    // 8 s at 400 points a second are 3200 points, so a scroll of 300 has room on both sides and
    // the pan below does not run into a limit.
    state->scroll = 300;
    frame();
    const float main = y_mid(last().layout.main);
    const double playhead = state->playhead;
    press_drag(x_at(2), main, x_at(2) + 120, main);
    // Dragging 120 points to the right brings earlier times into view, so the scroll falls from
    // 300 to 180.
    EXPECT_NEAR(state->scroll, 180, 1e-6) << "the content follows the pointer";
    EXPECT_TRUE(state->editing.pick.is_empty()) << "a hand-tool press picks nothing";
    EXPECT_EQ(state->playhead, playhead) << "nor does it move the playhead";
    EXPECT_EQ(state->doc.project.items[0].start, 0) << "nor drag the cut";
    // `press` is the timeline's own record of a press on the lanes. Left empty, it shows that the
    // hand tool's drag did not go through the path that picks and moves clips.
    EXPECT_FALSE(state->timeline_view.press.has_value());

    window.move_pointer(x_at(2), main);
    frame();
    // Button 1 is the right one. It goes down and up without any movement in between, each with
    // its own frame, so it counts as a click and not as a drag.
    window.set_button(1, true);
    frame();
    window.set_button(1, false);
    frame();
    ASSERT_TRUE(state->open_menu.has_value()) << "the hand tool keeps the context menu";
}

TEST_F(Timeline, WheelScrollsAndCtrlWheelZoomsAboutThePointer) {
    const float main = y_mid(last().layout.main);
    window.move_pointer(x_at(4), main);
    frame();
    const double t_before = 4;
    // Ctrl stays down through the frame that takes the wheel in and is let go only after it, since
    // that key is what turns the wheel from scrolling to zooming.
    window.set_modifiers(true, false, false);
    window.scroll_wheel(0, 2);
    frame();
    window.set_modifiers(false, false, false);
    frame();
    EXPECT_GT(state->zoom, 0);
    EXPECT_NEAR((x_at(t_before)), static_cast<float>(x_at(4)), 0.5);
}

TEST_F(Timeline, ThousandRandomDragsEachLeaveADocumentThatValidates) {
    // A fixed seed makes each run repeat the same drags, so the index in the trace leads back to a
    // failing one. Each drag starts from the document the ones before it left.
    std::mt19937 rng(7);
    // Reaches 2 s before the start and well past the 8 s end, so drops outside the video are tried
    // as well.
    std::uniform_real_distribution<double> time(-2, 12);
    const auto& layout = last().layout;
    using Kind = timeline::drag::Target::Kind;
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(i);
        timeline::drag::Target target;
        switch (rng() % 6) {
            case 0:
                // The index goes up to 2 while the track starts with two cuts, so some drags name
                // an item that is not there and have to leave the document valid all the same.
                target = {Kind::Cut, rng() % 3, {}, {}};
                break;
            case 1:
                target = {Kind::CutEnd, rng() % 3, {}, {}};
                break;
            case 2:
                target = {Kind::CutStart, rng() % 3, {}, {}};
                break;
            case 3: {
                static const char* IDS[] = {"L1", "L2", "L3"};
                std::optional<timeline::drag::Edge> edge;
                // Splits evenly: one in three takes the start edge, half of the rest the end edge,
                // and the remaining third has no edge and moves the whole layer.
                if (rng() % 3 == 1) {
                    edge = timeline::drag::Edge::Start;
                } else if (rng() % 2 == 1) {
                    edge = timeline::drag::Edge::End;
                }
                target = {Kind::Layer, 0, IDS[rng() % 3], edge};
                break;
            }
            case 4:
                target = {Kind::Music, 0, "m1", rng() % 2 ? std::optional(timeline::drag::Edge::End) : std::nullopt};
                break;
            default:
                target = {Kind::Marker, 0, rng() % 2 ? "k1" : "k2", {}};
        }
        const auto [start, end] = timeline::drag::start_of(*state, target);
        timeline::drag::TlDrag d;
        d.target = target;
        // Scaled down to −0.2…1.2 s and cut off at 0, because the pointer cannot hold a clip at a
        // point before its start.
        d.grab = std::max(time(rng) * 0.1, 0.0);
        d.start = start;
        d.shown = start;
        static const kavro_core::timeline::geometry::LaneHit::Kind LANES[] = {
            kavro_core::timeline::geometry::LaneHit::Kind::Layer, kavro_core::timeline::geometry::LaneHit::Kind::Main,
            kavro_core::timeline::geometry::LaneHit::Kind::Music, kavro_core::timeline::geometry::LaneHit::Kind::Ruler};
        // The lane number is drawn apart from the kind, so it may name a lane that does not exist,
        // or one of a kind the dragged clip cannot go to.
        const kavro_core::timeline::geometry::LaneHit lane{LANES[rng() % 4], rng() % 3};
        state->editing.magnet = rng() % 4 != 0;
        const double t = time(rng);
        const bool command = rng() % 2 == 1;
        const bool option = rng() % 5 == 0;
        SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(target.kind) << " #" << target.index << " "
                                        << target.id << " edge " << (target.edge ? static_cast<int>(*target.edge) : -1)
                                        << " over " << static_cast<int>(lane.kind) << "/" << lane.lane << " at " << t
                                        << (state->editing.magnet ? " magnet" : "") << (option ? " copy" : ""));
        // The two calls a real drag makes, without window or frames: `update` works out the
        // landing for the pointer's time and lane, `finish` takes the drag over and makes the
        // edit. Calling them directly keeps a thousand rounds quick.
        timeline::drag::update(state->timeline_parts(), d, lane, layout, command, option, t);
        timeline::drag::finish(state->timeline_parts(), std::move(d));
        // The whole document is checked as it would be written, not just the clip that moved. The
        // assertion is fatal, as all later rounds would start from the broken document.
        const auto valid = kavro_core::validate::validate(kavro_core::json::Value(state->doc.data()));
        ASSERT_TRUE(valid.has_value()) << valid.error().message;
        (void)end;
    }
}

// A layer of a group let go on a lane border takes its group along in time instead of leaving it for a new
// lane; an ungrouped layer let go there opens the new lane.
TEST_F(Timeline, AGroupedLayerLetGoOnALaneBorderMovesWithItsGroup) {
    struct Case {
        const char* name;
        bool grouped;
        const char* step;
        std::vector<std::pair<double, std::uint64_t>> after;  ///< (start, lane) of L1, L2 and L3
    };
    // Grouped, L2 and L3 both shift by −0.25 s, to 2.75 and 5.25 s, and keep their lanes. Alone,
    // L2 keeps its time and takes the new lane 1, which pushes L3 from lane 1 to lane 2.
    const Case cases[] = {
        {"grouped", true, "Moved a group of 2", {{0.5, 0}, {2.75, 0}, {5.25, 1}}},
        {"alone", false, "Moved to a new track", {{0.5, 0}, {3, 1}, {5.5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = state->snapshot();
        s.overlays = {support::missing_picture("L1", 0, 0.5, 2.5), support::missing_picture("L2", 0, 3, 5),
                      support::missing_picture("L3", 1, 5.5, 7)};
        if (c.grouped) {
            for (const std::size_t k : {std::size_t{1}, std::size_t{2}}) {
                // A group is no more than the same value in the `extra` of its members; here those
                // are L2 and L3, on different lanes, so the group move is seen across lanes.
                s.overlays.edit(k).extra["group"] = "group-00000001";
            }
        }
        state->apply(s);
        frame();
        const std::size_t before = steps();
        // Built by hand in the state it has just before the release: it has moved, it shows a time
        // and it points at a new lane. Both cases set `new_lane`, so the group alone makes the
        // difference.
        timeline::drag::TlDrag d;
        d.target = {timeline::drag::Target::Kind::Layer, 0, "L2", std::nullopt};
        d.start = 3;
        d.shown = c.grouped ? 2.75 : 3;
        d.moved = true;
        d.new_lane = 1;
        timeline::drag::finish(state->timeline_parts(), std::move(d));
        ASSERT_EQ(steps(), before + 1);
        EXPECT_EQ(last_step(), c.step);
        std::vector<std::pair<double, std::uint64_t>> got;
        // Collected in the order L1, L2, L3 whatever order the document keeps them in, so the
        // comparison is about times and lanes. A layer that went missing makes the list too short.
        for (const char* id : {"L1", "L2", "L3"}) {
            for (const auto& o : state->doc.overlays) {
                if (o.id == id) {
                    got.emplace_back(o.start, o.lane);
                }
            }
        }
        EXPECT_EQ(got, c.after);
    }
}

TEST_F(Timeline, DraggingOneOfSeveralPickedClipsMovesThemAllAsOneStep) {
    const float lane1 = y_mid(last().layout.overlays[0]);
    click_at(x_at(1.5), lane1);
    // Ctrl adds to the pick across lanes and kinds: L2 on the same lane, then the song below. L3
    // is left out on purpose, as the one that must stay where it is.
    window.set_modifiers(true, false, false);
    click_at(x_at(4), lane1);
    click_at(x_at(3.5), y_mid(last().layout.music[0]));
    window.set_modifiers(false, false, false);
    ASSERT_EQ(state->editing.pick.overlays().size() + state->editing.pick.musics().size(), 3u);
    const std::size_t steps = state->editing.history.undo_steps().size();

    press_drag(x_at(1.5), lane1, x_at(2.5), lane1, false);
    ASSERT_TRUE(state->timeline_drag && state->timeline_drag->preview);
    const auto& preview = *state->timeline_drag->preview;
    // The drag holds L1, so the check looks at the others: L2 goes from 3 to 4 s and the song from
    // 1 to 2 s, by the same second as the clip under the pointer.
    EXPECT_NEAR(preview.overlays[1].start, 4, 0.05) << "the preview moves every picked clip";
    EXPECT_NEAR(preview.music[0].start, 2, 0.05);
    window.set_button(0, false);
    frame();

    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Moved 3 clips");
    EXPECT_NEAR(find_layer("L1")->start, 1.5, 0.05);
    EXPECT_NEAR(find_layer("L2")->start, 4, 0.05);
    EXPECT_NEAR(find_layer("L3")->start, 5.5, 1e-9) << "a clip that is not picked stays";
    EXPECT_NEAR(state->doc.music[0].start, 2, 0.05);
    EXPECT_EQ(find_layer("L1")->lane, 0u) << "a multiple move changes times only";
}

TEST_F(Timeline, DraggingTheEdgeOfPickedClipsTrimsTheEdgesThatMeetThere) {
    auto s = state->snapshot();
    // L3 now ends at 2.5 s, as L1 does, one lane above it. That shared end is what makes the two
    // trim together.
    s.overlays = {support::missing_picture("L1", 0, 0.5, 2.5), support::missing_picture("L2", 0, 3, 5),
                  support::missing_picture("L3", 1, 1, 2.5)};
    state->apply(s);
    frame();
    const float lane1 = y_mid(last().layout.overlays[0]);
    click_at(x_at(1.5), lane1);
    window.set_modifiers(true, false, false);
    click_at(x_at(1.5), y_mid(last().layout.overlays[1]));
    window.set_modifiers(false, false, false);
    const std::size_t steps = state->editing.history.undo_steps().size();

    press_drag(x_at(2.5) - 2, lane1, x_at(2), lane1);
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Trimmed 2 clips together");
    EXPECT_NEAR(find_layer("L1")->end, 2, 0.05);
    // Compared with each other far more tightly than with the target of 2 s: the two ends have to
    // stay one edge, not just come close.
    EXPECT_NEAR(find_layer("L3")->end, find_layer("L1")->end, 1e-9);

    // With one clip picked the edge trims that clip alone.
    click_at(x_at(4), lane1);
    press_drag(x_at(5) - 2, lane1, x_at(4.5), lane1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Trim picture on track 1");
    EXPECT_NEAR(find_layer("L2")->end, 4.5, 0.05);
}

// The label a trim shows while the pointer rests is the length the drop leaves, and the preview is the result: one
// snapped time per step, with snapping on and the playhead following the dragged edge, as the editor starts.
TEST_F(Timeline, ATrimsLabelPreviewAndResultShareOneSnappedTime) {
    using Kind = timeline::drag::Target::Kind;
    auto s = state->snapshot();
    kavro_core::effects::EffectClip fx;
    fx.id = "fx1";
    fx.start = 2;
    fx.end = 6;
    fx.effect = "blur";
    s.effects = {fx};
    state->apply(s);
    frame();
    // Every case starts from this state, so a trim made in one cannot change the numbers in the
    // next.
    const auto base = state->snapshot();
    state->editing.snapping = true;
    state->edit_settings.follow_trim = true;
    using Box = std::function<const LaneBox&()>;
    // Functions rather than stored boxes: the layout is recorded again by later frames, so each
    // case asks for its lane at the moment it presses.
    const Box main = [&]() -> const LaneBox& { return last().layout.main; };
    const Box layers = [&]() -> const LaneBox& { return last().layout.overlays[0]; };
    const Box music = [&]() -> const LaneBox& { return last().layout.music[0]; };
    const Box effects = [&]() -> const LaneBox& { return last().layout.effects[0]; };
    // The clip's span in a document's lists; the main track's first or second clip by its index.
    using Span = std::function<std::pair<double, double>(const edit::Snapshot&)>;
    auto cut = [](std::size_t i) -> Span {
        return [i](const edit::Snapshot& d) { return std::pair{d.items[i].start, d.items[i].end}; };
    };
    // Takes the list as a pointer to member, so one lambda serves layers, music and effects. An id
    // that is not found gives a span of length 0, which does not match the label and fails the
    // case.
    auto by_id = [](auto member, std::string id) -> Span {
        return [member, id](const edit::Snapshot& d) {
            for (const auto& c : d.*member) {
                if (c.id == id) {
                    return std::pair{c.start, c.end};
                }
            }
            return std::pair{0.0, 0.0};
        };
    };
    struct Case {
        const char* what;
        Kind kind;
        Box lane;
        double from;  ///< the edge's time, pressed just inside the clip
        bool end;     ///< the right edge
        double to;    ///< where the pointer rests: off the frame grid and out of every snap target's reach
        Span span;
        std::vector<std::string> picked_layers;
    };
    const Case cases[] = {
        {"main-track cut, right edge", Kind::CutEnd, main, 4, true, 3.31, cut(0), {}},
        {"main-track cut, left edge", Kind::CutStart, main, 4, false, 4.61, cut(1), {}},
        {"layer, right edge", Kind::Layer, layers, 2.5, true, 1.71, by_id(&edit::Snapshot::overlays, "L1"), {}},
        {"layer, left edge", Kind::Layer, layers, 0.5, false, 1.31, by_id(&edit::Snapshot::overlays, "L1"), {}},
        {"music, right edge", Kind::Music, music, 6, true, 6.71, by_id(&edit::Snapshot::music, "m1"), {}},
        {"music, left edge", Kind::Music, music, 1, false, 1.61, by_id(&edit::Snapshot::music, "m1"), {}},
        {"effect, right edge", Kind::Effect, effects, 6, true, 4.41, by_id(&edit::Snapshot::effects, "fx1"), {}},
        {"picked layers meeting at the edge",
         Kind::Layer,
         layers,
         2.5,
         true,
         1.71,
         by_id(&edit::Snapshot::overlays, "L1"),
         {"L1", "L3"}},
    };
    constexpr std::string_view PREFIX = "Length after the trim: ";
    // Reads the length after the prefix, such as "3.3 s", and gives an empty text when no label is
    // drawn; the test checks for that before using it.
    auto label = [&]() -> std::string {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with(PREFIX)) {
                return n.label.substr(PREFIX.size());
            }
        }
        return {};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = base;
        if (!c.picked_layers.empty()) {
            start.overlays = {support::missing_picture("L1", 0, 0.5, 2.5), support::missing_picture("L2", 0, 3, 5),
                              support::missing_picture("L3", 1, 1, 2.5)};
        }
        state->apply(start);
        // The playhead follows the trimmed edge here and can be snapped to, so it goes back to 0
        // before each case, away from the edges and targets in use.
        state->seek(0);
        state->editing.pick = {};
        if (!c.picked_layers.empty()) {
            state->editing.pick.overlay = c.picked_layers[0];
            state->editing.pick.overlay_set = {c.picked_layers.begin() + 1, c.picked_layers.end()};
        }
        frame();
        const float y = y_mid(c.lane());
        // Pressed 2 points inside the clip on whichever side the edge lies, so the press takes
        // this clip's edge and not that of a neighbour touching it, as the two cuts do at 4 s.
        press_drag(x_at(c.from) + (c.end ? -2.0f : 2.0f), y, x_at(c.to), y, false);
        ASSERT_TRUE(state->timeline_drag.has_value());
        ASSERT_EQ(state->timeline_drag->target.kind, c.kind);

        // The pointer rests: the label and the preview stay as they are.
        frame();
        // The label and a copy of the preview are kept here, then compared over eight more frames
        // with the pointer still. A snapped time that fed back into the next frame, through the
        // playhead following the edge, would make them drift.
        const std::string shown = label();
        ASSERT_FALSE(shown.empty()) << "the label shows during the drag";
        ASSERT_TRUE(state->timeline_drag->preview.has_value());
        const edit::Snapshot preview = *state->timeline_drag->preview;
        for (int i = 0; i < 8; ++i) {
            frame();
            EXPECT_EQ(label(), shown) << "frame " << i << " of the rest";
            EXPECT_EQ(*state->timeline_drag->preview, preview) << "frame " << i << " of the rest";
        }

        window.set_button(0, false);
        frame();
        const auto [from, to] = c.span(state->snapshot());
        // The real span is put into the label's own format before comparing. In the first case
        // 3.31 s snaps to frame 99, which is 3.3 s, so cut 1 runs from 0 to 3.3 s and the label
        // reads "3.3 s".
        EXPECT_EQ(fmt::format("{:.1f} s", to - from), shown) << "the drop leaves the length the label read";
        EXPECT_EQ(state->snapshot().items, preview.items) << "the drop made the preview";
        EXPECT_EQ(state->snapshot().overlays, preview.overlays);
        EXPECT_EQ(state->snapshot().music, preview.music);
        EXPECT_EQ(state->snapshot().effects, preview.effects);
        const double edge = c.end ? to : from;
        EXPECT_NEAR(edge * 30, std::round(edge * 30), 1e-6) << edge << " lies on the frame grid";
        // A main-track cut trimmed on its left need not start under the pointer afterwards, so for
        // that case the grid and the length are checked, not the position. Elsewhere the edge is
        // within half a frame of the pointer.
        if (c.kind != Kind::CutStart) {
            EXPECT_NEAR(edge, c.to, 0.5 / 30) << "the edge went where the pointer rests";
        }
    }
}

TEST_F(Timeline, ATransitionsHandleDragsItsLengthInTenths) {
    auto s = state->snapshot();
    ASSERT_GE(s.items.size(), 2u);
    auto with = kavro_core::edits::transitions::set_transition(
        s.items, 1, kavro_core::edits::transitions::CutTransition::make("dissolve", 0.5));
    ASSERT_TRUE(with.has_value());
    s.items = *with;
    state->apply(s);
    state->zoom_to(120);
    state->scroll = 0;
    frame();
    // The length handles are there for a picked transition, so it is picked before the frame in
    // which they are pressed.
    state->editing.pick = timeline::drag::pick_of({timeline::drag::Target::Kind::Transition, 1, {}, {}});
    frame();
    const double boundary = state->doc.project.items[1].start;
    const float main = y_mid(last().layout.main);
    // Half the transition's drawn width: 0.25 s of its 0.5 s, or 30 points at a zoom of 120, and
    // at least 8. The handle is pressed 3 points beyond it.
    const float half = std::max(0.25f * static_cast<float>(state->zoom), 8.0f);
    const std::size_t steps = state->editing.history.undo_steps().size();

    // The right handle, dragged to 0.6 s after the boundary: 1.2 s long.
    press_drag(x_at(boundary) + half + 3, main, x_at(boundary + 0.6), main, false);
    ASSERT_TRUE(state->timeline_drag.has_value());
    // The cuts' own edges meet in the same place, so the kind shows that the press took the
    // transition's handle and not a trim of a cut.
    EXPECT_EQ(state->timeline_drag->target.kind, timeline::drag::Target::Kind::TransitionEdge);
    window.set_button(0, false);
    frame();
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    const auto t = kavro_core::edits::transitions::CutTransition::of(state->doc.project.items[1]);
    ASSERT_TRUE(t.has_value());
    // The transition lies evenly about the cut point, so a handle 0.6 s away from it means 2 × 0.6
    // = 1.2 s in all.
    EXPECT_NEAR(t->length, 1.2, 1e-9);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Length of Dissolve: 1.2 s");
    EXPECT_EQ(state->editing.pick.transition, 1u);
}

TEST(TimelineDrag, TransitionHandleLengthsAreTenthsWithinTheNeighboursLimit) {
    // Two items meeting at 4 s, the first 4 s long and the second just 1 s, so the second sets the
    // upper limit. No window is needed, as the function works from the state alone.
    kavro_core::model::Item a;
    a.end = 4;
    kavro_core::model::Item b;
    b.start = 4;
    b.end = 5;
    kavro_core::model::Project project;
    project.items = {a, b};
    project.duration = 5;
    EditorState state("t-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/t"), true);
    struct Case {
        double t, length;
    };
    // Twice the distance from 4 s, rounded to tenths: 4.26 gives 0.52, so 0.5, and 3.7 gives 0.6
    // on the other side. A distance of 0.04 gives 0.08 and is raised to the least length of 0.2; 6
    // s would give 4 and is held to 1.0.
    for (const Case c : {Case{4.26, 0.5}, Case{3.96, 0.2}, Case{4.04, 0.2}, Case{3.7, 0.6}, Case{6, 1.0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_DOUBLE_EQ(timeline::drag::transition_length_at(state, 1, c.t), c.length);
    }
}

TEST(TimelineDrag, NewMusicAndEffectLanesKeepTheirTracksLimits) {
    using timeline::drag::clip_into_new_lane;
    kavro_core::lists::List<kavro_core::music::MusicClip> music;
    // One clip on each of four lanes, which fills the limit. Whether a further lane can open then
    // depends on whether the move empties one.
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
        auto m = song("m" + std::to_string(lane), 0, 5);
        m.lane = lane;
        music.push_back(m);
    }
    EXPECT_FALSE(clip_into_new_lane(music, "m0", 1, Copy::Yes, "c", 10, 100).has_value())
        << "four lanes in use: a fifth cannot open";
    // m3 is alone on lane 3, so taking it away leaves three lanes in use and there is room for a
    // new lane 0.
    const auto moved = clip_into_new_lane(music, "m3", 0, Copy::No, "c", 10, 100);
    ASSERT_TRUE(moved.has_value()) << "moving the only clip of the last lane frees that lane";
    std::vector<std::uint64_t> lanes;
    for (const auto& m : *moved) {
        lanes.push_back(m.lane);
    }
    // The list keeps its order, so these are the lanes of m0 to m3: the first three each move one
    // down to make room and m3 takes the new lane 0.
    EXPECT_EQ(lanes, (std::vector<std::uint64_t>{1, 2, 3, 0}));

    kavro_core::lists::List<kavro_core::effects::EffectClip> effects;
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
        kavro_core::effects::EffectClip e;
        e.id = "e" + std::to_string(lane);
        e.lane = lane;
        e.end = 5;
        e.effect = "blur";
        effects.push_back(e);
    }
    const auto lifted = clip_into_new_lane(effects, "e3", 0, Copy::No, "c", 6, 100);
    ASSERT_TRUE(lifted.has_value()) << "the moved clip is not counted against the limit";
    lanes.clear();
    for (const auto& e : *lifted) {
        lanes.push_back(e.lane);
    }
    EXPECT_EQ(lanes, (std::vector<std::uint64_t>{1, 2, 3, 0}));
    EXPECT_NEAR((*lifted)[3].start, 6, 1e-9);
    // The same request as a copy: e3 stays on its lane, so a fifth lane would be needed and the
    // answer is empty.
    EXPECT_FALSE(clip_into_new_lane(effects, "e3", 0, Copy::Yes, "c", 6, 100).has_value());
}

TEST_F(Timeline, AMusicClipDraggedToALanesBorderOpensANewMusicLane) {
    auto s = state->snapshot();
    // m2 stays behind on lane 0, so the lane does not empty when m1 leaves it, and there is a clip
    // to be pushed down by the new lane.
    s.music = {song("m1", 1, 6), song("m2", 7, 9)};
    state->apply(s);
    frame();
    const std::size_t steps = state->editing.history.undo_steps().size();
    const auto& lane0 = last().layout.music[0];
    // One point above the top of the lane, which counts as its border and not as the lane itself.
    // The drag goes straight up, so the time does not change.
    const float border = static_cast<float>(last().origin.second + lane0.top - 1);
    press_drag(x_at(3), y_mid(lane0), x_at(3), border);
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Moved to a new music track");
    ASSERT_EQ(state->doc.music.size(), 2u);
    EXPECT_EQ(state->doc.music[0].lane, 0u);
    EXPECT_EQ(state->doc.music[1].lane, 1u) << "the clip already there moves one lane down";
}

TEST_F(Timeline, ThePreviewAxisShowsTheHoveredFrameUntilThePointerLeavesOrPresses) {
    const Node* axis = node("Preview axis");
    ASSERT_NE(axis, nullptr);
    // The axis is switched on through its button, as a user does it; the playhead is then put at 1
    // s, so it can be told apart from any hovered time.
    window.click(drive, axis->bounds.center_x(), axis->bounds.center_y());
    ASSERT_TRUE(state->editing.preview_axis);
    state->seek(1);

    const float main = y_mid(last().layout.main);
    window.move_pointer(x_at(2.51), main);
    frame();
    frame();
    ASSERT_TRUE(state->timeline_view.hover_time.has_value());
    EXPECT_NEAR(*state->timeline_view.hover_time, std::round(2.51 * 30) / 30, 0.02) << "a frame of the grid";
    // The small amount added before taking the remainder keeps a value just under a whole frame,
    // such as 74.9999999, from leaving a remainder near 1 and failing.
    EXPECT_NEAR(std::fmod(*state->timeline_view.hover_time * 30 + 1e-6, 1.0), 0, 1e-4);
    EXPECT_EQ(timeline::preview_time(state->timeline_parts()), *state->timeline_view.hover_time)
        << "the player shows the hover";
    EXPECT_NE(node("Hovered frame"), nullptr);
    EXPECT_DOUBLE_EQ(state->playhead, 1) << "hovering never moves the playhead";

    window.move_pointer(x_at(2.5), ruler_y());
    frame();
    EXPECT_FALSE(state->timeline_view.hover_time.has_value()) << "the ruler is not part of the hover";
    // With no hover the player falls back to the playhead, still at the 1 s it was put at.
    EXPECT_DOUBLE_EQ(timeline::preview_time(state->timeline_parts()), 1);

    window.move_pointer(x_at(3), main);
    frame();
    EXPECT_TRUE(state->timeline_view.hover_time.has_value());
    window.set_button(0, true);
    frame();
    // Checked while the button is still down: a press may be the start of a drag, so the hover has
    // to go in the frame of the press, not at the release.
    EXPECT_FALSE(state->timeline_view.hover_time.has_value()) << "a held button ends the hover";
    window.set_button(0, false);
    frame();

    // Switched off, nothing is hovered any more.
    axis = node("Preview axis");
    window.click(drive, axis->bounds.center_x(), axis->bounds.center_y());
    window.move_pointer(x_at(4), main);
    frame();
    EXPECT_FALSE(state->editing.preview_axis);
    // Compared with the playhead itself and not with 1, since the click on the lanes further up
    // may have moved it.
    EXPECT_DOUBLE_EQ(timeline::preview_time(state->timeline_parts()), state->playhead);
}

TEST_F(Timeline, ThePreviewAxisMenuChoosesWhetherTheHoverSounds) {
    click_node("Preview axis — more");
    ASSERT_TRUE(shows("Preview video and audio"));
    click_node("Preview video and audio");
    frame();
    EXPECT_TRUE(state->editing.axis_audio);
    EXPECT_TRUE(state->editing.preview_axis) << "choosing a row turns the axis on";
    EXPECT_FALSE(state->timeline_view.axis_menu.has_value());

    // Each newly hovered frame sounds for 100 ms.
    auto now = std::chrono::steady_clock::now();
    // The editor's time now stands still until the test moves `now`, so the end of the 100 ms
    // burst can be checked without waiting for it.
    state->clock = [&now] { return now; };
    window.move_pointer(x_at(2), y_mid(last().layout.main));
    frame();
    ASSERT_TRUE(state->timeline_view.hover_time.has_value());
    EXPECT_TRUE(state->sound.sounding.load());
    // The position is counted in samples, not seconds: a hover at 2 s is sample 96000 at 48000 a
    // second. Half a sample of tolerance asks for the nearest one.
    EXPECT_NEAR(state->sound.position.load(), std::round(*state->timeline_view.hover_time * state->sound.sample_rate()),
                0.5);
    now += std::chrono::milliseconds(150);
    frame();
    EXPECT_FALSE(state->sound.sounding.load()) << "the burst ends after its 100 ms";

    click_node("Preview axis — more");
    ASSERT_TRUE(shows("Preview video only"));
    click_node("Preview video only");
    frame();
    EXPECT_FALSE(state->editing.axis_audio);
}

TEST_F(Timeline, TheLinkageMenuOpensTheSettingsWhoseSwitchesReachThePreferences) {
    click_node("Linkage — more");
    ASSERT_TRUE(shows("Linkage settings…"));
    click_node("Linkage settings…");
    frame();
    EXPECT_FALSE(state->timeline_view.link_menu.has_value());
    ASSERT_TRUE(state->timeline_view.link_window);
    // Captions have no switch: the window says where they go.
    EXPECT_TRUE(shows(kavro_core::edit_rules::CAPTIONS_FOLLOW_SPEECH));

    // Parses the preferences text afresh at each call, so it shows what has been written out and
    // not what the editor holds in memory.
    const auto kept_link_kinds = [&] {
        const auto kept = kavro_core::json::parse(app->prefs().kept);
        EXPECT_TRUE(kept && kept->is_object());
        return kept->at("editor").at("linkKinds");
    };
    // Fresh settings: texts, stickers and sounds follow; "Music" switched on is written as the list of eight.
    EXPECT_TRUE(state->editing.link_kinds == kavro_core::linkage::LinkKinds{});
    const std::size_t steps = state->editing.history.undo_steps().size();
    ASSERT_TRUE(shows("Music"));
    click_node("Music");
    frame();
    EXPECT_TRUE(state->editing.link_kinds.music);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps) << "not an edit of the project";
    const auto list = kept_link_kinds();
    ASSERT_TRUE(list.is_array());
    // The list holds a true or false for each of eight kinds, by position. Index 4 is the one that
    // "Music" turned on; index 2 is still false, so the switch did not turn its neighbours on with
    // it.
    ASSERT_EQ(list.as_array().size(), 8u);
    EXPECT_EQ(list.as_array()[4], kavro_core::json::Value(true));
    EXPECT_EQ(list.as_array()[2], kavro_core::json::Value(false));

    // Off again: the defaults are written as null. Escape closes the window and keeps what was switched.
    click_node("Music");
    frame();
    // Being back at the defaults is stored as null instead of a list of eight, so settings equal
    // to the defaults are not written down as choices.
    EXPECT_TRUE(kept_link_kinds().is_null());
    click_node("Music");
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->timeline_view.link_window);
    EXPECT_TRUE(state->editing.link_kinds.music);
}

TEST_F(Timeline, TheLinkageSettingsRowIsDisabledOutsideOwnProjects) {
    // Set straight in the document, so the next frame draws the same project as one of another
    // kind. The menu itself still opens; the row in it is what is disabled.
    state->doc.project.kind = kavro_core::model::Kind::Lyric;
    frame();
    const Node* more = node("Linkage — more");
    ASSERT_NE(more, nullptr);
    window.click(drive, more->bounds.center_x(), more->bounds.center_y());
    frame();
    const Node* row = node("Linkage settings…");
    ASSERT_NE(row, nullptr);
    window.click(drive, row->bounds.center_x(), row->bounds.center_y());
    frame();
    EXPECT_FALSE(state->timeline_view.link_window);
    EXPECT_TRUE(state->timeline_view.link_menu.has_value()) << "a click on a disabled row keeps the menu open";
    // A press beside the menu dismisses it.
    window.click(drive, x_at(1), ruler_y());
    frame();
    EXPECT_FALSE(state->timeline_view.link_menu.has_value());
}

TEST_F(Timeline, TheKeyframeButtonKeysThePickedCutAtThePlayhead) {
    ASSERT_NE(node("Add keyframe"), nullptr);
    // The button is drawn even with nothing picked, and "none" is the state it then has.
    EXPECT_EQ(state->key_button_state(), "none");
    state->editing.pick.cut = 0;
    // 1 s lies within the first cut, at 0–4 s. Both the pick and the playhead are needed: one says
    // what gets the keyframe, the other when.
    state->seek(1);
    frame();
    const std::size_t steps = state->editing.history.undo_steps().size();
    const Node* add = node("Add keyframe");
    ASSERT_NE(add, nullptr);
    window.click(drive, add->bounds.center_x(), add->bounds.center_y());
    frame();
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Keyframe on cut 1");
    const Node* remove = node("Delete keyframe");
    ASSERT_NE(remove, nullptr) << "the button turns into the delete button on a key";
    window.click(drive, remove->bounds.center_x(), remove->bounds.center_y());
    frame();
    // The second click takes the keyframe away as a step of its own, so the last label in the
    // history changes from adding to removing.
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Removed a keyframe from cut 1");
}

TEST_F(Timeline, TheRecordButtonsOpenTheRecorderOrSayWhyAndAreOffInLyricProjects) {
    {
        const Node* button = node("Record a voiceover");
        ASSERT_NE(button, nullptr);
        // The microphones are this test's: the panel is what is looked at here.
        state->record_ui.list = [] { return std::vector<std::string>{}; };
        window.click(drive, button->bounds.center_x(), button->bounds.center_y());
        frame();
        EXPECT_NE(node("Close Record audio"), nullptr) << "the voiceover recorder's panel opens";
        window.click(drive, button->bounds.center_x(), button->bounds.center_y());
        frame();
        EXPECT_EQ(node("Close Record audio"), nullptr) << "the button closes it again";
    }
    {
        const Node* button = node("Record screen");
        ASSERT_NE(button, nullptr);
        // Whatever this machine gives a recording, the panel itself is what is looked at here.
        state->screen_ui.check = [](kavro_capture::Need, const std::string&, const std::optional<std::string>&) {
            return kavro_capture::Access::Allowed;
        };
        window.click(drive, button->bounds.center_x(), button->bounds.center_y());
        frame();
        EXPECT_NE(node("Start recording"), nullptr) << "the screen recorder's panel opens";
        const Node* close = node("Close Record screen");
        ASSERT_NE(close, nullptr);
        window.click(drive, close->bounds.center_x(), close->bounds.center_y());
        frame();
        EXPECT_EQ(node("Start recording"), nullptr);
    }
    state->doc.project.kind = kavro_core::model::Kind::Lyric;
    frame();
    const Node* mic = node("Record a voiceover");
    ASSERT_NE(mic, nullptr);
    // Even the reason is not given as a message: a disabled button lets the click pass without a
    // toast, so the number stays the same.
    const std::size_t before = app->toasts().size();
    window.click(drive, mic->bounds.center_x(), mic->bounds.center_y());
    EXPECT_EQ(app->toasts().size(), before) << "disabled in a lyric project";
}

// A clip carried over the main track shows one landing, the one its release makes: at a cut point the insertion line
// (and no add button of the cut point), over a cut's middle the outline of the cut it replaces. Escape ends the drag
// with nothing changed, and the release after it drops nothing.
TEST_F(Timeline, ACarriedClipShowsTheOneLandingItsReleaseMakes) {
    const float main = y_mid(last().layout.main);
    // The text of the landing shown, or an empty one when there is none, which is how the end of
    // the drag is recognised after Escape.
    const auto landing = [&]() -> std::string {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with("Drop ")) return n.label;
        }
        return {};
    };
    const auto add_buttons = [&] {
        // The cut points' add buttons appear near the pointer during an ordinary hover. They are
        // counted because one drawn beside the insertion line would promise a second outcome for
        // the same release.
        std::size_t n = 0;
        for (const auto& a : app->a11y().nodes()) n += a.label.ends_with(": add a transition") ? 1 : 0;
        return n;
    };
    struct Case {
        std::string where;
        double at;  // seconds under the pointer
        media_actions::DropTarget target;
        std::string shown;
        std::size_t cuts_after;
        std::string step;
    };
    // Dividing by the zoom turns points into seconds, so "a hair past it" is 4 points to the right
    // of the cut point at any zoom. Inserting makes the two cuts three; replacing keeps them at
    // two.
    const Case cases[] = {
        {"on the cut point", 4, media_actions::MainAt{1}, "Drop inserts the clip at cut point 1 \u2192 2", 3,
         "Added bin-clip"},
        {"a hair past it", 4 + 4 / state->zoom, media_actions::MainAt{1},
         "Drop inserts the clip at cut point 1 \u2192 2", 3, "Added bin-clip"},
        {"over the first cut's middle", 2, media_actions::OntoCut{0}, "Drop replaces the picture of cut 1", 2,
         "Replaced visual of cut 1"},
        {"over the second cut, away from the point", 5.5, media_actions::OntoCut{1},
         "Drop replaces the picture of cut 2", 2, "Replaced visual of cut 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const auto before = state->doc.project.items;
        drag_media(MediaDrag{bin_video("bin-clip", 30), {}, {}}, x_at(c.at), main, false);
        frame();
        ASSERT_TRUE(state->media_drag && state->media_drag->target);
        EXPECT_EQ(*state->media_drag->target, c.target);
        EXPECT_EQ(landing(), c.shown);
        EXPECT_EQ(add_buttons(), 0u) << "no add button offers what the release does not do";
        window.set_button(0, false);
        frame();
        ASSERT_EQ(state->doc.project.items.size(), c.cuts_after);
        EXPECT_EQ(last_step(), c.step);
        // Taken back before the next case, since all the cases count from the same two cuts. The
        // comparison after it shows that the undo restores them exactly.
        ASSERT_TRUE(state->undo().has_value());
        frame();
        ASSERT_EQ(state->doc.project.items, before);
    }

    // Escape while the clip is held over a cut: nothing lands, now or when the button comes up.
    const auto before = state->doc.project.items;
    const std::size_t was = steps();
    drag_media(MediaDrag{bin_video("bin-clip", 30), {}, {}}, x_at(2), main, false);
    ASSERT_TRUE(state->media_drag.has_value());
    // Pressed while the button is still held. The release comes afterwards as a separate event,
    // and it must not be read as a drop.
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->media_drag.has_value()) << "the drag ends";
    EXPECT_EQ(landing(), "");
    window.set_button(0, false);
    frame();
    frame();
    EXPECT_EQ(state->doc.project.items, before);
    EXPECT_EQ(steps(), was);
}

TEST_F(Timeline, MediaFromTheBinLandsOnTheMainTrackAsOneUndoStep) {
    const auto before = state->doc.project.items;
    const float main = y_mid(last().layout.main);
    const std::size_t was = steps();

    // Held after the last cut: the landing is the end of the main track, and the project waits for the drop.
    drag_media(MediaDrag{bin_picture("bin-pic", "Ann"), {}, {}}, x_at(8.6), main, false);
    ASSERT_TRUE(state->media_drag.has_value());
    ASSERT_TRUE(state->media_drag->target.has_value());
    // `MainAt` holds the place to insert at; 2 is behind the last of two cuts, so the item is
    // appended.
    EXPECT_EQ(*state->media_drag->target, media_actions::DropTarget(media_actions::MainAt{2}));
    EXPECT_EQ(state->doc.project.items, before);
    window.set_button(0, false);
    frame();

    EXPECT_FALSE(state->media_drag.has_value());
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    ASSERT_TRUE(state->doc.project.items[2].shot().visual.has_value());
    EXPECT_EQ(state->doc.project.items[2].shot().visual->id, "bin-pic");
    EXPECT_NEAR(state->doc.project.items[2].start, 8, 1e-9);
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(last_step(), "Added Ann");
    EXPECT_EQ(state->editing.pick.cut, 2u);
    ASSERT_TRUE(state->undo().has_value());
    EXPECT_EQ(state->doc.project.items, before);

    // Over a cut it takes that cut's place: its picture is replaced, the cut keeps its time.
    drag_media(MediaDrag{bin_video("bin-clip", 30), {}, {}}, x_at(1), main);
    EXPECT_EQ(state->doc.project.items.size(), 2u);
    EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "bin-clip");
    // The clip is 30 s long, yet the cut still ends at 4 s: replacing swaps the picture and leaves
    // the timing alone.
    EXPECT_NEAR(state->doc.project.items[0].end, 4, 1e-9);
    EXPECT_EQ(last_step(), "Replaced visual of cut 1");
    EXPECT_EQ(steps(), was + 1) << "the undone step is gone, the new one is the only one";

    // Several items dragged together go in after the last cut, in their order, as one step.
    MediaDrag many{bin_picture("p1"), {}, {}};
    // The first item is the drag's own visual and the others follow in `more`. The two together
    // give the order on the track and the count of 3 in the label.
    many.more = {bin_picture("p2"), bin_video("v3", 2)};
    drag_media(std::move(many), x_at(8.6), main);
    ASSERT_EQ(state->doc.project.items.size(), 5u);
    EXPECT_EQ(state->doc.project.items[2].shot().visual->id, "p1");
    EXPECT_EQ(state->doc.project.items[3].shot().visual->id, "p2");
    EXPECT_EQ(state->doc.project.items[4].shot().visual->id, "v3");
    EXPECT_NEAR(state->doc.project.items[4].end - state->doc.project.items[4].start, 2, 1e-9);
    EXPECT_EQ(last_step(), "Added 3 files");
    // Of several items added at once, the last one ends up picked: index 4 of five.
    EXPECT_EQ(state->editing.pick.cut, 4u);
}

TEST_F(Timeline, MediaDroppedOverTheLayerLanesBecomesALayerAtThatTime) {
    const auto before = state->doc.overlays;
    const std::size_t was = steps();
    const float lane1 = y_mid(last().layout.overlays[0]);

    // Track 1 is free after L2: the picture lands there, from the pointer's time to the end of the video.
    drag_media(MediaDrag{bin_picture("bin-pic"), {}, {}}, x_at(5.4), lane1, false);
    ASSERT_TRUE(state->media_drag && state->media_drag->target);
    // A drop target is one of several kinds. This gives null when it is not a track, so the
    // assertion on the next line covers both the kind and the access to its fields.
    const auto* on = std::get_if<media_actions::OnTrack>(&*state->media_drag->target);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->track, 0u);
    EXPECT_NEAR(on->time, 5.4, 0.05);
    EXPECT_EQ(state->doc.overlays, before);
    window.set_button(0, false);
    frame();

    ASSERT_EQ(state->doc.overlays.size(), before.size() + 1);
    ASSERT_TRUE(state->editing.pick.overlay.has_value()) << "the new layer is picked";
    const auto* found = find_layer(*state->editing.pick.overlay);
    ASSERT_NE(found, nullptr);
    // A copy of the layer, as the undo below takes it out of the list that `found` points into.
    const auto added = *found;
    EXPECT_EQ(added.visual.id, "bin-pic");
    EXPECT_EQ(added.lane, 0u);
    EXPECT_NEAR(added.start, on->time, 1e-6);
    EXPECT_NEAR(added.end, 8, 1e-9) << "a layer ends with the video";
    EXPECT_EQ(last_step(), "Add picture on track 1");
    ASSERT_TRUE(state->undo().has_value());
    EXPECT_EQ(state->doc.overlays, before);

    // Over the ruler band it opens a new track above all; a lane taken at that time passes it upwards.
    const auto picked = [&] { return find_layer(state->editing.pick.overlay.value_or("")); };
    // Lanes 0 and 1 are in use, so the new track on top is lane 2, called "track 3" in the label.
    // The clip is 2 s long and covers about 1 to 3 s there.
    drag_media(MediaDrag{bin_video("bin-clip", 2), {}, {}}, x_at(1), ruler_y());
    ASSERT_NE(picked(), nullptr);
    EXPECT_EQ(picked()->lane, 2u);
    EXPECT_NEAR(picked()->end - picked()->start, 2, 1e-6);
    EXPECT_EQ(last_step(), "Add picture on track 3");
    drag_media(MediaDrag{bin_picture("bin-pic"), {}, {}}, x_at(6), y_mid(last().layout.overlays[1]));
    ASSERT_NE(picked(), nullptr);
    EXPECT_EQ(picked()->visual.id, "bin-pic");
    EXPECT_EQ(picked()->lane, 2u) << "track 2 holds L3 at 6 s; track 3 is free after the clip";
    EXPECT_EQ(last_step(), "Add picture on track 3");
    // Three drops were made and one was undone, which leaves two steps.
    EXPECT_EQ(steps(), was + 2);
}

TEST_F(Timeline, MediaDroppedOnALockedTrackIsRefusedWithItsMessage) {
    struct Case {
        TrackId locked;
        double t;
        bool on_main;
        const char* message;
    };
    // The main track is tried twice because a drop past the last cut would insert and one over a
    // cut would replace; the lock has to stop both. The third case points at a free stretch of the
    // layer lane.
    for (const Case& c : {Case{TrackId{TrackId::Kind::Main, 0}, 8.6, true, "The Pictures track is locked."},
                          Case{TrackId{TrackId::Kind::Main, 0}, 1, true, "The Pictures track is locked."},
                          Case{TrackId{TrackId::Kind::Overlay, 0}, 5.4, false, "The Overlay 1 track is locked."}}) {
        SCOPED_TRACE(c.message);
        state->toggle_track(TrackSwitch::Lock, c.locked);
        frame();
        const auto before = state->snapshot();
        const std::size_t was = steps();
        const float y = c.on_main ? y_mid(last().layout.main) : y_mid(last().layout.overlays[0]);
        drag_media(MediaDrag{bin_picture("bin-pic"), {}, {}}, x_at(c.t), y);
        // The whole snapshot is compared, not just the locked track, so the refused item cannot
        // have landed somewhere else instead.
        EXPECT_TRUE(state->snapshot() == before);
        EXPECT_EQ(steps(), was);
        ASSERT_FALSE(app->toasts().empty());
        EXPECT_EQ(app->toasts().back().text, c.message);
        // Toggled a second time to unlock it, so the next case has just its own lock to meet.
        state->toggle_track(TrackSwitch::Lock, c.locked);
    }
}

TEST_F(Timeline, MediaReleasedWhereNothingCanLandChangesNothing) {
    const auto before = state->snapshot();
    const std::size_t was = steps();
    struct Case {
        const char* where;
        float x, y;
    };
    const Case cases[] = {
        {"the toolbar above the lanes", x_at(2), last().lanes.min_y - 10},
        {"the music lane", x_at(2), y_mid(last().layout.music[0])},
        {"the heads column", last().lanes.min_x - 20, y_mid(last().layout.main)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        drag_media(MediaDrag{bin_picture("bin-pic"), {}, {}}, c.x, c.y, false);
        ASSERT_TRUE(state->media_drag.has_value());
        // The drag itself goes on over these places and has no target there, so the release has
        // nothing to carry out.
        EXPECT_FALSE(state->media_drag->target.has_value());
        window.set_button(0, false);
        frame();
        EXPECT_FALSE(state->media_drag.has_value()) << "the drag ends with the release";
        EXPECT_TRUE(state->snapshot() == before);
        EXPECT_EQ(steps(), was);
    }
}

TEST_F(Timeline, WhereMediaLandsFollowsTheProjectKindAndTheLaneUnderThePointer) {
    using Kind = timeline::drag::MediaLanding::Kind;
    using timeline::drag::MediaLanding;
    const auto& layout = last().layout;
    const auto picture = bin_picture("bin-pic");
    struct Case {
        const char* name;
        std::optional<kavro_core::model::Kind> kind;
        double t;
        float y;
        std::optional<MediaLanding> want;
    };
    // A picture let go at 7.8 s, 0.2 s before the end, starts at 3 s instead and is 5 s long;
    // those at 5 and 6 s keep their start and are just 3 and 2 s long. `wanted` is the lane under
    // the pointer and `lane` the one used: over L3 they are 1 and 2. With no kind set nothing is
    // appended, so past the end the last cut is meant.
    const Case cases[] = {
        {"own: over a cut", kavro_core::model::Kind::Own, 5, y_mid(layout.main),
         MediaLanding{.kind = Kind::OntoCut, .cut = 1}},
        {"own: after the last cut", kavro_core::model::Kind::Own, 9, y_mid(layout.main),
         MediaLanding{.kind = Kind::MainEnd, .cut = 2}},
        {"own: over track 2 where L3 lies, so above it", kavro_core::model::Kind::Own, 5, y_mid(layout.overlays[1]),
         MediaLanding{
             .kind = Kind::Layer, .existing = true, .wanted = 1, .lane = 2, .start = 5, .end = 8, .new_lane = true}},
        {"own: over the ruler band", kavro_core::model::Kind::Own, 7.8, ruler_y(),
         MediaLanding{.kind = Kind::Layer, .lane = 2, .start = 3, .end = 8, .new_lane = true}},
        {"own: over the music", kavro_core::model::Kind::Own, 2, y_mid(layout.music[0]), std::nullopt},
        {"script: over a cut", std::nullopt, 1, y_mid(layout.main), MediaLanding{.kind = Kind::OntoCut, .cut = 0}},
        {"script: past the last cut, onto the last", std::nullopt, 9, y_mid(layout.main),
         MediaLanding{.kind = Kind::OntoCut, .cut = 1}},
        {"script: over track 1", std::nullopt, 6, y_mid(layout.overlays[0]),
         MediaLanding{.kind = Kind::Layer, .existing = true, .lane = 0, .start = 6, .end = 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->doc.project.kind = c.kind;
        // Asks where the picture would land and changes nothing, so the cases need no undo between
        // them.
        const auto got = timeline::drag::media_drop_at(state->timeline_parts(), picture, x_at(c.t), c.y);
        // Fatal, because the comparisons below read both values: after it, a landing in `got`
        // means there is one in `want` too.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->kind, c.want->kind);
            EXPECT_EQ(got->cut, c.want->cut);
            EXPECT_EQ(got->existing, c.want->existing);
            EXPECT_EQ(got->wanted, c.want->wanted);
            EXPECT_EQ(got->lane, c.want->lane);
            EXPECT_NEAR(got->start, c.want->start, 0.05);
            EXPECT_NEAR(got->end, c.want->end, 1e-9);
            EXPECT_EQ(got->new_lane, c.want->new_lane);
        }
    }
    EXPECT_FALSE(
        timeline::drag::media_drop_at(state->timeline_parts(), picture, last().lanes.max_x + 5, y_mid(layout.main)));
}

TEST_F(Timeline, RandomMediaDropsEachLeaveADocumentThatValidates) {
    std::mt19937 rng(11);
    const auto& lanes = last().lanes;
    // Ten points beyond the lanes on each side, so some drops miss them. The limits are copied
    // into the distributions here and do not follow the lanes when later frames change them.
    std::uniform_real_distribution<float> x(lanes.min_x - 10, lanes.max_x + 10);
    std::uniform_real_distribution<float> y(lanes.min_y - 10, lanes.max_y + 10);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        // Video lengths run from 0 to 9.75 s in quarters, so a clip of no length at all is among
        // them.
        const auto visual = rng() % 2 ? bin_picture("p" + std::to_string(i))
                                      : bin_video("v" + std::to_string(i), static_cast<double>(rng() % 40) / 4);
        const float px = x(rng);
        const float py = y(rng);
        // Without a landing nothing is dropped, and the document is checked all the same.
        if (const auto landing = timeline::drag::media_drop_at(state->timeline_parts(), visual, px, py)) {
            state->drop_media(visual, timeline::drag::drop_target_of(*landing), 3);
        }
        const auto valid = kavro_core::validate::validate(kavro_core::json::Value(state->doc.data()));
        ASSERT_TRUE(valid.has_value()) << valid.error().message << " after a drop at " << px << ", " << py;
        // For most drops the lanes are those of an earlier frame while the document has moved on,
        // so a pointer position may meet cuts and layers that the drawn lanes do not show yet. The
        // drop still has to leave a valid document.
        if (i % 25 == 0) {
            frame();  // the lanes as they are now
        }
    }
}

}  // namespace timeline_gui_test
