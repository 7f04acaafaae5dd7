/*
 * Checks replacing a run of cuts with one rendered cut, and putting a still frame into a cut. For
 * a bake, bake_run turns the picked indexes into a range or a reason to refuse, bake_input
 * prepares the cuts to render, and baked_timeline puts the result in their place. freeze_own makes
 * room for the still and pushes later cuts back, while freeze_voice lets it cover the rest of the
 * cut so that the timing holds.
 */
#include "kavro_core/bake.h"
#include "kavro_core/edits/freeze.h"

#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace freeze = edits::freeze;

namespace {

clips::Cuts compound_track() {
    // Cuts 3, 4 and 5 form one compound clip.
    clips::Cuts c;
    for (int k = 0; k < 7; ++k) {
        const bool member = k >= 3 && k <= 5;
        c.push_back(clips::scripted_cut(k, k + 1, member ? R"({"compound": {"id": "cp1", "name": "Intro"}})" : "{}"));
        // The ids v0 to v6 let a test tell which of the otherwise similar cuts are left.
        c.edit_back().edit_shot().visual.edit().id = "v" + std::to_string(k);
    }
    return clips::track(c);
}

}  // namespace

TEST(BakeRun, RefusalsAndRanges) {
    clips::Cuts gapped = compound_track();
    gapped.set(1, clips::scripted_gap(1, 2));
    struct Case {
        const char* name;
        clips::Cuts cuts;
        std::vector<std::size_t> picked;
        std::variant<bake::Range, bake::BakeWhy> want;
    };
    // Picks are sorted and repeats dropped, so 5, 3, 4, 4 becomes 3 to 5, the whole compound clip.
    // Picking 2 and 3 is refused because 4 and 5 would be left behind. Picking 3 and 5 is refused
    // for the hole before the compound clip matters. A gap is named as the reason just when it was
    // picked itself.
    const Case cases[] = {
        {"repeats and order", compound_track(), {5, 3, 4, 4}, bake::Range{3, 5}},
        {"not side by side", compound_track(), {3, 5}, bake::BakeWhy::NotSideBySide},
        {"nothing on the track", compound_track(), {70, 80}, bake::BakeWhy::NothingPicked},
        {"half a compound clip", compound_track(), {2, 3}, bake::BakeWhy::SplitsCompound},
        {"a single cut", compound_track(), {0}, bake::Range{0, 0}},
        {"a gap inside", gapped, {0, 1, 2}, bake::BakeWhy::GapInside},
        {"skipping the gap", gapped, {0, 2}, bake::BakeWhy::NotSideBySide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bake::bake_run(c.cuts, c.picked), c.want);
    }
    EXPECT_EQ(bake::message(bake::BakeWhy::GapInside), "A gap is in the way \u2014 close it first.");
}

TEST(BakedTimeline, OneCutTakesTheRange) {
    clips::Cuts in = compound_track();
    in.edit(2).extra["transitionIn"] = json::Object{{"type", "blur"}, {"duration", 1}};
    // Three of the seven cuts become one, which leaves five. The range splits the compound clip:
    // refusing that is up to bake_run, and baked_timeline takes the range as given.
    const clips::Cuts out = bake::baked_timeline(in, 2, 4, model::Visual{"render", "video", {}}, bake::Sound::Yes);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2].shot().visual->id, "render");
    EXPECT_EQ(out[2].start, 2);
    EXPECT_EQ(out[2].end, 5);
    EXPECT_EQ(clips::kept_text(out[2]),
              R"({"transitionIn":{"type":"blur","duration":1},"sound":{"volumeDb":0},"chosen":true})");
    EXPECT_EQ(out[3].shot().visual->id, "v5");
    EXPECT_EQ(clips::indexes(out), (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(clips::kept_text(bake::baked_timeline(in, 0, 0, model::Visual{"r", "video", {}}, bake::Sound::No)[0]),
              R"({"chosen":true})");

    // The input starts at 0 whatever the cuts' place on the track. The transition is left out
    // here, as the baked cut carries it.
    const clips::Cuts input = bake::bake_input({in[2], in[3]}, 2);
    EXPECT_EQ(clips::spans(input), (clips::Spans{{0, 1}, {1, 2}}));
    EXPECT_FALSE(input[0].extra.contains("transitionIn"));
}

namespace {

// The look evaluator: the kept keys with "opacity" fixed at the frozen moment.
json::Kept look_at(const Item& cut, double local) {
    json::Kept kept = cut.extra;
    // Writing the moment into opacity lets a test read back which local time the freeze asked for.
    kept["opacity"] = local;
    return kept;
}

clips::Cuts footage_track() {
    clips::Cuts c = {clips::scripted_cut(0, 2, "{}", true),
                     clips::scripted_cut(2, 8, R"({"transitionIn": {"type": "blur", "duration": 0.5},
        "keys": {"opacity": [{"t": 1, "v": 0}]}})",
                                         true),
                     clips::scripted_cut(8, 9, "{}", true)};
    return clips::track(c);
}

}  // namespace

TEST(FreezeOwn, StillBeforeAfterOrBetweenTheHalves) {
    const model::Visual pic{"still", "image", {}};
    struct Case {
        const char* name;
        double time;
        std::size_t still;
        clips::Spans spans;
    };
    // The still lasts 3 s and later cuts move by as much. Times 2.01 and 7.99 fall in the cut's
    // first and last frame, each 1/30 s long, so the still goes before or after the whole cut
    // instead of leaving a sliver.
    const Case cases[] = {
        {"first frame", 2.01, 1, {{0, 2}, {2, 5}, {5, 11}, {11, 12}}},
        {"last frame", 7.99, 2, {{0, 2}, {2, 8}, {8, 11}, {11, 12}}},
        {"middle", 5, 2, {{0, 2}, {2, 5}, {5, 8}, {8, 11}, {11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = freeze::freeze_own(footage_track(), 1, pic, look_at, c.time, 30);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->second, c.still);
        EXPECT_EQ(clips::spans(out->first), c.spans);
        const Item& still = out->first[c.still];
        EXPECT_EQ(still.shot().visual->id, "still");
        EXPECT_TRUE(json::flag_of(still.extra, "chosen"));
        // look_at hands the keys back, so it is the freeze that removes them; the fixed opacity
        // must remain.
        EXPECT_FALSE(still.extra.contains("keys"));
        EXPECT_TRUE(still.extra.contains("opacity"));
    }
    auto first = freeze::freeze_own(footage_track(), 1, pic, look_at, 2, 30);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->first[1].extra.contains("transitionIn"));  // the still took the cut's transition
    EXPECT_FALSE(first->first[2].extra.contains("transitionIn"));

    clips::Cuts pictures = clips::track({clips::scripted_cut(0, 4), clips::scripted_gap(4, 5)});
    // A picture cut, a gap and an index past the end are each refused.
    EXPECT_FALSE(freeze::freeze_own(pictures, 0, pic, look_at, 1, 30));
    EXPECT_FALSE(freeze::freeze_own(pictures, 1, pic, look_at, 4.5, 30));
    EXPECT_FALSE(freeze::freeze_own(pictures, 7, pic, look_at, 1, 30));
}

TEST(FreezeVoice, NothingMoves) {
    const model::Visual pic{"still", "image", {}};
    auto out = freeze::freeze_voice(footage_track(), 1, pic, look_at, 5, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->second, 2u);
    EXPECT_EQ(clips::spans(out->first), (clips::Spans{{0, 2}, {2, 5}, {5, 8}, {8, 9}}));
    EXPECT_EQ(out->first[2].shot().visual->id, "still");
    // Counted from the cut's start at 2 s the moment would be 3. The 0 shows that the look is
    // taken from the half that begins at the frozen time.
    EXPECT_EQ(json::as_number(out->first[2].extra.at("opacity")), 0);  // the look at the frozen frame

    out = freeze::freeze_voice(footage_track(), 1, pic, look_at, 2, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->second, 1u);
    EXPECT_EQ(clips::spans(out->first), clips::spans(footage_track()));
    // A cut's end time no longer belongs to it.
    EXPECT_FALSE(freeze::freeze_voice(footage_track(), 1, pic, look_at, 8, 30));
}
