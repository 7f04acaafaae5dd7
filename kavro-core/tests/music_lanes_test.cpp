/*
 * Runs the music clip rules against tables of small cases: stored JSON is cleaned into keys and
 * beats, clips are placed on and moved between lanes, and volumes are read and written per clip
 * and per lane. Most tests declare a local Case struct, loop over its rows under a SCOPED_TRACE so
 * a failure names its row, and compare the result with the wanted value. An empty optional stands
 * for an absent key or a refused change, so it is kept distinct from an empty list. The tests
 * share no state, so their order does not matter.
 */
#include "kavro_core/music.h"
#include "music_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using namespace music_test;
using music::MusicClip;
using music::VolumeKey;
using Keys = std::vector<VolumeKey>;
using Times = std::vector<double>;

namespace {

// Sets just the four members that decide placement. Whatever else a test depends on, such as
// offset, beats or volume, it must set on the returned clip itself.
MusicClip clip_on(std::string id, std::uint64_t lane, double start, double end) {
    MusicClip c;
    c.id = std::move(id);
    c.lane = lane;
    c.start = start;
    c.end = end;
    return c;
}

}  // namespace

TEST(VolumeKeysCleaning, SortsSpacesClampsAndRounds) {
    struct Case {
        const char* stored;  // nullptr: the key is absent
        std::optional<Keys> want;
    };
    // A list with no usable key left gives nullopt, not an empty list. Spacing is measured from
    // the last key that was kept: 1.01 is too close to 1.0 and goes, then 1.02 is compared with
    // 1.0 and stays. Of two keys at the same time the first stored one wins. Times are rounded to
    // a microsecond (2.0000004 becomes 2), levels to a tenth (-3.14159 becomes -3.1) and limited
    // to -60 to 20.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {R"({"t":1,"db":0})", std::nullopt},
        {R"("x")", std::nullopt},
        {R"([])", std::nullopt},
        {R"([{"t":-1,"db":0}])", std::nullopt},
        {R"([{"t":"1","db":0},{"t":2,"db":0},{"t":3},[4,0],{"t":5,"db":null}])", Keys{{2, 0}}},
        {R"([{"t":1.0,"db":0},{"t":1.01,"db":1},{"t":1.02,"db":2}])", Keys{{1, 0}, {1.02, 2}}},
        {R"([{"t":3,"db":1},{"t":3,"db":2}])", Keys{{3, 1}}},
        {R"([{"t":5,"db":-6},{"t":1,"db":-3,"x":9}])", Keys{{1, -3}, {5, -6}}},
        {R"([{"t":0,"db":25},{"t":1,"db":-70},{"t":2.0000004,"db":-3.14159},{"t":3,"db":0.05}])",
         Keys{{0, 20}, {1, -60}, {2, -3.1}, {3, 0.1}}},
        {R"([{"t":-0.0,"db":0}])", Keys{{0, 0}}},
        // The gap is measured from the previous key after its rounding: 1.016667 - 1.0 is a full frame.
        {R"([{"t":1.0000004,"db":0},{"t":1.016667,"db":0}])", Keys{{1, 0}, {1.016667, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The default Value is just a placeholder that keeps v declared in both cases; for an
        // absent key the call below gets nullptr instead of its address.
        const Value v = c.stored ? parsed(c.stored) : Value();
        EXPECT_EQ(music::sanitize_volume_keys(c.stored ? &v : nullptr), c.want);
    }
}

TEST(VolumeKeysCleaning, KeepsTheFirstFiftyByTime) {
    json::Array stored;
    // Stored from latest to earliest, so cutting to fifty before sorting would keep 59 to 10. A
    // last key at 49 shows that the sort comes first. The keys are a whole second apart, so the
    // spacing rule removes none of them.
    for (int i = 59; i >= 0; --i) stored.push_back(json::Value(json::Object{{"t", i}, {"db", 0}}));
    const Value v = stored;
    const auto keys = music::sanitize_volume_keys(&v);
    ASSERT_TRUE(keys.has_value());
    ASSERT_EQ(keys->size(), 50u);
    EXPECT_EQ(keys->front().t, 0);
    EXPECT_EQ(keys->back().t, 49);
}

TEST(VolumeKeyRead, ReadsObjectOrPairAndNamesWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads as {1.5, -3}
    };
    // Unlike cleaning, reading is strict: one bad field fails the whole key with an exact message.
    // A key may be an object in either field order or a pair [t, db], and unknown fields such as
    // "x" are skipped.
    const Case cases[] = {
        {R"({"t":1.5,"db":-3})", ""},
        {R"({"db":-3,"x":"y","t":1.5})", ""},
        {R"([1.5,-3])", ""},
        {R"({"t":1})", "missing field `db`"},
        {R"({"db":1})", "missing field `t`"},
        {R"({"db":"1","t":0})", "invalid type: string \"1\", expected f64"},
        {R"([1])", "invalid length 1, expected struct VolumeKey with 2 elements"},
        {R"([1,2,3])", "invalid length 3, expected struct VolumeKey with 2 elements"},
        {R"("x")", "invalid type: string \"x\", expected struct VolumeKey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reader of a parsed value and the reader of raw text must agree, down to the wording
        // of the error.
        for (const auto& got : {music::read_volume_key(parsed(c.text)), music::read_volume_key_text(c.text)}) {
            if (*c.error == '\0') {
                EXPECT_EQ(got, (VolumeKey{1.5, -3}));
            } else {
                ASSERT_FALSE(got.has_value());
                EXPECT_EQ(got.error().message, c.error);
            }
        }
    }
    // A repeated field is an error when it is one the key uses; the repeated unknown "x" below is
    // ignored.
    EXPECT_EQ(music::read_volume_key_text(R"({"t":1,"db":0,"t":2})").error().message, "duplicate field `t`");
    EXPECT_TRUE(music::read_volume_key_text(R"({"t":1,"db":0,"x":1,"x":2})").has_value());
}

// Whole numbers are written without a decimal point, so 1.0 appears as 1, and "t" comes before
// "db". The texts are compared exactly, so a change in number form or field order fails here.
TEST(VolumeKeyWrite, WritesNumberFormAndNullForNoList) {
    EXPECT_EQ(json::to_text(music::write_volume_keys({{1, -3.5}, {2.25, 0}})),
              R"([{"t":1,"db":-3.5},{"t":2.25,"db":0}])");
    EXPECT_EQ(json::to_text(music::write_optional_volume_keys(std::nullopt)), "null");
    EXPECT_EQ(json::to_pretty(music::write_volume_key({1, 2})), "{\n  \"t\": 1,\n  \"db\": 2\n}");
}

TEST(BeatsCleaning, KeepsSortedDistinctNonNegativeTimes) {
    struct Case {
        const char* stored;
        std::optional<Times> want;
    };
    // In contrast to volume keys, a stored list stays a list even when nothing in it is usable:
    // ["x"] gives an empty list, and nullopt is left for input that is absent or no list. Equal
    // times collapse into one, and 0 and -0.0 count as equal.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {R"("x")", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", Times{}},
        {R"(["x"])", Times{}},
        {R"([3,1,"x",-2,1,2])", Times{1, 2, 3}},
        {R"([0.5,0,-0.0,0.5])", Times{0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        const Value v = c.stored ? parsed(c.stored) : Value();
        EXPECT_EQ(music::sanitize_beats(c.stored ? &v : nullptr), c.want);
    }

    json::Array many;
    // Again stored in falling order: the 4000 beats kept are the earliest, 0 to 3999, which needs
    // the sort to happen before the cut.
    for (int i = 4999; i >= 0; --i) many.push_back(i);
    const Value v = many;
    const auto beats = music::sanitize_beats(&v);
    ASSERT_EQ(beats->size(), 4000u);
    EXPECT_EQ(beats->front(), 0);
    EXPECT_EQ(beats->back(), 3999);
}

TEST(ShownBeats, MapsCountedBeatsAndMarksIntoTheClip) {
    struct Case {
        const char* name;
        Times beats;
        std::optional<std::uint8_t> every;
        std::optional<Times> marks;
        Times want;
    };
    // A beat is a time in the track and is shown at start + beat - offset, so with start 10 and
    // offset 5 beat 6 lands at 11. With every = 2 the count starts at the first beat of the track,
    // not of the clip: of 4, 5, 6, 7 it picks 4 and 6, 4 would land at 9 before the clip, and 11
    // remains. Marks skip the count, merge with the beats in time order without duplicates, and
    // may fall exactly on the end, as 15 does at 20.
    const Case cases[] = {
        {"all beats", {5, 6, 7, 8}, std::nullopt, std::nullopt, {10, 11, 12, 13}},
        {"every second", {5, 6, 7, 8}, 2, std::nullopt, {10, 12}},
        {"every second and a mark", {5, 6, 7, 8}, 2, Times{6}, {10, 11, 12}},
        {"beyond the end", {5, 40}, std::nullopt, std::nullopt, {10}},
        {"count runs over beats before the clip", {4, 5, 6, 7}, 2, std::nullopt, {11}},
        {"within a microsecond of the start", {4.9999995, 5}, std::nullopt, std::nullopt, {10}},
        {"marks only", {}, std::nullopt, Times{15, 7, 7}, {12, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicClip clip = clip_on("c", 0, 10, 20);
        clip.offset = 5;
        // An empty list in the table means the clip has no beats member set at all, so "marks
        // only" covers marks without any beat list.
        if (!c.beats.empty()) clip.beats = c.beats;
        clip.beat_every = c.every;
        clip.marks = c.marks;
        EXPECT_EQ(music::shown_beats(clip), c.want);
    }
}

TEST(LandingLane, PrefersWantedLaneThenLowestFree) {
    const kavro_core::lists::List<MusicClip> one = {clip_on("a", 0, 0, 5)};
    struct Case {
        const char* name;
        std::optional<std::uint64_t> wanted;
        std::optional<std::string_view> leave_out;
        double start, end;
        std::optional<std::uint64_t> want;
    };
    // The one existing clip fills lane 0 from 0 to 5. Clips that touch, or overlap by half a
    // microsecond, do not collide, which leaves room for rounding in the times. Leaving out "a"
    // lets that clip shift to 1 to 6 in its own lane without colliding with itself.
    const Case cases[] = {
        {"touching", 0, std::nullopt, 5, 8, 0},
        {"overlap of half a microsecond", 0, std::nullopt, 4.9999995, 8, 0},
        {"overlapping", 0, std::nullopt, 4, 8, 1},
        {"wish of 7 counts as none", 7, std::nullopt, 4, 8, 1},
        {"no wish", std::nullopt, std::nullopt, 4, 8, 1},
        {"free wanted lane", 2, std::nullopt, 4, 8, 2},
        {"own place left out", 0, "a", 1, 6, 0},
        {"another id left out", 0, "b", 1, 6, 1},
        {"touching before", 0, std::nullopt, -1, 0.0000005, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(music::landing_lane(one, c.wanted, c.leave_out, c.start, c.end), c.want);
    }
    // Lanes run from 0 to 3: a wish for 3 is honoured, while 4 is treated as no wish and falls
    // back to the lowest free lane.
    EXPECT_EQ(music::landing_lane({}, 3, std::nullopt, 0, 1), 3u);
    EXPECT_EQ(music::landing_lane({}, 4, std::nullopt, 0, 1), 0u);

    const kavro_core::lists::List<MusicClip> full = {clip_on("a", 0, 0, 10), clip_on("b", 1, 0, 10),
                                                     clip_on("c", 2, 0, 10), clip_on("d", 3, 0, 10)};
    // With a clip on each of the four lanes there is no place from 2 to 3, so the answer is
    // nullopt rather than a fifth lane. From 10 on, the clips merely touch and lane 0 is free
    // again.
    EXPECT_EQ(music::landing_lane(full, 0, std::nullopt, 2, 3), std::nullopt);
    EXPECT_EQ(music::landing_lane(full, 0, std::nullopt, 10, 11), 0u);
}

TEST(MusicLanes, CompactAndMoveKeepClipOrder) {
    const auto on = [](std::vector<std::uint64_t> lanes) {
        kavro_core::lists::List<MusicClip> clips;
        for (std::size_t i = 0; i < lanes.size(); ++i) clips.push_back(clip_on(std::to_string(i), lanes[i], 0, 1));
        return clips;
    };
    using L = std::vector<std::uint64_t>;
    // Used lanes are renumbered from 0 without gaps and keep their order: 1 becomes 0 and 3
    // becomes 1. Clips stay at their place in the list, so the id "2" is still last.
    EXPECT_EQ(lanes_of(music::compact_lanes(on({3, 1, 3}))), (L{1, 0, 1}));
    EXPECT_EQ(lanes_of(music::compact_lanes(on({2}))), (L{0}));
    EXPECT_TRUE(music::compact_lanes({}).empty());
    const auto compacted = music::compact_lanes(on({3, 1, 3}));
    EXPECT_EQ(compacted[2].id, "2");

    // The second argument is the lane moved and the third its new number; the lanes between shift
    // by one to close the gap. Moving 0 to 2 turns 1 into 0 and 2 into 1, and leaves 3 alone.
    EXPECT_EQ(lanes_of(music::move_lane(on({0, 1, 2, 3}), 0, 2)), (L{2, 0, 1, 3}));
    EXPECT_EQ(lanes_of(music::move_lane(on({0, 1, 2, 3}), 3, 1)), (L{0, 2, 3, 1}));
    EXPECT_EQ(lanes_of(music::move_lane(on({0, 1, 2, 3}), 1, 1)), (L{0, 1, 2, 3}));
}

TEST(MusicLanes, ADroppedLaneTakesItsClipsAndTheLanesAboveMoveDown) {
    const auto on = [](std::vector<std::uint64_t> lanes) {
        kavro_core::lists::List<MusicClip> clips;
        for (std::size_t i = 0; i < lanes.size(); ++i) clips.push_back(clip_on(std::to_string(i), lanes[i], 0, 1));
        return clips;
    };
    using L = std::vector<std::uint64_t>;
    struct Case {
        L lanes;
        std::uint64_t dropped;
        L left;
        std::vector<std::string> ids;
    };
    // Lanes above the dropped one go down by exactly one. Dropping lane 3, which holds no clip,
    // changes nothing, and dropping the only used lane leaves an empty list.
    const Case cases[] = {
        {{0, 1, 2, 1}, 1, {0, 1}, {"0", "2"}},
        {{0, 1, 2}, 0, {0, 1}, {"1", "2"}},
        {{0, 1}, 3, {0, 1}, {"0", "1"}},
        {{2, 2}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dropping lane " << c.dropped << " of " << c.lanes.size() << " clips");
        const auto before = on(c.lanes);
        const auto after = lists::drop_lane(before, c.dropped);
        EXPECT_EQ(lanes_of(after), c.left);
        std::vector<std::string> ids;
        for (const MusicClip& m : after) ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(lanes_of(before), c.lanes) << "the list dropped from stays as it was";
    }
}

TEST(MusicLanes, LaneVolumesFollowADeletedLane) {
    struct Case {
        const char* before;
        std::uint64_t lane;
        const char* after;  // empty: the key goes
    };
    // The lane's entry is cut out and later entries move down with their lanes. If what remains
    // holds no number other than 0, the result is empty: [-6, 0] without lane 0 leaves [0], and
    // ["loud", -2] without lane 1 leaves just a text. A lane past the end removes nothing, and a
    // value that is no list comes back unchanged.
    const Case cases[] = {
        {"[-6, 0]", 0, ""}, {"[-6, 0, -3]", 1, "[-6,-3]"}, {"[-6, 0]", 3, "[-6,0]"},
        {"[0, 0]", 3, ""},  {"[\"loud\", -2]", 1, ""},     {"{\"a\": 1}", 0, "{\"a\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " without lane " << c.lane);
        const auto left = music::lane_volume_without(*json::parse(c.before), c.lane);
        if (*c.after == 0) {
            EXPECT_FALSE(left);
        } else {
            ASSERT_TRUE(left);
            EXPECT_EQ(*left, *json::parse(c.after));
        }
    }
}

TEST(DuckDb, ClampsAndRoundsHalfAwayFromZero) {
    struct Case {
        const char* extra;
        double want;
    };
    // A number is rounded to a whole one and limited to 3 to 30. 12.5 tells the rounding apart
    // from half-to-even, which would give 12. The result 0 lies outside that range and so marks a
    // missing or non-numeric value.
    const Case cases[] = {
        {R"({"duckDb":12.5})", 13}, {R"({"duckDb":12.4})", 12}, {R"({"duckDb":2})", 3}, {R"({"duckDb":-5})", 3},
        {R"({"duckDb":40})", 30},   {R"({"duckDb":"12"})", 0},  {R"({})", 0},           {R"({"duckDb":null})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        MusicClip clip;
        clip.extra = object(c.extra);
        EXPECT_EQ(music::duck_db_of(clip), c.want);
    }
}

TEST(VolumeKeyAt, AKeyAtATimeOnTheClipHoldsTheGainItHadThere) {
    struct Case {
        const char* what;
        std::optional<Keys> keys;
        double at;  // timeline time
        std::optional<Keys> after;
    };
    // The clip plays its track from 1 s at timeline 10 s, until timeline 20 s, at −4 dB.
    const Case cases[] = {
        {"no keys: the clip's volume", std::nullopt, 12, Keys{{3, -4}}},
        {"between two keys: the line between them", Keys{{1, -10}, {5, -2}}, 12, Keys{{1, -10}, {3, -6}, {5, -2}}},
        {"after the last key: its level", Keys{{1, -10}}, 15, Keys{{1, -10}, {6, -10}}},
        {"on a key: it is replaced by its own level", Keys{{3, -8}}, 12, Keys{{3, -8}}},
        {"before the clip", std::nullopt, 9, std::nullopt},
        {"after the clip", std::nullopt, 20.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicClip clip = clip_on("m", 0, 10, 20);
        clip.offset = 1;
        clip.volume_db = -4;
        clip.volume_keys = c.keys;
        const auto keyed = music::with_volume_key(clip, c.at);
        ASSERT_EQ(keyed.has_value(), c.after.has_value());
        if (keyed) {
            EXPECT_EQ(keyed->volume_keys, c.after);
            EXPECT_EQ(keyed->volume_db, -4) << "the clip's own volume stays";
        }
    }
    MusicClip full = clip_on("m", 0, 0, 100);
    Keys fifty;
    // The keys sit at 0 to 49, and 50.5 is within the clip's 0 to 100, so it is the number of keys
    // that causes the refusal, not the time.
    for (int i = 0; i < 50; ++i) fifty.push_back({i * 1.0, 0});
    full.volume_keys = fifty;
    EXPECT_FALSE(music::with_volume_key(full, 50.5)) << "fifty keys are the most a clip holds";
}

TEST(LaneVolumes, TheListGrowsToTheLaneRoundsAndGoesWhenAllZero) {
    struct Case {
        const char* what;
        const char* now;  // null: no "laneVolume"
        std::uint64_t lane;
        double db;
        const char* after;  // null: the key goes
    };
    // Missing lanes are filled with 0 up to the one written, and a list of zeros becomes nullopt
    // so that the key can go. Writing lane 4 returns the list as it was, not nullopt, which would
    // mean removal. A longer stored list is cut to four entries: the 1 in sixth place is lost.
    const Case cases[] = {
        {"lane 2 of no list", nullptr, 2, -3, "[0,0,-3]"},
        {"back to 0", "[0,0,-3]", 2, 0, nullptr},
        {"rounded to a tenth, other entries kept", "[1.5]", 1, -2.96, "[1.5,-3]"},
        {"clamped", "[]", 0, 99, "[20]"},
        {"entries that are no number count as 0", R"(["x",null,4])", 0, -1, "[-1,0,4]"},
        {"a fifth lane is not written", "[2]", 4, -6, "[2]"},
        {"never more than four", "[0,0,0,0,0,1]", 0, -1, "[-1,0,0,0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held in a local so that the pointer passed below stays valid during the call; nullptr
        // stands for a missing list.
        const std::optional<json::Value> now =
            c.now != nullptr ? std::optional<json::Value>(*json::parse(c.now)) : std::nullopt;
        const auto after = music::with_lane_volume(now ? &*now : nullptr, c.lane, c.db);
        ASSERT_EQ(after.has_value(), c.after != nullptr);
        if (after) {
            EXPECT_EQ(json::to_text(*after), c.after);
        }
    }
    // Reading tolerates a list that was never cleaned: each entry is checked and limited on
    // access, and a missing list or entry reads as 0.
    const json::Value list = *json::parse(R"([-3, "x", 1e9])");
    EXPECT_EQ(music::lane_volume_db(&list, 0), -3);
    EXPECT_EQ(music::lane_volume_db(&list, 1), 0) << "not a number";
    EXPECT_EQ(music::lane_volume_db(&list, 2), 20) << "limited";
    EXPECT_EQ(music::lane_volume_db(&list, 3), 0) << "beyond the list";
    EXPECT_EQ(music::lane_volume_db(nullptr, 0), 0);
}
