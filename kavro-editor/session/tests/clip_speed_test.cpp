// How a clip plays its footage, through the session and its command table: constant speed, curves, pitch, a
// cut's start, velocity ramps and the freeze frame, each one undo step, with the clamps for hostile values.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/format.h"
#include "kavro_core/json.h"
#include "kavro_core/speed.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "support/own_session.h"

namespace clip_speed_test {
namespace {

namespace json = kavro_core::json;
namespace speed_tab = kavro_editor::editor::speed_tab;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_editor::editor::details::Layer;
using kavro_test::TempDir;

// The 20 s duration sets how far a cut's start can move into the footage, so the expected value in
// CutStartStaysInsideItsRoom depends on it.
constexpr std::string_view CLIP = R"({"id":"clip","kind":"video","source":"local","localPath":"media/clip.mp4",
    "durationSeconds":20,"creatorName":"Beach day.MOV","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";
constexpr std::string_view PIC = R"({"id":"pic","kind":"image","source":"local","localPath":"media/pic.jpg",
    "creatorName":"pic.jpg","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";

// A project with cuts of a 20 s clip at 0–4, 4–8 (its own "extra" keys) and a picture at 8–10, and one clip layer.
// `own`: an own-footage project (cuts take the length of what they play), else one made from a script.
struct Project {
    // Declared before the session so that the folder outlives it: members are destroyed in reverse
    // order.
    TempDir dir;
    std::unique_ptr<Session> session;
    // Starts empty and is filled by the constructor. Tests that go through a command's name need
    // it, the others call the speed functions directly.
    kavro_editor::editor::commands::Table table;

    // The second cut's extra text must be empty or begin with a comma, because it is pasted behind
    // the keyword inside the JSON object. The music text must be a complete JSON array.
    explicit Project(bool own, std::string_view second_extra = "", std::string_view music = "[]") {
        int index = 0;
        const auto cut = [&index](double start, double end, std::string_view visual, std::string_view extra = "") {
            return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":0,"phraseIndex":0,
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"sea"{}}})",
                               index++, start, end, visual, extra);
        };
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,{}"id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},
            "items":[{},{},{}],
            "overlays":[{{"id":"o1","lane":0,"start":1,"end":3,"visual":{},"videoOffset":0}}],
            "music":{},"duration":10}})",
            own ? R"("kind":"own",)" : "", cut(0, 4, CLIP), cut(4, 8, CLIP, second_extra), cut(8, 10, PIC), CLIP,
            music);
        session = session_support::session_of(text, dir.path());
        kavro_editor::editor::commands::add_editing(table);
    }

    // Returns a reference into the live document. Ask for the cut again after each edit or undo,
    // as the tests do, since a change to the list can leave an older reference dangling.
    [[nodiscard]] const kavro_core::model::Item& cut(std::size_t i) const { return session->doc.project.items[i]; }
    [[nodiscard]] std::size_t steps() const { return session->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string last_label() const { return session->editing.history.undo_steps().back().label; }
    // Reads the raw "speed" key rather than the rate the cut plays at. A cut at normal speed has
    // no such key, so an empty result stands for 1 here.
    [[nodiscard]] std::optional<double> kept_speed(std::size_t i) const { return json::num_of(cut(i).extra, "speed"); }
};

// A fresh project for each row keeps one row's stored speed from deciding whether the next counts
// as a change.
TEST(ClipSpeed, StoredSpeedsAreClampedAndHostileOnesIgnored) {
    struct Case {
        double asked;
        std::optional<double> stored;  ///< none: no "speed" key (1, or nothing changed)
        bool changed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are clamped to 0.1–100 and rounded to two decimals, so 0.05 becomes 0.1, 1.234
    // becomes 1.23 and 0.125 becomes 0.13. Huge but finite 1e9 is clamped to 100, while infinity
    // and NaN are ignored. Asking for 1 changes nothing because the cut already plays at 1.
    const Case cases[] = {
        {2, 2, true},
        {0.05, 0.1, true},
        {0, 0.1, true},
        {-3, 0.1, true},
        {250, 100, true},
        {1e9, 100, true},
        {1.234, 1.23, true},
        {0.125, 0.13, true},
        {1, std::nullopt, false},
        {std::nan(""), std::nullopt, false},
        {inf, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Project p(false);
        const std::size_t before = p.steps();
        EXPECT_EQ(speed_tab::set_clip_speed(*p.session, Cut{0}, std::nullopt, c.asked), c.changed);
        EXPECT_EQ(p.kept_speed(0), c.stored);
        // The flag adds 1 or 0, so a refused or needless edit must leave the history untouched.
        EXPECT_EQ(p.steps(), before + (c.changed ? 1 : 0));
        EXPECT_DOUBLE_EQ(p.cut(0).end, 4) << "a script project keeps the cut's length";
    }
}

// In an own project the cut's length follows its speed: 4 s of footage at 2× lasts 2 s, and the
// next cut moves from 4 to 2 so that no gap opens.
TEST(ClipSpeed, DoubleSpeedHalvesAnOwnCutAndPullsTheRestEarlierInOneStep) {
    Project p(true);
    const std::size_t before = p.steps();
    ASSERT_TRUE(p.table.run(*p.session, "selectAll").has_value());
    // Clears what selectAll picked, then picks the first cut alone, so the command has a single
    // target.
    p.session->editing.pick = {};
    p.session->editing.pick.cut = 0;
    // A command gets its argument as text in `tail`, so the speed arrives as "2" and the command
    // has to parse it.
    const auto done = p.table.run(*p.session, "clipSpeed", {.tail = "2"});
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_DOUBLE_EQ(p.cut(0).end, 2);
    EXPECT_DOUBLE_EQ(p.cut(1).start, 2);
    EXPECT_DOUBLE_EQ(kavro_core::speed::rate_of(kavro_core::model::shown(p.cut(0))), 2);
    EXPECT_EQ(p.steps(), before + 1);
    EXPECT_EQ(p.last_label(), "Speed of cut 1");
    // undo() returns the label of the step it took back. That single call must restore both the
    // length and the missing speed key checked below.
    EXPECT_EQ(p.session->undo(), "Speed of cut 1");
    EXPECT_DOUBLE_EQ(p.cut(0).end, 4);
    EXPECT_FALSE(p.kept_speed(0));
}

TEST(ClipSpeed, SliderDragIsOneStepWhilePausesStayShort) {
    Project p(false);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The session reads the time from this local variable, which lets the test place edits at
    // exact moments without sleeping.
    p.session->clock = [&now] { return now; };
    // The key names the target with its index from 0, so different clips get different keys, while
    // the labels shown to the user count from 1.
    const std::string key = fmt::format("speed-{}", speed_tab::speed_key(Cut{0}));
    EXPECT_EQ(key, "speed-cut-0");
    const std::size_t before = p.steps();
    for (const double s : {1.5, 2.0, 3.5}) {
        EXPECT_TRUE(speed_tab::set_clip_speed(*p.session, Cut{0}, key, s));
        // The three edits fall at 0, 0.7 and 1.4 s, and the clock ends at 2.1 s. With the 1600 ms
        // added below, the next edit comes at 3.7 s, which is 2.3 s after the last one.
        now += std::chrono::milliseconds(700);
    }
    EXPECT_EQ(p.steps(), before + 1);
    now += std::chrono::milliseconds(1600);
    // Uses the same key as the drag, so the elapsed time alone must separate the two steps.
    EXPECT_TRUE(speed_tab::set_clip_speed(*p.session, Cut{0}, key, 4));
    EXPECT_EQ(p.steps(), before + 2) << "a pause of 1.5 s or more starts a new step";
    EXPECT_EQ(p.kept_speed(0), 4);
}

// The slider isn't linear: position 1 is normal speed, 2.5 is 3.5× and 5 is 100×. Positions
// outside 0–5 give the speed at the nearer end.
TEST(ClipSpeed, SliderPositionsMapToSpeedsAndBack) {
    struct Case {
        double position;
        double speed;
    };
    for (const Case c : {Case{0, 0.1}, Case{1, 1}, Case{2.5, 3.5}, Case{5, 100}, Case{-1, 0.1}, Case{9, 100}}) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(speed_tab::speed_at_position(c.position), c.speed);
    }
    // Agrees with the 2.5 → 3.5 row above: between these two points the speed rises by 3 for each
    // unit of position, so 3× lies a third of the way past position 2.
    EXPECT_NEAR(speed_tab::slider_position(3), 2 + 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(speed_tab::slider_position(1), 1);
    // NaN has no place on the slider and falls back to position 1, normal speed.
    EXPECT_DOUBLE_EQ(speed_tab::slider_position(std::nan("")), 1);
    EXPECT_DOUBLE_EQ(speed_tab::slider_position(1e9), 5);
}

// The calls build on one another: the unknown name can only count as a change because the hero
// curve is still on the cut at that point.
TEST(ClipSpeed, CurvesPitchAndLabels) {
    Project p(false);
    auto& s = *p.session;
    EXPECT_TRUE(speed_tab::set_clip_curve(s, Cut{0}, "hero"));
    EXPECT_EQ(p.last_label(), "Hero curve on cut 1");
    ASSERT_TRUE(kavro_core::speed::curve_of(kavro_core::model::shown(p.cut(0))));
    EXPECT_FALSE(speed_tab::set_clip_curve(s, Cut{0}, "hero")) << "the same curve again records nothing";
    EXPECT_TRUE(speed_tab::set_clip_pitch(s, Cut{0}, true));
    EXPECT_EQ(p.last_label(), "Change audio pitch on cut 1");
    EXPECT_TRUE(kavro_core::speed::pitch_flag(kavro_core::model::shown(p.cut(0))));
    // An unknown name is handled like a request for no curve. It takes off the curve that is there
    // and returns true, and the label says so.
    EXPECT_TRUE(speed_tab::set_clip_curve(s, Cut{0}, "noSuchCurve"));
    EXPECT_EQ(p.last_label(), "Took the curve off cut 1");
    EXPECT_FALSE(kavro_core::speed::curve_of(kavro_core::model::shown(p.cut(0))));
    EXPECT_FALSE(speed_tab::set_clip_curve(s, Cut{0}, std::nullopt)) << "no curve to take off";

    EXPECT_TRUE(speed_tab::set_clip_speed(s, Layer{"o1"}, std::nullopt, 2));
    EXPECT_EQ(p.last_label(), "Speed of the layer on track 1");
    // Index 2 is the picture at 8–10 s. This and the next two calls are refused with false for
    // different reasons: no footage to speed up, no such cut, and a target that isn't a clip.
    EXPECT_FALSE(speed_tab::set_clip_speed(s, Cut{2}, std::nullopt, 2)) << "a picture has no speed";
    EXPECT_FALSE(speed_tab::set_clip_speed(s, Cut{9}, std::nullopt, 2));
    EXPECT_FALSE(speed_tab::set_clip_speed(s, kavro_editor::editor::details::Effect{"e"}, std::nullopt, 2));
}

TEST(ClipSpeed, CutStartStaysInsideItsRoom) {
    struct Case {
        double asked;
        double stored;
    };
    // A 4 s cut of a 20 s clip has 20 − 4 − 0.6 = 15.4 s of room.
    for (const Case c : {Case{3, 3}, Case{-3, 0}, Case{99, 15.4}}) {
        SCOPED_TRACE(c.asked);
        Project p(false);
        speed_tab::set_cut_start(*p.session, 0, c.asked);
        EXPECT_DOUBLE_EQ(p.cut(0).shot().video_offset, c.stored);
    }
    Project p(false);
    // NaN can't be clamped into a range by comparison, so it is refused and the start stays as it
    // was.
    EXPECT_FALSE(speed_tab::set_cut_start(*p.session, 0, std::nan("")));
    EXPECT_FALSE(speed_tab::set_cut_start(*p.session, 0, 0)) << "already there";
}

TEST(ClipSpeed, HostileStoredSpeedsAndCurvesOpenRepaired) {
    struct Case {
        const char* extra;
        double rate;
    };
    // Numbers out of range are clamped as in an edit, and a speed that is text counts as 1. Both
    // curves are dropped, leaving the rate at 1: the first has a single point, the second goes
    // back in time from 0.8 to 0.4.
    const Case cases[] = {
        {R"(,"speed":0)", 0.1},
        {R"(,"speed":-2)", 0.1},
        {R"(,"speed":1e9)", 100},
        {R"(,"speed":"fast")", 1},
        {R"(,"curve":{"name":"hero","points":[[0,2]]})", 1},
        {R"(,"curve":{"name":"hero","points":[[0,1],[0.8,2],[0.4,3],[1,1]]})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Project p(true, c.extra);
        // Checks the rate the cut plays at, not the stored key, so it covers the speed rows and
        // the curve rows alike.
        EXPECT_NEAR(kavro_core::speed::rate_of(kavro_core::model::shown(p.cut(1))), c.rate, 1e-9);
        // The page's edits on such a cut work from the repaired values.
        EXPECT_TRUE(speed_tab::set_clip_speed(*p.session, Cut{1}, std::nullopt, 0.5));
        EXPECT_EQ(p.kept_speed(1), 0.5);
    }
}

// One command sets both a curve and an effect, so the test checks that they share a step and are
// undone together.
TEST(ClipSpeed, VelocityRampPutsTheHitOnANearBeat) {
    // A music clip from 0 with a beat at 5.9 s: the flash ramp's hit on cut 2 (4–8 s, the hero curve's hit at
    // 0.375 of the cut, 5.5 s) moves onto it.
    const std::string music = R"([{"id":"m1","lane":0,"start":0,"end":10,"offset":0,
        "track":{"source":"file","url":"media/music-0123456789ab.mp3","title":"Song","author":"","page":null,
        "license":null,"duration":30},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false,"beats":[5.9]}])";
    Project p(false, "", music);
    // Makes sure the music and its beats survived loading. Without a beat there would be nothing
    // for the ramp to move onto.
    ASSERT_EQ(p.session->doc.music.size(), 1U);
    ASSERT_TRUE(p.session->doc.music[0].beats);
    const std::size_t before = p.steps();
    p.session->editing.pick.cut = 1;
    const auto done = p.table.run(*p.session, "velocity", {.tail = "flash"});
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(p.steps(), before + 1);
    EXPECT_EQ(p.last_label(), "Velocity Flash on cut 2");
    ASSERT_EQ(p.session->doc.effects.size(), 1U);
    // Refers into the effects list, which the undo below empties, so it must not be read after
    // that.
    const auto& fx = p.session->doc.effects[0];
    EXPECT_EQ(fx.effect, "flash");
    // The hit would fall at 4 + 0.375 × 4 = 5.5 s, 0.4 s before the beat. The flash lasts 0.5 s
    // and is placed from 5.75 to 6.25, which puts the beat at 5.9 s, 0.15 s into it.
    EXPECT_NEAR(fx.start, 5.75, 1e-9);
    EXPECT_NEAR(fx.end, 6.25, 1e-9);
    ASSERT_TRUE(kavro_core::speed::curve_of(kavro_core::model::shown(p.cut(1))));
    EXPECT_EQ(p.session->undo(), "Velocity Flash on cut 2");
    EXPECT_TRUE(p.session->doc.effects.empty()) << "undo takes the curve and the effect together";
    EXPECT_FALSE(kavro_core::speed::curve_of(kavro_core::model::shown(p.cut(1))));

    p.session->editing.pick.cut = 2;
    const auto picture = p.table.run(*p.session, "velocity", {.tail = "flash"});
    ASSERT_FALSE(picture.has_value());
    // A picked picture makes the command fail with a message meant for the user.
    EXPECT_EQ(picture.error(), "No room for the effect on this cut.");
}

TEST(ClipSpeed, FreezeRefusesWhereThereIsNoVideoFrame) {
    struct Case {
        double playhead;
        const char* said;
    };
    // The last cut ends at 10 and that end is exclusive, so a playhead exactly there is on no
    // clip. At 1 s there is a video cut, but the project folder has no media/clip.mp4, which gives
    // a different message.
    const Case cases[] = {
        {9, speed_tab::FREEZE_OFF_CLIP.data()},   // a picture
        {10, speed_tab::FREEZE_OFF_CLIP.data()},  // past the last cut's end
        {1, speed_tab::FREEZE_UNREAD.data()},     // a video whose file is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playhead);
        Project p(true);
        p.session->playhead = c.playhead;
        const auto done = p.table.run(*p.session, "freeze");
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), std::string(c.said));
        // A refused freeze must not leave the session marked as busy.
        EXPECT_FALSE(p.session->freezing.busy());
    }
}

TEST(ClipSpeed, FreezeAsksForTheFrameItShows) {
    Project p(false);
    // Any content gets past the check for the file, so asking for a frame succeeds. The bad
    // content matters later, when the picture is to be read.
    kavro_test::put(p.dir.path() / "media/clip.mp4", "not a video");
    auto& s = *p.session;
    // In a script project the cut stays at 4–8 s at double speed, so the playhead at 7 s below
    // still falls inside it.
    ASSERT_TRUE(speed_tab::set_clip_speed(s, Cut{1}, std::nullopt, 2));
    ASSERT_TRUE(speed_tab::set_cut_start(s, 1, 1));
    s.playhead = 1.99999;  // frame 59 at 30 fps
    auto first = speed_tab::freeze_ask(s);
    ASSERT_TRUE(first.has_value()) << first.error();
    // The playhead snaps down to the start of the frame on screen: 1.99999 × 30 = 59.9997, so
    // frame 59 at about 1.9667 s, not frame 60 at 2 s.
    EXPECT_NEAR(first->time, 59.0 / 30, 1e-12);
    EXPECT_EQ(first->index, 0U);
    // At 2× from 1 s into its file, 3 s after the cut's start shows the file's frame at 7 s.
    s.playhead = 7;
    auto second = speed_tab::freeze_ask(s);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(second->index, 1U);
    EXPECT_NEAR(second->source_time, 7, 1e-9);
    // The file's extension is left out: "Beach day.MOV" gives "Beach day" before the dash.
    EXPECT_EQ(second->name.substr(0, second->name.find(" — ")), "Beach day");
    EXPECT_FALSE(second->frame_of) << "own footage keeps no credits";
    // A file that is not a video cannot be read: nothing changes.
    const std::size_t before = p.steps();
    EXPECT_FALSE(speed_tab::frozen_picture(*second).has_value());
    EXPECT_EQ(p.steps(), before);
}

// The same freeze makes an own project longer but keeps the length of a script project, where the
// still covers the rest of the cut instead.
TEST(ClipSpeed, FreezeInsertsThreeSecondsOrHoldsTheRest) {
    // A ready-made still stands in for a decoded frame, so placing it can be tested without a real
    // video. value() throws if the JSON can't be read, which fails the test at once.
    const auto still = kavro_core::model::read_visual_text(
                           R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                           .value();
    struct Case {
        bool own;
        double playhead;
        std::size_t cuts;    ///< after the freeze
        double still_end;    ///< the picked still's end
        double end_of_last;  ///< where the last cut ends
    };
    // In the first row the cuts become 0–4, 4–5, the still at 5–8, 8–11 and 11–13. In the second
    // they are 0–4, 4–5, the still at 5–8 and 8–10. In the third the still takes 4–7 and nothing
    // is split, since no part of cut 2 lies before the playhead.
    const Case cases[] = {
        {true, 5, 5, 8, 13},   // inserted: cut 2 split around a 3 s still, everything after it 3 s later
        {false, 5, 4, 8, 10},  // held: the still takes 5–8, nothing moves
        {true, 4, 4, 7, 13},   // at a cut's first frame: the still goes before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("own {} at {}", c.own, c.playhead));
        Project p(c.own);
        auto& s = *p.session;
        kavro_test::put(p.dir.path() / "media/clip.mp4", "x");
        s.playhead = c.playhead;
        auto ask = speed_tab::freeze_ask(s);
        ASSERT_TRUE(ask.has_value()) << ask.error();
        const std::size_t before = p.steps();
        ASSERT_TRUE(speed_tab::put_freeze(s, *ask, still));
        EXPECT_EQ(p.steps(), before + 1);
        // The label names the cut under the playhead before the freeze. A cut's start belongs to
        // it, so at 4 s this is already cut 2.
        EXPECT_EQ(p.last_label(), fmt::format("Froze cut 2 at {}", kavro_core::format::format_timecode(c.playhead)));
        const auto& items = s.doc.project.items;
        ASSERT_EQ(items.size(), c.cuts);
        ASSERT_TRUE(s.editing.pick.cut);
        // The pick is an index into the list after the insertion: 2 when cut 2 was split or
        // shortened, 1 when the still went in front of it.
        const auto& picked = items[*s.editing.pick.cut];
        ASSERT_TRUE(picked.shot().visual);
        EXPECT_EQ(picked.shot().visual->id, "still");
        EXPECT_NEAR(picked.end, c.still_end, 1e-9);
        EXPECT_NEAR(items[items.size() - 1].end, c.end_of_last, 1e-9);
        EXPECT_TRUE(s.editing.pick.cut_set.empty() && !s.editing.pick.overlay) << "the still alone is picked";
        EXPECT_TRUE(s.undo().has_value());
        // Reads the list again through the session, as the undo may have replaced what `items`
        // refers to. The one undo must restore the three original cuts.
        EXPECT_EQ(s.doc.project.items.size(), 3U);
    }
}

}  // namespace
}  // namespace clip_speed_test
