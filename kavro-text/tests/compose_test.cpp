/*
 * Drives the planner that turns motion slots and a time into poses, from the clock up to a
 * finished plan. A small fixed motion book and a real text layout feed the calls, so expected
 * numbers can be worked out by hand. The clock tests fix how entrance, loop and exit share a span,
 * the pose tests how groups are staggered inside one phase, and the plan tests how both combine
 * for text and for a plain box. The slots hold pointers, so each test keeps its slot objects alive
 * as locals while it plans.
 */
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/motion.h"
#include "kavro_text/layout.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <cmath>

#include "support.h"

namespace kavro_text::engine::compose {
namespace {

using model::MotionTarget;
using model::StaggerOrder;

// Parsed once, on first use, and kept for the whole run, so references into the book, such as
// `fade` in the stagger test, stay valid. Nearly all phase motions are linear, which lets a
// progress be read straight off a pose.
const motion::MotionBook& book() {
    static const motion::MotionBook b = motion::MotionBook::from_values(boost::json::parse(R"([
        {"id":"in-up","phase":"in","easing":"linear","keyframes":[{"at":0,"pose":{"y":1}}]},
        {"id":"in-fade","phase":"in","easing":"linear","keyframes":[{"at":0,"pose":{"opacity":0}}]},
        {"id":"in-type","phase":"in","easing":"linear","cursor":true,"target":"char",
         "keyframes":[{"at":0,"pose":{"opacity":0}},{"at":0.01,"pose":{"opacity":1}}]},
        {"id":"in-scramble","phase":"in","keyframes":[{"at":0,"pose":{"scramble":1}},{"at":1,"pose":{"scramble":1}}]},
        {"id":"out-fade","phase":"out","easing":"linear","keyframes":[{"at":1,"pose":{"opacity":0}}]},
        {"id":"loop-sway","phase":"loop","period":1,"props":{"x":{"amp":1}}}
    ])")
                                                                            .as_array());
    return b;
}

const FindMotion FIND = [](std::string_view id) { return book().get(id); };

// The font size is fixed here, so that piece rectangles depend only on the text and the test font.
layout::LayoutPtr layout_of(std::string_view text) {
    model::Typography t;
    t.font_family = "DejaVu Sans";
    t.font_size = 100;
    return layout::get_layout(test::test_book(), text, t, {}, 4000);
}

// The defaults describe an unstaggered motion of the whole object; a test names a target, order
// and amount only when the grouping matters to it.
model::PhaseSlot phase_slot(const char* id, double duration, MotionTarget target = MotionTarget::Object,
                            StaggerOrder order = StaggerOrder::Forward, double amount = 0) {
    model::PhaseSlot s;
    s.id = id;
    s.duration = duration;
    s.target = target;
    s.stagger = {order, amount};
    return s;
}

TEST(PhaseClock, EntranceAndExitShareTheSpan) {
    const auto in = phase_slot("in-fade", 1.5), out = phase_slot("out-fade", 1.5);
    // Two phases of 1.5 s ask for 3 s but the span from 10 to 12 has only 2, so both shrink by 2/3
    // to 1 s: entrance 10 to 11, exit 11 to 12. At 11 the entrance is already over and the exit
    // stands at 0. The end belongs to the span, so 12 is still live, while times outside it keep
    // the nearest progress, 0 before and 1 after.
    const MotionSlots slots{&in, nullptr, &out, 10, 12};
    struct Case {
        double t;
        bool live;
        std::optional<double> in_p, out_p;
    } cases[] = {
        {9.9, false, 0, std::nullopt},   {10.5, true, 0.5, std::nullopt}, {11, true, std::nullopt, 0},
        {11.5, true, std::nullopt, 0.5}, {12, true, std::nullopt, 1},     {12.1, false, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto clock = phase_clock(slots, FIND, c.t);
        EXPECT_EQ(clock.live, c.live);
        // Exact comparison also tells a missing progress from a progress of 0, which mean
        // different things: no such phase now, or a phase at its first instant.
        EXPECT_EQ(clock.in_progress, c.in_p);
        EXPECT_EQ(clock.out_progress, c.out_p);
        EXPECT_DOUBLE_EQ(clock.in_length, 1);
        EXPECT_DOUBLE_EQ(clock.out_length, 1);
    }
    // A motion of the wrong phase, or an unknown id, is no motion.
    const auto wrong = phase_slot("out-fade", 1), unknown = phase_slot("in-nothing", 1);
    // The book does hold "out-fade", but it is looked up here for the entrance slot. It must yield
    // neither progress nor length, or it would hold back a loop for nothing.
    EXPECT_FALSE(phase_clock({&wrong, nullptr, &unknown, 0, 2}, FIND, 0.5).in_progress);
    EXPECT_DOUBLE_EQ(phase_clock({&wrong, nullptr, nullptr, 0, 2}, FIND, 0.5).in_length, 0);
}

TEST(PhaseClock, LoopRunsAfterTheEntranceAtItsSpeed) {
    const auto in = phase_slot("in-fade", 1);
    model::LoopSlot loop;
    loop.id = "loop-sway";
    // A speed of 0 doesn't freeze the loop: it runs at 0.01. The entrance ends at 1, so at 1.1 the
    // loop has run 0.1 s and its own time is 0.1 * 0.01 = 0.001.
    loop.speed = 0;
    const auto clock = phase_clock({&in, &loop, nullptr, 0, 5}, FIND, 1.1);
    ASSERT_TRUE(clock.loop_time);
    EXPECT_NEAR(*clock.loop_time, 0.1 * 0.01, 1e-12);
    // The fade follows real time, not the slowed loop time: 0.1 s after the entrance it is half
    // in. During the entrance it is 0, so the loop can be planned without moving anything.
    EXPECT_NEAR(clock.loop_fade, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(phase_clock({&in, &loop, nullptr, 0, 5}, FIND, 0.5).loop_fade, 0);
}

TEST(PhasePoses, StaggerStartsGroupsOneAfterAnother) {
    const auto l = layout_of("aa bb cc");
    const auto& fade = std::get<motion::PhaseMotion>(*book().get("in-fade"));
    // With amount 0.5 the group starts spread over the first half of the progress, and each group
    // takes the remaining 0.5 to play. Ranks 0, 1 and 2 start at 0, 0.25 and 0.5, so at progress
    // 0.5 they have played 1, (0.5 - 0.25) / 0.5 = 0.5 and 0.
    const auto slot = phase_slot("in-fade", 1, MotionTarget::Word, StaggerOrder::Forward, 0.5);
    const auto phase = phase_poses(*l, fade, slot, 0.5);
    ASSERT_EQ(phase.poses.size(), 3U);
    EXPECT_DOUBLE_EQ(phase.poses[0].opacity, 1);
    EXPECT_DOUBLE_EQ(phase.poses[1].opacity, 0.5);
    EXPECT_DOUBLE_EQ(phase.poses[2].opacity, 0);
    // Poses are stored per group, and `piece_group` leads from a piece to its pose. The six
    // letters map to three words; spaces make no piece.
    EXPECT_EQ(phase.index.piece_group, (std::vector<std::size_t>{0, 0, 1, 1, 2, 2}));
    // Amount 1 acts as 0.95; a single group is never staggered.
    const auto most =
        phase_poses(*l, fade, phase_slot("in-fade", 1, MotionTarget::Word, StaggerOrder::Forward, 1), 0.96);
    // The cap leaves each group a window of 0.05. An amount of 1 taken literally would leave a
    // window of zero length to divide by.
    EXPECT_NEAR(most.poses[2].opacity, (0.96 - 0.95) / 0.05, 1e-9);
    const auto whole =
        phase_poses(*l, fade, phase_slot("in-fade", 1, MotionTarget::Object, StaggerOrder::Forward, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(whole.poses.at(0).opacity, 0.5);
    const auto centre = group_index(*layout_of("aa aa aa"), MotionTarget::Word, StaggerOrder::CenterOut);
    // Ranks are distances in order, not positions: the two outer words share rank 1 and so move
    // together.
    EXPECT_EQ(centre.ranks, (std::vector<std::size_t>{1, 0, 1}));
}

// In by character with a stagger, a loop on the whole text and out by line in reverse, over four seconds.
TEST(PlanText, PosesOfEveryPieceThroughInLoopAndOut) {
    const auto l = layout_of("ab\ncd");
    ASSERT_EQ(l->pieces.size(), 4U);
    const auto in = phase_slot("in-up", 1, MotionTarget::Char, StaggerOrder::Forward, 0.5);
    const auto out = phase_slot("out-fade", 1, MotionTarget::Line, StaggerOrder::Reverse, 0.5);
    model::LoopSlot loop;
    loop.id = "loop-sway";
    const MotionSlots slots{&in, &loop, &out, 0, 4};
    // Applications are ordered loop first, phase motion after, so the last one is the entrance
    // while it runs. The order matters when poses are combined, and this helper relies on it.
    auto ys = [](const TextPlan& p) {
        std::vector<double> v;
        for (const auto& piece : p.pieces) v.push_back(piece.applications.back().pose.y);
        return v;
    };

    const auto start = plan_text(slots, *l, FIND, 0);
    for (const auto& p : start.pieces) EXPECT_EQ(p.applications.size(), 2U) << "loop, then in";
    EXPECT_EQ(ys(start), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(start.opacity, 0) << "a per-character entrance fades the whole in over its first third";
    EXPECT_DOUBLE_EQ(start.pieces[0].applications[0].pose.x, 0) << "the loop waits for the entrance";

    const auto middle = plan_text(slots, *l, FIND, 0.5);
    // Four characters with amount 0.5 start at 0, 1/6, 1/3 and 1/2 and take 0.5 each. At progress
    // 0.5 they have played 1, 2/3, 1/3 and 0, and y runs from 1 down to 0, which gives 0, 1/3, 2/3
    // and 1.
    const auto y = ys(middle);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(y[i], static_cast<double>(i) / 3, 1e-9) << i;
    EXPECT_DOUBLE_EQ(middle.opacity, 1);

    // The loop has run 0.25 s of its 1 s period, the crest of the sway, so x equals the amplitude
    // 1. The fade is complete by then, otherwise x would fall short.
    const auto looping = plan_text(slots, *l, FIND, 1.25);
    for (const auto& p : looping.pieces) {
        ASSERT_EQ(p.applications.size(), 1U);
        EXPECT_NEAR(p.applications[0].pose.x, 1, 1e-9);
    }
    ASSERT_EQ(looping.whole.size(), 1U) << "the loop moves the whole text";
    EXPECT_NEAR(looping.whole[0].pose.x, 1, 1e-9);

    // The exit runs from 3 to 4 and is half done. In reverse order the second line has rank 0 and
    // has used up its window of 0.5, while the first starts only at 0.5. The opacity of the whole
    // is kept apart from that of the pieces.
    const auto leaving = plan_text(slots, *l, FIND, 3.5);
    EXPECT_DOUBLE_EQ(leaving.pieces[0].opacity, 1) << "the first line leaves last";
    EXPECT_DOUBLE_EQ(leaving.pieces[1].opacity, 1);
    EXPECT_DOUBLE_EQ(leaving.pieces[2].opacity, 0);
    EXPECT_DOUBLE_EQ(leaving.pieces[3].opacity, 0);
    EXPECT_DOUBLE_EQ(leaving.opacity, 0.5);

    const auto end = plan_text(slots, *l, FIND, 4);
    EXPECT_TRUE(end.clock.live);
    for (const auto& p : end.pieces) EXPECT_DOUBLE_EQ(p.opacity, 0);
    EXPECT_FALSE(plan_text(slots, *l, FIND, 4.01).clock.live);
}

TEST(PlanText, ObjectEntranceMovesTheWholeWithoutAFade) {
    const auto l = layout_of("ab cd");
    const auto in = phase_slot("in-fade", 1);
    const auto plan = plan_text({&in, nullptr, nullptr, 0, 3}, *l, FIND, 0.25);
    ASSERT_EQ(plan.whole.size(), 1U);
    EXPECT_DOUBLE_EQ(plan.opacity, 0.25) << "the whole fades by its own pose, not by a third";
    EXPECT_DOUBLE_EQ(plan.pieces[0].opacity, 0.25);
    // The same motion by word adds the fade of the whole over the first third: 0.25 / (1/3) =
    // 0.75.
    const auto words = phase_slot("in-fade", 1, MotionTarget::Word);
    EXPECT_DOUBLE_EQ(plan_text({&words, nullptr, nullptr, 0, 3}, *l, FIND, 0.25).opacity, 0.75);
}

TEST(PlanText, CaretTypesAndBlinks) {
    const auto l = layout_of("abc");
    // Three characters with amount 0.95 start at 0, 0.475 and 0.95. At 0.5 the second has begun
    // and, as its opacity jumps to 1 within the first hundredth of its window, counts as typed;
    // the third has not, so the caret stands after piece 1.
    auto in = phase_slot("in-type", 1, MotionTarget::Char, StaggerOrder::Forward, 0.95);
    in.cursor = true;
    const MotionSlots slots{&in, nullptr, nullptr, 0, 5};
    const auto typing = plan_text(slots, *l, FIND, 0.5);
    ASSERT_TRUE(typing.caret);
    const auto& b = l->pieces[1].rect;
    EXPECT_NEAR(typing.caret->x, b.x + b.w + 5, 1e-9) << "after the last typed piece";
    EXPECT_DOUBLE_EQ(typing.caret->height, l->ascent + l->descent);
    const auto& last = l->pieces[2].rect;
    struct Case {
        double t;
        bool shown;
    } cases[] = {{1.1, true}, {1.5, false}, {1.9, true}, {2.3, false}, {2.7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto caret = plan_text(slots, *l, FIND, c.t).caret;
        EXPECT_EQ(caret.has_value(), c.shown);
        if (caret) {
            EXPECT_NEAR(caret->x, last.x + last.w + 5, 1e-9);
        }
    }
    in.cursor = false;
    EXPECT_FALSE(plan_text(slots, *l, FIND, 0.5).caret) << "the slot turns the caret off";
}

TEST(PlanText, ScrambleReplacesLettersButNotWholeWords) {
    const auto l = layout_of("ab \u0645\u0631\u062d\u0628\u0627");
    // Both keyframes hold scramble at 1, so the letters stay scrambled at any progress and the
    // time chosen does not matter. The Arabic word is a single piece, hence three pieces and not
    // seven.
    const auto in = phase_slot("in-scramble", 2, MotionTarget::Char);
    const auto plan = plan_text({&in, nullptr, nullptr, 0, 4}, *l, FIND, 0.5);
    ASSERT_EQ(plan.pieces.size(), 3U);
    EXPECT_TRUE(plan.pieces[0].scramble);
    EXPECT_TRUE(plan.pieces[1].scramble);
    EXPECT_FALSE(plan.pieces[2].scramble) << "a word shaped as a unit is never scrambled";
    // The replacement letters depend only on the input, so drawing the same time twice gives the
    // same picture.
    EXPECT_EQ(plan.pieces[0].scramble, plan_text({&in, nullptr, nullptr, 0, 4}, *l, FIND, 0.5).pieces[0].scramble);
}

TEST(PlanShape, AppliesItsMotionsToTheBox) {
    const auto still = plan_shape({}, 10, FIND, 200, 100, 1);
    EXPECT_TRUE(still.applications.empty());
    EXPECT_DOUBLE_EQ(still.opacity, 1);
    EXPECT_EQ(still.box, (Rect{0, 0, 200, 100}));
    const auto in = phase_slot("in-fade", 1);
    const auto out = phase_slot("out-fade", 1);
    // Entrance and exit of a second each share a span of 1.5 s: 0.75 s each.
    const MotionSlots slots{&in, nullptr, &out, 0, 1.5};
    const auto entering = plan_shape(slots, 10, FIND, 200, 100, 0.5);
    ASSERT_EQ(entering.applications.size(), 1U);
    EXPECT_NEAR(entering.opacity, 0.5 / 0.75, 1e-9);
    // Motions turn and scale about the centre of the box, half of 200 by 100.
    EXPECT_DOUBLE_EQ(entering.applications[0].origin_x, 100);
    EXPECT_DOUBLE_EQ(entering.applications[0].origin_y, 50);
    const auto leaving = plan_shape(slots, 10, FIND, 200, 100, 1);
    ASSERT_EQ(leaving.applications.size(), 1U);
    // The exit starts at 0.75, so at 1 it has played 0.25 of its 0.75 s. One application shows
    // that the finished entrance is no longer applied.
    EXPECT_NEAR(leaving.opacity, 1 - 0.25 / 0.75, 1e-9);
}

}  // namespace
}  // namespace kavro_text::engine::compose
