// A clip's animation through the session: the room a part has, the parts a choice writes, lengths and loop speeds
// within their bounds, one cut's animation on every cut, and motion blur, each one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/animation.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/animation_tab.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace clip_animation_test {
namespace {

namespace json = kavro_core::json;
namespace anim = kavro_core::animation;
namespace tab = kavro_editor::editor::animation_tab;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_editor::editor::details::Effect;
using kavro_editor::editor::details::Layer;
using kavro_editor::editor::details::Target;
using tab::AnimSide;

// An own project of a 3 s cut (with `first_extra`), a 0.4 s cut and a gap, a layer on lane 0 and one on lane 2.
struct Project {
    // Declared before the session, so it is destroyed after it: the folder stays on disk for as
    // long as the session that was given its path exists.
    kavro_test::TempDir dir;
    std::unique_ptr<Session> session;

    // The extra text is pasted straight after the keyword's value, inside the cut's JSON object.
    // It must therefore be empty or start with a comma, as in `,"animation":{...}`; otherwise the
    // project text no longer parses.
    explicit Project(std::string_view first_extra = "") {
        const std::string pic = R"({"id":"pic","kind":"image","source":"local","localPath":"media/pic.jpg",
            "creatorName":"pic.jpg","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";
        int index = 0;
        // The doubled braces are fmt's escape for literal JSON braces, while a single pair takes
        // an argument. A JSON brace added here without doubling would be read as a format field.
        const auto cut = [&](double start, double end, std::string_view extra) {
            return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":0,"phraseIndex":0,
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""{}}})",
                               index++, start, end, pic, extra);
        };
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},
            "items":[{},{}],
            "overlays":[{{"id":"o1","lane":0,"start":1,"end":3,"visual":{},"videoOffset":0}},
                {{"id":"o2","lane":2,"start":0,"end":1,"visual":{},"videoOffset":0}}],
            "duration":3.4}})",
            cut(0, 3, first_extra), cut(3, 3.4, ""), pic, pic);
        session = session_support::session_of(text, dir.path());
    }
    // Parses the stored record again on each call, so a result taken before an edit doesn't follow
    // that edit. The index isn't checked: this project has cuts 0 and 1.
    [[nodiscard]] std::optional<anim::ClipAnimation> of(std::size_t i) const {
        return anim::clip_animation(session->doc.project.items[i].extra);
    }
    // The tests compare this count before and after a call, which shows whether the call recorded
    // a step, folded into the last one or did nothing.
    [[nodiscard]] std::size_t steps() const { return session->editing.history.undo_steps().size(); }
    // Needs at least one recorded step, since back() on an empty list is undefined behaviour.
    [[nodiscard]] std::string last_label() const { return session->editing.history.undo_steps().back().label; }
};

// Each row gives a cut and what it already carries, then checks that the stored length and the
// stretch returned for playing agree.
TEST(ClipAnimation, ChosenPartsTakeTheRoomTheClipLeaves) {
    struct Case {
        const char* name;
        const char* extra;
        std::size_t cut;
        AnimSide side;
        double length;  ///< of the chosen part
    };
    // With 3 − 1 = 2 s free the In gets 0.5 s, so it doesn't spread over the whole room, while the
    // 0.4 s cut caps it at 0.4. A combo spans the full 3 s. Beside a 2.95 s In just 0.05 s would
    // be left, yet the Out still gets 0.1 s, the same lower bound the length test finds.
    const Case cases[] = {
        {"an In beside a 1 s Out", R"(,"animation":{"out":{"type":"fade","length":1}})", 0, AnimSide::In, 0.5},
        {"a short cut", "", 1, AnimSide::In, 0.4},
        {"a combo fills the cut", "", 0, AnimSide::Combo, 3},
        {"an Out beside a 2.95 s In", R"(,"animation":{"in":{"type":"fade","length":2.95}})", 0, AnimSide::Out, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p(c.extra);
        // The id has to belong to the side it is chosen for: "rock" is used as a combo, "pop" as
        // an In or Out.
        const std::string id = c.side == AnimSide::Combo ? "rock" : "pop";
        bool changed = false;
        // The result is the stretch of the timeline to play, as start and end. Whether the project
        // was modified is reported separately through the last argument.
        const auto stretch = tab::choose_animation(*p.session, Cut{c.cut}, c.side, id, &changed);
        EXPECT_TRUE(changed);
        ASSERT_TRUE(stretch);
        const auto a = p.of(c.cut);
        ASSERT_TRUE(a);
        // Refers into the local copy `a`, which has to stay alive while the part is read.
        const auto& part = c.side == AnimSide::In ? a->in : c.side == AnimSide::Out ? a->out : a->combo;
        ASSERT_TRUE(part);
        EXPECT_NEAR(part->length, c.length, 1e-9);
        EXPECT_NEAR(stretch->second - stretch->first, c.length, 1e-9);
        // Targets count cuts from 0 and labels from 1, so Cut{1} is reported as "cut 2".
        EXPECT_EQ(p.last_label(), fmt::format("Animation of cut {}", c.cut + 1));
    }
}

// Walks one cut through a sequence of choices in which each step relies on the parts the previous
// one left, so the order of the calls matters.
TEST(ClipAnimation, CombosAndSidesExcludeEachOtherAndRepeatsRecordNothing) {
    Project p;
    auto& s = *p.session;
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::In, "pop"));
    // An In and a Loop may stand side by side. This second part also gives the combo below
    // something more to replace.
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::Loop, "pulse"));
    const std::size_t before = p.steps();
    // Starts as true so that the check below passes just when the call itself writes false.
    bool changed = true;
    EXPECT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::In, "pop", &changed)) << "the same choice plays again";
    EXPECT_FALSE(changed);
    EXPECT_EQ(p.steps(), before);

    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::Combo, "rock"));
    auto a = p.of(0);
    ASSERT_TRUE(a && a->combo);
    EXPECT_FALSE(a->in || a->out || a->loop) << "a combo replaces every other part";
    // The exclusion works in the other direction too: choosing a side removes the combo.
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::Out, "fade"));
    a = p.of(0);
    ASSERT_TRUE(a && a->out);
    EXPECT_FALSE(a->combo);
    // An empty result doesn't mean that nothing happened. The Out is removed here, and there is
    // simply no stretch left to play.
    EXPECT_FALSE(tab::choose_animation(s, Cut{0}, AnimSide::Out, std::nullopt)) << "taking a side off plays nothing";
    EXPECT_FALSE(p.session->doc.project.items[0].extra->contains("animation")) << "the last part took the key along";

    EXPECT_FALSE(tab::choose_animation(s, Effect{"e"}, AnimSide::In, "pop")) << "an effect has no span on screen";
    // The project has two cuts, so index 9 is refused rather than read out of range.
    EXPECT_FALSE(tab::choose_animation(s, Cut{9}, AnimSide::In, "pop"));
    ASSERT_TRUE(tab::choose_animation(s, Layer{"o1"}, AnimSide::In, "pop"));
    EXPECT_EQ(p.last_label(), "Animation of picture on track 1");
}

TEST(ClipAnimation, LengthsAndSpeedsStayInBoundsAndDragsFold) {
    Project p;
    auto& s = *p.session;
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::In, "pop"));
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::Loop, "pulse"));
    // Counted after both parts exist, so the difference at the end covers just the length and
    // speed edits.
    const std::size_t before = p.steps();
    struct Case {
        double asked;
        double length;
    };
    // The rows run on one project and build on each other. 99 is cut to the 3 s the clip lasts,
    // and NaN comes right after it, so its expected 3 is also the length already stored. Moving
    // that row would change what it expects.
    for (const Case c : {Case{1.2, 1.2}, Case{99, 3}, Case{std::nan(""), 3}, Case{0, 0.1}}) {
        SCOPED_TRACE(c.asked);
        tab::set_animation_length(s, Cut{0}, AnimSide::In, c.asked);
        EXPECT_NEAR(p.of(0)->in->length, c.length, 1e-9);
    }
    // Loop speeds are held between 0.25 and 4, so 100 becomes 4 and 0 becomes 0.25.
    for (const Case c : {Case{2, 2}, Case{100, 4}, Case{0, 0.25}}) {
        SCOPED_TRACE(c.asked);
        tab::set_loop_speed(s, Cut{0}, c.asked);
        EXPECT_NEAR(p.of(0)->loop->speed, c.length, 1e-9);
    }
    EXPECT_FALSE(tab::set_loop_speed(s, Cut{0}, std::nan("")));
    // Four length edits and three speed edits make two steps: edits of one kind fold together, but
    // the speed drag doesn't fold into the length drag before it.
    EXPECT_EQ(p.steps(), before + 2) << "the length drag and the speed drag are a step each";
    EXPECT_FALSE(tab::set_animation_length(s, Cut{1}, AnimSide::In, 1)) << "no part to change";
}

TEST(ClipAnimation, OneCutsAnimationGoesOnEveryCut) {
    Project p;
    auto& s = *p.session;
    ASSERT_TRUE(tab::choose_animation(s, Cut{0}, AnimSide::In, "pop"));
    const std::size_t before = p.steps();
    // The second argument is the index of the cut to copy from, not a target.
    ASSERT_TRUE(tab::apply_animation_to_all(s, 0));
    EXPECT_EQ(p.steps(), before + 1);
    EXPECT_EQ(p.last_label(), "Animation on every cut");
    // Compares the whole records, so the length must match as well, although the second cut lasts
    // just 0.4 s.
    EXPECT_EQ(p.of(1), p.of(0));
    EXPECT_FALSE(tab::apply_animation_to_all(s, 0)) << "every cut has it already";
    // A source without animation takes it off every cut.
    ASSERT_TRUE(tab::choose_animation(s, Cut{1}, AnimSide::In, std::nullopt).has_value() == false);
    // The second cut is now bare, and copying from it clears the first cut instead of being
    // refused.
    ASSERT_TRUE(tab::apply_animation_to_all(s, 1));
    EXPECT_FALSE(p.of(0));
}

TEST(MotionBlur, SwitchedOnWithDefaultsLabelledByTrackAndRemovedWhenOff) {
    Project p;
    auto& s = *p.session;
    struct Case {
        Target target;
        std::string label;
    };
    // The layer's track is its lane as the project keeps it, not its place in the list.
    const auto lane = s.doc.overlays[1].lane;
    // With lane 0 this layer would get the same label as o1, and the last row would prove nothing
    // about lanes.
    ASSERT_GT(lane, 0U);
    for (const Case& c :
         {Case{Cut{0}, "Motion blur of cut 1"}, Case{Layer{"o1"}, "Motion blur of the layer on track 1"},
          Case{Layer{"o2"}, fmt::format("Motion blur of the layer on track {}", lane + 1)}}) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(tab::motion_blur_of_target(s, c.target));
        // The last argument is the key under which edits fold. Without one, the change is a step
        // of its own.
        ASSERT_TRUE(tab::set_motion_blur(s, c.target, tab::MOTION_BLUR_ON, std::nullopt));
        EXPECT_EQ(p.last_label(), c.label);
        // Compares the serialized text, so this pins the key order and number format along with
        // the defaults.
        EXPECT_EQ(json::to_text(s.target_extra(c.target)->at("motionBlur")),
                  R"({"amount":50,"direction":"both","samples":4})");
        const std::size_t steps = p.steps();
        EXPECT_FALSE(tab::set_motion_blur(s, c.target, tab::MOTION_BLUR_ON, std::nullopt)) << "the same again";
        ASSERT_TRUE(tab::set_motion_blur(s, c.target, std::nullopt, std::nullopt));
        EXPECT_FALSE(s.target_extra(c.target)->contains("motionBlur"));
        EXPECT_FALSE(tab::set_motion_blur(s, c.target, std::nullopt, std::nullopt)) << "already off";
        // The count was taken after switching on, so one more step means that switching off was
        // recorded and both repeated calls were not.
        EXPECT_EQ(p.steps(), steps + 1);
    }
    EXPECT_FALSE(tab::set_motion_blur(s, Layer{"gone"}, tab::MOTION_BLUR_ON, std::nullopt));
}

TEST(MotionBlur, AmountDragsFoldAndAnUnreadableRecordCountsAsOff) {
    Project p(R"(,"motionBlur":{"amount":30,"direction":"both","samples":8})");
    auto& s = *p.session;
    EXPECT_FALSE(tab::motion_blur_of_target(s, Cut{0})) << "8 samples is no setting";
    ASSERT_TRUE(tab::set_motion_blur(s, Cut{0}, tab::MOTION_BLUR_ON, std::nullopt));
    EXPECT_EQ(tab::motion_blur_of_target(s, Cut{0}), tab::MOTION_BLUR_ON) << "the defaults are written over it";
    const std::size_t before = p.steps();
    // A copy of the defaults that the loop changes in place. After the loop it still holds the
    // amount 80, which the direction edit then stores again.
    auto blur = tab::MOTION_BLUR_ON;
    for (const double amount : {60.0, 70.0, 80.0}) {
        blur.amount = amount;
        // The shared key "mb-amount" is what lets the three amounts fold into one step.
        ASSERT_TRUE(tab::set_motion_blur(s, Cut{0}, blur, "mb-amount"));
    }
    EXPECT_EQ(p.steps(), before + 1) << "one drag, one step";
    blur.direction = kavro_core::motion_blur::Direction::Backward;
    ASSERT_TRUE(tab::set_motion_blur(s, Cut{0}, blur, std::nullopt));
    EXPECT_EQ(p.steps(), before + 2);
    EXPECT_EQ(json::to_text(s.target_extra(Cut{0})->at("motionBlur")),
              R"({"amount":80,"direction":"backward","samples":4})");
    // The first undo takes back the direction and the second the whole drag, so the amount goes
    // from 80 straight to the default 50 without stopping at 70 or 60.
    s.undo();
    s.undo();
    EXPECT_EQ(tab::motion_blur_of_target(s, Cut{0}), tab::MOTION_BLUR_ON);
}

}  // namespace
}  // namespace clip_animation_test
