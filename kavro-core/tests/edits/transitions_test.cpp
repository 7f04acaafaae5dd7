/*
 * Checks how the transition into a cut is stored, changed, cleared and read back. It lives among
 * the cut's kept keys as a transitionIn object with a type, a duration and sometimes params, and
 * the tests compare its printed text, so key order and number format count too. Edits return a new
 * track, or no result when they are refused or would change nothing. Single-cut edits come first,
 * then reading malformed keys, then edits over many cuts.
 */
#include "kavro_core/edits/transitions.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
using edits::transitions::CutTransition;
namespace tr = edits::transitions;

namespace {

// "-" stands for a cut without the key, which no printed JSON value can be mistaken for.
std::string transition_text(const Item& c) {
    const json::Value* t = c.extra.if_contains("transitionIn");
    return t == nullptr ? "-" : json::to_text(*t);
}

// Builds a fresh track on each call, so a test can also use it to show that its input was left
// alone.
clips::Cuts three_plain_cuts() {
    return clips::track({clips::scripted_cut(0, 2), clips::scripted_cut(2, 4), clips::scripted_cut(4, 6)});
}

}  // namespace

TEST(SetTransition, StoresTheLengthAsAPlainTenth) {
    struct Case {
        double length;
        const char* want;
    };
    // Lengths are held between 0.2 and 5 and rounded to a tenth, so 1.26 becomes 1.3. NaN and
    // minus infinity become 0.5 instead of going to the nearest bound. A whole number prints
    // without a decimal point.
    const Case cases[] = {
        {0.07, R"({"type":"dissolve","duration":0.2})"}, {7.3, R"({"type":"dissolve","duration":5})"},
        {1.26, R"({"type":"dissolve","duration":1.3})"}, {NAN, R"({"type":"dissolve","duration":0.5})"},
        {1, R"({"type":"dissolve","duration":1})"},      {-INFINITY, R"({"type":"dissolve","duration":0.5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const clips::Cuts in = three_plain_cuts();
        auto out = tr::set_transition(in, 1, CutTransition::make("dissolve", c.length));
        ASSERT_TRUE(out);
        EXPECT_EQ(transition_text((*out)[1]), c.want);
        EXPECT_EQ(transition_text((*out)[0]), "-");
        EXPECT_EQ(in, three_plain_cuts());  // the list handed in is left as it was
    }
}

TEST(SetTransition, RefusesTheFirstCutGapsAndNoChange) {
    const clips::Cuts gapped =
        clips::track({clips::scripted_cut(0, 2), clips::scripted_gap(2, 3),
                      clips::scripted_cut(3, 4, R"({"transitionIn":{"type":"blur","duration":1}})")});
    const clips::Cuts with = clips::track(
        {clips::scripted_cut(0, 2), clips::scripted_cut(2, 4, R"({"transitionIn":{"type":"blur","duration":1}})")});
    struct Case {
        const char* name;
        clips::Cuts cuts;
        std::size_t index;
        std::optional<CutTransition> t;
        bool changes;
    };
    // Index 3 is one past the last cut. After a gap a transition can be cleared but not set, even
    // with a type that differs from the stored one. A length of 1.04 rounds to the stored 1, so
    // nothing changes. An unknown type acts like clearing, which is a change only because this cut
    // has a transition.
    const Case cases[] = {
        {"first cut", three_plain_cuts(), 0, CutTransition::make("blur", 1), false},
        {"out of range", three_plain_cuts(), 3, CutTransition::make("blur", 1), false},
        {"into a gap", gapped, 1, CutTransition::make("blur", 1), false},
        {"after a gap", gapped, 2, CutTransition::make("wipeDown", 1), false},
        {"clearing after a gap works", gapped, 2, std::nullopt, true},
        {"the same again", with, 1, CutTransition::make("blur", 1.04), false},
        {"clearing nothing", three_plain_cuts(), 1, std::nullopt, false},
        {"unknown type clears", with, 1, CutTransition::make("sparkle", 1), true},
        {"library shader", with, 1, CutTransition::make("lab:ripple_2", 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tr::set_transition(c.cuts, c.index, c.t).has_value(), c.changes);
    }
    EXPECT_EQ(transition_text((*tr::set_transition(with, 1, CutTransition::make("sparkle", 1)))[1]), "-");
}

TEST(ChangeTransition, LengthParamsAndTypeKeepTheRest) {
    const clips::Cuts in =
        clips::track({clips::scripted_cut(0, 2),
                      clips::scripted_cut(
                          2, 4, R"({"speed": 2, "transitionIn":{"type":"wipeDown","duration":1.5,"params":{"a":1}}})"),
                      clips::scripted_cut(4, 6)});
    // The stored length of 1.5 wins over the 0.8 passed in, and the params go because they
    // belonged to the old type. The 0.8 is used only for a cut without a transition, as in the
    // next call.
    auto typed = tr::set_transition_type(in, 1, "blur", 0.8);
    ASSERT_TRUE(typed);
    EXPECT_EQ(clips::kept_text((*typed)[1]), R"({"speed":2,"transitionIn":{"type":"blur","duration":1.5}})");
    auto fresh = tr::set_transition_type(in, 2, "blur", 0.8);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(transition_text((*fresh)[2]), R"({"type":"blur","duration":0.8})");

    auto longer = tr::set_length(in, 1, 2.04);
    ASSERT_TRUE(longer);
    EXPECT_EQ(transition_text((*longer)[1]), R"({"type":"wipeDown","duration":2,"params":{"a":1}})");
    // Empty params remove the key instead of storing an empty object.
    auto bare = tr::set_params(in, 1, json::Object{});
    ASSERT_TRUE(bare);
    EXPECT_EQ(transition_text((*bare)[1]), R"({"type":"wipeDown","duration":1.5})");

    EXPECT_FALSE(tr::set_length(in, 2, 1));  // no transition to change
    EXPECT_FALSE(tr::set_params(in, 2, json::Object{{"a", 1}}));
    EXPECT_FALSE(tr::set_params(in, 1, json::Object{{"a", 1}}));  // the same params
}

TEST(ReadTransition, MalformedKeysReadAsNone) {
    // A length given as text, a missing type, a transition that is not an object and a missing key
    // all read as no transition.
    const char* bad[] = {R"({"transitionIn": {"type": "blur", "duration": "1"}})",
                         R"({"transitionIn": {"duration": 1}})", R"({"transitionIn": "blur"})", "{}"};
    for (const char* kept : bad) {
        SCOPED_TRACE(kept);
        EXPECT_FALSE(CutTransition::of(clips::scripted_cut(0, 1, kept)));
    }
    // Params of the wrong shape are dropped alone; the type and length still count.
    auto t = CutTransition::of(
        clips::scripted_cut(0, 1, R"({"transitionIn": {"type": "blur", "duration": 1, "params": []}})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, CutTransition::make("blur", 1));
}

TEST(ApplyTransitions, ManyCutsLineStartsAndRanges) {
    clips::Cuts in = clips::track({clips::scripted_cut(0, 1), clips::scripted_cut(1, 2), clips::scripted_cut(2, 3),
                                   clips::scripted_gap(3, 4), clips::scripted_cut(4, 5),
                                   clips::scripted_cut(5, 6, R"({"transitionIn":{"type":"blur","duration":1}})")});
    const std::uint64_t phrases[] = {0, 0, 1, 1, 2, 3};
    for (std::size_t k = 0; k < in.size(); ++k) in.edit(k).edit_shot().phrase_index = phrases[k];
    // A line starts where the phrase index differs from that of the item before: 0 to 1 at index
    // 2, 1 to 2 at index 4, 2 to 3 at index 5. The first cut is not listed.
    EXPECT_EQ(tr::line_start_cuts(in), (std::vector<std::size_t>{2, 4, 5}));

    auto lines = tr::apply_between_lines(in, CutTransition::make("dissolve", 0.5));
    ASSERT_TRUE(lines);
    std::string marked;
    for (const Item& c : *lines) marked += transition_text(c) == "-" ? '.' : 'T';
    EXPECT_EQ(marked, "..T..T");  // the cut after the gap is skipped

    // The range may run past the end of the track. The gap at 3 and the cut behind it at 4 are
    // passed over.
    auto all = tr::apply_at(in, 1, 99, CutTransition::make("dissolve", 0.5));
    ASSERT_TRUE(all);
    marked.clear();
    for (const Item& c : *all) marked += transition_text(c) == "-" ? '.' : 'T';
    EXPECT_EQ(marked, ".TT..T");

    clips::Cuts after_gap = in;
    after_gap.edit(4).extra["transitionIn"] = json::Object{{"type", "blur"}, {"duration", 1}};
    // Clearing between lines also skips the cut after a gap, so its transition stays. Naming index
    // 4 outright, as the next call does, clears it.
    EXPECT_FALSE(tr::apply_between_lines(after_gap, std::nullopt).value_or(after_gap)[4].extra.empty());
    EXPECT_TRUE(tr::set_transitions_at(after_gap, {4, 0, 40}, std::nullopt));
    // The first cut, a gap and an index past the end: none can take a transition, so there is no
    // result.
    EXPECT_FALSE(tr::set_transitions_at(in, {0, 3, 40}, CutTransition::make("blur", 1)));
}
