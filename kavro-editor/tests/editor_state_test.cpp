/*
 * Checks the editor state without drawing anything: playing, looping, shuttling, zooming, locks,
 * copying and scrubbing, and where the playhead goes during a trim. The fixture builds a fresh
 * state for each test and replaces its clock with a time the test owns, so playback moves by exact
 * amounts. Most steps set fields or call a method, advance that time and tick once, then compare
 * the playhead and the sound's flags. The playhead is in seconds, while the sound position is in
 * samples at 48000 per second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor_fixture.h"
#include "fake_store.h"
#include "kavro_core/validate.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace editor_state_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using namespace std::chrono_literals;

namespace {

// The text has to be a valid project, because the parsed document and the validation result are
// both dereferenced; the project is taken out of the latter.
kavro_core::model::Project project_of(std::string_view text) {
    auto doc = kavro_core::json::parse(text);
    auto valid = kavro_core::validate::validate(*doc);
    EXPECT_TRUE(valid.has_value());
    return valid->take_project();
}

// An editor over the small fixture project (10 s, three cuts) with a clock the test moves by hand.
struct Editor : ::testing::Test {
    // Stands still unless after() or a test adds to it, so real time spent in a test does not
    // count.
    Instant now = Instant{} + 1000s;
    std::unique_ptr<EditorState> state;

    void SetUp() override { make(editor_fixture::small_project("trip-1", "Trip")); }
    void make(const std::string& text) {
        state = std::make_unique<EditorState>(
            "trip-1", kavro_core::editor_doc::EditorDoc::make(project_of(text), "/tmp/trip-1"), true);
        // Reads `now` through the fixture at each call, so a later change to it is seen without
        // setting the clock again.
        state->clock = [this] { return now; };
    }
    // Moves the time in one jump and ticks once, so after(10s) is a single large step and not many
    // small frames.
    void after(std::chrono::duration<double> dt) {
        now += std::chrono::duration_cast<Instant::duration>(dt);
        state->tick();
    }
};

}  // namespace

TEST_F(Editor, StartsAtItsDefaults) {
    EXPECT_EQ(state->layout, "studio");
    EXPECT_EQ(state->saved_layouts.size(), 3u);
    EXPECT_EQ(state->left_tab, 0);
    EXPECT_EQ(state->media_view, 6) << "a new editor shows the media tab's Import view";
    EXPECT_EQ(state->edge_drag.edge, EdgeDrag::Edge::None);
    EXPECT_EQ(state->zoom, 0);
    EXPECT_EQ(state->next_marker_colour, "yellow");
    EXPECT_EQ(state->record_prefs.screen.bubble.shape, "circle");
    EXPECT_EQ(kavro_editor::editor::record_screen::prefs_of(state->screen_ui), state->record_prefs.screen)
        << "the screen recorder starts at the kept choices' defaults";
    EXPECT_EQ(state->tools_ui.rate, 1.0);
    EXPECT_EQ(state->sound.sample_rate(), 48000.0);
    EXPECT_FALSE(state->sound.ready());
}

// A duration that is NaN or negative counts as length 0, so every seek then lands on 0. With a
// duration of 10, a seek to -3 gives 0 and one to 25 gives 10.
TEST_F(Editor, SeekClampsToTheTimeline) {
    const struct {
        double duration;
        double t;
        double want;
    } cases[] = {
        {10, -3, 0}, {10, 4.5, 4.5}, {10, 25, 10}, {std::nan(""), 5, 0}, {std::nan(""), -1, 0}, {-2, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " seek " << c.t);
        state->doc.project.duration = c.duration;
        // Set again for each case, so that the check below sees this seek clear it.
        state->stop_at = 3;
        state->seek(c.t);
        EXPECT_EQ(state->playhead, c.want);
        EXPECT_FALSE(state->stop_at) << "a seek clears the stop time";
    }
}

TEST_F(Editor, PlayRunsOnTheWallClockAndStopsAtTheEnd) {
    // Half a millisecond before the end of the 10 s project, near enough for play to treat it as
    // the end.
    state->seek(9.9995);
    state->play();
    EXPECT_EQ(state->playhead, 0) << "play at the very end starts from 0";
    EXPECT_TRUE(state->played);
    EXPECT_TRUE(state->sound.sounding.load());
    after(2.5s);
    EXPECT_NEAR(state->playhead, 2.5, 1e-9);
    // At rate 2, one second of clock moves the playhead from 4 to 6. The next ten seconds would
    // carry it to 26, so it is held at 10 and play stops.
    state->tools_ui.rate = 2;
    state->seek(4);  // restarts the clock at the new place
    // The sound follows the seek in samples: 4 · 48000 = 192000.
    EXPECT_EQ(state->sound.position.load(), 4 * 48000.0);
    after(1s);
    EXPECT_NEAR(state->playhead, 6, 1e-9);
    after(10s);
    EXPECT_EQ(state->playhead, 10);
    EXPECT_FALSE(state->playing);
    EXPECT_FALSE(state->play_clock);
    EXPECT_FALSE(state->sound.sounding.load());
}

TEST_F(Editor, StopTimeStopsPlayExactlyThere) {
    state->play();
    state->stop_at = 3.25;
    // At 3 s the stop time is not reached yet. The next step would land on 4, but the playhead is
    // put back to 3.25 and the stop time is used up.
    after(3s);
    EXPECT_TRUE(state->playing);
    after(1s);
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->playhead, 3.25);
    EXPECT_FALSE(state->stop_at);
}

// A stop time set while the video was longer (play around a cut point, then an undo that shortens the video) stops
// play at the video's end, never past it.
TEST_F(Editor, AStopTimePastTheEndOfAVideoMadeShorterStopsAtTheEnd) {
    state->play();
    state->stop_at = 9.5;
    state->doc.project.duration = 6;
    // The clock passes both the stop time of 9.5 and the new end of 6; the nearer end wins.
    after(9.6s);
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->playhead, 6) << "held within the video";
    EXPECT_FALSE(state->stop_at);
}

TEST_F(Editor, LoopWrapsHalfAFrameBeforeTheOutPoint) {
    state->looping = true;
    state->mark_in = 2;
    state->mark_out = 5;
    state->seek(4);
    state->play();
    // 4 + 0.9 = 4.9 is still below the wrap point of 5 - 1/60 ≈ 4.983.
    after(0.9s);
    EXPECT_NEAR(state->playhead, 4.9, 1e-9);
    after(0.09s);  // 4.99 ≥ 5 − 1/60 (half a frame at 30 fps)
    EXPECT_EQ(state->playhead, 2);
    EXPECT_TRUE(state->playing);
    after(0.5s);
    EXPECT_NEAR(state->playhead, 2.5, 1e-9) << "the clock restarted at the loop start";

    // In and out less than half a frame apart: the whole timeline loops.
    state->mark_in = 3;
    // The 0.01 s between the marks is less than half a frame, 1/60 ≈ 0.0167 s, so they are
    // ignored. From 9.9, a step of 0.09 gives 9.99, past 10 - 1/60 ≈ 9.983, and play wraps to 0
    // instead of to the in point.
    state->mark_out = 3.01;
    state->seek(9.9);
    after(0.09s);
    EXPECT_EQ(state->playhead, 0);
}

TEST_F(Editor, ShuttleForwardStepsUpAndStaysAtSixteen) {
    state->shuttle_forward();
    EXPECT_TRUE(state->playing) << "while stopped it starts play";
    EXPECT_EQ(state->shuttle, 1);
    EXPECT_TRUE(state->sound.sounding.load());
    // The second 16 checks the ceiling: another press changes nothing.
    for (const double want : {2.0, 4.0, 8.0, 16.0, 16.0}) {
        state->shuttle_forward();
        EXPECT_EQ(state->shuttle, want);
        EXPECT_FALSE(state->sound.sounding.load()) << "fast play is silent";
    }
    // Seeking restarts the clock but keeps the speed, so half a second gives 16 · 0.5 = 8.
    state->seek(0);
    after(0.5s);
    EXPECT_NEAR(state->playhead, 8, 1e-9) << "16× for half a second";
}

TEST_F(Editor, BackwardsShuttleStopsAtZero) {
    state->seek(3);
    state->shuttle = -2;
    after(1s);  // the first step only starts its clock
    EXPECT_EQ(state->playhead, 3);
    after(1s);
    EXPECT_NEAR(state->playhead, 1, 1e-9);
    // 1 - 2 would be -1, so the playhead is held at 0, and both the shuttle and its clock are
    // reset.
    after(1s);
    EXPECT_EQ(state->playhead, 0);
    EXPECT_EQ(state->shuttle, 0);
    EXPECT_FALSE(state->reverse_clock);
}

TEST_F(Editor, ZoomIsClampedAndKeepsThePlayheadInPlace) {
    // The zoom is kept between 0.2 and 3000 pixels per second.
    state->zoom_to(0.1);
    EXPECT_EQ(state->zoom, 0.2);
    state->zoom_to(5000);
    EXPECT_EQ(state->zoom, 3000);

    state->zoom = 100;
    state->view_width = 800;
    state->scroll = 200;
    // A time t sits at t · zoom + 16 - scroll on screen: 5 · 100 + 16 - 200 = 316. At zoom 200 its
    // content x is 1016, so the scroll has to become 700 to keep it at 316.
    state->seek(5);  // content x 516, on screen at 316
    state->zoom_to(200);
    EXPECT_EQ(state->zoom, 200);
    EXPECT_NEAR(5 * 200 + 16 - state->scroll, 316, 1e-9);

    state->seek(0);  // off screen: the middle of the view keeps its time
    state->zoom_to(0.2);
    EXPECT_GE(state->scroll, 0) << "the scroll never becomes negative";
}

TEST_F(Editor, FitTakesThreeQuartersOfTheWidth) {
    // Of the 806 pixels 770 are used, and the video takes 0.77 of them: 10 s fill 592.9 pixels, a
    // zoom of about 59.29.
    state->view_width = 806;
    EXPECT_NEAR(state->fit(), 770.0 / (10 / 0.77), 1e-9);
    EXPECT_EQ(state->scroll, 0);

    state->doc.project.duration = 0;  // own project with cuts: nothing changes
    // A marker value, so that an unchanged zoom can be told from a computed one.
    state->zoom = 12;
    state->fit();
    EXPECT_EQ(state->zoom, 12);

    // The duration is still 0 from the step above; with the cuts gone too, 50 s are assumed and
    // the zoom becomes about 11.86.
    state->doc.project.items.clear();  // new own project without cuts: 50 s
    state->fit();
    EXPECT_NEAR(state->zoom, 770.0 / (50 / 0.77), 1e-9);

    // Duration and cuts are as before, so the missing kind alone makes the difference.
    state->doc.project.kind.reset();  // a script video of length 0: nothing changes
    state->zoom = 12;
    state->fit();
    EXPECT_EQ(state->zoom, 12);
}

TEST_F(Editor, LockedRowsGiveLockedLanesByKind) {
    // Rows of several kinds are mixed on purpose. Overlay, music and effects rows end up as sets
    // of lane indices, so music keeps both 0 and 3, while the main row becomes a single flag.
    state->editing.locked = {{TrackId::Kind::Overlay, 2}, {TrackId::Kind::Music, 0}, {TrackId::Kind::Music, 3},
                             {TrackId::Kind::Effects, 1}, {TrackId::Kind::Main, 0},  {TrackId::Kind::Captions, 0}};
    state->sync_locks();
    EXPECT_EQ(state->editing.locks.layers, (std::set<std::uint64_t>{2}));
    EXPECT_EQ(state->editing.locks.music, (std::set<std::uint64_t>{0, 3}));
    EXPECT_EQ(state->editing.locks.effects, (std::set<std::uint64_t>{1}));
    EXPECT_TRUE(state->editing.locks.main);
}

TEST_F(Editor, PickedCutsAreCopiedWholeInPickOrder) {
    // The track has three cuts, so 7 is skipped; 2 comes before 0 in the result because the pick
    // order is kept, not the track order.
    const std::size_t picked[] = {2, 7, 0};
    const auto copies = state->picked_as_copied(picked);
    ASSERT_EQ(copies.size(), 2u) << "an index outside the track yields nothing";
    EXPECT_EQ(copies[0], state->doc.project.items[2]);
    EXPECT_EQ(copies[1], state->doc.project.items[0]);
}

TEST_F(Editor, ScrubbingPlaysAShortSoundOnlyWhenAskedAndPaused) {
    state->scrub_to(2);
    EXPECT_EQ(state->playhead, 2);
    EXPECT_FALSE(state->sound.sounding.load()) << "the scrub sound is off by default";
    EXPECT_FALSE(state->scrub_sound_until);

    state->edit_settings.scrub_audio = true;
    // Half a frame at 30 fps away from the playhead at 2.
    state->scrub_to(2 + 1.0 / 60);
    EXPECT_FALSE(state->sound.sounding.load()) << "less than one frame makes no sound";
    state->scrub_to(2.5);
    EXPECT_TRUE(state->sound.sounding.load());
    EXPECT_EQ(state->sound.position.load(), 2.5 * 48000);
    ASSERT_TRUE(state->scrub_sound_until);
    EXPECT_EQ(*state->scrub_sound_until, now + 100ms);
    // The time is moved without a tick, so end_scrub_sound() alone decides whether the sound is
    // over.
    now += 60ms;
    state->end_scrub_sound();
    EXPECT_TRUE(state->sound.sounding.load()) << "the sound lasts 100 ms";
    // 60 + 40 = 100 ms: the sound ends when the limit is reached, not just after it.
    now += 40ms;
    state->end_scrub_sound();
    EXPECT_FALSE(state->sound.sounding.load());
    EXPECT_FALSE(state->scrub_sound_until);

    state->play();
    state->scrub_to(7);
    EXPECT_FALSE(state->scrub_sound_until) << "while playing a scrub only restarts play";
    EXPECT_TRUE(state->sound.sounding.load());
    EXPECT_EQ(state->sound.position.load(), 7 * 48000.0);
}

TEST_F(Editor, TrimmingMovesThePlayheadToTheDraggedEdge) {
    using timeline::drag::Edge;
    using Kind = timeline::drag::Target::Kind;
    // An empty `want` means the playhead must stay where it is.
    struct Case {
        const char* what;
        Kind kind;
        std::optional<Edge> edge;
        double shown;
        bool moved;
        bool playing;
        bool follow;
        std::optional<double> want;
    };
    // An end edge shows the frame before it, one frame at 30 fps earlier: 4 - 1/30 ≈ 3.967. Near
    // the start that would be negative, 0.01 - 1/30, so it is held at 0. A start edge is shown
    // exactly.
    const Case cases[] = {
        {"cut end: the last frame kept", Kind::CutEnd, std::nullopt, 4, true, false, true, 4 - 1.0 / 30},
        {"cut start", Kind::CutStart, std::nullopt, 2, true, false, true, 2},
        {"layer end near 0", Kind::Layer, Edge::End, 0.01, true, false, true, 0},
        {"layer start", Kind::Layer, Edge::Start, 1.5, true, false, true, 1.5},
        {"music end", Kind::Music, Edge::End, 3, true, false, true, 3 - 1.0 / 30},
        {"a body is no trim", Kind::Music, std::nullopt, 3, true, false, true, std::nullopt},
        {"a transition's length", Kind::TransitionEdge, std::nullopt, 1, true, false, true, std::nullopt},
        {"not moved yet", Kind::CutEnd, std::nullopt, 4, false, false, true, std::nullopt},
        {"playing", Kind::CutEnd, std::nullopt, 4, true, true, true, std::nullopt},
        {"setting off", Kind::CutEnd, std::nullopt, 4, true, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        timeline::drag::TlDrag d;
        d.target.kind = c.kind;
        d.target.edge = c.edge;
        d.shown = c.shown;
        d.moved = c.moved;
        // Sets the flag directly rather than calling play(), so no clock or sound is started for
        // the case.
        state->playing = c.playing;
        state->edit_settings.follow_trim = c.follow;
        const auto at = timeline::drag::follow_time(state->timeline_parts(), d);
        // Fatal, so that neither optional is dereferenced below unless both hold a time.
        ASSERT_EQ(at.has_value(), c.want.has_value());
        if (at) {
            EXPECT_NEAR(*at, *c.want, 1e-12);
        }
    }
}

}  // namespace editor_state_test
