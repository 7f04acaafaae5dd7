/*
 * Covers overlay layers from stored JSON to clean records and back. There are two ways in:
 * clean_one and sanitize_overlays check values, and the latter also bounds times, drops clashing
 * layers, limits their number and closes gaps between lanes; read_overlay and its text form take
 * values as stored and fail on wrong types, missing members or, in text, repeated declared keys.
 * Lane and group helpers are tested on records built directly with layer(), which goes through
 * neither way. Most results are compared through ids_of, so order, survivors and lanes are checked
 * together.
 */
#include "kavro_core/overlays.h"
#include "fixtures.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace kavro_core;

using kavro_test::object;
using kavro_test::parsed;
using overlays::Overlay;

namespace {

// A visual with the members that cleaning asks for. "width" is extra: it shows that a key which is
// not required is kept.
json::Object visual_object() {
    return object(R"({"id":"v1","kind":"image","pexelsId":0,"sourceUrl":"s","thumbnailUrl":"t","width":640})");
}

/// A stored layer that cleaning accepts with a limit of 100 s.
json::Object stored(std::string_view id, double lane, double start, double end) {
    // Lanes go in as doubles, so layers built here also rely on 2.0 being accepted as lane 2.
    json::Object o;
    o["id"] = id;
    o["lane"] = lane;
    o["start"] = start;
    o["end"] = end;
    o["visual"] = visual_object();
    // Needed even for an image: a layer without videoOffset is refused.
    o["videoOffset"] = 0;
    return o;
}

// Gives the layers in list order as "a@0 b@1", so one comparison shows which layers are left, how
// they are sorted and on which lane they lie.
std::string ids_of(const kavro_core::lists::List<Overlay>& list) {
    std::string out;
    for (const Overlay& o : list) {
        if (!out.empty()) out += " ";
        out += o.id + "@" + std::to_string(o.lane);
    }
    return out;
}

// sanitize_overlays takes a pointer, with null for a missing list, so the array is wrapped in a
// value first. The second argument is the length of the video in seconds.
overlays::SanitizedOverlays sanitize(const json::Array& list, double duration = 100) {
    json::Value v(list);
    return overlays::sanitize_overlays(&v, duration);
}

// Builds a record without any cleaning. An end of 0 means one second after the start, which suits
// tests where the length does not matter.
Overlay layer(std::string id, std::uint64_t lane, double start, double end = 0) {
    Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end == 0 ? start + 1 : end;
    o.visual = model::Visual{"v", "image", {}};
    return o;
}

}  // namespace

// ---- clean_one --------------------------------------------------------------------------------

TEST(CleanOne, RefusesBadIdsLanesTimesVisualsAndOffsets) {
    using Edit = std::function<void(json::Object&)>;
    struct Case {
        const char* name;
        Edit edit;
        bool kept;
    };
    // The helpers return edits that run later in the loop, so each edit holds its own copy of the
    // value.
    const auto set = [](const char* key, json::Value v) { return [key, v](json::Object& o) { o[key] = v; }; };
    const auto drop = [](const char* key) { return [key](json::Object& o) { o.erase(key); }; };
    const auto set_visual = [](const char* key, json::Value v) {
        return [key, v](json::Object& o) { o["visual"].as_object()[key] = v; };
    };
    const auto drop_visual = [](const char* key) {
        return [key](json::Object& o) { o["visual"].as_object().erase(key); };
    };
    // The base layer lies on lane 2 from 1 to 5 with a limit of 10, and a row changes one thing.
    // Lanes are whole numbers from 0 to 99, whether written 3 or 3.0. The end may pass the limit
    // by a tiny slack: 10.0000005 is kept and 10.00001 is refused. A layer id has 1 to 100 bytes
    // of ASCII letters, digits, "-" and "_", while the visual's id may be empty but must be text.
    const Case cases[] = {
        {"valid", [](json::Object&) {}, true},
        {"lane 99", set("lane", 99), true},
        {"lane 3.0", set("lane", 3.0), true},
        {"lane 100", set("lane", 100), false},
        {"lane -1", set("lane", -1), false},
        {"lane 2.5", set("lane", 2.5), false},
        {"lane text", set("lane", "2"), false},
        {"no lane", drop("lane"), false},
        {"end within slack", set("end", 10.0000005), true},
        {"end past slack", set("end", 10.00001), false},  // bounded only when read from a file
        {"start negative", set("start", -0.1), false},
        {"start equals end", set("start", 5), false},
        {"start null", set("start", nullptr), false},
        {"no end", drop("end"), false},
        {"id with space", set("id", "a b"), false},
        {"id empty", set("id", ""), false},
        {"id with dot", set("id", "a.b"), false},
        {"id non-ascii", set("id", "caf\xc3\xa9"), false},
        {"id 100 bytes", set("id", json::Value(std::string(100, 'x'))), true},
        {"id 101 bytes", set("id", json::Value(std::string(101, 'x'))), false},
        {"id number", set("id", 7), false},
        {"kind Video", set_visual("kind", "Video"), false},
        {"kind video", set_visual("kind", "video"), true},
        {"no thumbnailUrl", drop_visual("thumbnailUrl"), false},
        {"pexelsId text", set_visual("pexelsId", "123"), false},
        {"no sourceUrl", drop_visual("sourceUrl"), false},
        {"visual id empty", set_visual("id", ""), true},
        {"visual id number", set_visual("id", 3), false},
        {"visual null", set("visual", nullptr), false},
        {"no videoOffset", drop("videoOffset"), false},
        {"videoOffset negative", set("videoOffset", -0.5), false},
        {"videoOffset text", set("videoOffset", "1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id mixes small and capital letters, a digit, "-" and "_", so the unchanged row also
        // shows that these characters are allowed.
        json::Object o = stored("a-1_B", 2, 1, 5);
        c.edit(o);
        const json::Value v(o);
        const auto layer = overlays::clean_one(v, 10);
        EXPECT_EQ(layer.has_value(), c.kept);
        EXPECT_EQ(json::Value(o), v) << "the stored value is read only";
    }
}

// The stored lane 3.0 becomes the integer 3. The visual's id and kind move into fields, and its
// other keys stay in extra, the optional width among them.
TEST(CleanOne, BuildsTheLayerFromTheStoredValues) {
    json::Object o = stored("x", 3.0, 1.5, 4);
    o["videoOffset"] = 2.25;
    const auto layer = overlays::clean_one(json::Value(o), 10);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->id, "x");
    EXPECT_EQ(layer->lane, 3u);
    EXPECT_EQ(layer->start, 1.5);
    EXPECT_EQ(layer->end, 4);
    EXPECT_EQ(layer->video_offset, 2.25);
    EXPECT_EQ(layer->visual.id, "v1");
    EXPECT_EQ(kavro_test::keys_of(layer->visual.extra), "pexelsId,sourceUrl,thumbnailUrl,width")
        << "the visual keeps its keys";
}

// The kept keys are built anew and not copied as a whole. Keys of the fixed table come first and
// are taken whatever they hold; sound, group, off and madeBy follow and must pass a check. Unknown
// keys vanish.
TEST(CleanOne, RebuildsKeptKeysInTheirFixedOrder) {
    struct Case {
        const char* name;
        const char* kept_in;  // the undeclared keys of the stored layer
        const char* kept_out;
    };
    // One of the two sound keys survives: "sound" if its volume is good, otherwise "soundOff" if
    // that one is. Volumes from -60 to 20 pass, so a sound at -61 beside a soundOff at -60 leaves
    // the soundOff, with its other members. "off" is kept just for true itself, not for 1 or a
    // text.
    const Case cases[] = {
        {"unknown key dropped, table order", R"({"keys":1,"foo":2,"transform":3})", R"({"transform":3,"keys":1})"},
        {"copied whatever they hold", R"({"multicam":null,"crop":"x","speed":[1],"opacity":{"a":1}})",
         R"({"speed":[1],"opacity":{"a":1},"crop":"x","multicam":null})"},
        {"bad sound, good soundOff", R"({"soundOff":{"volumeDb":-60,"pan":1},"sound":{"volumeDb":-61}})",
         R"({"soundOff":{"volumeDb":-60,"pan":1}})"},
        {"both sounds good", R"({"soundOff":{"volumeDb":0},"sound":{"volumeDb":20}})", R"({"sound":{"volumeDb":20}})"},
        {"sound volume text", R"({"sound":{"volumeDb":"3"}})", "{}"},
        {"sound without volume", R"({"sound":{"pan":1}})", "{}"},
        {"soundOff above 20", R"({"soundOff":{"volumeDb":21}})", "{}"},
        {"good group", R"({"group":"g1"})", R"({"group":"g1"})"},
        {"group with space", R"({"group":"g 1"})", "{}"},
        {"group number", R"({"group":5})", "{}"},
        {"off true", R"({"off":true})", R"({"off":true})"},
        {"off false", R"({"off":false})", "{}"},
        {"off 1", R"({"off":1})", "{}"},
        {"off text", R"({"off":"true"})", "{}"},
        {"madeBy word", R"({"madeBy":"word"})", R"({"madeBy":"word"})"},
        {"madeBy place", R"({"madeBy":"place"})", R"({"madeBy":"place"})"},
        {"madeBy Word", R"({"madeBy":"Word"})", "{}"},
        {"conditional keys after copied ones",
         R"({"madeBy":"word","off":true,"group":"g","sound":{"volumeDb":1},"multicam":1,"transform":2})",
         R"({"transform":2,"multicam":1,"sound":{"volumeDb":1},"group":"g","off":true,"madeBy":"word"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Object o = stored("a", 0, 0, 1);
        for (const auto& kv : object(c.kept_in)) o[kv.key()] = kv.value();
        const auto layer = overlays::clean_one(json::Value(o), 10);
        ASSERT_TRUE(layer);
        EXPECT_EQ(json::to_text(json::Value(layer->extra)), c.kept_out);
    }
}

TEST(CleanOne, KeepsAllThirtyThreeKeysInTableOrder) {
    const char* table[] = {"transform", "adjust",     "animation",      "motionBlur", "speed",  "pitch",
                           "curve",     "frameBlend", "pictureDenoise", "opacity",    "blend",  "crop",
                           "flip",      "filter",     "chroma",         "mask",       "grade",  "stabilize",
                           "lyricText", "keys",       "multicam",       "camera",     "screen", "corners",
                           "shadow",    "maskStroke", "maskShadow",     "cornerPin"};
    json::Object o = stored("a", 0, 0, 1);
    // The checked keys go in first and in a different order from the one expected, so an output
    // that followed the input would fail. "sound" is left out, because a good one would take the
    // place of "soundOff".
    o["madeBy"] = "place";
    o["off"] = true;
    o["group"] = "g";
    o["soundOff"] = object(R"({"volumeDb":0})");
    // Runs from 27 down to 0, which stores the table keys in reverse order.
    for (int i = 27; i >= 0; --i) o[table[i]] = i;
    const auto layer = overlays::clean_one(json::Value(o), 10);
    ASSERT_TRUE(layer);
    std::string expected;
    // Each name brings its comma, so the checked keys can be joined on directly below.
    for (const char* k : table) expected += std::string(k) + ",";
    EXPECT_EQ(kavro_test::keys_of(layer->extra), expected + "soundOff,group,off,madeBy");
}

TEST(ValueTests, IsIdAndFinite) {
    EXPECT_EQ(overlays::is_id(nullptr), std::nullopt);
    EXPECT_EQ(overlays::finite(nullptr), std::nullopt);
    struct Case {
        const char* json;
        std::optional<std::string_view> id;
        std::optional<double> number;
    };
    // The digits in quotes are an id but not a number, and the bare 3 is a number but not an id.
    // The largest unsigned 64-bit integer still counts as finite and is given as a double.
    const Case cases[] = {
        {R"("Az09-_")", "Az09-_", std::nullopt},
        {R"("")", std::nullopt, std::nullopt},
        {R"(" a")", std::nullopt, std::nullopt},
        {"3", std::nullopt, 3.0},
        {"-2.5", std::nullopt, -2.5},
        {"18446744073709551615", std::nullopt, 18446744073709551615.0},
        {"null", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {R"("4")", "4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const json::Value v = parsed(c.json);
        EXPECT_EQ(overlays::is_id(&v), c.id);
        EXPECT_EQ(overlays::finite(&v), c.number);
    }
    // Built by hand, since JSON text has no way to write infinity.
    const json::Value inf(std::numeric_limits<double>::infinity());
    EXPECT_EQ(overlays::finite(&inf), std::nullopt);
}

// ---- sanitize_overlays ------------------------------------------------------------------------

TEST(SanitizeOverlays, StoredValueOfTheWrongShape) {
    // A missing list loses nothing, so the count is 0. A value that is there but is not a list
    // counts as one dropped, whatever it holds, and an empty list again as 0.
    EXPECT_EQ(overlays::sanitize_overlays(nullptr, 10), (overlays::SanitizedOverlays{{}, 0, {}}));
    const char* one_dropped[] = {"null", "{}", "5", R"("[]")"};
    for (const char* text : one_dropped) {
        SCOPED_TRACE(text);
        const json::Value v = parsed(text);
        EXPECT_EQ(overlays::sanitize_overlays(&v, 10), (overlays::SanitizedOverlays{{}, 1, {}}));
    }
    const json::Value empty = parsed("[]");
    EXPECT_EQ(overlays::sanitize_overlays(&empty, 10), (overlays::SanitizedOverlays{{}, 0, {}}));
}

// Layers are judged in stored order, against those already kept. The order in time plays no part
// in who wins: with a layer at 5 to 8 kept first, one at 0 to 6 is dropped although it starts
// earlier, and one at 0 to 5 fits because touching is allowed.
TEST(SanitizeOverlays, EarlierLayersWinOnIdsAndLaneOverlaps) {
    struct Span {
        const char* id;
        double lane, start, end;
    };
    struct Case {
        const char* name;
        std::vector<Span> stored;
        const char* kept;
        std::uint64_t dropped;
    };
    // An overlap below a nanosecond is ignored, as with a start at 4.9999999995 against an end at
    // 5. A layer at 2 to 3 inside a kept one at 0 to 10 must be found although another kept layer
    // starts at 20. A dropped layer leaves its id and its time free for later ones. The output is
    // sorted, so "a" on stored lane 7 comes after "b" on lane 3.
    const Case cases[] = {
        {"touching spans share a lane", {{"a", 0, 0, 5}, {"b", 0, 5, 8}}, "a@0 b@0", 0},
        {"overlap drops the later", {{"a", 0, 0, 5}, {"b", 0, 4.9, 8}}, "a@0", 1},
        {"overlap on other lanes", {{"a", 0, 0, 5}, {"b", 1, 4.9, 8}}, "a@0 b@1", 0},
        {"overlap within a nanosecond", {{"a", 0, 0, 5}, {"b", 0, 4.9999999995, 8}}, "a@0 b@0", 0},
        {"overlap within a nanosecond, later first", {{"b", 0, 5, 8}, {"a", 0, 0, 5.0000000005}}, "a@0 b@0", 0},
        {"later layer earlier in time", {{"a", 0, 5, 8}, {"b", 0, 0, 6}, {"c", 0, 0, 5}}, "c@0 a@0", 1},
        {"inside a long kept layer",
         {{"a", 0, 0, 10}, {"b", 0, 20, 21}, {"c", 0, 2, 3}, {"d", 0, 12, 13}},
         "a@0 d@0 b@0",
         1},
        {"spanning two kept layers", {{"a", 0, 0, 10}, {"b", 0, 20, 21}, {"c", 0, 9, 12.5}}, "a@0 b@0", 1},
        {"a dropped layer blocks nothing", {{"a", 0, 0, 5}, {"b", 0, 4, 8}, {"c", 0, 6, 9}}, "a@0 c@0", 1},
        {"ids are case-sensitive", {{"a", 0, 0, 1}, {"A", 0, 2, 3}}, "a@0 A@0", 0},
        {"repeated id drops the later", {{"a", 0, 0, 1}, {"a", 1, 2, 3}}, "a@0", 1},
        {"id of a dropped layer is free", {{"a", 0, 0, 5}, {"b", 0, 4, 8}, {"b", 1, 4, 8}}, "a@0 b@1", 1},
        {"refused layers count", {{"a", 0, 0, 1}, {"bad id", 0, 2, 3}, {"c", 0, 0.5, 2}}, "a@0", 2},
        {"an end past the limit is bounded, not refused", {{"a", 0, 0, 1}, {"c", 0, 50, 200}}, "a@0 c@0", 0},
        {"stored lanes 3 and 7", {{"a", 7, 0, 1}, {"b", 3, 0, 1}}, "b@0 a@1", 0},
        {"sorted by lane then start", {{"a", 5, 4, 5}, {"b", 5, 0, 1}, {"c", 2, 9, 10}}, "c@0 b@1 a@1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Array list;
        for (const Span& s : c.stored) list.emplace_back(stored(s.id, s.lane, s.start, s.end));
        const auto out = sanitize(list);
        EXPECT_EQ(ids_of(out.overlays), c.kept);
        EXPECT_EQ(out.dropped, c.dropped);
    }
}

TEST(SanitizeOverlays, KeepsTheFirstHundredAndTenLanes) {
    json::Array many;
    // Half-second layers end to end on one lane reach 75 s, within the limit of 100 s and without
    // overlap, so the 50 losses come from the limit on the number of layers.
    for (int i = 0; i < 150; ++i) many.emplace_back(stored("l" + std::to_string(i), 0, i * 0.5, i * 0.5 + 0.5));
    auto out = sanitize(many);
    ASSERT_EQ(out.overlays.size(), 100u);
    EXPECT_EQ(out.dropped, 50u);
    EXPECT_EQ(out.overlays.back().id, "l99");

    json::Array twelve_lanes;
    // Lanes are stored from the highest down and in steps of three, from 33 to 0. The first lanes
    // in the list are therefore the ones to go, which shows that the lane number decides and not
    // the stored order.
    for (int lane = 11; lane >= 0; --lane) {
        twelve_lanes.emplace_back(stored("a" + std::to_string(lane), lane * 3, 0, 1));
        twelve_lanes.emplace_back(stored("b" + std::to_string(lane), lane * 3, 1, 2));
    }
    out = sanitize(twelve_lanes);
    EXPECT_EQ(out.dropped, 4u) << "the layers of the two highest lanes";
    ASSERT_EQ(out.overlays.size(), 20u);
    EXPECT_EQ(out.overlays.front().id, "a0");
    EXPECT_EQ(out.overlays.back().id, "b9");
    // Stored lane 27 is the tenth lane in use and ends as lane 9 once the gaps are closed.
    EXPECT_EQ(out.overlays.back().lane, 9u);
}

// Members of a group are counted after the dropping. Two layers name "g2" in the input, but the
// second is lost to its repeated id, and the one left over loses its group.
TEST(SanitizeOverlays, KeepsAGroupOnlyWhileTwoLayersCarryIt) {
    auto grouped = [](const char* id, double start, const char* group) {
        json::Object o = stored(id, 0, start, start + 1);
        o["group"] = group;
        return o;
    };
    json::Array list;
    list.emplace_back(grouped("a", 0, "g1"));
    list.emplace_back(grouped("b", 1, "g1"));
    list.emplace_back(grouped("c", 2, "g2"));
    list.emplace_back(grouped("c", 3, "g2"));  // a repeated id: dropped, so "g2" is left with one layer
    list.emplace_back(grouped("e", 4, "g 3"));
    list.emplace_back(grouped("f", 5, "g 3"));
    const auto out = sanitize(list);
    ASSERT_EQ(out.overlays.size(), 5u);
    EXPECT_EQ(out.overlays[0].group(), "g1");
    EXPECT_EQ(out.overlays[1].group(), "g1");
    EXPECT_EQ(out.overlays[2].group(), std::nullopt);
    EXPECT_EQ(out.overlays[3].group(), std::nullopt) << "an id that is not well formed is discarded";
    // Taking a group off a layer does not count as dropping it; the 1 is the layer with the
    // repeated id.
    EXPECT_EQ(out.dropped, 1u);
}

TEST(SanitizeOverlays, LargeProjectKeepsTheFirstHundredOnTenLanes) {
    const json::Value project = json::parse(fixtures::large_project_text()).value();
    const json::Object& top = project.get_object();
    // The limit is the project's own duration, so the stored times are judged against the video
    // they belong to.
    const auto out = overlays::sanitize_overlays(top.if_contains("overlays"), *json::num_of(top, "duration"));
    ASSERT_EQ(out.overlays.size(), 100u);
    EXPECT_EQ(out.dropped, 1900u);
    for (std::size_t i = 0; i < out.overlays.size(); ++i) {
        const Overlay& o = out.overlays[i];
        SCOPED_TRACE(o.id);
        // The hundred layers fill ten lanes with ten layers each, so the place in the list gives
        // the lane: layer 37 lies on lane 3.
        EXPECT_EQ(o.lane, i / 10);
        // The first layer of a lane follows one from another lane, whose start says nothing about
        // it.
        if (i % 10 > 0) {
            EXPECT_LT(out.overlays[i - 1].start, o.start);
        }
        EXPECT_EQ(kavro_test::keys_of(o.extra), o.group() ? "transform,opacity,group" : "transform,opacity");
    }
    EXPECT_EQ(out.overlays[0].group(), "g1");
}

// The indexed overlap test must decide exactly as comparing each layer with every layer kept before it.
TEST(SanitizeOverlays, MatchesAPairwiseScanOnLargeLists) {
    // A fixed seed gives the same list on repeated runs with the same library, so a mismatch can
    // be looked at again.
    std::mt19937 rng(7);
    // 3000 ids drawn from 3000 possible ones bring repeats, and four lanes over about 1000 s bring
    // many overlaps. Starts fall on quarters and lengths on eighths of a second, which doubles
    // hold exactly, so spans that just touch occur as well.
    std::uniform_int_distribution<int> lane(0, 3), id(0, 2999), tick(0, 4000), len(1, 40);
    json::Array list;
    for (int i = 0; i < 3000; ++i) {
        const double start = tick(rng) * 0.25;
        list.emplace_back(stored("i" + std::to_string(id(rng)), lane(rng), start, start + len(rng) * 0.125));
    }
    // Reference: the same rules, written the obvious way.
    kavro_core::lists::List<Overlay> kept;
    std::uint64_t dropped = 0;
    for (const json::Value& v : list) {
        // The huge limit keeps the bounding of times out of the comparison, and the assertion
        // makes sure that no layer is refused by itself. What remains to be tested is ids and
        // overlaps.
        auto c = overlays::clean_one(v, 1e9);
        ASSERT_TRUE(c);
        bool clash = false;
        for (const Overlay& k : kept) {
            // The nanosecond is taken off both sides, so spans that touch do not clash: an end at
            // 5 is not above a start of 5 plus 1e-9.
            clash = clash || k.id == c->id || (k.lane == c->lane && k.end > c->start + 1e-9 && k.start < c->end - 1e-9);
        }
        if (clash) {
            ++dropped;
        } else {
            kept.push_back(*c);
        }
    }
    // Needed by the lines below: with fewer than 100 kept, the unsigned subtraction would wrap
    // round and resize would add empty layers instead of cutting.
    ASSERT_GT(kept.size(), 100u);
    dropped += kept.size() - 100;
    // The cut comes before the sorting, so it is the first hundred in stored order that stay.
    // compact_lanes then brings them into the order that sanitize_overlays gives.
    kept.resize(100);
    const auto out = sanitize(list, 1e9);
    EXPECT_EQ(out.dropped, dropped);
    EXPECT_EQ(out.overlays, overlays::compact_lanes(kept));
}

// ---- lanes and groups -------------------------------------------------------------------------

TEST(CompactLanes, RenumbersDenselyAndSortsStably) {
    struct Case {
        const char* name;
        kavro_core::lists::List<Overlay> in;
        const char* out;
    };
    // Lanes 3, 7 and 12 become 0, 1 and 2, and layers that share a lane go on sharing it. Equal
    // lane and start keep the input order. Negative zero sorts before zero although the two
    // compare equal, so the starts are not ordered by a plain "less than".
    const Case cases[] = {
        {"empty", {}, ""},
        {"sorted by lane then start", {layer("a", 1, 5), layer("b", 0, 9), layer("c", 1, 2)}, "b@0 c@1 a@1"},
        {"same lane and start keep order", {layer("a", 4, 1), layer("b", 4, 1), layer("c", 4, 1)}, "a@0 b@0 c@0"},
        {"gaps closed in lane order",
         {layer("a", 7, 0), layer("b", 3, 0), layer("c", 12, 0), layer("d", 3, 5)},
         "b@0 d@0 a@1 c@2"},
        {"already dense", {layer("a", 0, 0), layer("b", 0, 2), layer("c", 1, 0)}, "a@0 b@0 c@1"},
        {"negative zero first", {layer("a", 0, 0.0), layer("b", 0, -0.0)}, "b@0 a@0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids_of(overlays::compact_lanes(c.in)), c.out);
    }
}

TEST(MoveLane, MovesOneLaneAndShiftsTheOnesBetween) {
    const kavro_core::lists::List<Overlay> list = {layer("a", 0, 0), layer("b", 1, 0), layer("c", 2, 0),
                                                   layer("d", 3, 0), layer("e", 1, 5)};
    struct Case {
        std::uint64_t from, to;
        const char* out;
    };
    // Moving lane 1 to 3 takes both its layers along and brings lanes 2 and 3 down by one; moving
    // 3 to 1 pushes lanes 1 and 2 up. Moving a lane onto itself changes no lane but still gives
    // the list sorted, with "e" next to "b".
    const Case cases[] = {
        {1, 3, "a@0 c@1 d@2 b@3 e@3"},
        {3, 1, "a@0 d@1 b@2 e@2 c@3"},
        {0, 1, "b@0 e@0 a@1 c@2 d@3"},
        {2, 2, "a@0 b@1 e@1 c@2 d@3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        EXPECT_EQ(ids_of(overlays::move_lane(list, c.from, c.to)), c.out);
    }
    EXPECT_EQ(ids_of(list), "a@0 b@1 c@2 d@3 e@1") << "the source list is not changed";
}

// A group carried by a single layer is removed, well formed or not. The key order afterwards is
// fixed as well: the last key fills the gap, so group, off, madeBy becomes madeBy, off. The layers
// themselves keep their order and lanes.
TEST(CleanGroups, RemovesLoneGroupsByMovingTheLastKey) {
    auto with = [](const char* id, const char* kept) {
        Overlay o = layer(id, 0, 0);
        o.extra = object(kept);
        return o;
    };
    const kavro_core::lists::List<Overlay> in = {
        with("a", R"({"group":"a"})"),
        with("b", R"({"group":"a","off":true})"),
        with("c", R"({"group":"b","off":true,"madeBy":"word"})"),
        with("d", R"({"group":5,"off":true})"),
        with("e", R"({"transform":1,"group":"x y","blend":2,"keys":3})"),
    };
    const auto out = overlays::clean_groups(in);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(ids_of(out), ids_of(in));
    EXPECT_EQ(json::to_text(json::Value(out[0].extra)), R"({"group":"a"})");
    EXPECT_EQ(json::to_text(json::Value(out[1].extra)), R"({"group":"a","off":true})");
    EXPECT_EQ(json::to_text(json::Value(out[2].extra)), R"({"madeBy":"word","off":true})");
    EXPECT_EQ(json::to_text(json::Value(out[3].extra)), R"({"group":5,"off":true})") << "not a text: left alone";
    EXPECT_EQ(json::to_text(json::Value(out[4].extra)), R"({"transform":1,"keys":3,"blend":2})");
}

// group() does not ask whether the text is a proper id, so "g 1" is given here although cleaning
// would discard it. A number counts as no group.
TEST(OverlayGroup, GivesAnyTextButNothingElse) {
    Overlay o = layer("a", 0, 0);
    EXPECT_EQ(o.group(), std::nullopt);
    o.extra["group"] = "g 1";
    EXPECT_EQ(o.group(), "g 1");
    o.extra["group"] = 5;
    EXPECT_EQ(o.group(), std::nullopt);
}

// ---- strict reading and writing ---------------------------------------------------------------

namespace {
// Has no pexelsId or addresses, which strict reading does not ask for; clean_one would refuse a
// layer with this visual.
constexpr const char* VISUAL = R"({"id":"v","kind":"video"})";
// The added members go in just before the closing brace, so the text passed in has to begin with a
// comma.
std::string layer_text(std::string_view members) {
    return std::string(R"({"id":"a","lane":1,"start":0,"end":2,"visual":)") + VISUAL + R"(,"videoOffset":0)" +
           std::string(members) + "}";
}
}  // namespace

TEST(ReadOverlay, TakesValuesAsStored) {
    struct Case {
        const char* text;
        std::uint64_t lane;
    };
    // The lane is read as a number and then fitted to an unsigned integer: 2.9 loses its fraction,
    // -3 becomes 0, and 1e20 becomes the largest value. There is no limit at 99 here, so 250
    // stays.
    const Case cases[] = {
        {R"({"lane":2.9})", 2},
        {R"({"lane":-3})", 0},
        {R"({"lane":0.5})", 0},
        {R"({"lane":250})", 250},
        {R"({"lane":1e20})", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::Object o = object(layer_text(""));
        o["lane"] = object(c.text)["lane"];
        auto read = overlays::read_overlay(json::Value(o));
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->lane, c.lane);
    }
    // Cleaning would refuse this layer for its id with a space, its negative times and its offset,
    // but the strict reader takes it over unchanged. "Id" differs from "id" in case and is
    // therefore a kept key.
    auto read = overlays::read_overlay(parsed(R"({"foo":1,"id":"a b","lane":1,"start":-4,"end":-9,"visual":)" +
                                              std::string(VISUAL) + R"(,"videoOffset":-1,"Id":2})"));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->id, "a b");
    EXPECT_EQ(read->start, -4);
    EXPECT_EQ(read->end, -9);
    EXPECT_EQ(read->video_offset, -1);
    EXPECT_EQ(kavro_test::keys_of(read->extra), "foo,Id");
}

// Members are read in input order and the first that fails ends the read; missing ones are looked
// for after that, in declared order. A visual without its kind fails at once, ahead of the wrong
// id behind it, while a layer with id and start alone reports the lane.
TEST(ReadOverlay, FailsWithTheFirstFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "invalid type: sequence, expected struct Overlay"},
        {R"({"id":"a","lane":"2","start":0,"end":1,"visual":{"id":"v","kind":"image"},"videoOffset":0})",
         "invalid type: string \"2\", expected f64"},
        {R"({"id":"a","lane":2,"start":0,"end":1,"visual":{"id":"v","kind":"image"}})", "missing field `videoOffset`"},
        {R"({"end":1,"start":0})", "missing field `id`"},
        {R"({"id":"a","start":0})", "missing field `lane`"},
        {R"({"id":"a","start":null})", "invalid type: null, expected f64"},
        {R"({"visual":null,"id":"a"})", "invalid type: null, expected struct Visual"},
        {R"({"visual":{"id":"v"},"id":3})", "missing field `kind`"},
        {R"({"lane":1,"id":3})", "invalid type: integer `3`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = overlays::read_overlay(parsed(c.text));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, c.message);
    }
}

TEST(ReadOverlay, ListsFailWhole) {
    auto ok = overlays::read_overlays(parsed("[" + layer_text("") + "," + layer_text(R"(,"off":true)") + "]"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size(), 2u);
    // One bad element fails the whole list, where sanitize_overlays would drop it and count it.
    auto bad = overlays::read_overlays(parsed("[" + layer_text("") + ",1]"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "invalid type: integer `1`, expected struct Overlay");
    auto not_list = overlays::read_overlays(parsed(layer_text("")));
    ASSERT_FALSE(not_list);
    EXPECT_EQ(not_list.error().message, "invalid type: map, expected a sequence");
}

TEST(ReadOverlayText, ReadsAsTheTreeReaderAndRefusesRepeatedKeys) {
    // The kept string holds a closing brace, escaped quotes and the name of a declared key. A
    // reader that searched the raw text for keys or braces would go wrong here; the result must
    // equal that of the tree reader.
    const std::string tricky = layer_text(R"(, "foo" : {"x": "}, \"lane\": 1,", "y": [1, {"z": null}]}, "n": -1.5e3)");
    auto from_text = overlays::read_overlay_text(tricky);
    ASSERT_TRUE(from_text) << from_text.error().message;
    EXPECT_EQ(*from_text, *overlays::read_overlay(parsed(tricky)));
    EXPECT_EQ(kavro_test::keys_of(from_text->extra), "foo,n");

    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {layer_text(R"(,"lane":2)"), "duplicate field `lane`"},
        {layer_text(R"(,"\u006cane":2)"), "duplicate field `lane`"},
        {layer_text(R"(,"visual":{"id":"w","kind":"image"})"), "duplicate field `visual`"},
        {R"({"id":1,"id":"a"})", "invalid type: integer `1`, expected a string"},
        {R"({"id":"a","visual":{"id":"v","kind":"image","kind":"video"}})", "duplicate field `kind`"},
        {"[1]", "invalid type: sequence, expected struct Overlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = overlays::read_overlay_text(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, c.message);
    }
    EXPECT_FALSE(overlays::read_overlay_text(R"({"id":"a",})")) << "syntax errors fail";

    // Kept keys may repeat. The last value counts but stays in the place of the first, so foo
    // comes before bar with the value 3.
    auto kept_twice = overlays::read_overlay_text(layer_text(R"(,"foo":1,"bar":2,"foo":3)"));
    ASSERT_TRUE(kept_twice);
    EXPECT_EQ(json::to_text(json::Value(kept_twice->extra)), R"({"foo":3,"bar":2})");
}

TEST(WriteOverlay, DeclaredKeysFirstInDocumentNumberForm) {
    Overlay o = layer("a", 2, 2.0, 2.5);
    // JSON has no NaN, so the writer is expected to give null for it. Such a text cannot be read
    // back by the strict reader, which wants a number.
    o.video_offset = std::numeric_limits<double>::quiet_NaN();
    o.visual.extra["w"] = 1;
    o.extra = object(R"({"off":true,"transform":{"x":1}})");
    const std::string expected =
        R"({"id":"a","lane":2,"start":2,"end":2.5,"visual":{"id":"v","kind":"image","w":1},"videoOffset":null,)"
        R"("off":true,"transform":{"x":1}})";
    EXPECT_EQ(json::to_text(json::Value(overlays::write_overlay(o))), expected);
    EXPECT_EQ(json::to_text(parsed(overlays::write_overlay_text(o))), expected);
    // The text form is indented by two spaces with one member to a line, unlike the compact form
    // compared above.
    EXPECT_NE(overlays::write_overlay_text(o).find("\n  \"lane\": 2,\n"), std::string::npos);
    EXPECT_EQ(json::to_text(json::Value(overlays::write_overlays({}))), "[]");

    // A layer read back from what was written equals the original; kept keys read first come back last.
    auto read = overlays::read_overlay(parsed(R"({"off":true,"id":"b","lane":3,"start":1,"end":2.25,"visual":)" +
                                              std::string(VISUAL) + R"(,"videoOffset":0.5})"));
    ASSERT_TRUE(read);
    const json::Array written = overlays::write_overlays({*read, *read});
    // "off" came first in the input and is written last, behind the declared keys.
    EXPECT_EQ(kavro_test::keys_of(written[0].as_object()), "id,lane,start,end,visual,videoOffset,off");
    auto again = overlays::read_overlays(parsed(json::to_text(json::Value(written))));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (kavro_core::lists::List<Overlay>{*read, *read}));
}

// Equality covers the kept keys without regard to their order but with regard to the kind of
// number, so an integer 2 and a floating 2.0 make two layers unequal. A record with a NaN time is
// not even equal to itself.
TEST(OverlayRecord, EqualityAndTheShownView) {
    Overlay a = layer("a", 0, 1, 3);
    a.extra = object(R"({"off":true,"speed":2})");
    Overlay b = a;
    b.extra = object(R"({"speed":2,"off":true})");
    EXPECT_EQ(a, b) << "kept keys compare in any order";
    b.extra["speed"] = 2.0;
    EXPECT_NE(a, b) << "2 and 2.0 differ";
    Overlay nan = a;
    nan.start = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);

    a.visual.kind = "video";
    a.video_offset = 4;
    // Kept in a variable of its own, because s refers to it in the checks that follow.
    const auto shown = model::shown(a);
    const model::Shown& s = shown;
    EXPECT_EQ(s.start(), 1);
    EXPECT_EQ(s.end(), 3);
    EXPECT_EQ(s.video_offset(), 4);
    // The view points to the visual inside the layer and holds no copy, so the layer has to
    // outlive it.
    EXPECT_EQ(s.visual(), &a.visual);
    EXPECT_TRUE(s.is_off());
    EXPECT_TRUE(s.is_clip());
}

TEST(SanitizeOverlays, TimesPastTheEndAreBoundedAndSaid) {
    struct Case {
        const char* name;
        double start, end;
        double kept_start, kept_end;
        bool said;
    };
    // Unlike clean_one, which refuses such times, sanitize_overlays moves them into the video. An
    // end past it becomes 100. A start outside goes to 0, even one of 1e308, because moving it to
    // the end of the video would leave no room before an end of 5.
    const Case cases[] = {
        {"within the video", 2, 5, 2, 5, false},      {"an end of 1e308", 2, 1e308, 2, 100, true},
        {"a start of 1e308", 1e308, 5, 0, 5, true},   {"both at 1e308", 1e308, 1e308, 0, 100, true},
        {"a start of -1e308", -1e308, 5, 0, 5, true}, {"a start of -2", -2, 5, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = sanitize(json::Array{stored("a", 0, c.start, c.end)});
        ASSERT_EQ(out.overlays.size(), 1u);
        EXPECT_EQ(out.dropped, 0u);
        EXPECT_EQ(out.overlays[0].start, c.kept_start);
        EXPECT_EQ(out.overlays[0].end, c.kept_end);
        // A layer gets one note however many of its times were changed: with both at 1e308 there
        // is still a single entry.
        EXPECT_EQ(out.said.changes.size(), c.said ? 1u : 0u);
    }
    // A layer that lies wholly before the video's start has nothing within it to keep.
    const auto before = sanitize(json::Array{stored("a", 0, -1e308, -2)});
    EXPECT_TRUE(before.overlays.empty());
    EXPECT_EQ(before.dropped, 1u);
}

TEST(SanitizeOverlays, ValuesPastWhatTheEditorAllowsAreBoundedAndSaid) {
    struct Case {
        const char* name;
        const char* key;  // on the layer, or "visual.<key>" on its visual
        json::Value stored, kept;
        const char* part;  // what the sentence names, or empty when nothing changed
    };
    // Out-of-range values go to the nearest bound: speed to 0.1 or 100, a key frame's time and a
    // source length to 86400, a side of the picture to 32767. A speed of 2 is in range and must
    // pass without a note.
    const Case cases[] = {
        {"a usable speed", "speed", 2.0, 2.0, ""},
        {"a speed of 1e300", "speed", 1e300, 100, "its speed"},
        {"a speed of 1e-300", "speed", 1e-300, 0.1, "its speed"},
        {"a key frame at 1e308", "keys", parsed(R"({"scale":[{"t":1e308,"v":2}]})"),
         parsed(R"({"scale":[{"t":86400,"v":2}]})"), "its key frames"},
        {"a source length of 1e308", "visual.durationSeconds", 1e308, 86400, "its source length"},
        {"a height of 1e9", "visual.height", 1e9, 32767, "its picture size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Object layer = stored("a", 0, 1, 5);
        const std::string_view key = c.key;
        const bool on_visual = key.starts_with("visual.");
        // Refers into the layer instead of copying, so the assignment below changes the layer that
        // is handed to sanitize.
        json::Object& holder = on_visual ? layer["visual"].as_object() : layer;
        // 7 is the length of "visual.", so "visual.height" becomes "height".
        const std::string_view name = on_visual ? key.substr(7) : key;
        holder[name] = c.stored;
        const auto out = sanitize(json::Array{layer});
        ASSERT_EQ(out.overlays.size(), 1u);
        const overlays::Overlay& o = out.overlays[0];
        const json::Value* kept = on_visual ? o.visual.extra.if_contains(name) : o.extra.if_contains(name);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(json::to_text(*kept), json::to_text(c.kept));
        if (*c.part == 0) {
            EXPECT_TRUE(out.said.changes.empty());
        } else {
            ASSERT_EQ(out.said.changes.size(), 1u);
            // A search for the part of the sentence that names the value, so the wording around it
            // can change freely.
            EXPECT_NE(out.said.changes[0].find(c.part), std::string::npos) << out.said.changes[0];
        }
    }
}

TEST(SanitizeOverlays, BoundingALayerCostsNoOtherLayer) {
    // "a" ends at 1e308: bounded to the video's end it would lie over "b", saved after it on its lane.
    const auto out = sanitize(json::Array{stored("a", 0, 2, 1e308), stored("b", 0, 12, 14)});
    ASSERT_EQ(out.overlays.size(), 2u);
    EXPECT_EQ(out.dropped, 0u);
    // "a" is bounded to 2 to 100 and would cover "b" at 12 to 14. The bounded layer is the one
    // that gives way, although it was stored first: "b" stays on lane 0 and "a" moves to a lane of
    // its own, with nothing dropped.
    EXPECT_EQ(ids_of(out.overlays), "b@0 a@1");
    EXPECT_EQ(out.said.changes.size(), 1u);
}

// The sides of a picture are bounded one by one. The height of 1e9 becomes 32767 and the width
// stays 320, so the shape is not kept in proportion.
TEST(SanitizeOverlays, ASidePastTheBoundLeavesTheOtherSide) {
    json::Object layer = stored("a", 0, 1, 5);
    layer["visual"].as_object()["width"] = 320;
    layer["visual"].as_object()["height"] = 1e9;
    const auto out = sanitize(json::Array{layer});
    ASSERT_EQ(out.overlays.size(), 1u);
    EXPECT_EQ(json::to_text(out.overlays[0].visual.extra.at("width")), "320");
    EXPECT_EQ(json::to_text(out.overlays[0].visual.extra.at("height")), "32767");
}
