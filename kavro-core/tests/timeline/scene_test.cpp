// Assembling the timeline scene: clipping to the view, the main track, joins, words, lines, captions, layers,
// music and the row switches.
#include "kavro_core/timeline/scene.h"
#include "kavro_core/format.h"
#include "kavro_core/timeline/geometry.h"
#include "timeline/scene_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kavro_core;
using namespace kavro_core::timeline::scene;
using namespace scene_test;

namespace {

// Keeps the drawing order, so comparing the result checks the order of the boxes as well as which
// cuts have one.
std::vector<std::size_t> indexes(const Scene& s) {
    std::vector<std::size_t> out;
    for (const ClipDraw& c : s.clips) out.push_back(c.index);
    return out;
}

// A join is named by the cut that starts at it, so 4 means the boundary between cuts 3 and 4.
std::vector<std::size_t> join_cuts(const Scene& s) {
    std::vector<std::size_t> out;
    for (const JoinDraw& j : s.joins) out.push_back(j.cut);
    return out;
}

// Looks a box up by its cut index, since folding and clipping make that differ from its position
// in the list. The result refers into the scene, so the scene has to stay alive while it is used.
const ClipDraw& clip_at(const Scene& s, std::size_t index) {
    auto it = std::find_if(s.clips.begin(), s.clips.end(), [&](const ClipDraw& c) { return c.index == index; });
    EXPECT_NE(it, s.clips.end()) << index;
    return *it;
}

// The whole of a 10-second, 10-cut track in view at 100 pixels per second.
Scene whole(const SceneInput& in) { return build_scene(in, 100, 0, 1100); }

}  // namespace

// With no content the scene still has a ruler, the project's span and one music lane, whereas
// layer lanes start from zero. The span is a left edge and a width: 20 s at scale 10 is 200 pixels
// from 16.
TEST(BuildScene, EmptyDocumentHasOnlyTheRulerAndSpan) {
    const kavro_core::lists::List<model::Item> none;
    const SceneInput in(none, 20, 30);
    const Scene s = build_scene(in, 10, 0, 500);
    EXPECT_FALSE(s.ticks.empty());
    EXPECT_EQ(s.span, (XSpan{16, 200}));
    EXPECT_TRUE(s.clips.empty() && s.joins.empty() && s.words.empty() && s.lines.empty());
    EXPECT_TRUE(s.captions.empty() && s.overlays.empty() && s.music.empty());
    EXPECT_EQ(s.overlay_lanes, 0u);
    EXPECT_EQ(s.music_lanes, 1u);
    EXPECT_TRUE(s.no_captions);
    EXPECT_FALSE(s.fade_boxes || s.insert_x || s.drop);
    // Scrolled past the project's end there is no span.
    EXPECT_FALSE(build_scene(in, 10, 300, 500).span);
}

// Tick times are multiples of the minor step, rounded to four decimals before they are turned into
// pixels. The labels depend on where a tick falls among the major steps.
TEST(BuildScene, RulerTicksRoundedAndLabelledOnMajorSteps) {
    const kavro_core::lists::List<model::Item> none;
    const SceneInput in(none, 20, 30);
    // 100 px/s: major 2 s, minor 0.2 s. The view ends exactly at 3 s, and 0.2 × 15 = 3.0000000000000004 is kept.
    const Scene s = build_scene(in, 100, 16, 300);
    // From 0 to 3 s in steps of 0.2 makes 15 steps and so 16 ticks, provided the tick on the right
    // edge is kept despite its rounding error.
    ASSERT_EQ(s.ticks.size(), 16u);
    EXPECT_EQ(s.ticks[3].x, 16 + 0.6 * 100);  // 0.6, not 0.6000000000000001
    EXPECT_EQ(s.ticks[15].x, 316);
    for (std::size_t i = 0; i < s.ticks.size(); ++i) {
        SCOPED_TRACE(i);
        // A major step of 2 s holds ten minor steps of 0.2 s.
        EXPECT_EQ(s.ticks[i].label.has_value(), i % 10 == 0);
    }
    EXPECT_EQ(s.ticks[10].label, "00:02");

    // Scrolled: ticks start at the minor step at the left edge.
    const Scene later = build_scene(in, 100, 16 + 250, 100);  // 2.5 s to 3.5 s
    ASSERT_FALSE(later.ticks.empty());
    // The left edge is at 2.5 s, and 2.5 / 0.2 cut to a whole number is 12, so the first tick is
    // at 2.4 s, just out of view. The last is at 3.4 s because 3.6 would pass the right edge at
    // 3.5 s.
    EXPECT_EQ(later.ticks.front().x, 16 + 2.4 * 100);
    EXPECT_EQ(later.ticks.back().x, 16 + 3.4 * 100);

    // Frame ticks at 1,200 px/s, 30 fps: every 2 frames, labelled every 10.
    const Scene frames = build_scene(in, 1200, 16, 1200);
    // The view is one second wide, which is 15 steps of 2 frames. Tick 5 is therefore frame 10,
    // and tick 15 is a whole second, labelled as a time instead of a frame.
    ASSERT_GE(frames.ticks.size(), 16u);
    EXPECT_EQ(frames.ticks[5].label, "10f");
    EXPECT_EQ(frames.ticks[15].label, "00:01");
    EXPECT_FALSE(frames.ticks[1].label);
}

// Checks over many rates and zooms that each tick equals the number read back from its
// four-decimal text, bit for bit. Any other way of rounding in the scene would show up as a tiny
// difference in x.
TEST(BuildScene, TickTimesAreTheirFourDecimalTexts) {
    const kavro_core::lists::List<model::Item> none;
    for (double fps : {23.976, 24.0, 29.97, 30.0, 59.94}) {
        for (double scale : {0.2, 3.7, 55.0, 333.0, 1200.0, 2999.0}) {
            SCOPED_TRACE(testing::Message() << fps << " fps at " << scale);
            const SceneInput in(none, 7200, fps);
            // Puts 1234.5678 s at the left edge, a time that is not on a round step, so the first
            // tick index has to be worked out.
            const double scroll = 16 + 1234.5678 * scale;
            const Scene s = build_scene(in, scale, scroll, 1400);
            const auto steps = timeline::geometry::ruler_ticks_at(scale, fps);
            // The index of the last minor step at or before the left edge. At 30 fps and 1,200
            // pixels per second the step is 2/30 s, so 1234.5678 s gives 18,518 and a first tick
            // near 1234.5333 s.
            const auto first = static_cast<std::uint64_t>(std::floor((scroll - 16) / scale / steps.minor));
            ASSERT_FALSE(s.ticks.empty());
            for (std::size_t k = 0; k < s.ticks.size(); ++k) {
                // The time is the step times a whole index and not a running sum, so errors do not
                // add up across the view.
                const double t = std::stod(format::to_fixed(4, steps.minor * static_cast<double>(first + k)));
                ASSERT_EQ(s.ticks[k].x, 16 + t * scale) << k;
            }
        }
    }
}

// The test for being in view includes both edges, so an element that merely touches the window is
// kept.
TEST(BuildScene, KeepsElementsTouchingTheVisibleWindow) {
    const kavro_core::lists::List<model::Item> items = cuts(10);
    SceneInput in(items, 10, 30);
    // 3 s to 7 s: cut 2 ends at 3 and cut 7 starts at 7, both kept.
    const Scene s = build_scene(in, 10, 16 + 30, 40);
    EXPECT_EQ(indexes(s), (std::vector<std::size_t>{2, 3, 4, 5, 6, 7}));
    for (const ClipDraw& c : s.clips) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.x, 16 + items[c.index].start * 10);
        // Boxes keep their full place and size even when part of them is out of view; they are not
        // cut at the edges.
        EXPECT_EQ(c.width, 9);
    }
    // Unlike the boxes, the span is cut to the view: the project reaches from 16 to 116, but the
    // window shows 46 to 86.
    EXPECT_EQ(s.span, (XSpan{46, 40}));
}

// Neighbouring cuts with the same compound id fold into one box that takes its index, name and
// thumbnail from the first cut and its end from the last. Details of a single cut, such as a
// waveform or animation, are left off.
TEST(BuildScene, CompoundClipIsOneBoxFromItsFirstCutToItsLast) {
    kavro_core::lists::List<model::Item> items = cuts(8);
    for (std::size_t i = 2; i <= 4; ++i) {
        // The later cuts carry another name on purpose: the first cut's name has to win.
        set_compound(items.edit(i), "c1", i == 2 ? "Intro" : "later name");
        set_transition(items.edit(i));
    }
    // Cuts 2 to 5 now all have a transition, so the missing joins at 3 and 4 can be due to folding
    // alone.
    set_transition(items.edit(5));
    SceneInput in(items, 8, 30);

    const Scene all = whole(in);
    EXPECT_EQ(indexes(all), (std::vector<std::size_t>{0, 1, 2, 5, 6, 7}));
    const ClipDraw& box = clip_at(all, 2);
    EXPECT_EQ(box.compound, (CompoundTag{"Intro", 3}));
    EXPECT_EQ(box.label, "Intro");
    EXPECT_EQ(box.x, 216);
    // Three seconds at 100 pixels per second, less 1 pixel.
    EXPECT_EQ(box.width, 299);
    EXPECT_EQ(box.length, "3.0s");
    EXPECT_EQ(box.timecode, "00:00:03:00");
    EXPECT_EQ(box.thumb, "thumb-v2");
    EXPECT_FALSE(box.dimmed || box.video || box.speed || box.anim_in || box.wave);
    // Only the boundary into the compound clip and the one after it: none inside.
    EXPECT_EQ(join_cuts(all), (std::vector<std::size_t>{2, 5}));

    // Scrolled so that the run starts out of view: still one box over the whole run, without its join.
    const Scene part = build_scene(in, 100, 16 + 350, 300);  // 3.5 s to 6.5 s
    // Cuts 2 and 3, partly or wholly left of the view, still belong to the box because cut 4 is
    // visible. The join at cut 2 stands at 216, before the left edge at 366, so it is dropped.
    EXPECT_EQ(indexes(part), (std::vector<std::size_t>{2, 5, 6}));
    EXPECT_EQ(clip_at(part, 2).x, 216);
    EXPECT_EQ(clip_at(part, 2).width, 299);
    EXPECT_EQ(join_cuts(part), (std::vector<std::size_t>{5}));
}

// Opening a compound clip affects that clip alone: its cuts get separate boxes, the other one
// stays folded, and everything outside the open one is dimmed.
TEST(BuildScene, OpenedCompoundShowsItsCutsAndDimsTheRest) {
    kavro_core::lists::List<model::Item> items = cuts(8);
    // The cuts of each clip are adjacent, and the two clips are apart, so both can be followed by
    // their indexes.
    for (std::size_t i : {1u, 2u}) set_compound(items.edit(i), "open", "Opened");
    for (std::size_t i : {5u, 6u}) set_compound(items.edit(i), "shut", "Closed");
    SceneInput in(items, 8, 30);

    const Scene closed = whole(in);
    EXPECT_EQ(indexes(closed), (std::vector<std::size_t>{0, 1, 3, 4, 5, 7}));
    EXPECT_TRUE(std::none_of(closed.clips.begin(), closed.clips.end(), [](const ClipDraw& c) { return c.dimmed; }));

    in.open_compound = "open";
    const Scene opened = whole(in);
    // Cut 2 appears now, while 6 is still hidden in the box of cut 5.
    EXPECT_EQ(indexes(opened), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 7}));
    for (const ClipDraw& c : opened.clips) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.dimmed, c.index != 1 && c.index != 2);
        EXPECT_EQ(c.compound.has_value(), c.index == 5);
    }

    // An id no cut carries opens nothing.
    in.open_compound = "gone";
    // With an unknown id the dimming must stay off too, or the whole track would be greyed with
    // nothing open.
    const Scene none = whole(in);
    EXPECT_EQ(indexes(none), indexes(closed));
    EXPECT_TRUE(std::none_of(none.clips.begin(), none.clips.end(), [](const ClipDraw& c) { return c.dimmed; }));
}

// A folded box takes on the states of the cuts inside it. Cut 4 is picked and marked but has no
// box of its own, so both states show on the box of cut 3.
TEST(BuildScene, PickedFocusedAndMarkedCutsAndCompounds) {
    kavro_core::lists::List<model::Item> items = cuts(6);
    for (std::size_t i : {3u, 4u}) set_compound(items.edit(i), "c", "C");
    SceneInput in(items, 6, 30);
    // Both ends of the range are included, so this picks cut 1.
    in.picked_range = CutRange{1, 1};
    in.picked_cuts = {4};
    in.focus_cut = 3;
    // The marked cuts are given out of order, so the result must not rely on them being sorted.
    in.marked_cuts = {5, 4, 0};
    in.drop_cut = 2;

    const Scene s = whole(in);
    EXPECT_EQ(indexes(s), (std::vector<std::size_t>{0, 1, 2, 3, 5}));
    struct Expect {
        std::size_t index;
        bool picked, focused, marked, drop;
    };
    for (const Expect& e : {Expect{0, false, false, true, false}, Expect{1, true, false, false, false},
                            Expect{2, false, false, false, true}, Expect{3, true, true, true, false},
                            Expect{5, false, false, true, false}}) {
        SCOPED_TRACE(e.index);
        const ClipDraw& c = clip_at(s, e.index);
        EXPECT_EQ(c.picked, e.picked);
        EXPECT_EQ(c.focused, e.focused);
        EXPECT_EQ(c.marked, e.marked);
        EXPECT_EQ(c.drop_target, e.drop);
    }

    // While a boundary is picked no cut or compound clip is.
    in.picked_join = 2;
    // The picked cuts are still set here; the picked boundary overrides them.
    const Scene joined = whole(in);
    EXPECT_TRUE(std::none_of(joined.clips.begin(), joined.clips.end(), [](const ClipDraw& c) { return c.picked; }));
}

// A boundary is drawn for a transition, a pick or a hover, but not before the first cut or a gap.
// The later steps add to the same input, so each result includes the joins of the one before.
TEST(BuildScene, JoinsAtTransitionsPicksAndHover) {
    kavro_core::lists::List<model::Item> items = cuts(6);
    set_transition(items.edit(0));  // the first cut never gets a join
    // Replaces cut 2 with a gap, so the boundary at cut 3 has an empty stretch on its left.
    items.set(2, gap(2, 3));
    set_transition(items.edit(2));  // nor does a gap
    set_transition(items.edit(4));
    // Only cut 4's window shows: the gap and the first cut get no join.
    const transitions::Windows windows(items, 30, 6);
    // Cut 4 starts at frame 120. The 15 frames of the dissolve are laid around it, 7 before and 8
    // after, which gives frames 113 to 128.
    ASSERT_EQ(windows.find(4), (transitions::TransitionWindow{"dissolve", 4, 113, 128, 15}));
    SceneInput in(items, 6, 30);
    in.windows = windows;

    Scene s = whole(in);
    ASSERT_EQ(join_cuts(s), (std::vector<std::size_t>{4}));
    // The window is converted from frames to pixels through the frame rate, giving a left edge and
    // a width of 15 / 30 s, or 50 pixels. The boundary itself stays at the cut, 16 + 400.
    EXPECT_EQ(s.joins[0], (JoinDraw{XSpan{16 + 100 * (113.0 / 30), 100 * (15.0 / 30)}, 4, 416, true, false, false}));

    // The cut after a gap gets a join when hovered; a picked boundary shows, and hover still shows elsewhere.
    in.hover_join = 3;
    EXPECT_EQ(join_cuts(whole(in)), (std::vector<std::size_t>{3, 4}));
    in.picked_join = 5;
    s = whole(in);
    ASSERT_EQ(join_cuts(s), (std::vector<std::size_t>{3, 4, 5}));
    EXPECT_TRUE(s.joins[0].hovered && !s.joins[0].picked);
    // Cut 5 has no transition, so its join exists through the pick alone and has no window to
    // draw.
    EXPECT_TRUE(s.joins[2].picked && !s.joins[2].hovered && !s.joins[2].transition);

    // Cut 1 has no transition and is neither picked nor hovered, so asking for its join directly
    // gives nothing.
    auto j = join_of(in, 1, false, 1, 100);
    EXPECT_FALSE(j);
}

// Compares the whole record, so any field a gap must not carry fails the test if it is filled in.
TEST(BuildScene, GapBoxCarriesOnlyItsPlaceAndFlags) {
    kavro_core::lists::List<model::Item> items = {cut(0, 0, 1), gap(1, 3)};
    // A reason that would put a badge on a cut; on a gap it has to be ignored.
    items.edit(1).extra["weakReason"] = "reject";
    SceneInput in(items, 3, 30);
    in.picked_cuts = {1};
    in.drop_cut = 1;
    // The box is copied because the scene it comes from is gone at the end of this statement.
    const ClipDraw g = whole(in).clips[1];
    // Starts from the defaults and sets just what a gap may have. The width is 2 s at 100 pixels
    // per second less 1.
    ClipDraw expected;
    expected.index = 1;
    expected.x = 116;
    expected.width = 199;
    expected.length = "2.0s";
    expected.gap = true;
    expected.picked = true;
    expected.drop_target = true;
    EXPECT_EQ(g, expected);
}

// The on-screen text is used first. Where there is none and the keyword is empty, the label comes
// from the hook for the visual, and an empty answer means no label.
TEST(BuildScene, CutLabelsAndBadges) {
    kavro_core::lists::List<model::Item> items = {cut(0, 0, 1), cut(1, 1, 2), cut(2, 2, 3), cut(3, 3, 3.5)};
    items.edit(0).extra["item"] = object(R"({"text":"On screen"})");
    // The keyword is emptied so that the label has to come from the hook.
    items.edit(1).edit_shot().keyword = "";
    items.edit(1).extra["weakReason"] = "close-up";
    items.edit(2).edit_shot().keyword = "";
    items.edit(2).extra["item"] = object(R"({"text":7})");
    items.edit(2).edit_shot().visual.edit().extra["vision"] = object(R"({"tier":"strong"})");
    SceneInput in(items, 4, 30);
    // Answers for the visual of cut 1 and returns an empty text for the others.
    in.visual_label = [](const model::Visual& v) { return v.id == "v1" ? std::string("creator") : std::string(); };

    const Scene s = whole(in);
    EXPECT_EQ(s.clips[0].label, "On screen");
    EXPECT_EQ(s.clips[1].label, "creator");
    EXPECT_EQ(s.clips[2].label, std::nullopt);  // a text that is not a string, no keyword, empty hook text
    EXPECT_EQ(s.clips[3].label, std::nullopt);  // 49 pixels: too narrow
    // Cut 2 counts as having an item although its text is a number: the flag looks at the item,
    // the label at the text.
    EXPECT_TRUE(s.clips[0].has_item && !s.clips[1].has_item && s.clips[2].has_item);
    EXPECT_EQ(s.clips[1].weak, Weak::CloseUp);
    EXPECT_EQ(s.clips[2].vision, Vision::Strong);

    // Turning badges off must clear the weak and vision marks.
    in.badges = false;
    const Scene plain = whole(in);
    EXPECT_EQ(plain.clips[1].weak, Weak::None);
    EXPECT_EQ(plain.clips[2].vision, Vision::None);
}

// A known tier decides at once. Otherwise keep set to false means reject, and a numeric score of 8
// or more with keep means strong. Other objects count as usable, including one whose score is a
// string. A value that is not an object gives no badge, nor does a box of 21 pixels.
TEST(BuildScene, VisionBadge) {
    struct Case {
        std::string vision;
        double width_px;
        Vision badge;
    };
    const Case cases[] = {
        {R"({"tier":"strong"})", 99, Vision::Strong},
        {R"({"tier":"usable"})", 99, Vision::Usable},
        {R"({"tier":"reject"})", 99, Vision::Reject},
        {R"({"tier":"other","keep":false})", 99, Vision::Reject},
        {R"({"keep":true,"score":8})", 99, Vision::Strong},
        {R"({"score":7.9})", 99, Vision::Usable},
        {R"({"score":"9"})", 99, Vision::Usable},
        {R"({})", 99, Vision::Usable},
        {R"("strong")", 99, Vision::None},
        {R"({"tier":"strong"})", 21, Vision::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vision);
        // One pixel is added because the box loses one: 99 pixels take exactly 1 s, and 21 pixels
        // take 0.22 s.
        kavro_core::lists::List<model::Item> items = {cut(0, 0, (c.width_px + 1) / 100)};
        items.edit(0).edit_shot().visual.edit().extra["vision"] = parsed(c.vision);
        const SceneInput in(items, 1, 30);
        EXPECT_EQ(whole(in).clips[0].vision, c.badge);
    }
}

// Two separate warnings. Length is judged against 1.5 to 2.5 s, limits included, and is skipped
// for cuts with an item, own projects or badges off. A longest cut replaces that range: 3.0 s then
// passes although it is over 2.5, and 3.1 s is reported even with an item.
TEST(BuildScene, FlaggedAndCutLength) {
    struct Case {
        std::string label;
        double length;
        bool own;
        bool badges;
        std::optional<double> max_cut;
        bool item;
        bool too_long_or_short;
    };
    const Case cases[] = {
        {"2.6 s", 2.6, false, true, std::nullopt, false, true},
        {"2.5 s", 2.5, false, true, std::nullopt, false, false},
        {"1.4 s", 1.4, false, true, std::nullopt, false, true},
        {"1.5 s", 1.5, false, true, std::nullopt, false, false},
        {"with an on-screen item", 2.6, false, true, std::nullopt, true, false},
        {"own project", 2.6, true, true, std::nullopt, false, false},
        {"badges off", 2.6, false, false, std::nullopt, false, false},
        {"over the longest cut", 3.1, false, true, 3.0, true, true},
        {"at the longest cut", 3.0, false, true, 3.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kavro_core::lists::List<model::Item> items = {cut(0, 0, c.length)};
        if (c.item) items.edit(0).extra["item"] = object(R"({"text":"x"})");
        // The project is as long as its one cut, so the limit under test is the cut's own length.
        SceneInput in(items, c.length, 30);
        in.own_project = c.own;
        in.badges = c.badges;
        in.max_cut = c.max_cut;
        EXPECT_EQ(whole(in).clips[0].too_long_or_short, c.too_long_or_short);
    }

    // All four cuts are 2 s, inside the normal range. One is marked weak, one has its media
    // missing and one has no visual, each a different reason to be flagged.
    kavro_core::lists::List<model::Item> items = {cut(0, 0, 2), cut(1, 2, 4), cut(2, 4, 6), cut(3, 6, 8)};
    items.edit(1).extra["weak"] = true;
    items.edit(3).edit_shot().visual.reset();
    SceneInput in(items, 8, 30);
    in.missing_media = {"v2"};
    // Builds the scene afresh from the input it refers to, so the change to badges below takes
    // effect in the second call.
    auto flags = [&] {
        std::vector<bool> out;
        for (const ClipDraw& c : whole(in).clips) out.push_back(c.flagged);
        return out;
    };
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true}));
    in.badges = false;  // only missing media and missing pictures
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, true}));
}

// Animation lengths are turned into whole frames before pixels. 0.2 s is 6 frames or 20 pixels. An
// in and out that together exceed the cut shrink in proportion: 0.8 and 0.8 become half the cut
// each. A combo replaces both, so 0.1 s draws 10 pixels. The shortest animation is one frame, and
// none is wider than its box.
TEST(BuildScene, AnimationSpansInWholeFrames) {
    struct Case {
        std::string label;
        AnimParts parts;
        std::optional<double> in_px;
        std::optional<double> out_px;
    };
    // A 1-second cut (30 frames) at 100 px/s is 99 pixels wide.
    const Case cases[] = {
        {"in and out", {0.2, 0.3, std::nullopt}, 20, 30},
        {"shrunk in proportion", {0.8, 0.8, std::nullopt}, 50, 50},
        {"very short in", {0.001, std::nullopt, std::nullopt}, 100.0 / 30, std::nullopt},
        {"combo longer than the cut", {std::nullopt, std::nullopt, 5}, 99, std::nullopt},
        {"combo", {0.5, 0.5, 0.1}, 10, std::nullopt},
        {"only a loop", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kavro_core::lists::List<model::Item> items = {cut(0, 0, 1)};
        // The reader is called just for cuts that have this key. What it returns comes from the
        // case, so the loop in the JSON does not affect the result.
        items.edit(0).extra["animation"] = object(R"({"loop":{"type":"pulse","speed":1}})");
        SceneInput in(items, 1, 30);
        in.animation_of = [&](const json::Value& v) -> std::optional<AnimParts> {
            // The reader gets the value stored under the key and not the whole cut.
            EXPECT_TRUE(v.is_object());
            return c.parts;
        };
        const ClipDraw d = whole(in).clips[0];
        EXPECT_EQ(d.anim_in, c.in_px);
        EXPECT_EQ(d.anim_out, c.out_px);
    }
    // Without the reader, or without the key, nothing is drawn.
    kavro_core::lists::List<model::Item> items = {cut(0, 0, 1)};
    // This cut has no animation key, so the half-second parts offered by the reader must not
    // appear.
    SceneInput in(items, 1, 30);
    in.animation_of = [](const json::Value&) { return std::optional<AnimParts>(AnimParts{0.5, 0.5, {}}); };
    EXPECT_FALSE(whole(in).clips[0].anim_in);
}

// Cut 0 is a picture with sound settings and cut 1 a video that is switched off, so neither may
// have a waveform, for two different reasons. The separate one-cut list has the plain video that
// does.
TEST(BuildScene, CutBoxDetails) {
    kavro_core::lists::List<model::Item> items = {cut(0, 0, 1), cut(1, 1, 3, "video")};
    items.edit(1).edit_shot().video_offset = 2;
    items.edit(1).extra = object(R"({"sound":{"volumeDb":0},"speed":0.5,"off":true})");
    items.edit(0).extra = object(R"({"sound":{"volumeDb":0}})");
    kavro_core::lists::List<model::Item> video = {cut(0, 0, 1, "video")};
    video.edit(0).extra = object(R"({"sound":{"volumeDb":0}})");
    SceneInput in(items, 3, 30);
    const Scene s = whole(in);
    EXPECT_EQ(s.clips[0].thumb, "thumb-v0");
    EXPECT_FALSE(s.clips[0].video || s.clips[0].wave || s.clips[0].off);
    EXPECT_TRUE(s.clips[1].video && s.clips[1].off);
    EXPECT_FALSE(s.clips[1].wave);  // switched off
    EXPECT_EQ(s.clips[1].graphic, Graphic::None);
    EXPECT_FALSE(s.clips[1].layer || s.clips[1].linked);

    SceneInput sound(video, 1, 30);
    // The source runs from 0 to 1 s at normal speed, and 0 dB is a gain of 1.
    EXPECT_EQ(whole(sound).clips[0].wave, (WaveDraw{"v0", 0, 1, 1}));
    sound.muted.insert(TrackId{TrackId::Kind::Main, 7});  // the main row, whatever lane it carries
    EXPECT_FALSE(whole(sound).clips[0].wave);
}

// Words whose left edges round to the same pixel as the one drawn before are skipped, which bounds
// their number by the width of the view. Word e starts at 516 pixels, past the right edge at 300.
TEST(BuildScene, WordsOnePerPixelColumn) {
    const std::vector<lines::TimedWord> words = {
        {"a", 0.0, 0.3, false},  {"b", 0.004, 0.31, false}, {"c", 0.006, 0.4, false},
        {"d", 1.0, 1.01, false}, {"e", 5.0, 6.0, false},
    };
    // These are positions in the full word list, so c keeps its line start at 2 although b before
    // it is not drawn.
    const std::set<std::uint64_t> starts = {2, 3};
    const kavro_core::lists::List<model::Item> none;
    SceneInput in(none, 10, 30);
    in.words = words;
    in.line_starts = starts;
    // At 100 px/s: a is at 16, b at 16.4 (same column: skipped), c at 16.6 (column 17: drawn).
    const Scene s = build_scene(in, 100, 0, 300);
    ASSERT_EQ(s.words.size(), 3u);
    // 0.3 s at 100 pixels per second, less 1 pixel.
    EXPECT_EQ(s.words[0], (WordDraw{"a", 16, 29, false}));
    EXPECT_DOUBLE_EQ(s.words[1].x, 16.6);
    EXPECT_TRUE(s.words[1].line_start);
    EXPECT_EQ(s.words[2], (WordDraw{std::nullopt, 116, 1, true}));  // 1 pixel: no text
}

// Lines and captions lose 2 pixels of width instead of 1: 0.25 s gives 23. A line of 0.01 s would
// come out below zero and is held at 3 pixels. Text appears when the box has room, so zooming from
// 100 to 200 pixels per second brings it in.
TEST(BuildScene, ScriptLinesAndCaptions) {
    const std::vector<lines::LineSpan> spans = {{4, 0, 0.25}, {5, 0.25, 1}, {6, 1, 1.01}, {7, 20, 21}};
    const std::vector<CaptionSpan> pages = {{"One", 0, 0.25}, {"Two", 0.25, 0.3125}, {"Late", 30, 31}};
    const kavro_core::lists::List<model::Item> none;
    SceneInput in(none, 40, 30);
    in.lines = spans;
    in.captions = pages;
    // The picked line is given by its line number, the picked caption by its position in the list.
    in.picked_line = 5;
    in.picked_caption = 1;

    Scene s = build_scene(in, 100, 0, 500);
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[0], (LineDraw{std::nullopt, 4, 16, 23, false}));
    EXPECT_EQ(s.lines[1], (LineDraw{"", 5, 41, 73, true}));  // wide enough: the hook's text, empty without one
    EXPECT_EQ(s.lines[2].width, 3);
    ASSERT_EQ(s.captions.size(), 2u);
    EXPECT_EQ(s.captions[0], (CaptionDraw{std::nullopt, 0, 16, 23, false}));
    // 0.0625 s gives 6.25 pixels less 2, exact in binary, so it can be compared as a whole record.
    EXPECT_EQ(s.captions[1], (CaptionDraw{std::nullopt, 1, 41, 4.25, true}));
    EXPECT_FALSE(s.no_captions);

    in.line_label = [](std::uint64_t line) { return "Line " + std::to_string(line); };
    s = build_scene(in, 200, 0, 500);
    // At this zoom the quarter second is 48 pixels wide, enough for text in both rows.
    EXPECT_EQ(s.lines[0].label, "Line 4");
    EXPECT_EQ(s.captions[0].text, "One");

    // Scrolled to the late caption: its index counts in the whole list.
    s = build_scene(in, 100, 16 + 2900, 500);
    ASSERT_EQ(s.captions.size(), 1u);
    EXPECT_EQ(s.captions[0].index, 2u);
}

// Layers in view keep the order of the list and are not sorted by lane or time. Link marks need
// both the switch and an own project, and then depend on the layer's kind.
TEST(BuildScene, LayersAndLinkMarks) {
    const kavro_core::lists::List<overlays::Overlay> list = {layer("late", 0, 50, 60, "image", "text"),
                                                             layer("t", 4, 1, 2, "image", "text"), layer("p", 1, 0, 1)};
    const kavro_core::lists::List<model::Item> none;
    SceneInput in(none, 60, 30);
    in.overlays = list;
    in.link_marks = true;

    Scene s = build_scene(in, 100, 0, 500);
    ASSERT_EQ(s.overlays.size(), 2u);
    EXPECT_EQ(s.overlays[0].id, "t");
    EXPECT_EQ(s.overlays[0].lane, 4u);
    // The scene must draw a layer exactly as the separate function does, which ties this test to
    // the detailed box checks made on that function. The first layer in view is the second in the
    // list.
    EXPECT_EQ(s.overlays[0].clip, overlay_clip(in, list[1], false, 100));
    EXPECT_EQ(s.overlays[1].id, "p");
    // The highest lane is 4, and lanes count from 0.
    EXPECT_EQ(s.overlay_lanes, 5u);  // counted over every layer, in view or not
    // Marks need an own project too.
    EXPECT_FALSE(s.overlays[0].clip.linked);
    in.own_project = true;
    s = build_scene(in, 100, 0, 500);
    EXPECT_TRUE(s.overlays[0].clip.linked);
    EXPECT_FALSE(s.overlays[1].clip.linked);

    in.overlay_lanes = 2;
    // A lane count in the input is taken as it is, even though a layer sits on lane 4.
    EXPECT_EQ(build_scene(in, 100, 0, 500).overlay_lanes, 2u);
}

// Clip c is out of view and gets no record, but its lane 3 still counts, which makes four lanes.
// Beats and fades are given in seconds and drawn in pixels, beats as positions from 16 and fades
// as lengths.
TEST(BuildScene, MusicClips) {
    kavro_core::lists::List<music::MusicClip> list = {song("a", 0, 0, 4), song("b", 1, 1, 1.5), song("c", 3, 30, 40)};
    list.edit(0).beats = std::vector<double>{0.5, 1.5};
    list.edit(0).fade_in = 0.5;
    list.edit(0).fade_out = 1;
    list.edit(0).off = true;
    list.edit(1).sfx = true;
    list.edit(1).extra["recording"] = "";
    const kavro_core::lists::List<model::Item> none;
    SceneInput in(none, 40, 30);
    in.music = list;
    in.picked_music_ids = {"b"};
    // Mutes the row of clip b alone; clip a on lane 0 must stay unmuted.
    in.muted.insert(TrackId{TrackId::Kind::Music, 1});

    Scene s = build_scene(in, 100, 0, 1000);
    ASSERT_EQ(s.music.size(), 2u);
    const MusicDraw& a = s.music[0];
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.x, 16);
    // 4 s at 100 pixels per second, less 1 pixel.
    EXPECT_EQ(a.width, 399);
    EXPECT_EQ(a.title, "Song");
    EXPECT_EQ(a.url, "media/music-0123456789ab.mp3");
    // The clip starts at 0 with no offset, so beats at 0.5 s and 1.5 s land at 16 + 50 and 16 +
    // 150.
    EXPECT_EQ(a.beats, (std::vector<double>{66, 166}));
    EXPECT_EQ(a.fade_in, 50);
    EXPECT_EQ(a.fade_out, 100);
    EXPECT_EQ(a.volume, volume_of(list[0], 100));
    EXPECT_TRUE(a.off && !a.picked && !a.muted && !a.linked);
    const MusicDraw& b = s.music[1];
    EXPECT_FALSE(b.title);  // 49 pixels
    EXPECT_TRUE(b.picked && b.muted);
    EXPECT_TRUE(b.beats.empty());
    EXPECT_EQ(s.music_lanes, 4u);

    // Linked in an own project with link marks: sound effects by the sounds switch (on), music by the music
    // switch (off), and screen recordings always.
    in.own_project = true;
    in.link_marks = true;
    s = build_scene(in, 100, 0, 1000);
    // Clip a is plain music and b a sound effect, so with the default switches just b is marked.
    EXPECT_FALSE(s.music[0].linked);
    EXPECT_TRUE(s.music[1].linked);
    list.edit(0).extra["recording"] = "rec-1";
    // The edited list is handed over again before the next scene is built.
    in.music = list;
    s = build_scene(in, 100, 0, 1000);
    EXPECT_TRUE(s.music[0].linked);
}

// Without a count in the input, the lanes follow from the highest lane in use plus one, not from
// the number of clips.
TEST(BuildScene, MusicLaneCount) {
    const kavro_core::lists::List<model::Item> none;
    kavro_core::lists::List<music::MusicClip> list;
    // The six clips follow one another on lane 0, so one lane is enough for them.
    for (int k = 0; k < 6; ++k) list.push_back(song("m" + std::to_string(k), 0, k * 10.0, k * 10.0 + 5));
    SceneInput in(none, 60, 30);
    in.music = list;
    EXPECT_EQ(build_scene(in, 10, 0, 100).music_lanes, 1u);
    in.music_lanes = 3;
    EXPECT_EQ(build_scene(in, 10, 0, 100).music_lanes, 3u);
    list.edit(5).lane = 3;
    in.music = list;
    // Clearing the given count brings back the derived one, now 3 + 1.
    in.music_lanes.reset();
    EXPECT_EQ(build_scene(in, 10, 0, 100).music_lanes, 4u);
}

// Covers the marks laid over the tracks and the switches that are passed through. The first scene
// uses values past the project's limits and the second ordinary ones.
TEST(BuildScene, FadesInsertLineDropAndSwitches) {
    const kavro_core::lists::List<model::Item> items = cuts(4);
    SceneInput in(items, 4, 30);
    // The fades add up to 5 s in a 4 s project, so both are scaled by 4/5 and meet at 2.4 s
    // without overlapping.
    in.voice_fades = VoiceFades{3, 2};  // longer than the project together: 2.4 s and 1.6 s
    in.insert_after = 9;                // past the last cut: the time is used
    in.insert_at = 1.5;
    in.drop_box = DropBox{true, 3, 1, 1.01};
    in.row_hiding = RowHiding{true, false};
    in.own_project = true;
    in.widget_switch = true;
    in.voice_picked = true;
    in.effect_lanes = 2;

    Scene s = whole(in);
    ASSERT_TRUE(s.fade_boxes);
    EXPECT_EQ(s.fade_boxes->fade_in.x0, 16);
    EXPECT_DOUBLE_EQ(s.fade_boxes->fade_in.x1, 16 + 2.4 * 100);
    EXPECT_DOUBLE_EQ(s.fade_boxes->fade_out.x0, 16 + 2.4 * 100);
    EXPECT_EQ(s.fade_boxes->fade_out.x1, 416);
    EXPECT_EQ(s.insert_x, 166);
    // 0.01 s is 1 pixel at this scale, so the box is widened to a minimum of 2 pixels to stay
    // visible.
    EXPECT_EQ(s.drop, (DropDraw{true, 3, 116, 2}));
    EXPECT_EQ(s.row_hiding, (RowHiding{true, false}));
    EXPECT_TRUE(s.own_project && s.own_widget_switch && s.voice_picked);
    EXPECT_EQ(s.effect_lanes, 2u);

    in.insert_after = 1;
    in.voice_fades = VoiceFades{0.5, 0};
    in.own_project = false;
    s = whole(in);
    // Cut 1 exists, so the line goes to its end at 2 s, and the time of 1.5 s is not used.
    EXPECT_EQ(s.insert_x, 216);
    // A fade of zero length keeps an empty box at the project's end as long as the other one has a
    // length.
    EXPECT_EQ(s.fade_boxes, (FadeBoxes{{16, 66}, {416, 416}}));
    // The widget switch is still on in the input but needs an own project to show.
    EXPECT_FALSE(s.own_widget_switch);
    in.voice_fades = VoiceFades{0, 0};
    EXPECT_FALSE(whole(in).fade_boxes);
}

// Tick count grows as the scale shrinks: at 1e-12 pixels per second, 1,400 pixels span 1.4e15 s,
// over a million million ticks even at 900 s apart. Zero, negative and NaN scales cannot be
// divided by sensibly, so the number of ticks must have a fixed cap.
TEST(BuildScene, DegenerateViewNumbersStayBounded) {
    const kavro_core::lists::List<model::Item> items = cuts(4);
    const SceneInput in(items, 4, 30);
    for (double scale : {0.0, -1.0, 1e-12, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        const Scene s = build_scene(in, scale, 0, 1400);
        EXPECT_LE(s.ticks.size(), 10'000u);
    }
}

// Thinning merges cuts that share a pixel column into the first one's box, but a picked or marked
// cut keeps its own so that its state stays visible. The same input is built with and without it,
// and the full scene is the reference.
TEST(BuildScene, ThinnedCutsLeaveOneBoxPerPixelColumnAndKeepMarkedOnes) {
    // 400 cuts of 0.1 s at 2 px/s: five cuts share each pixel. Cut 3 has a transition, 7 is picked, 12 marked.
    kavro_core::lists::List<model::Item> items;
    for (std::size_t i = 0; i < 400; ++i) {
        auto c = cut(i, 0.1 * static_cast<double>(i), 0.1 * static_cast<double>(i + 1));
        if (i == 3) set_transition(c);
        items.push_back(c);
    }
    SceneInput in(items, 40, 30);
    in.picked_cuts = {7};
    in.marked_cuts = {12};
    // The project takes 80 pixels, well inside the 200 of the view, so clipping leaves out nothing
    // and thinning is the one cause of missing boxes.
    const Scene full = build_scene(in, 2, 0, 200);
    ASSERT_EQ(full.clips.size(), 400u) << "without thinning every visible cut has its box";

    in.thin_cuts = true;
    const Scene thin = build_scene(in, 2, 0, 200);
    EXPECT_LE(thin.clips.size(), 84u) << "80 pixel columns, the picked and marked cuts and the boxes after them";
    EXPECT_GE(thin.clips.size(), 79u);
    // The cut with the transition may lose its own box to thinning, yet its join must be drawn.
    EXPECT_EQ(thin.joins, full.joins) << "joins do not depend on which boxes are kept";
    EXPECT_TRUE(clip_at(thin, 7).picked);
    EXPECT_TRUE(clip_at(thin, 12).marked);
    // The boxes follow each other without a gap, one per pixel column unless a mark needs its own, and each is
    // its first cut's box widened over the cuts it stands for.
    double reach = 16;
    std::optional<double> column;
    bool after_mark = false;  // nothing merges into a picked or marked box: the next cut starts a box of its own
    for (const ClipDraw& c : thin.clips) {
        SCOPED_TRACE(c.index);
        // Cuts start 0.2 pixels apart and boxes are at least 1 pixel wide, so they may overlap.
        // The small tolerance covers rounding in the sums.
        EXPECT_LE(c.x, reach + 1e-9) << "a gap before this box";
        reach = std::max(reach, c.x + c.width);
        // The first box has nothing to compare with. Marked boxes and the ones right after them
        // may share a column with their neighbour.
        if (!c.picked && !c.marked && !after_mark && column) {
            EXPECT_GT(std::floor(c.x), *column);
        }
        column = std::floor(c.x);
        after_mark = c.picked || c.marked;
        // A copy of the unthinned box, taken so that its width can be changed before the
        // comparison.
        ClipDraw own = clip_at(full, c.index);
        EXPECT_GE(c.width, own.width);
        // With the widths made equal, the comparison proves that thinning changed no other field,
        // such as the label or the picked state.
        own.width = c.width;
        EXPECT_EQ(c, own);
    }
    // The last box must reach the project's end at 96 pixels, give or take the pixel that boxes
    // lose.
    EXPECT_NEAR(reach, 16 + 40 * 2, 1);

    // Zoomed in so that each cut is a pixel wide or more, nothing is left out.
    in.thin_cuts = false;
    // At 20 pixels per second cuts start 2 pixels apart, so no two share a column, and the whole
    // track ends at 816, inside the view.
    const std::size_t wide = build_scene(in, 20, 0, 900).clips.size();
    in.thin_cuts = true;
    EXPECT_EQ(build_scene(in, 20, 0, 900).clips.size(), wide);
}
