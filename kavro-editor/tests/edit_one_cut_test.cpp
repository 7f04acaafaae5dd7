// Changes of one cut's length that lay the own track out again (speed, curve, a trimmed end), driven through
// `EditorState`: each saves what the plain change of the track saves through the transaction, with the track's
// facts known or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/speed_tab.h"

namespace edit_one_cut_test {

using namespace edit_fixture;
namespace clip_speed = kavro_core::edits::clip_speed;
namespace own_track = kavro_core::own_track;
namespace speed_tab = kavro_editor::editor::speed_tab;
using kavro_editor::editor::details::Cut;

namespace {

// A video cut whose footage lasts `media` seconds, with kept keys `extra`.
Item footage(double start, double end, std::string_view extra, std::string_view id) {
    Item c = clips::cut(start, end, "video", extra, id);
    c.edit_shot().visual.edit().extra["durationSeconds"] = 60;
    return c;
}

// An own track of footage with transitions, a layer linked over a cut, a picture layer and music, following on;
// `gap_inside`: a gap between the second and third cut (the magnet packs it), else one at the back only;
// `past_end`: the picture layer reaches past the track, so that room is made for it after the change.
Tracks footage_track(bool gap_inside, bool past_end) {
    const std::string fade = R"({"transitionIn": {"type": "fade", "duration": 0.5}})";
    std::vector<Item> cuts_of{footage(0, 2, "{}", "a"), footage(2, 3.5, fade, "b")};
    const double shift = gap_inside ? 1 : 0;
    if (gap_inside) cuts_of.push_back(clips::gap(3.5, 4.5));
    for (Item c : {footage(3.5, 6, "{}", "c"), footage(6, 7.25, fade, "d"), footage(7.25, 10, fade, "e")}) {
        c.start += shift;
        c.end += shift;
        cuts_of.push_back(std::move(c));
    }
    if (!gap_inside) cuts_of.push_back(clips::gap(10, 12));
    return cuts(cuts_of)
        .with_layers({clips::layer("ov1", 0, 2.5, 3), clips::layer("pic", 1, 4, past_end ? 15 : 5, "")})
        .with_music({clips::music_clip("m1", 0, 0, 9)});
}

struct Case {
    std::string name;
    std::function<bool(EditorState&)> command;
    std::function<Snapshot(Snapshot)> plain;
    int plain_steps = 1;  ///< times the plain change is run (a drag of two frames runs it twice)
};

}  // namespace

struct OneCut : EditorTest {
    // Opens the track as the editor opens it, with the track's facts handed over or not.
    void open_track(bool gap_inside, bool past_end, bool magnet, bool facts) {
        open(footage_track(gap_inside, past_end));
        state->editing.linkage = true;
        state->editing.magnet = magnet;
        if (facts) state->know_track(state->doc.project.items, own_track::facts_of(state->doc.project.items));
    }
};

TEST_F(OneCut, SpeedCurveAndTrimSaveWhatThePlainTrackChangeDoesAndUndoGivesBackTheTrackBefore) {
    const auto speed = [](std::size_t p, std::vector<double> frames) {
        Case c;
        c.name = "speed of " + std::to_string(p);
        for (const double s : frames) c.name += " " + std::to_string(s);
        c.command = [=](EditorState& s) {
            bool done = false;
            for (const double f : frames) done = speed_tab::set_clip_speed(s, Cut{p}, "drag", f) || done;
            return done;
        };
        // Each frame's speed set on the cut as it then is, as the drag's frames do.
        c.plain = [=, k = std::make_shared<std::size_t>(0)](Snapshot s) {
            s.items = clip_speed::set_speed(s.items, p, clip_speed::Timing::OwnTrack, frames[(*k)++ % frames.size()]);
            return s;
        };
        c.plain_steps = static_cast<int>(frames.size());
        return c;
    };
    const auto curve = [](std::size_t p, std::optional<std::string_view> preset) {
        return Case{"curve on " + std::to_string(p),
                    [=](EditorState& s) { return speed_tab::set_clip_curve(s, Cut{p}, preset); },
                    [=](Snapshot s) {
                        s.items = clip_speed::set_curve(s.items, p, preset, clip_speed::Timing::OwnTrack);
                        return s;
                    }};
    };
    const auto trim = [](std::size_t p, double end) {
        return Case{"trim of " + std::to_string(p), [=](EditorState& s) { return s.trim_cut_edge(p, end); },
                    [=](Snapshot s) {
                        s.items = own_track::trim_own_end(s.items, p, end);
                        return s;
                    }};
    };
    // First, middle and last cut of footage; faster and slower; a drag of two frames (the second lays out only
    // from the cut on); a curve put on; ends trimmed longer and shorter.
    const std::vector<Case> cases = {
        speed(0, {2}),    speed(3, {0.5}),    speed(5, {1.5}), speed(3, {1.5, 2.5}), speed(0, {0.25, 1}),
        curve(3, "hero"), curve(0, "bullet"), trim(3, 9),      trim(1, 2.2),         trim(5, 14),
    };
    for (const bool gap_inside : {false, true}) {
        for (const bool past_end : {false, true}) {
            for (const bool magnet : {true, false}) {
                for (const bool facts : {true, false}) {
                    for (const Case& c : cases) {
                        // The trims are rippling only with the magnet on; without it the free trim goes its own way.
                        if (c.name.starts_with("trim") && !magnet) continue;
                        // The positions are those of the packed track: with a gap inside, they name the cut
                        // after the gap from 2 on (the gap is no footage, so a speed or trim of it does nothing).
                        SCOPED_TRACE(::testing::Message()
                                     << c.name << (gap_inside ? " gap inside" : "") << (past_end ? " past end" : "")
                                     << (magnet ? " magnet" : "") << (facts ? " facts known" : ""));
                        open_track(gap_inside, past_end, magnet, facts);
                        const std::string before = saved_text();
                        const bool done = c.command(*state);
                        const std::string made = saved_text();
                        if (done) {
                            EXPECT_EQ(steps(), 1u) << "one step, also for a drag";
                            expect_undo_redo_exact(before);
                        }
                        open_track(gap_inside, past_end, magnet, facts);
                        bool plain_done = false;
                        for (int k = 0; k < c.plain_steps; ++k)
                            plain_done = state->edit({.label = "Plain"}, c.plain) || plain_done;
                        EXPECT_EQ(plain_done, done);
                        EXPECT_EQ(made, saved_text());
                    }
                }
            }
        }
    }
}

}  // namespace edit_one_cut_test
