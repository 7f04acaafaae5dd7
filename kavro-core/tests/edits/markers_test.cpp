/*
 * Checks the whole life of timeline markers: stored JSON is repaired into a sorted list, the list
 * is edited by adding, moving and removing, and it is written back as JSON. The edits return new
 * lists, so the tests compare results with a freshly built or untouched input. Ids come from a
 * caller's generator, which the tests replace with a counter to make repaired ids predictable and
 * to show how many were drawn.
 */
#include "kavro_core/edits/markers.h"
#include "kavro_core/kept_clips.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace kavro_core;
using edits::markers::Marker;
using kavro_test::parsed;

namespace {

// Deterministic fresh ids: "mk-new1", "mk-new2", …
struct Counter {
    int n = 0;
    std::string operator()() { return "mk-new" + std::to_string(++n); }
};

kavro_core::lists::List<Marker> sanitize(std::string_view text, double duration, Counter& ids) {
    json::Value v = parsed(text);
    return edits::markers::sanitize_markers(&v, duration, std::ref(ids));
}

std::vector<double> times(const kavro_core::lists::List<Marker>& list) {
    std::vector<double> out;
    for (const Marker& m : list) out.push_back(m.time);
    return out;
}

}  // namespace

TEST(SanitizeMarkers, UnusableValuesGiveAnEmptyList) {
    Counter ids;
    EXPECT_TRUE(edits::markers::sanitize_markers(nullptr, 60, std::ref(ids)).empty());
    // The last text is an array whose entries all lack a numeric time; the string "3" is not
    // converted to a number.
    for (const char* text : {"null", "{}", "\"markers\"", "[]", R"([1, "a", null, [], {"time": "3"}, {"id": "x"}])"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(sanitize(text, 60, ids).empty());
    }
    // An entry is rejected before an id is drawn for it, so dropped markers use up no ids.
    EXPECT_EQ(ids.n, 0);
}

TEST(SanitizeMarkers, BoundsOutOfRangeTimesRepairsIdsAndSorts) {
    Counter ids;
    // Collects the messages for the user. Only moved or dropped markers are reported; a replaced
    // id or a rounded time is repaired silently.
    kept_clips::Said said;
    const auto stored = json::parse(R"([{"time": 3}, {"id": "a", "time": 1}, {"id": "a", "time": 2}, {"time": 1e308},
                             {"id": "b", "time": -0.5, "name": "Start"}, {"id": "c", "time": 60},
                             {"id": "d", "time": 1.0000004}, {"id": "e", "time": null}])")
                            .value();
    // Eight entries go in and seven come out, since the one with a null time is dropped.
    // Out-of-range times are moved to the nearest end, not dropped.
    auto list = edits::markers::sanitize_markers(&stored, 60, std::ref(ids), &said);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(times(list), (std::vector<double>{0, 1, 1, 2, 3, 60, 60}));
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[1].id, "a");
    EXPECT_EQ(list[2].id, "d");  // 1.0000004 rounds to 1 and keeps its place after "a"
    // Ids are repaired in stored order, before sorting. The entry at 3 comes first and draws
    // mk-new1, then the second "a" at 2 draws mk-new2, so the numbers run backwards in the sorted
    // list.
    EXPECT_EQ(list[3].id, "mk-new2");
    EXPECT_EQ(list[4].id, "mk-new1");
    EXPECT_EQ(list[5].id, "mk-new3") << "1e308 is taken at the video's end";
    // Equal times keep their stored order, so "c" follows the marker brought back to 60. Its own
    // time of exactly 60 is in range and gives no message.
    EXPECT_EQ(list[6].id, "c");
    EXPECT_EQ(said.changes, (std::vector<std::string>{
                                "A marker was saved past the end of the video, so it is now at its end.",
                                "The marker \u201cStart\u201d was saved before the video, so it is now at its start.",
                                "A saved marker could not be kept and was left out.",
                            }));
}

TEST(SanitizeMarkers, IdsAreCountedInCharactersAndDrawnAgainWhileTaken) {
    Counter ids;
    std::string e_acute64;
    for (int i = 0; i < 64; ++i) e_acute64 += "\xC3\xA9";  // 64 characters, 128 bytes
    // The limit is 64 characters. The accented id passes with 128 bytes, while 65 plain letters
    // are one too many and get a fresh id.
    std::string text = R"([{"id": ")" + e_acute64 + R"(", "time": 1}, {"id": ")" + std::string(65, 'x') +
                       R"(", "time": 2}, {"id": "", "time": 3}, {"id": "mk-new2", "time": 4}, {"id": 7, "time": 5}])";
    auto list = sanitize(text, 60, ids);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].id, e_acute64);
    EXPECT_EQ(list[1].id, "mk-new1");
    // The empty id draws mk-new2 before the stored marker of that name is reached, so generated
    // ids must count as taken too.
    EXPECT_EQ(list[2].id, "mk-new2");
    EXPECT_EQ(list[3].id, "mk-new3");  // its stored id was already handed out
    EXPECT_EQ(list[4].id, "mk-new4");
}

TEST(SanitizeMarkers, CleansNamesAndColours) {
    Counter ids;
    std::string hundred(100, 'n');
    std::string snowmen;
    for (int i = 0; i < 90; ++i) snowmen += "\xE2\x98\x83";  // 90 three-byte characters
    // The escapes sit in a raw string, so the JSON parser decodes them. Trimming therefore has to
    // handle the wide space U+3000 and the no-break space U+00A0 as well as ASCII blanks.
    std::string text = R"([{"time": 1, "name": "  \t Intro \u3000\n", "color": "red"},
                           {"time": 2, "name": ")" +
                       hundred + R"(", "color": "Red"},
                           {"time": 3, "name": ")" +
                       snowmen + R"(", "color": "yellow"},
                           {"time": 4, "name": 5, "color": 3},
                           {"time": 5, "name": " \u00a0 ", "color": "purple"}])";
    auto list = sanitize(text, 60, ids);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "Intro");
    EXPECT_EQ(list[0].color, "red");
    EXPECT_EQ(list[1].name, std::string(80, 'n'));
    // Colour names match by exact case; an unknown one is dropped while the marker stays.
    EXPECT_EQ(list[1].color, std::nullopt);
    EXPECT_EQ(list[2].name.size(), 80u * 3);  // 80 characters, never a split one
    EXPECT_EQ(list[2].color, "yellow");       // a stored colour survives the next save
    EXPECT_EQ(list[3].name, "");
    EXPECT_EQ(list[3].color, std::nullopt);
    EXPECT_EQ(list[4].name, "");
    EXPECT_EQ(list[4].color, "purple");
}

TEST(SanitizeMarkers, KeepsTheTwoHundredEarliest) {
    Counter ids;
    std::string text = "[";
    // Stored latest first, so sorting must come before the cut to 200. Cutting first would keep
    // 249 down to 50 instead of 0 to 199.
    for (int i = 249; i >= 0; --i)
        text += (i == 249 ? "" : ",") + std::string(R"({"time": )") + std::to_string(i) + "}";
    text += "]";
    auto list = sanitize(text, 1000, ids);
    ASSERT_EQ(list.size(), 200u);
    EXPECT_EQ(list.front().time, 0);
    EXPECT_EQ(list.back().time, 199);
}

TEST(MarkerJson, WritesKeysInOrderAndTimeInNumberForm) {
    kavro_core::lists::List<Marker> list = {
        {"a", 12, "Intro", std::nullopt},
        {"b", 12.5, "", std::string("blue")},
    };
    // A missing colour leaves its key out, but an empty name is still written. Whole times carry
    // no decimal point.
    EXPECT_EQ(json::to_text(edits::markers::write_markers(list)),
              R"([{"id":"a","time":12,"name":"Intro"},{"id":"b","time":12.5,"name":"","color":"blue"}])");
    EXPECT_EQ(json::to_text(edits::markers::write_marker({"c", 1e17, "", std::nullopt})),
              R"({"id":"c","time":1e17,"name":""})");
    EXPECT_EQ(json::to_text(edits::markers::write_markers({})), "[]");
}

TEST(MarkerJson, SanitizedListReadsBackUnchanged) {
    Counter ids;
    auto list =
        sanitize(R"([{"id": "a", "time": 2.5, "name": "x", "color": "green"}, {"id": "b", "time": 1}])", 60, ids);
    json::Value written(edits::markers::write_markers(list));
    // Saving and loading again must change nothing, or a project would drift with each save.
    EXPECT_EQ(edits::markers::sanitize_markers(&written, 60, std::ref(ids)), list);
}

TEST(MarkerHex, LooksUpTheColourTableExactly) {
    struct Case {
        std::optional<std::string> color;
        std::uint32_t hex;
    };
    // No colour, an unknown name and a wrongly cased name all fall back to the hex of yellow.
    const Case cases[] = {{std::nullopt, 0xF5B301}, {"yellow", 0xF5B301}, {"teal", 0xF5B301},
                          {"Red", 0xF5B301},        {"red", 0xEF4444},    {"orange", 0xF97316},
                          {"green", 0x22C55E},      {"blue", 0x3B82F6},   {"purple", 0xA855F7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.value_or("(none)"));
        EXPECT_EQ((Marker{"m", 0, "", c.color}.hex()), c.hex);
    }
}

TEST(NewMarkerId, IsMkAndBase36) {
    std::string id = edits::markers::new_marker_id();
    EXPECT_TRUE(std::regex_match(id, std::regex("mk-[0-9a-z]{9,14}"))) << id;
    // Two calls in a row must differ, as ids tell markers apart.
    EXPECT_NE(id, edits::markers::new_marker_id());
}

namespace {

// The shared list for the edit tests: sorted, inside 60 seconds, with one marker that has no
// colour.
kavro_core::lists::List<Marker> three() {
    return {{"a", 1, "one", "red"}, {"b", 5, "", std::nullopt}, {"c", 10, "", "blue"}};
}

}  // namespace

TEST(AddMarker, RefusesTimesOutsideTheProjectAndTakenFrames) {
    kavro_core::lists::List<Marker> full;
    // The 200 markers end at 19.9, so time 30 is free and in range, and only the count can refuse
    // it.
    for (int i = 0; i < 200; ++i) full.push_back({"m" + std::to_string(i), i * 0.1, "", std::nullopt});
    struct Case {
        const char* name;
        kavro_core::lists::List<Marker> list;
        double time;
        double duration;
    };
    // Times outside the project are refused here, whereas moving a marker clamps them. In the last
    // case 10.01 * 30 = 300.3, which falls on frame 300 along with the marker at 10.
    const Case cases[] = {
        {"negative", three(), -0.5, 60}, {"past the end", three(), 60.5, 60},
        {"empty project", {}, 0, 0},     {"not a number", three(), NAN, 60},
        {"full list", full, 30, 60},     {"same 1/30 s frame", three(), 10.01, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(edits::markers::add_marker(c.list, "new", "green", c.time, c.duration));
    }
}

TEST(AddMarker, InsertsSortedWithItsColour) {
    const kavro_core::lists::List<Marker> in = three();
    // 10.02 * 30 = 300.6 is nearer to frame 301, so it is accepted; rounding down would make it
    // clash with the marker at 10.
    auto out = edits::markers::add_marker(in, "new", "green", 10.02, 60);
    ASSERT_TRUE(out);
    EXPECT_EQ(times(*out), (std::vector<double>{1, 5, 10, 10.02}));
    EXPECT_EQ((*out)[3], (Marker{"new", 10.02, "", "green"}));
    // The input list is left as it was.
    EXPECT_EQ(in, three());

    out = edits::markers::add_marker(in, "y", "yellow", 2.0000004, 60);
    ASSERT_TRUE(out);
    // Yellow is the default, so a new yellow marker is stored without a colour. The time is
    // rounded to 2 as well.
    EXPECT_EQ((*out)[1], (Marker{"y", 2, "", std::nullopt}));
    EXPECT_EQ(json::to_text(edits::markers::write_marker((*out)[1])), R"({"id":"y","time":2,"name":""})");
    EXPECT_TRUE(edits::markers::add_marker({}, "z", "red", -0.0, 60));  // -0 is the project's start
}

TEST(MoveMarker, ClampsRoundsAndSortsAgain) {
    struct Case {
        const char* name;
        const char* id;
        double time;
        std::vector<double> want;
    };
    // A time that is not finite goes to 0, so even positive infinity lands at the start and not at
    // the end. An unknown id changes nothing.
    const Case cases[] = {
        {"past the end", "a", 1e9, {5, 10, 60}},
        {"not finite", "c", INFINITY, {0, 1, 5}},
        {"past a later marker", "a", 7.0000001, {5, 7, 10}},
        {"where it is", "b", 5, {1, 5, 10}},
        {"unknown id", "zz", 3, {1, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(times(edits::markers::move_marker(three(), c.id, c.time, 60)), c.want);
    }
    // A duration that is not a number leaves only 0 as a valid time.
    EXPECT_EQ(edits::markers::move_marker(three(), "a", 30, NAN)[0].time, 0);
}

TEST(RemoveMarkers, ByIdAndByRangeWithBothEnds) {
    EXPECT_EQ(times(edits::markers::remove_marker(three(), "b")), (std::vector<double>{1, 10}));
    EXPECT_EQ(edits::markers::remove_marker(three(), "zz"), three());
    // Both ends belong to the range, so the markers at exactly 5 and 10 go.
    EXPECT_EQ(times(edits::markers::remove_markers_in(three(), 5, 10)), (std::vector<double>{1}));
    // A reversed range removes nothing; swapping its ends would have removed "b" and "c".
    EXPECT_EQ(edits::markers::remove_markers_in(three(), 11, 3), three());
}
