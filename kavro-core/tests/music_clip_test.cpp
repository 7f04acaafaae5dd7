/*
 * Checks the ways a music clip passes between stored JSON and MusicClip. Cleaning is lenient: it
 * repairs what it can, drops and counts the rest, and settles lanes, ids and time limits over the
 * whole list. The strict readers, from a parsed value or from text, check types and required
 * fields but leave ranges alone, and stop at the first fault with a message. The writer's output
 * must read back as an equal clip, and cleaned clips must survive another cleaning unchanged. Most
 * cases start from one valid stored clip or from one full clip and change a little of it.
 */
#include "kavro_core/music.h"
#include "music_test_util.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

using namespace kavro_core;
using namespace music_test;
using music::MusicClip;

namespace {

// The default project length of 1000 s lies far past most test clips, so the project end shortens
// a clip only where a case passes its own duration.
music::MusicCleaning clean(const json::Array& stored, double duration = 1000) {
    const Value v = stored;
    return music::sanitize_music_clips(&v, duration);
}

// A clip with every optional member set.
MusicClip full_clip() {
    MusicClip c;
    c.id = "m1";
    c.lane = 2;
    c.start = 12.0;
    c.end = 20.5;
    c.offset = 1.25;
    // value() throws if the track does not read, so a broken fixture fails the test at once
    // instead of giving a clip without its track.
    c.track = music::read_track(Value(service_track())).value();
    c.volume_db = -6;
    c.fade_in = 0.5;
    c.fade_out = 1;
    c.duck = true;
    c.role = "reel";
    c.volume_keys = std::vector<music::VolumeKey>{{2, -3}};
    c.off = true;
    c.sfx = true;
    c.beats = std::vector<double>{2, 2.5};
    c.beat_every = 2;
    c.marks = std::vector<double>{3};
    // Keys that are not declared clip members are held here in their stored order, and the writer
    // puts them after the declared ones.
    c.extra = object(R"({"pan":0.3,"fx":[]})");
    return c;
}

}  // namespace

// With no list there are no elements to count, so dropped stays 0 even though a value was stored.
TEST(MusicCleaning, ValueThatIsNotAListGivesNothing) {
    const Value null_value;
    const Value object_value = json::Object();
    // The cast gives the three entries one type, without which the braced list could not be
    // deduced.
    for (const Value* v : {static_cast<const Value*>(nullptr), &null_value, &object_value}) {
        const auto got = music::sanitize_music_clips(v, 60);
        EXPECT_TRUE(got.clips.empty());
        EXPECT_EQ(got.dropped, 0u);
    }
}

// An element is cleaned alone in its list here, so it cannot lose to another clip's id or lane,
// and dropped can only be 0 or 1.
TEST(MusicCleaning, ChecksEachElement) {
    struct Case {
        const char* name;
        std::function<void(Object&)> edit;
        double duration;
        std::function<void(const MusicClip&)> check;  // empty: the element is dropped
    };
    const auto none = [](Object&) {};
    // The helpers return lambdas that run long after the helper has returned, so key and value are
    // captured by copy.
    const auto set = [](const char* key, Value v) { return [key, v](Object& o) { o[key] = v; }; };
    const auto erase = [](const char* key) { return [key](Object& o) { o.erase(key); }; };
    // Checks nothing more, but is not empty, so the loop still expects the clip to be kept. A
    // nullptr in its place would mean dropped.
    const auto kept = [](const MusicClip&) {};
    const auto end_is = [](double want) { return [want](const MusicClip& c) { EXPECT_EQ(c.end, want); }; };
    // The stored clip runs from 0 to 10 over a track of 60 s, and the expected numbers follow from
    // that. The longest id allowed is 64 bytes: five characters twelve times and four more make
    // 64, and one of 65 is dropped.
    const Case cases[] = {
        {"valid", none, 1000,
         [](const MusicClip& c) {
             EXPECT_EQ(c.id, "a");
             EXPECT_EQ(c.end, 10);
             // Members that were not stored stay unset and are not filled with defaults, so a
             // later write does not add them.
             EXPECT_FALSE(c.role || c.beats || c.marks || c.volume_keys || c.beat_every || c.off || c.sfx);
             EXPECT_TRUE(c.extra.empty());
         }},
        {"not an object", [](Object& o) { o = Object(); }, 1000, nullptr},
        {"id of 64 bytes", set("id", Value(repeat("A-b_9", 12) + "abcd")), 1000, kept},
        {"id of 65 bytes", set("id", Value(repeat("a", 65))), 1000, nullptr},
        {"empty id", set("id", ""), 1000, nullptr},
        {"id with a dot", set("id", "a.b"), 1000, nullptr},
        {"id with a space", set("id", "a b"), 1000, nullptr},
        {"id a number", set("id", 5), 1000, nullptr},
        {"track missing", erase("track"), 1000, nullptr},
        {"track refused", [](Object& o) { o["track"].as_object()["source"] = "jamendo"; }, 1000, nullptr},
        {"lane 7", set("lane", 7), 1000, [](const MusicClip& c) { EXPECT_EQ(c.lane, 0u); }},
        {"lane 100", set("lane", 100), 1000, [](const MusicClip& c) { EXPECT_EQ(c.lane, 0u); }},
        {"lane -1", set("lane", -1), 1000, [](const MusicClip& c) { EXPECT_EQ(c.lane, 0u); }},
        {"lane text", set("lane", "1"), 1000, [](const MusicClip& c) { EXPECT_EQ(c.lane, 0u); }},
        {"lane missing", erase("lane"), 1000, [](const MusicClip& c) { EXPECT_EQ(c.lane, 0u); }},
        {"start -2, started with the video and heard as before", set("start", -2), 1000,
         [](const MusicClip& c) {
             // The part before 0 is cut and the offset grows by the same 2 s, so what is heard at
             // a given moment of the video does not change. The end stays at 10. With a start of
             // -61 the offset would be 61, past the 60 s of sound, and the clip is dropped.
             EXPECT_EQ(c.start, 0);
             EXPECT_EQ(c.offset, 2);
             EXPECT_EQ(c.end, 10);
         }},
        {"start -2 with its sound 3 s in",
         [](Object& o) {
             o["start"] = -2;
             o["offset"] = 3;
         },
         1000,
         [](const MusicClip& c) {
             // The cut is added to the stored offset: 3 + 2 = 5.
             EXPECT_EQ(c.start, 0);
             EXPECT_EQ(c.offset, 5);
         }},
        {"start before 0 by more than its sound holds", set("start", -61), 1000, nullptr},
        {"start before 0 leaving under half a second",
         [](Object& o) {
             // The span is 9.9 s as stored, but only 0.3 s remains after the cut at 0. The half
             // second minimum is therefore judged on what is left, not on the stored span.
             o["start"] = -9.6;
             o["end"] = 0.3;
         },
         1000, nullptr},
        {"span of 0.4999995",
         [](Object& o) {
             // The minimum span of 0.5 s has a small tolerance: 0.5 microseconds short is kept,
             // and 1.5 microseconds short, in the next case, is dropped.
             o["start"] = 1;
             o["end"] = 1.4999995;
         },
         1000, kept},
        {"span of 0.4999985",
         [](Object& o) {
             o["start"] = 1;
             o["end"] = 1.4999985;
         },
         1000, nullptr},
        {"start -0", set("start", -0.0), 1000, kept},
        {"end at the limit",
         [](Object& o) {
             // The project is 40000 s long and the track could play on to 36050, so the only limit
             // that can act here is the one at 36000 s, which is 10 hours.
             o["start"] = 35990;
             o["end"] = 36000;
         },
         40000, end_is(36000)},
        {"end past the limit",
         [](Object& o) {
             o["start"] = 35990;
             o["end"] = 36000.5;
         },
         40000, end_is(36000)},
        {"start past the limit",
         [](Object& o) {
             o["start"] = 36000.5;
             o["end"] = 36000;
         },
         40000, nullptr},
        {"end a text", set("end", "12"), 1000, nullptr},
        {"start missing", erase("start"), 1000, nullptr},
        {"offset at track end", set("offset", 60), 1000, end_is(0)},
        {"offset past track end", set("offset", 60.5), 1000,
         [](const MusicClip& c) { EXPECT_LE(c.offset + (c.end - c.start), 60.0); }},
        {"offset negative", set("offset", -1), 1000, nullptr},
        {"clamped to the track",
         [](Object& o) {
             // The sound has 60 - 50 = 10 s left, so the clip ends at 10 + 10 = 20, well before
             // the project's end at 60.
             o["start"] = 10;
             o["end"] = 40;
             o["offset"] = 50;
         },
         60, end_is(20)},
        {"track end before minimum length stays",
         [](Object& o) {
             // Only 60 - 59.9 = 0.1 s of sound is left, so the clip ends at 10.1. It stays
             // although that is under half a second: the minimum length does not drop a clip that
             // its track cut short.
             o["start"] = 10;
             o["end"] = 40;
             o["offset"] = 59.9;
         },
         60, [](const MusicClip& c) { EXPECT_NEAR(c.end, 10.1, 1e-9); }},
        {"clamped to the project",
         [](Object& o) {
             // The sound would last until 70, so it is the project's end that cuts this clip to
             // 30.
             o["start"] = 10;
             o["end"] = 40;
         },
         30, end_is(30)},
        {"clamped to the rounded project end",
         [](Object& o) {
             // The project length is rounded before it is used as a limit, so the end is exactly
             // 30 and not 30.0000004.
             o["start"] = 10;
             o["end"] = 40;
         },
         30.0000004, end_is(30)},
        {"too little left in the project",
         [](Object& o) {
             // Cut at the project's end, the clip would last 0.2 s. Unlike a cut at the track's
             // end, this one is held to the half second minimum, so the clip is dropped.
             o["start"] = 29.8;
             o["end"] = 40;
         },
         30, nullptr},
        {"within a microsecond of the project end",
         [](Object& o) {
             // An end less than a microsecond past the project's end is left as stored, so
             // rounding noise does not alter the clip.
             o["start"] = 10;
             o["end"] = 30.0000005;
         },
         30, end_is(30.0000005)},
        {"empty project", none, 0, nullptr},
        {"project duration not a number", none, std::numeric_limits<double>::quiet_NaN(), nullptr},
        {"volume 20", set("volumeDb", 20), 1000, kept},
        {"volume 21", set("volumeDb", 21), 1000, nullptr},
        {"volume -61", set("volumeDb", -61), 1000, nullptr},
        {"fade in 10", set("fadeIn", 10), 1000, kept},
        {"fade in 10.5", set("fadeIn", 10.5), 1000, nullptr},
        {"fade out missing", erase("fadeOut"), 1000, nullptr},
        {"duck 1", set("duck", 1), 1000, nullptr},
        {"duck missing", erase("duck"), 1000, nullptr},
        {"duck true", set("duck", true), 1000, [](const MusicClip& c) { EXPECT_TRUE(c.duck); }},
        {"role trailer", set("role", "trailer"), 1000, [](const MusicClip& c) { EXPECT_EQ(c.role, "trailer"); }},
        {"role reel", set("role", "reel"), 1000, [](const MusicClip& c) { EXPECT_EQ(c.role, "reel"); }},
        {"role Reel", set("role", "Reel"), 1000, nullptr},
        {"role empty", set("role", ""), 1000, nullptr},
        {"role null", set("role", nullptr), 1000, nullptr},
        {"role a number", set("role", 3), 1000, nullptr},
        {"beats empty", set("beats", json::Array()), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.beats); }},
        {"beats a text", set("beats", "x"), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.beats); }},
        {"beats and marks cleaned",
         [](Object& o) {
             // Beats come back sorted and without repeats, so [2,1,1] gives 1 and 2. A mark before
             // 0 is removed and the others stay.
             o["beats"] = parsed("[2,1,1]");
             o["marks"] = parsed("[-1,4]");
         },
         1000,
         [](const MusicClip& c) {
             EXPECT_EQ(c.beats, (std::vector<double>{1, 2}));
             EXPECT_EQ(c.marks, (std::vector<double>{4}));
         }},
        {"beat step 2.0", set("beatEvery", 2.0), 1000, [](const MusicClip& c) { EXPECT_EQ(c.beat_every, 2); }},
        {"beat step 4", set("beatEvery", 4), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.beat_every); }},
        {"beat step text", set("beatEvery", "2"), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.beat_every); }},
        {"bad volume keys", set("volumeKeys", "x"), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.volume_keys); }},
        {"volume keys cleaned", set("volumeKeys", parsed(R"([{"t":1,"db":30}])")), 1000,
         [](const MusicClip& c) {
             // A volume key above the range is pulled down, 30 to 20, while a volumeDb of 21 drops
             // the whole clip.
             EXPECT_EQ(c.volume_keys, (std::vector<music::VolumeKey>{{1, 20}}));
         }},
        {"off 1 and sfx true",
         [](Object& o) {
             // Only a JSON true turns these flags on. A wrong type counts as false and the clip
             // stays, whereas a wrong type in the required duck drops it.
             o["off"] = 1;
             o["sfx"] = true;
         },
         1000, [](const MusicClip& c) { EXPECT_TRUE(!c.off && c.sfx); }},
        {"off as text", set("off", "true"), 1000, [](const MusicClip& c) { EXPECT_FALSE(c.off); }},
        {"only sound settings kept, in stored order",
         [](Object& o) {
             // Of the undeclared keys, cleaning keeps those it knows as sound settings, so title
             // goes. The strict reader keeps title, as a later test shows.
             o["fill"] = "left";
             o["title"] = "x";
             o["pan"] = 0.3;
             o["duckDb"] = 12;
         },
         1000,
         [](const MusicClip& c) { EXPECT_EQ(json::to_text(c.extra), R"({"fill":"left","pan":0.3,"duckDb":12})"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object element = stored_clip("a");
        c.edit(element);
        const auto got = clean(json::Array{element}, c.duration);
        // An empty check stands for a dropped element, and calling it would throw, so this branch
        // must end with continue.
        if (!c.check) {
            EXPECT_TRUE(got.clips.empty());
            EXPECT_EQ(got.dropped, 1u);
            continue;
        }
        // Stops the case here when the count is wrong, because the check below reads clips[0].
        ASSERT_EQ(got.clips.size(), 1u);
        EXPECT_EQ(got.dropped, 0u);
        c.check(got.clips[0]);
    }
}

// clip_of gives the lane the clip asks for, before any placement against other clips. The fraction
// is cut off, not rounded, so 1.9 asks for lane 1.
TEST(MusicCleaning, WantedLaneIsTheWholePartOfTheStoredLane) {
    const auto clip = music::clip_of(stored_clip("a", 0, 10, 1.9), 100);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->lane, 1u);
}

TEST(MusicCleaning, LooksAtTheFirstHundredKeepsFiftyAndCountsEveryClipLeftOut) {
    json::Array stored;
    // The clips follow one another without overlap, so lanes refuse none of them and only the
    // limits on number act. Of 120, the first 50 are kept; the 50 read after them and the 20
    // unread make the 70 dropped.
    for (int i = 0; i < 120; ++i) stored.push_back(stored_clip("c" + std::to_string(i), i, i + 1));
    const auto got = clean(stored);
    ASSERT_EQ(got.clips.size(), 50u);
    EXPECT_EQ(got.dropped, 70u) << "those past the hundredth are left out unread, and counted";
    // The last id shows that the fifty kept are the first fifty in stored order.
    EXPECT_EQ(got.clips.back().id, "c49");

    // 5,000 clips over one stretch: the four lanes take four, and the other 4,996 are left out.
    json::Array piled;
    for (int i = 0; i < 5000; ++i) piled.push_back(stored_clip("p" + std::to_string(i), 0, 10));
    const auto four = clean(piled);
    EXPECT_EQ(four.clips.size(), 4u);
    EXPECT_EQ(four.dropped, 4996u);
}

TEST(MusicCleaning, EarlierElementWinsTheId) {
    struct Case {
        const char* name;
        json::Array stored;
        std::vector<std::string> ids;
        std::vector<double> starts;
        std::size_t dropped;
    };
    // A null duck makes this element invalid. An id is taken only by a clip that is kept, so the
    // later valid clip may still use "a".
    Object bad = stored_clip("a", 0, 10);
    bad["duck"] = nullptr;
    const Case cases[] = {
        {"same id", {stored_clip("a", 0, 10), stored_clip("a", 20, 30)}, {"a"}, {0}, 1},
        {"dropped earlier element does not block", {bad, stored_clip("a", 20, 30)}, {"a"}, {20}, 1},
        {"ids differ in case", {stored_clip("a", 0, 10), stored_clip("A", 20, 30)}, {"a", "A"}, {0, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start times are compared along with ids, since two stored clips share the id "a" and
        // only the start tells which one won.
        const auto got = clean(c.stored);
        std::vector<std::string> ids;
        std::vector<double> starts;
        for (const MusicClip& clip : got.clips) {
            ids.push_back(clip.id);
            starts.push_back(clip.start);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(got.dropped, c.dropped);
    }
}

TEST(MusicCleaning, PlacesClipsOnTheirLanesWithoutOverlap) {
    using L = std::vector<std::uint64_t>;
    struct Case {
        const char* name;
        json::Array stored;
        L lanes;
        std::size_t dropped;
    };
    // Clips are placed in stored order. A clip gets the lane it asks for if that is free over its
    // span, otherwise the lowest free one: c asks for lane 2, which b holds, finds a on lane 0 and
    // goes to 1. Spans that only touch, 0 to 5 and 5 to 8, do not overlap. When the four lanes are
    // taken, the clip is dropped.
    const Case cases[] = {
        {"five over one span",
         {stored_clip("a", 0, 5), stored_clip("b", 0, 5), stored_clip("c", 0, 5), stored_clip("d", 0, 5),
          stored_clip("e", 0, 5)},
         {0, 1, 2, 3},
         1},
        {"wanted lane busy",
         {stored_clip("a", 0, 5, 0), stored_clip("b", 0, 5, 2), stored_clip("c", 1, 4, 2)},
         {0, 2, 1},
         0},
        {"touching clips share a lane", {stored_clip("a", 0, 5), stored_clip("b", 5, 8)}, {0, 0}, 0},
        {"lone clip on lane 3", {stored_clip("a", 0, 5, 3)}, {3}, 0},
        {"lanes 1 and 3 stay", {stored_clip("a", 0, 5, 1), stored_clip("b", 0, 5, 3)}, {1, 3}, 0},
        {"lane text takes the lowest free",
         {stored_clip("a", 0, 5, 0),
          [] {
              // A lane stored as text is no request, so b takes the lowest lane that a leaves
              // free, and c still gets the lane 2 it asks for.
              Object o = stored_clip("b", 0, 5);
              o["lane"] = "1";
              return o;
          }(),
          stored_clip("c", 0, 5, 2)},
         {0, 1, 2},
         0},
        {"lane 7 takes the lowest free", {stored_clip("a", 0, 5, 0), stored_clip("b", 0, 5, 7)}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = clean(c.stored);
        EXPECT_EQ(lanes_of(got.clips), c.lanes);
        EXPECT_EQ(got.dropped, c.dropped);
    }
}

TEST(MusicClipRead, FailsOnFirstFaultWithItsMessage) {
    const std::string track = json::to_text(file_track());
    // Holds all the required members except duck, so it fails by itself only for duck. The cases
    // that go on to test another member add duck first.
    const std::string base = R"("id":"a","lane":0,"start":0,"end":1,"offset":0,"track":)" + track +
                             R"(,"volumeDb":0,"fadeIn":0,"fadeOut":0)";
    struct Case {
        std::string body;
        const char* error;
    };
    // Members are checked in the order they are stored, and missing ones are reported only after
    // that: a bad fadeOut is named before the bad id behind it and before the absent lane. When a
    // parsed object repeats a key, the later value counts, which is how the cases put 1.5 or -1 in
    // place of the lane in base. A beatEvery of 2.0 is refused here, though cleaning accepts it.
    const Case cases[] = {
        {base, "missing field `duck`"},
        {R"("id":"a")", "missing field `lane`"},
        {R"("duck":false,"fadeOut":"x","id":3)", "invalid type: string \"x\", expected f64"},
        {base + R"(,"duck":false,"lane":1.5)", "invalid type: floating point `1.5`, expected u64"},
        {base + R"(,"duck":false,"lane":-1)", "invalid value: integer `-1`, expected u64"},
        {base + R"(,"duck":false,"off":null)", "invalid type: null, expected a boolean"},
        {base + R"(,"duck":false,"beatEvery":300)", "invalid value: integer `300`, expected u8"},
        {base + R"(,"duck":false,"beatEvery":2.0)", "invalid type: floating point `2.0`, expected u8"},
        {base + R"(,"duck":false,"volumeKeys":"x")", "invalid type: string \"x\", expected a sequence"},
        {base + R"(,"duck":false,"volumeKeys":[[1]])", "invalid length 1, expected struct VolumeKey with 2 elements"},
        {base + R"(,"duck":false,"beats":[1,"x"])", "invalid type: string \"x\", expected f64"},
        {base + R"(,"duck":false,"role":3)", "invalid type: integer `3`, expected a string"},
        {R"("track":[])", "invalid type: sequence, expected struct MusicTrack"},
        {R"("track":{"title":1})", "invalid type: integer `1`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The braces are added here, so a body can be built by joining members to base.
        const auto got = music::read_music_clip(parsed("{" + c.body + "}"));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, c.error);
    }
    // The list reader names what it expected at the level of the fault: a sequence for the whole
    // value, a MusicClip for an element.
    EXPECT_EQ(music::read_music_clips(parsed("{}")).error().message, "invalid type: map, expected a sequence");
    EXPECT_EQ(music::read_music_clips(parsed("[3]")).error().message,
              "invalid type: integer `3`, expected struct MusicClip");
}

// The strict reader checks types, not sense: a volume of 99, a beat step of 7 and unsorted beats
// all come through unchanged, where cleaning would drop or correct them.
TEST(MusicClipRead, TakesValuesAsStored) {
    Object o = stored_clip("a", 5, 1);  // end before start: not the reader's business
    o["volumeDb"] = 99;
    // For an optional member null reads the same as absent. Cleaning is stricter here and drops a
    // clip whose role is null.
    o["role"] = nullptr;
    o["beats"] = parsed("[3,1,1]");
    o["beatEvery"] = 7;
    o["title"] = "x";
    // A volume key may be stored as an object or as a pair of time and decibels, and both forms
    // may stand in one list.
    o["volumeKeys"] = parsed(R"([{"t":0.001,"db":-99},[0,1]])");
    const auto clip = music::read_music_clip(Value(o));
    ASSERT_TRUE(clip.has_value()) << clip.error().message;
    EXPECT_EQ(clip->volume_db, 99);
    EXPECT_FALSE(clip->role.has_value());
    EXPECT_EQ(clip->beats, (std::vector<double>{3, 1, 1}));
    EXPECT_EQ(clip->beat_every, 7);
    EXPECT_EQ(clip->volume_keys, (std::vector<music::VolumeKey>{{0.001, -99}, {0, 1}}));
    EXPECT_EQ(json::to_text(clip->extra), R"({"title":"x"})");
    EXPECT_FALSE(clip->off);
}

// A parsed object holds one value for a key, so repeats can only be seen while reading the text
// itself.
TEST(MusicClipRead, TextFormRefusesRepeatedDeclaredKeysAtAnyDepth) {
    const std::string clip = json::to_text(music::write_music_clip(full_clip()));
    // Puts a member in front of the first place where key occurs in the full clip's text. Adding a
    // start ahead of "end", for instance, leaves two start members in the same object.
    auto with = [&](std::string_view key, std::string_view repeat_member) {
        std::string text = clip;
        const std::size_t at = text.find(key);
        // Does not stop the test, but names the key that was not found before the insert throws
        // for a position past the end.
        EXPECT_NE(at, std::string::npos) << key;
        text.insert(at, repeat_member);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // empty: reads
    };
    // The rule covers declared members of the clip, its track, the licence and the volume keys.
    // Undeclared keys are exempt, so a second fx reads, and so does a repeated url inside the
    // undeclared x, where the name has no declared meaning. The licence case puts its fault in the
    // second clip of a list.
    const Case cases[] = {
        {"clip member", with(R"("end")", R"("start":1,)"), "duplicate field `start`"},
        {"track member", with(R"("url")", R"("title":"t",)"), "duplicate field `title`"},
        {"licence member", "[" + clip + "," + with(R"("name":"CC BY)", R"("code":"cc0",)") + "]",
         "duplicate field `code`"},
        {"volume key member", with(R"("db")", R"("t":1,)"), "duplicate field `t`"},
        {"kept key", with(R"("pan")", R"("fx":1,)"), ""},
        {"declared name inside a kept value", with(R"("pan")", R"("x":{"track":{"url":1,"url":2}},)"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two readers succeed with different types, a list and a clip, so both are mapped to
        // an int to give the conditional one result type. The error passes through map untouched.
        const auto got = c.text.front() == '[' ? music::read_music_clips_text(c.text).map([](auto&&) { return 0; })
                                               : music::read_music_clip_text(c.text).map([](auto&&) { return 0; });
        if (*c.error == '\0') {
            EXPECT_TRUE(got.has_value()) << got.error().message;
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

// The text form reads numbers as the document parser does: correctly rounded, and a number beyond the largest
// double is an error rather than infinity (which no later check would expect).
TEST(MusicClipRead, TextFormReadsNumbersAsTheDocumentParserDoes) {
    const std::string clip = json::to_text(music::write_music_clip(full_clip()));
    // The replace below relies on this exact text. Should the writer's form change, the test stops
    // here with a clear failure.
    ASSERT_NE(clip.find(R"("start":12,)"), std::string::npos);
    struct Case {
        const char* start;
        std::optional<double> read;  // empty: the read fails with "number out of range"
    };
    // The first two numbers show an error in the last digit if rounding is off. 1e-400 is too
    // small for a double and reads as 0, which is no error, while the last number lies just past
    // the largest double, 1.7976931348623157e308, and fails.
    const Case cases[] = {
        {"1983.3537061419497", 1983.3537061419497},
        {"12.000000000000002", 12.000000000000002},
        {"1e-400", 0.0},
        {"1e400", std::nullopt},
        {"-1.7976931348623159e308", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::string text = clip;
        // The 11 characters replaced are "start":12, with its quotes and comma, so the text stays
        // valid JSON around the new number.
        text.replace(text.find(R"("start":12,)"), 11, fmt::format(R"("start":{},)", c.start));
        // Runs the same clip alone and as a list of one, since the two forms are read by different
        // functions.
        for (const std::string& t : {text, "[" + text + "]"}) {
            const auto one = t.front() == '[' ? music::read_music_clips_text(t).map([](auto&& l) { return l[0]; })
                                              : music::read_music_clip_text(t);
            // The text reader must accept and refuse the same numbers as json::parse, whatever the
            // table expects.
            EXPECT_EQ(one.has_value(), json::parse(t).has_value());
            if (!c.read) {
                ASSERT_FALSE(one.has_value());
                EXPECT_EQ(one.error().message, fmt::format("number out of range: {}", c.start));
                continue;
            }
            ASSERT_TRUE(one.has_value()) << one.error().message;
            // Compares bits, so a result that is off by one unit in the last place fails, and so
            // does a zero of the wrong sign.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(one->start), std::bit_cast<std::uint64_t>(*c.read));
        }
    }
}

TEST(MusicClipWrite, DeclaredKeysInOrderOptionalOnlyWhenSet) {
    MusicClip plain = full_clip();
    plain.role.reset();
    plain.volume_keys.reset();
    // These two are plain booleans, not optionals, and the writer leaves them out when they are
    // false.
    plain.off = plain.sfx = false;
    plain.beats.reset();
    plain.beat_every.reset();
    plain.marks.reset();
    std::vector<std::string> keys;
    // Walking the object gives the keys in the order they were written, which a comparison of
    // objects might not check.
    for (const auto& kv : music::write_music_clip(plain)) keys.emplace_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "lane", "start", "end", "offset", "track", "volumeDb", "fadeIn",
                                              "fadeOut", "duck", "pan", "fx"}));

    const std::string full = json::to_text(music::write_music_clip(full_clip()));
    const std::string track = json::to_text(service_track());
    // A whole number in a plain field is written without a fraction, so 12.0 gives 12, while in
    // beats and marks it keeps one, so 2 gives 2.0. The kept keys pan and fx come last.
    EXPECT_EQ(full, R"({"id":"m1","lane":2,"start":12,"end":20.5,"offset":1.25,"track":)" + track +
                        R"(,"volumeDb":-6,"fadeIn":0.5,"fadeOut":1,"duck":true,"role":"reel",)"
                        R"("volumeKeys":[{"t":2,"db":-3}],"off":true,"sfx":true,"beats":[2.0,2.5],"beatEvery":2,)"
                        R"("marks":[3.0],"pan":0.3,"fx":[]})");
}

TEST(MusicClipWrite, ReadsBackAsTheSameClip) {
    const MusicClip clip = full_clip();
    EXPECT_EQ(music::read_music_clip(music::write_music_clip(clip)).value(), clip);
    // Goes through indented text and the list reader, so this round trip covers whitespace and the
    // list form too.
    EXPECT_EQ(music::read_music_clips_text(json::to_pretty(music::write_music_clips({clip, clip}))).value(),
              (kavro_core::lists::List<MusicClip>{clip, clip}));

    // What cleaning keeps writes back and cleans to the same list.
    json::Array stored{stored_clip("a", 0, 5, 3), stored_clip("b", 2, 6)};
    // Stored out of order, so the first cleaning has something to change and the second must find
    // nothing left to do.
    stored[0].as_object()["beats"] = parsed("[1,0.5]");
    const auto first = clean(stored);
    const Value written = music::write_music_clips(first.clips);
    // Lanes are part of the comparison, so the clip on lane 3 must ask for lane 3 again when read
    // back and must not slide down to a lower one.
    EXPECT_EQ(music::sanitize_music_clips(&written, 1000).clips, first.clips);
}

TEST(MusicClipEquality, ComparesKeptKeysInAnyOrderAndNeverEqualsNaN) {
    MusicClip a = full_clip();
    MusicClip b = a;
    // The same keys in another order are still equal; one key more, as below, is not.
    b.extra = object(R"({"fx":[],"pan":0.3})");
    EXPECT_EQ(a, b);
    b.extra = object(R"({"fx":[],"pan":0.3,"fill":"left"})");
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so a clip holding one differs even from itself. Code that looks
    // for changes by comparing clips will see one every time.
    a.start = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, a);
}

TEST(MusicCleaning, DamagedTimesAreBoundedAndSaidWhereTheClipStays) {
    struct Case {
        const char* name;
        std::function<void(Object&)> edit;
        double start, end, offset, track_length;
        const char* said;  // the change said, or empty for none
    };
    // The project is 30 s long and the track 60 s. An end of 1e308 is cut at the project's 30,
    // before the sound runs out. An offset of 1e308 moves back to 60 - 10 = 50, so the clip keeps
    // its 10 s and plays the last of the sound. A track length of 1e308 becomes 36000 s, and the
    // clip's own times are left alone.
    const Case cases[] = {
        {"as saved", [](Object&) {}, 0, 10, 0, 60, ""},
        {"an end of 1e308", [](Object& o) { o["end"] = 1e308; }, 0, 30, 0, 60,
         "The song \u201ct\u201d was saved ending past the video or its sound, so it now ends at 0:30.00."},
        {"an offset of 1e308", [](Object& o) { o["offset"] = 1e308; }, 0, 10, 50, 60,
         "The song \u201ct\u201d was saved playing from past its sound\u2019s end, so it now plays the last of its "
         "sound."},
        {"a track length of 1e308", [](Object& o) { o["track"].as_object()["duration"] = 1e308; }, 0, 10, 0, 36000,
         "The song \u201ct\u201d was saved with a length past 10 hours, so its length is taken as 10 hours."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object element = stored_clip("a");
        // The messages quote the song's title, so it is set to a known short one before the edit.
        element["track"].as_object()["title"] = "t";
        c.edit(element);
        const auto got = clean(json::Array{element}, 30);
        ASSERT_EQ(got.clips.size(), 1u);
        EXPECT_EQ(got.dropped, 0u);
        EXPECT_EQ(got.clips[0].start, c.start);
        EXPECT_EQ(got.clips[0].end, c.end);
        EXPECT_EQ(got.clips[0].offset, c.offset);
        EXPECT_EQ(got.clips[0].track.duration, c.track_length);
        if (*c.said == 0) {
            EXPECT_TRUE(got.said.changes.empty());
        } else {
            // Compares the whole list, so a repair must be told exactly once, with nothing said
            // besides.
            EXPECT_EQ(got.said.changes, std::vector<std::string>{c.said});
        }
    }
}

// The computed limit falls a hair below the stored end, so cutting there would shift the time and
// report a change the user did not cause.
TEST(MusicCleaning, AnEndTheEditorGaveAtTheTrackEndReadsBackAsStored) {
    // start + (track length - offset) is 7.9929999999999986 in doubles: the stored end is that same time.
    Object element = stored_clip("a", 2.5, 7.993);
    element["offset"] = 0.107;
    element["track"].as_object()["duration"] = 5.6;
    const auto got = clean(json::Array{element}, 30);
    ASSERT_EQ(got.clips.size(), 1u);
    // The written text shows whether the end is still the stored 7.993 and not the double just
    // below it.
    EXPECT_EQ(json::to_text(json::num(got.clips[0].end)), "7.993");
    EXPECT_TRUE(got.said.changes.empty());
}
