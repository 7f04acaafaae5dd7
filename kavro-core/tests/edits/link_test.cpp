#include "kavro_core/edits/link.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/own_track.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kavro_core;
namespace clips = kavro_core::test_clips;
using edits::link::Followed;
using edits::link::LockedLanes;
using edits::link::Placement;
using edits::link::Verdict;
using linkage::LinkKinds;
using model::Item;

namespace {

// Every kind follows.
LinkKinds all_kinds() { return {true, true, true, true, true, true, true, true}; }

// The three lists after a change of the main track from `before` to `changed` (which must have been tagged).
struct Change {
    kavro_core::lists::List<Item> before;
    kavro_core::lists::List<overlays::Overlay> layers;
    kavro_core::lists::List<music::MusicClip> music;
    kavro_core::lists::List<effects::EffectClip> effects;
    LockedLanes locked;
    LinkKinds kinds = all_kinds();

    edits::link::Tags tags;

    // Followed as the editor does it, with what it keeps between changes (and, for a ripple the editor made, the
    // positions it took out), and on the places worked out for captions; checked against following that reads every
    // cut and clip.
    Followed follow(const kavro_core::lists::List<Item>& changed,
                    const std::vector<std::size_t>* rippled_out = nullptr) const {
        const Followed whole = edits::link::follow_linked(before, changed, tags, layers, music, effects, locked, kinds);
        const auto layer_index = edits::link::ClipIndex::of(layers);
        const auto music_index = edits::link::ClipIndex::of(music);
        const auto effect_index = edits::link::ClipIndex::of(effects);
        const edits::link::Known known{own_track::facts_of(before).sorted, &layer_index, &music_index, &effect_index,
                                       rippled_out};
        EXPECT_EQ(edits::link::follow_linked(before, changed, tags, layers, music, effects, locked, kinds, &known),
                  whole);
        // A change whose captions follow too places its clips by the places worked out for the captions.
        const edits::link::Points points(before, changed, tags, &known);
        EXPECT_EQ(edits::link::follow_linked(points, layers, music, effects, locked, kinds, &known), whole);
        return whole;
    }
    // The cuts before, marked for a change: the change works on (copies of) these.
    kavro_core::lists::List<Item> tagged() {
        tags = edits::link::tag_items(before);
        return before;
    }
};

model::EditMark::Value mark_of(const Item& cut) { return cut.mark.get(); }

struct Span {
    std::string id;
    std::uint64_t lane;
    double start;
    double end;
    bool operator==(const Span&) const = default;
};

template <class Clip>
std::vector<Span> spans(const kavro_core::lists::List<Clip>& list) {
    std::vector<Span> out;
    for (const Clip& c : list) out.push_back({c.id, c.lane, c.start, c.end});
    return out;
}

// Three 10 s cuts: 0-10, 10-20, 20-30.
kavro_core::lists::List<Item> three_cuts() {
    return clips::track({clips::cut(0, 10), clips::cut(10, 20), clips::cut(20, 30)});
}

}  // namespace

TEST(LinkTags, MarkEveryCutInPlaceWithItsPlaceAndStart) {
    kavro_core::lists::List<Item> cuts =
        clips::track({clips::cut(0, 2, "video", R"({"speed":2})"), clips::gap(2, 3), clips::cut(3, 4)});
    const kavro_core::lists::List<Item> kept = cuts;

    const edits::link::Tags tags = edits::link::tag_items(cuts);
    EXPECT_NE(tags.epoch, 0u);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mark_of(cuts[i]), (model::EditMark::Value{tags.epoch, i, cuts[i].start}));
        // Marked in place: no cut was copied, and the marks are no part of the cuts' value.
        EXPECT_TRUE(cuts.shares(i, kept, i));
    }
    Item unmarked = cuts[2];
    unmarked.mark.set({});
    EXPECT_EQ(unmarked, cuts[2]);
    EXPECT_EQ(json::to_text(model::write_item(cuts[2])), json::to_text(model::write_item(unmarked)));
    EXPECT_EQ(json::to_text(cuts[0].extra), R"({"speed":2})");

    // A copy carries the mark on; a new marking gives a new epoch, so older marks stop counting.
    const Item copy = cuts[1];
    EXPECT_EQ(mark_of(copy), mark_of(cuts[1]));
    const edits::link::Tags again = edits::link::tag_items(cuts);
    EXPECT_NE(again.epoch, tags.epoch);
    EXPECT_EQ(edits::link::segments_of(kavro_core::lists::List<Item>{copy}, tags, cuts).size(), 1u);
    EXPECT_TRUE(edits::link::segments_of(kavro_core::lists::List<Item>{copy}, again, cuts).empty());
}

TEST(LinkTags, SegmentsComeOnlyFromMarksOfThisChange) {
    const kavro_core::lists::List<Item> before =
        clips::track({clips::cut(0, 4), clips::cut(4, 5), clips::cut(5, 6), clips::cut(6, 8)});
    const edits::link::Tags tags = edits::link::tag_items(before);
    kavro_core::lists::List<Item> cuts =
        clips::track({clips::cut(0, 4, "video", R"({"speed":2})"), clips::cut(4, 5), clips::cut(5, 6), clips::cut(6, 7),
                      clips::cut(7, 8), clips::cut(8, 9), clips::cut(9, 10)});
    cuts[0].mark.set({tags.epoch, 3, 1.5});                                       // cut 3 at double speed
    cuts[1].mark.set({tags.epoch, 4, 1});                                         // no cut 4 before
    cuts[2].mark.set({tags.epoch - 1, 1, 1});                                     // an older change's mark
    cuts[3].mark.set({tags.epoch, 1, std::numeric_limits<double>::quiet_NaN()});  // no start
    cuts[4].mark.set({tags.epoch, 1, std::numeric_limits<double>::infinity()});
    cuts[6].mark.set({tags.epoch, 2, 5});
    // cuts[5] was never marked

    const std::vector<edits::link::Segment> segments = edits::link::segments_of(cuts, tags, before);
    ASSERT_EQ(segments.size(), 2u);
    // Old rate 1, new rate 2: the 4 s cut now plays 8 s of the old track.
    EXPECT_EQ(segments[0], (edits::link::Segment{3, 1.5, 9.5, 0, 0.5, 4}));
    EXPECT_EQ(segments[1], (edits::link::Segment{2, 5, 6, 9, 1, 10}));
    EXPECT_TRUE(edits::link::segments_of(cuts, {}, before).empty());  // epoch 0 is no marking
}

TEST(PlaceOf, PlacesAClipByTheCutUnderItsStart) {
    // Before: 0-10, gap 10-12, 12-20. After: the first cut trimmed to 0-8, the gap and the last cut moved 2 s back.
    const kavro_core::lists::List<Item> before =
        clips::track({clips::cut(0, 10), clips::gap(10, 12), clips::cut(12, 20)});
    kavro_core::lists::List<Item> after = clips::track({clips::cut(0, 8), clips::gap(8, 10), clips::cut(10, 18)});
    const edits::link::Tags tags = edits::link::tag_items(before);
    after[0].mark.set({tags.epoch, 0, 0});
    after[1].mark.set({tags.epoch, 1, 10});
    after[2].mark.set({tags.epoch, 2, 12});
    const auto segments = edits::link::segments_of(after, tags, before);

    struct Case {
        const char* name;
        double a, b, min;
        Placement expected;
    };
    const Case cases[] = {
        {"in the kept part", 2, 3, 0.5, {Verdict::Unchanged, 0, 0}},
        {"only on the trimmed part: goes", 8.5, 9.5, 0.5, {Verdict::Removed, 0, 0}},
        {"from the trimmed part on over the last cut: keeps what lies on that", 9, 20, 0.5, {Verdict::Moved, 10, 18}},
        {"from the trimmed part, too little on the last cut", 9, 12.4, 0.5, {Verdict::Removed, 0, 0}},
        {"over the moved cut", 13, 14, 0.5, {Verdict::Moved, 11, 12}},
        {"reaching past the track is cut", 19, 21, 0.5, {Verdict::Moved, 17, 18}},
        {"over the gap: moves with it, as the cut after it", 10.5, 11.5, 0.5, {Verdict::Moved, 8.5, 9.5}},
        {"past the track: on no footage, so it stays", 25, 26, 0.5, {Verdict::Unchanged, 0, 0}},
        {"too short though unmoved", 2, 2.4, 0.5, {Verdict::Removed, 0, 0}},
        {"exactly long enough", 1, 1.499999, 0.5, {Verdict::Unchanged, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edits::link::place_of(before, segments, 18, c.a, c.b, c.min), c.expected);
    }
    // The cut under the clip is gone: no segment names it.
    after.erase(after.begin());
    EXPECT_EQ(edits::link::place_of(before, edits::link::segments_of(after, tags, before), 18, 2, 3, 0.5).verdict,
              Verdict::Removed);
}

TEST(FollowLinked, ClipsFollowTheirCuts) {
    Change c;
    c.before = three_cuts();
    c.layers = {clips::layer("title", 0, 12, 13), clips::layer("over-first", 1, 1, 2)};
    c.music = {clips::music_clip("boom", 0, 21, 22)};
    c.effects = {clips::effect("blur", 0, 25, 26)};

    // The middle cut is removed and the last one moves 10 s back.
    kavro_core::lists::List<Item> removed = c.tagged();
    removed.erase(removed.begin() + 1);
    removed.edit(1).start = 10;
    removed.edit(1).end = 20;
    Followed f = c.follow(removed);
    EXPECT_TRUE(f.overlays.size() == 1 && f.overlays[0].id == "over-first");
    EXPECT_EQ(spans(f.music), (std::vector<Span>{{"boom", 0, 11, 12}}));
    EXPECT_EQ(spans(f.effects), (std::vector<Span>{{"blur", 0, 15, 16}}));

    // The middle cut plays at double speed and so lasts 5 s: the title keeps its length, its start scaled.
    kavro_core::lists::List<Item> faster = c.tagged();
    faster.edit(1).edit_shot().visual.edit().kind = "video";
    faster.edit(1).extra["speed"] = 2;
    faster.edit(1).end = 15;
    faster.edit(2).start = 15;
    faster.edit(2).end = 25;
    f = c.follow(faster);
    EXPECT_EQ(spans(f.overlays), (std::vector<Span>{{"title", 0, 11, 12}, {"over-first", 1, 1, 2}}));
    EXPECT_EQ(spans(f.music), (std::vector<Span>{{"boom", 0, 16, 17}}));

    // The last cut is removed: clips over it go, a clip reaching into it is cut at the new end.
    Change last = c;
    last.layers = {clips::layer("long", 0, 15, 25)};
    kavro_core::lists::List<Item> shorter = last.tagged();
    shorter.pop_back();
    f = last.follow(shorter);
    EXPECT_EQ(spans(f.overlays), (std::vector<Span>{{"long", 0, 15, 20}}));
    EXPECT_TRUE(f.music.empty());
    EXPECT_TRUE(f.effects.empty());
}

TEST(FollowLinked, ATrimmedEndTakesWhatLayOnlyOnItsTailAndKeepsWhatReachesOn) {
    Change c;
    c.before = clips::track({clips::cut(0, 10), clips::cut(10, 20)});
    c.layers = {clips::layer("sticker", 0, 8.5, 9.5, "sticker"), clips::layer("on", 1, 9.5, 11.5, "text"),
                clips::layer("kept", 2, 7, 9, "text")};
    kavro_core::lists::List<Item> trimmed = c.tagged();
    trimmed.edit(0).end = 8;
    trimmed.edit(1).start = 8;
    trimmed.edit(1).end = 18;
    // The sticker lay on the tail alone; the text reaching into the second cut keeps its part over it; the text
    // starting on kept footage stays where it is (the lanes close up behind the sticker).
    EXPECT_EQ(spans(c.follow(trimmed).overlays), (std::vector<Span>{{"on", 0, 8, 9.5}, {"kept", 1, 7, 9}}));
}

TEST(FollowLinked, EachClipFollowsThePieceOfASplitUnderItsStart) {
    Change c;
    c.before = clips::track({clips::cut(0, 10), clips::cut(10, 20)});
    c.layers = {clips::layer("early", 0, 2, 3), clips::layer("late", 0, 7, 8)};
    // Split the first cut at 6 s, then push the second piece and the rest 1 s later behind a new gap.
    kavro_core::lists::List<Item> split = edits::cuts::split_at_frame(c.tagged(), 0, 6, 30);
    ASSERT_EQ(split.size(), 3u);
    split.insert(split.begin() + 1, clips::gap(6, 7));
    for (std::size_t i = 2; i < split.size(); ++i) {
        split.edit(i).start += 1;
        split.edit(i).end += 1;
    }
    EXPECT_EQ(spans(c.follow(split).overlays), (std::vector<Span>{{"early", 0, 2, 3}, {"late", 0, 8, 9}}));
}

TEST(FollowLinked, MinimumLengthsApplyWhereNothingMoved) {
    Change c;
    c.before = three_cuts();
    c.music = {clips::music_clip("short", 0, 1, 1.4999), clips::music_clip("enough", 1, 1, 1.499999)};
    c.layers = {clips::layer("brief", 0, 1, 1.3)};
    c.effects = {clips::effect("flash", 0, 1, 1.3)};
    kavro_core::lists::List<Item> changed = c.tagged();
    changed.edit(2).end = 29;  // a change far from every clip
    Followed f = c.follow(changed);
    EXPECT_EQ(spans(f.music), (std::vector<Span>{{"enough", 1, 1, 1.499999}}));
    EXPECT_EQ(f.overlays, c.layers);
    EXPECT_EQ(f.effects, c.effects);
}

TEST(FollowLinked, MovedClipsFindAFreeLane) {
    Change c;
    c.before = clips::track({clips::cut(0, 10), clips::cut(10, 20)});
    // Pictures, music and filters stay where they are: they hold the lanes the moved clips want.
    c.kinds.pictures_and_videos = false;
    c.kinds.music = false;
    c.kinds.filters = false;
    // "title" moves from 12 s to 2 s, where lane 1 is taken: it goes to lane 0, and the lanes close up.
    c.layers = {clips::layer("title", 1, 12, 13), clips::layer("busy", 1, 2, 3, ""), clips::layer("high", 3, 5, 6)};
    // Sound "late" moves onto 2-3 s, where all four lanes are taken: it stays where it was.
    c.music = {clips::music_clip("late", 0, 12, 13), clips::music_clip("m0", 0, 2, 3, false),
               clips::music_clip("m1", 1, 2, 3, false), clips::music_clip("m2", 2, 2, 3, false),
               clips::music_clip("m3", 3, 2, 3, false)};
    c.effects = {clips::effect("fx-late", 2, 12, 13), clips::effect("fx-busy", 2, 2, 3, effects::LayerKind::Filter)};

    // The cuts swap places.
    kavro_core::lists::List<Item> tagged = c.tagged();
    kavro_core::lists::List<Item> swapped = clips::track({tagged[1], tagged[0]});
    swapped.edit(0).start = 0;
    swapped.edit(0).end = 10;
    swapped.edit(1).start = 10;
    swapped.edit(1).end = 20;
    Followed f = c.follow(swapped);
    EXPECT_EQ(spans(f.overlays), (std::vector<Span>{{"title", 0, 2, 3}, {"busy", 1, 2, 3}, {"high", 2, 15, 16}}));
    EXPECT_EQ(
        spans(f.music),
        (std::vector<Span>{{"late", 0, 12, 13}, {"m0", 0, 2, 3}, {"m1", 1, 2, 3}, {"m2", 2, 2, 3}, {"m3", 3, 2, 3}}));
    EXPECT_EQ(spans(f.effects), (std::vector<Span>{{"fx-late", 0, 2, 3}, {"fx-busy", 2, 2, 3}}));
}

TEST(FollowLinked, SwitchesAndLocksKeepClipsInPlace) {
    Change c;
    c.before = three_cuts();
    c.layers = {clips::layer("text", 0, 12, 13, "text"), clips::layer("sticker", 1, 12, 13, "sticker"),
                clips::layer("picture", 2, 12, 13, ""), clips::layer("locked", 3, 12, 13)};
    c.layers.edit(2).visual.extra["recording"] = "rec-1";  // a recording follows whatever the switches say
    c.music = {clips::music_clip("song", 0, 12, 13, false), clips::music_clip("boom", 1, 12, 13),
               clips::music_clip("voice", 2, 12, 13, false), clips::music_clip("mic", 3, 12, 13, false)};
    c.music.edit(2).extra["recording"] = "rec-2";
    c.music.edit(3).track.extra["recording"] = "rec-3";  // where a recording puts its own sound's name
    c.effects = {clips::effect("plain", 0, 12, 13), clips::effect("filter", 1, 12, 13, effects::LayerKind::Filter),
                 clips::effect("adjust", 2, 12, 13, effects::LayerKind::Adjust)};
    c.kinds = LinkKinds{};  // texts, stickers and sounds on; the rest off
    c.kinds.stickers = false;
    c.kinds.filters = true;
    c.locked.layers = {3};

    kavro_core::lists::List<Item> moved = c.tagged();
    moved.edit(1).start = 15;  // the middle cut now starts 5 s later: 12 s of the old track lies at 17 s
    moved.edit(1).end = 25;
    moved.edit(2).start = 25;
    moved.edit(2).end = 35;
    Followed f = c.follow(moved);
    EXPECT_EQ(spans(f.overlays),
              (std::vector<Span>{
                  {"text", 0, 17, 18}, {"sticker", 1, 12, 13}, {"picture", 2, 17, 18}, {"locked", 3, 12, 13}}));
    EXPECT_EQ(spans(f.music),
              (std::vector<Span>{{"song", 0, 12, 13}, {"boom", 1, 17, 18}, {"voice", 2, 17, 18}, {"mic", 3, 17, 18}}));
    EXPECT_EQ(spans(f.effects),
              (std::vector<Span>{{"plain", 0, 12, 13}, {"filter", 1, 17, 18}, {"adjust", 2, 12, 13}}));

    c.locked.music = {1};
    c.locked.effects = {1};
    f = c.follow(moved);
    EXPECT_EQ(f.music[1], c.music[1]);
    EXPECT_EQ(f.effects[1], c.effects[1]);
}

TEST(FollowLinked, ARecordingsOwnSoundsAndCameraFollowItsCutWhereverTheyStart) {
    // Cuts 0-10, the recording "rec" 10-20, and 20-30. Its sounds start half a second before its first frame (over
    // the cut before), at it, and two seconds into it; a sound of no recording starting before it follows the cut
    // under its start, as every clip does.
    Change c;
    c.before = three_cuts();
    c.before.edit(1).edit_shot().visual.edit().extra["recording"] = "rec";
    c.music = {clips::music_clip("lead", 0, 9.5, 13, false), clips::music_clip("at", 1, 10, 13, false),
               clips::music_clip("after", 2, 12, 15, false), clips::music_clip("plain", 3, 9.5, 13, false)};
    for (std::size_t k = 0; k < 3; ++k) c.music.edit(k).track.extra["recording"] = "rec";
    // Its camera, whose first picture came a moment before the screen's.
    c.layers = {clips::layer("camera", 0, 9.97, 20, "")};
    c.layers.edit(0).visual.extra["recording"] = "rec";
    c.kinds = LinkKinds{};  // music and pictures off: only the recording's own clips follow

    const auto at = [](kavro_core::lists::List<Item> cuts, std::vector<std::pair<double, double>> spans) {
        // Only the cuts that move are edited: the others stay the very cuts of the track before, as an edit leaves
        // them, so following reads only the clips over the touched stretch and the recording's own sounds.
        for (std::size_t k = 0; k < spans.size(); ++k) {
            if (cuts[k].start == spans[k].first && cuts[k].end == spans[k].second) continue;
            cuts.edit(k).start = spans[k].first;
            cuts.edit(k).end = spans[k].second;
        }
        return cuts;
    };
    const struct {
        const char* name;
        std::function<kavro_core::lists::List<Item>(kavro_core::lists::List<Item>)> change;
        std::vector<Span> music;
        std::vector<Span> camera;
    } cases[] = {
        {"moved right: a 5 s cut put in before it",
         [&](kavro_core::lists::List<Item> cuts) {
             cuts.insert(cuts.begin() + 1, clips::cut(10, 15));
             return at(std::move(cuts), {{0, 10}, {10, 15}, {15, 25}, {25, 35}});
         },
         {{"lead", 0, 14.5, 18}, {"at", 1, 15, 18}, {"after", 2, 17, 20}, {"plain", 3, 9.5, 13}},
         {{"camera", 0, 14.97, 25}}},
        {"moved left: the cut before it trimmed to 6 s",
         [&](kavro_core::lists::List<Item> cuts) {
             return at(std::move(cuts), {{0, 6}, {6, 16}, {16, 26}});
         },
         {{"lead", 0, 5.5, 9}, {"at", 1, 6, 9}, {"after", 2, 8, 11}, {"plain", 3, 9.5, 13}},
         {{"camera", 0, 5.97, 16}}},
        {"moved to the front: the lead starts at 0",
         [&](kavro_core::lists::List<Item> cuts) {
             std::swap(cuts.edit(0), cuts.edit(1));
             return at(std::move(cuts), {{0, 10}, {10, 20}, {20, 30}});
         },
         {{"lead", 0, 0, 3.5}, {"at", 1, 0, 3}, {"after", 2, 2, 5}, {"plain", 3, 9.5, 13}},
         {{"camera", 0, 0, 10.03}}},
        {"removed: its sounds go with it",
         [&](kavro_core::lists::List<Item> cuts) {
             cuts.erase(cuts.begin() + 1);
             return at(std::move(cuts), {{0, 10}, {10, 20}});
         },
         {{"plain", 3, 9.5, 13}},
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Followed f = c.follow(k.change(c.tagged()));
        EXPECT_EQ(spans(f.music), k.music);
        EXPECT_EQ(spans(f.overlays), k.camera);
    }
    // With music on, the sound of no recording follows the cut under its start: its start trimmed away, it keeps
    // the part over the next cut, while the recording's lead goes with the recording.
    c.kinds = all_kinds();
    const Followed f = c.follow(cases[1].change(c.tagged()));
    EXPECT_EQ(spans(f.music),
              (std::vector<Span>{{"lead", 0, 5.5, 9}, {"at", 1, 6, 9}, {"after", 2, 8, 11}, {"plain", 3, 6, 9}}));
}

TEST(FollowLinked, OverAGapAClipMovesWithTheGap) {
    Change c;
    c.before = clips::track({clips::cut(0, 10), clips::gap(10, 14), clips::cut(14, 20)});
    c.layers = {clips::layer("title", 0, 11, 12)};
    c.music = {clips::music_clip("sound", 0, 12, 13.5, true)};
    const auto moved = [&](std::function<void(kavro_core::lists::List<Item>&)> change) {
        kavro_core::lists::List<Item> changed = c.tagged();
        change(changed);
        const Followed f = c.follow(changed);
        return std::pair(spans(f.overlays), spans(f.music));
    };
    const auto shifted = [&](double d) {
        return std::pair(std::vector<Span>{{"title", 0, 11 + d, 12 + d}},
                         std::vector<Span>{{"sound", 0, 12 + d, 13.5 + d}});
    };
    // The gap shrinks to 1 s from its end: what lies on it keeps its place after the cut before.
    EXPECT_EQ(moved([](auto& t) {
                  t.edit(1).end = 11;
                  t.edit(2).start = 11;
                  t.edit(2).end = 17;
              }),
              shifted(0));
    // The gap goes and the cut before stays: what lay on it is kept where the gap closed, its length as it was.
    EXPECT_EQ(moved([](auto& t) {
                  t.erase(t.begin() + 1);
                  t.edit(1).start = 10;
                  t.edit(1).end = 16;
              }),
              std::pair(std::vector<Span>{{"title", 0, 10, 11}}, std::vector<Span>{{"sound", 0, 10, 11.5}}));
    // The cut before goes and the rest moves 10 s earlier: the gap, and what lies on it, with the cut after it.
    EXPECT_EQ(moved([&](auto& t) {
                  t.erase(t.begin());
                  t.set(0, clips::gap(0, 4));
                  t.edit(0).mark.set({c.tags.epoch, 1, 10});
                  t.edit(1).start = 4;
                  t.edit(1).end = 10;
              }),
              shifted(-10));
    // The cut before plays at double speed: the gap moves 5 s earlier, and what lies on it.
    EXPECT_EQ(moved([](auto& t) {
                  t.edit(0).edit_shot().visual.edit().kind = "video";
                  t.edit(0).extra["speed"] = 2;
                  t.edit(0).end = 5;
                  t.edit(1).start = 5;
                  t.edit(1).end = 9;
                  t.edit(2).start = 9;
                  t.edit(2).end = 15;
              }),
              shifted(-5));
    // The cut before moves after the gap: the gap, now 0–4, takes what lies on it along, not the cut before.
    EXPECT_EQ(moved([](auto& t) { t = own_track::move_own_cut(t, 0, 1); }), shifted(-10));
    // The cut after moves before the gap: the gap and what lies on it move 6 s later.
    EXPECT_EQ(moved([](auto& t) { t = own_track::move_own_cut(t, 2, 1); }), shifted(6));
}

// A gap at the start of the track: moved, what lies on it goes with it; taken away, it starts where the gap closed,
// at 0. Nothing is placed before the timeline's start.
TEST(FollowLinked, OverAGapAtTheStartAClipMovesWithTheGapAndNeverBeforeZero) {
    Change c;
    c.before = clips::track({clips::gap(0, 6), clips::cut(6, 11), clips::cut(11, 16)});
    c.layers = {clips::layer("title", 0, 2, 3)};
    const auto moved = [&](std::function<void(kavro_core::lists::List<Item>&)> change) {
        kavro_core::lists::List<Item> changed = c.tagged();
        change(changed);
        return spans(c.follow(changed).overlays);
    };
    // The cut after it moved before it: 0–5, the gap 5–11 (it followed that cut to −4 once).
    EXPECT_EQ(moved([](auto& t) { t = own_track::move_own_cut(t, 1, 0); }), (std::vector<Span>{{"title", 0, 7, 8}}));
    EXPECT_EQ(moved([](auto& t) { t = own_track::ripple_delete(t, {0}); }), (std::vector<Span>{{"title", 0, 0, 1}}));
}

TEST(FollowLinked, UntaggedCutsLeaveEverythingAsItWas) {
    Change c;
    c.before = three_cuts();
    c.layers = {clips::layer("title", 0, 12, 13)};
    c.music = {clips::music_clip("tiny", 0, 1, 1.1)};
    Followed f = c.follow(clips::track({clips::cut(0, 5)}));
    EXPECT_EQ(f.overlays, c.layers);
    EXPECT_EQ(f.music, c.music);
}

TEST(FollowLinked, TheKeptIndexPlacesTheSameClipsAsReadingThemAll) {
    // Long tracks with clips all over them, reaching past the end or shorter than a clip may be now and then, and
    // a change of each kind at a random place; `Change::follow` checks both ways agree.
    std::mt19937 random(11);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        Change c;
        kavro_core::lists::List<Item> cuts;
        double at = 0;
        for (int i = 0; i < 40; ++i) {
            const double length = std::round(uniform(1, 3) * 30) / 30;
            cuts.push_back(i % 9 == 4 ? clips::gap(at, at + length)
                                      : clips::cut(at, at + length, i % 5 == 0 ? "video" : "image"));
            at += length;
        }
        c.before = clips::track(cuts);
        auto span = [&](double shortest) {
            const double a = uniform(0, at - 1);
            return std::pair(a, std::min(at, a + (below(15) == 0 ? uniform(0.1, 0.45) : uniform(shortest, 6))));
        };
        for (int i = 0; i < 30; ++i) {
            const auto [a, b] = span(0.6);
            c.layers.push_back(clips::layer("ov" + std::to_string(i), below(4), a, b, i % 3 == 0 ? "sticker" : "text"));
        }
        for (int i = 0; i < 10; ++i) {
            const auto [a, b] = span(0.6);
            c.music.push_back(clips::music_clip("m" + std::to_string(i), below(4), a, b, i % 2 == 0));
        }
        for (int i = 0; i < 10; ++i) {
            const auto [a, b] = span(0.2);
            c.effects.push_back(clips::effect("fx" + std::to_string(i), below(3), a, b));
        }
        if (round % 4 == 0) c.layers.edit(0).end = at + 3;  // past the end

        kavro_core::lists::List<Item> tagged = c.tagged();
        const std::size_t k = below(tagged.size());
        kavro_core::lists::List<Item> changed;
        switch (round % 5) {
            case 0:
                changed = edits::cuts::split_at_frame(tagged, k, uniform(tagged[k].start, tagged[k].end), 30);
                break;
            case 1:
                changed = own_track::ripple_delete(tagged, {k});
                break;
            case 2:
                changed = own_track::trim_own_end(tagged, k, uniform(tagged[k].start + 0.2, tagged[k].end + 2));
                break;
            case 3:
                changed = own_track::move_own_cut(tagged, k, below(tagged.size()));
                break;
            default:
                changed = tagged;
                changed.edit(k).extra["speed"] = 2;
                changed.edit(k).edit_shot().visual = model::Visual{"v", "video", {}};
                break;
        }
        c.follow(changed);
        if (HasFailure()) return;
    }
}

TEST(FollowLinked, ARippleMarkingOnlyWhatItMovesIsFollowedAsOnAMarkedTrack) {
    // Each track is made twice, so that the marks of one way never reach the other: marked whole before the delete
    // (`tag_items`), or not marked and the ripple marking the cuts it moves (`fresh_tags`).
    const std::string wipe = R"({"transitionIn":{"type":"wipe","duration":1}})";
    struct Case {
        const char* name;
        std::function<kavro_core::lists::List<Item>()> track;
        std::vector<std::size_t> positions;
    };
    const auto laid = [](std::vector<Item> cuts) { return clips::track(kavro_core::lists::List<Item>(cuts)); };
    const Case cases[] = {
        {"the middle cut",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {1}},
        {"the first cut",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {0}},
        {"the last cut",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {2}},
        {"two apart",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12), clips::cut(12, 16)});
         },
         {3, 1}},
        {"a run of two and one apart",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12), clips::cut(12, 16), clips::cut(16, 20),
                          clips::cut(20, 24)});
         },
         {4, 1, 2}},
        {"a cut of no length: the cuts after stay in place",
         [&] {
             return laid({clips::cut(0, 4), clips::cut(4, 4), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {1}},
        {"a track off its place moves from its first cut",
         [&] {
             return laid({clips::cut(1, 4), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {2}},
        {"the first cut still leads in with a transition",
         [&] {
             return laid({clips::cut(0, 4, "image", wipe), clips::cut(4, 8), clips::cut(8, 12)});
         },
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Change marked;
        marked.before = c.track();
        marked.layers = {clips::layer("a", 0, 1, 2), clips::layer("b", 1, 5, 6), clips::layer("c", 0, 9, 10),
                         clips::layer("d", 2, 13, 14)};
        marked.music = {clips::music_clip("m", 0, 6, 11)};
        marked.effects = {clips::effect("fx", 0, 2.5, 9)};
        Change unmarked = marked;
        unmarked.before = c.track();

        const kavro_core::lists::List<Item> whole = own_track::ripple_delete(marked.tagged(), c.positions);
        const Followed want = marked.follow(whole);

        unmarked.tags = edits::link::fresh_tags();
        const own_track::Track self = own_track::ripple_delete(unmarked.before, own_track::facts_of(unmarked.before),
                                                               c.positions, unmarked.tags.epoch);
        EXPECT_EQ(self.cuts, whole);
        // Every cut from the first moved on is marked as marking the whole track would have.
        const auto ends = unmarked.before.common_ends(self.cuts);
        for (std::size_t k = ends.front; k < self.cuts.size(); ++k) {
            EXPECT_EQ(self.cuts[k].mark.get().epoch, unmarked.tags.epoch) << k;
            EXPECT_EQ(self.cuts[k].mark.get().index, whole[k].mark.get().index) << k;
            EXPECT_EQ(self.cuts[k].mark.get().start, whole[k].mark.get().start) << k;
        }
        EXPECT_EQ(unmarked.follow(self.cuts), want);
        // Told the positions the ripple took out, following finds the moved cuts by their places, not their marks.
        EXPECT_EQ(self.dropped, [&] {
            std::vector<std::size_t> sorted = c.positions;
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }());
        EXPECT_EQ(unmarked.follow(self.cuts, &self.dropped), want);
    }
}
