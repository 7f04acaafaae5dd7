// Splitting music clips, effect clips and layers, and splitting every track at once.
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/speed.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace kavro_core;
using kavro_test::parsed;
namespace clips = kavro_core::test_clips;
using music::MusicClip;
using overlays::Overlay;

namespace {

// NaN compares false with everything, so a range check written the wrong way round would let it
// through.
const double NAN_TIME = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// The two pieces must meet at one stored time, and the second must play on from where the first
// stops, so the rounded split time feeds the end, the start and the offset alike.
TEST(SplitMusic, SplitsAtTheMicrosecondAndCarriesTheTrackOn) {
    MusicClip clip = clips::music_clip("m1", 1, 10, 20);
    clip.offset = 3;
    clip.fade_in = 1;
    clip.fade_out = 2;
    clip.volume_db = -6;
    // The other clip stands in front, so the pieces are expected at 1 and 2 and the clip at 0 must
    // come back unchanged.
    const kavro_core::lists::List<MusicClip> clips = {clips::music_clip("m0", 0, 0, 5), clip};

    auto out = edits::music::split_clip(clips, "m1", "music-b", 12.3456789);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 3u);
    const MusicClip& first = (*out)[1];
    const MusicClip& second = (*out)[2];
    EXPECT_EQ(first.id, "m1");
    EXPECT_EQ(first.end, 12.345679);
    // The fades stay at the outer edges: the first piece keeps the fade in, the second the fade
    // out, and the sound does not dip where they meet.
    EXPECT_EQ(first.fade_out, 0);
    EXPECT_EQ(first.fade_in, 1);
    EXPECT_EQ(second.id, "music-b");
    EXPECT_EQ(second.start, 12.345679);
    EXPECT_EQ(second.end, 20);
    EXPECT_EQ(second.offset, 5.345679) << "3 s in, plus the time played before the split, to the microsecond";
    EXPECT_EQ(second.fade_in, 0);
    EXPECT_EQ(second.fade_out, 2);
    EXPECT_EQ(second.volume_db, -6);
    EXPECT_EQ(second.lane, 1u);
    EXPECT_EQ((*out)[0], clips[0]);
}

// Each piece must last at least half a second, and a refusal must leave a list passed by move as
// it was.
TEST(SplitMusic, RefusesShortPiecesUnknownIdsAndKeepsTheListGivenUp) {
    const kavro_core::lists::List<MusicClip> clips = {clips::music_clip("m1", 0, 10, 20)};
    struct Case {
        const char* name;
        std::string id;
        double time;
    };
    const Case cases[] = {
        {"0.4 s would remain at the end", "m1", 19.6},
        {"0.4 s would remain at the start", "m1", 10.4},
        {"no clip has the id", "m9", 15},
        {"no time", "m1", NAN_TIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_core::lists::List<MusicClip> given = clips;
        EXPECT_FALSE(edits::music::split_clip(std::move(given), c.id, "music-x", c.time));
        EXPECT_EQ(given, clips) << "a refused split leaves the list it was handed";
    }
    // 10.5 leaves exactly 0.5 s at the start, so the limit itself is allowed.
    EXPECT_TRUE(edits::music::split_clip(clips, "m1", "music-x", 10.5));
}

// Key times count from the start of their clip, so a piece that starts later needs its keys
// shifted to stay at the same moments.
TEST(SplitEffect, SnapsToAFrameAndMovesTheSecondPiecesKeyframes) {
    effects::EffectClip fx = clips::effect("fx1", 0, 1, 3);
    fx.extra["keys"] = parsed(R"({"intensity":[{"t":0.5,"v":1},{"t":1.5,"v":2}]})");
    const kavro_core::lists::List<effects::EffectClip> clips = {fx};

    // 2.01 s is frame 60.3 at 30 fps, which snaps to frame 60, or 2.0 s.
    auto out = edits::effects::split_effect_at(clips, "fx1", "fx-b", 2.01, 30);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    EXPECT_EQ((*out)[0].end, 2.0);
    EXPECT_EQ(json::to_text((*out)[0].extra.at("keys")), json::to_text(fx.extra.at("keys")))
        << "the first piece keeps its keys";
    EXPECT_EQ((*out)[1].id, "fx-b");
    EXPECT_EQ((*out)[1].start, 2.0);
    EXPECT_EQ((*out)[1].end, 3);
    // The second piece starts 1 s later than the clip did, so 0.5 becomes -0.5 and 1.5 becomes
    // 0.5. The key before its start is kept with a negative time, not dropped.
    EXPECT_EQ(json::to_text((*out)[1].extra.at("keys")), R"({"intensity":[{"t":-0.5,"v":1},{"t":0.5,"v":2}]})");

    kavro_core::lists::List<effects::EffectClip> given = clips;
    // 1.01 s snaps to frame 30, which is 1.0 s and the clip's own start, so nothing would be left
    // for the first piece.
    EXPECT_FALSE(edits::effects::split_effect_at(std::move(given), "fx1", "fx-c", 1.01, 30))
        << "a piece shorter than a frame";
    EXPECT_EQ(given, clips);
    EXPECT_FALSE(edits::effects::split_effect_at(clips, "nope", "fx-c", 2, 30));
}

// Each piece must look as that stretch of the whole layer did: footage and keys carry on across
// the split, while entrance and exit stay at the outer ends.
TEST(SplitLayer, DividesFootageKeysAnimationAndGraphicBetweenThePieces) {
    Overlay video = clips::layer("ov1", 0, 2, 6, "");
    video.visual.kind = "video";
    video.video_offset = 1;
    video.extra["speed"] = 2;
    video.extra["keys"] = parsed(R"({"opacity":[{"t":3,"v":0.5}]})");
    video.extra["animation"] = parsed(R"({"in":"fade","out":"slide","loop":"wobble"})");
    const kavro_core::lists::List<Overlay> layers = {clips::layer("ov0", 1, 0, 10), video};

    auto out = edits::layers::split_overlay_at(layers, "ov1", "ov-b", 3, 30);
    ASSERT_TRUE(out);
    // The result is a pair of the new list and the id of the second piece.
    EXPECT_EQ(out->second, "ov-b");
    const auto& list = out->first;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], layers[0]);
    EXPECT_EQ(list[1].id, "ov1");
    EXPECT_EQ(list[1].end, 3);
    EXPECT_EQ(list[2].id, "ov-b");
    EXPECT_EQ(list[2].start, 3);
    EXPECT_DOUBLE_EQ(list[2].video_offset, 1 + 2 * 1) << "one second played at double speed";
    // With both an entrance and an exit present, each piece keeps its own one, and the loop goes
    // to neither.
    EXPECT_EQ(json::to_text(list[1].extra.at("animation")), R"({"in":"fade"})");
    EXPECT_EQ(json::to_text(list[2].extra.at("animation")), R"({"out":"slide"})");
    // The key sat 3 s after the start at 2, so at 5 s on the timeline, which is 2 s into a piece
    // starting at 3.
    EXPECT_EQ(json::to_text(list[2].extra.at("keys")), R"({"opacity":[{"t":2.0,"v":0.5}]})");

    // A text graphic plays its entrance on the first piece only and its exit on the second only.
    Overlay title = clips::layer("ov2", 0, 0, 4, "glyphworks");
    title.visual.extra["graphic"].get_object()["in"] = "pop";
    title.visual.extra["graphic"].get_object()["out"] = "fade";
    title.extra["animation"] = parsed(R"({"in":"fade"})");
    auto titled = edits::layers::split_overlay_at({title}, "ov2", "ov-c", 2, 30);
    ASSERT_TRUE(titled);
    const auto& pieces = titled->first;
    EXPECT_EQ(json::to_text(pieces[0].visual.extra.at("graphic")), R"({"kind":"glyphworks","in":"pop"})");
    EXPECT_EQ(json::to_text(pieces[1].visual.extra.at("graphic")), R"({"kind":"glyphworks","out":"fade"})");
    EXPECT_EQ(json::to_text(pieces[0].extra.at("animation")), R"({"in":"fade"})") << "an entrance alone stays whole";
    // With no exit to carry, the second piece has no animation entry at all, not an empty one.
    EXPECT_FALSE(pieces[1].extra.contains("animation"));
}

TEST(SplitLayer, RefusesWithinAFrameOfAnEndAndUnknownIds) {
    const kavro_core::lists::List<Overlay> layers = {clips::layer("ov1", 0, 2, 6)};
    // At 30 fps, 2.01 snaps to the start at 2 and 5.99 to the end at 6; 1 and 7 lie outside the
    // layer, and NaN is no time.
    for (const double t : {2.01, 5.99, 1.0, 7.0, NAN_TIME}) {
        SCOPED_TRACE(t);
        kavro_core::lists::List<Overlay> given = layers;
        EXPECT_FALSE(edits::layers::split_overlay_at(std::move(given), "ov1", "ov-x", t, 30));
        EXPECT_EQ(given, layers);
    }
    EXPECT_FALSE(edits::layers::split_overlay_at(layers, "ov9", "ov-x", 4, 30));
    EXPECT_TRUE(edits::layers::new_overlay_id().starts_with("ov-"));
    EXPECT_NE(edits::layers::new_overlay_id(), edits::layers::new_overlay_id());
}

namespace {

// The clips are laid out so that a given time falls inside some, on the edge of others and outside
// the rest; the counts expected below depend on these numbers.
struct Tracks {
    kavro_core::lists::List<model::Item> cuts = clips::track({clips::cut(0, 4), clips::cut(4, 8)});
    kavro_core::lists::List<Overlay> layers = {clips::layer("ov0", 0, 1, 6), clips::layer("ov1", 1, 3, 5),
                                               clips::layer("ov2", 0, 6, 9)};
    kavro_core::lists::List<MusicClip> music = {clips::music_clip("m0", 0, 0, 10), clips::music_clip("m1", 1, 2, 2.4)};
};

// Gives the same id for every split of a kind, which makes the new pieces easy to name where one
// clip per track is split.
std::string id_of(std::string_view kind) { return std::string(kind) + "-new"; }

}  // namespace

TEST(SplitAll, SplitsEveryUnlockedTrackAtTheSnappedTime) {
    struct Case {
        const char* name;
        // The braces in the table fill the locked layer lanes first, then the locked music lanes,
        // and the main track's flag last.
        edits::side::Locks locks;
        double time;
        std::size_t cuts;
        std::size_t layers;
        std::size_t music;
    };
    // Each piece gained adds one to the 2 cuts, 3 layers and 2 music clips. At 4.5 with lane 0
    // locked, the second cut and ov1 split, m0 is held and m1 has ended, giving 3, 4 and 2. At 4.0
    // the cuts already meet, but ov0, ov1 and m0 still split.
    const Case cases[] = {
        {"nothing locked", {}, 2.01, 3, 4, 3},  // ov1 starts at 3 and m1 ends before the time
        {"the main track locked", {{}, {}, {}, true}, 2.01, 2, 4, 3},
        {"layer lane 0 and music lane 0 locked", {{0}, {0}, {}, false}, 4.5, 3, 4, 2},
        {"on the boundary of two cuts", {}, 4.0, 2, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because its lists are moved into the call.
        Tracks t;
        auto out = edits::side::split_all_at(std::move(t.cuts), std::move(t.layers), std::move(t.music), c.locks, id_of,
                                             c.time, 30);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->cuts.size(), c.cuts);
        EXPECT_EQ(out->layers.size(), c.layers);
        EXPECT_EQ(out->music.size(), c.music);
    }
    Tracks t;
    auto out =
        edits::side::split_all_at(std::move(t.cuts), std::move(t.layers), std::move(t.music), {}, id_of, 2.01, 30);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cuts[0].end, 2.0) << "split at the snapped time";
    // Of the layers only ov0 spans 2.0, so its second piece follows it at index 1 and pushes ov1
    // and ov2 back.
    EXPECT_EQ(out->layers[1].id, "ov-new");
    EXPECT_EQ(out->layers[1].start, 2.0);
    EXPECT_EQ(out->music[1].id, "music-new");
    EXPECT_EQ(out->music[1].start, 2.0) << "music too is split at the snapped time";
}

// The cuts end at 8, the layers at 9 and the music at 10, so 20 touches none of them.
TEST(SplitAll, GivesNothingAndKeepsTheListsWhenNothingIsUnderTheTime) {
    const Tracks before;
    Tracks t;
    EXPECT_FALSE(
        edits::side::split_all_at(std::move(t.cuts), std::move(t.layers), std::move(t.music), {}, id_of, 20, 30));
    // The lists are read after being moved on purpose: with nothing to split, all three must still
    // be whole.
    EXPECT_EQ(t.cuts, before.cuts);
    EXPECT_EQ(t.layers, before.layers);
    EXPECT_EQ(t.music, before.music);
}
