/*
 * Checks the functions that keep several timelines in one project document, where the open
 * timeline's content sits in the document's own keys and the others wait in the "timelines" list.
 * Several tests parse a JSON document, run one function and compare the written text, so key order
 * counts as well as values. Functions that do the same work by different routes, such as on a
 * document or on a project's kept keys, run on equal input and must agree.
 */
#include "kavro_core/timelines.h"

#include <fmt/format.h>
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kavro_core;
using kavro_test::parsed;
using timelines::Stored;
using timelines::Tab;
using timelines::TimelineMeta;

namespace {

// Doubled braces are fmt's escape for a literal brace. `data` goes in as raw JSON, so a test can
// pass any shape there, even an array. `id` and `name` are not escaped: a quote in them would
// break the JSON.
std::string entry(std::string_view id, std::string_view name, std::string_view data = R"({"items":[],"duration":5})") {
    return fmt::format(R"({{"id":"{}","name":"{}","data":{}}})", id, name, data);
}

// Puts a star after the open timeline's id, so one string covers both order and open state: t2, an
// open m and t3 give "t2,m*,t3".
std::string ids_of(const std::vector<Tab>& tabs) {
    std::string out;
    for (const Tab& t : tabs) out += (out.empty() ? "" : ",") + t.meta.id + (t.is_open ? "*" : "");
    return out;
}

}  // namespace

// A name is trimmed before it is measured: 60 letters and two spaces pass as 60, while 61 letters
// give no name. The ideographic space U+3000 is trimmed like a blank. A tab or U+0085 inside the
// name rejects it instead of being removed.
TEST(Timelines, NamesAreTrimmedAndLimited) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"  Cut two \u3000", "Cut two"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::nullopt},
        {std::string(60, 'x') + "  ", std::string(60, 'x')},
        {"a\tb", std::nullopt},
        {"a\u0085b", std::nullopt},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timelines::clean_name(c.text), c.name);
    }
}

// One bad id or name refuses the whole meta. `pinned` is softer: 1 is not a boolean and reads as
// not pinned. An id may have 40 characters but not 41.
TEST(Timelines, MetaNeedsIdAndName) {
    EXPECT_EQ(timelines::meta_of(parsed(R"({"id":"t_2-b","name":" Two ","pinned":true})")),
              (TimelineMeta{"t_2-b", "Two", true}));
    EXPECT_EQ(timelines::meta_of(parsed(R"({"id":"t2","name":"Two","pinned":1})")), (TimelineMeta{"t2", "Two", false}));
    for (const char* bad : {R"({"id":"t 2","name":"Two"})", R"({"id":"","name":"Two"})", R"({"id":"t2","name":" "})",
                            R"({"id":"t2"})", R"({"id":3,"name":"Two"})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(timelines::meta_of(parsed(bad)), std::nullopt);
    }
    EXPECT_EQ(timelines::meta_of(parsed(fmt::format(R"({{"id":"{}","name":"x"}})", std::string(40, 'a'))))->id.size(),
              40u);
    EXPECT_FALSE(timelines::meta_of(parsed(fmt::format(R"({{"id":"{}","name":"x"}})", std::string(41, 'a')))));
    EXPECT_EQ(json::to_text(TimelineMeta{"t2", "Two", true}.to_value()), R"({"id":"t2","name":"Two","pinned":true})");
    // The key is written only for a pinned timeline, so a reader has to take its absence as not
    // pinned.
    EXPECT_EQ(json::to_text(TimelineMeta{"t2", "Two", false}.to_value()), R"({"id":"t2","name":"Two"})");
}

// Usable entries keep their order and the rest are counted in `dropped`. A missing or null list
// loses nothing, but a string in its place counts as one loss. An id must differ from the open
// timeline's and from those of earlier entries, and the data needs an `items` array and a numeric
// `duration` that is not negative.
TEST(Timelines, StoredDropsUnusableEntries) {
    struct Case {
        const char* what;
        std::string document;
        std::vector<std::string> ids;
        std::size_t dropped;
    };
    // In the mixed case the open id is "main", so t1 is free. "main" clashes with the open
    // timeline, the second t1 repeats, and the 41-letter id, "a b" and the blank name fail by
    // themselves: one kept, five dropped.
    const std::vector<Case> cases = {
        {"no keys", R"({})", {}, 0},
        {"null list", R"({"timelines":null})", {}, 0},
        {"string list", R"({"timelines":"x"})", {}, 1},
        {"good entries",
         fmt::format(R"({{"timeline":{{"id":"t1","name":"Main"}},"timelines":[{},{}]}})", entry("t2", "B"),
                     entry("t3", "C")),
         {"t2", "t3"},
         0},
        {"open id, repeated id, bad id, blank name",
         fmt::format(R"({{"timeline":{{"id":"main","name":"Main"}},"timelines":[{},{},{},{},{},{}]}})",
                     entry("main", "A"), entry("t1", "B"), entry("t1", "C"), entry(std::string(41, 'i'), "D"),
                     entry("a b", "E"), entry("t5", "  ")),
         {"t1"},
         5},
        {"open id defaults to t1",
         fmt::format(R"({{"timelines":[{},{}]}})", entry("t1", "A"), entry("t2", "B")),
         {"t2"},
         1},
        {"bad data",
         fmt::format(R"({{"timelines":[{},{},{},{},{}]}})", entry("t2", "A", R"({"duration":1})"),
                     entry("t3", "B", R"({"items":[],"duration":-1})"),
                     entry("t4", "C", R"({"items":[],"duration":"1"})"),
                     entry("t5", "D", R"({"items":{},"duration":1})"), entry("t6", "E", R"([])")),
         {},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json::Value doc = parsed(c.document);
        timelines::StoredList got = timelines::stored(doc);
        std::vector<std::string> ids;
        for (const Stored& s : got.list) ids.push_back(s.meta.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(got.dropped, c.dropped);
    }
}

// The limit cuts from the end: of 25 good entries s0 to s18 stay, and the last six are counted as
// dropped.
TEST(Timelines, AtMostNineteenStored) {
    std::string list;
    for (int i = 0; i < 25; ++i) list += (i ? "," : "") + entry(fmt::format("s{}", i), "S");
    const json::Value doc = parsed(fmt::format(R"({{"timelines":[{}]}})", list));
    timelines::StoredList got = timelines::stored(doc);
    ASSERT_EQ(got.list.size(), 19u);
    EXPECT_EQ(got.dropped, 6u);
    EXPECT_EQ(got.list.back().meta.id, "s18");
    EXPECT_EQ(json::to_text(got.list.front().part), R"({"items":[],"duration":5})");
}

// `at` is the open timeline's index among the tabs. Past the end it is cut to the last place, so 7
// with two others means 2; a fraction or a negative number counts as 0. Even an array as document
// gives one open tab, t1.
TEST(Timelines, TabsPlaceTheOpenTimeline) {
    const std::string two = entry("t2", "B") + "," + entry("t3", "C");
    struct Case {
        std::string document;
        std::string tabs;
    };
    // In the last case the bad id replaces the open timeline's meta with the default, yet its `at`
    // of 1 still counts: t2,t1*,t3.
    const Case cases[] = {
        {R"({})", "t1*"},
        {R"([])", "t1*"},
        {fmt::format(R"({{"timeline":{{"id":"m","name":"M","at":7}},"timelines":[{}]}})", two), "t2,t3,m*"},
        {fmt::format(R"({{"timeline":{{"id":"m","name":"M","at":1}},"timelines":[{}]}})", two), "t2,m*,t3"},
        {fmt::format(R"({{"timeline":{{"id":"m","name":"M","at":1.5}},"timelines":[{}]}})", two), "m*,t2,t3"},
        {fmt::format(R"({{"timeline":{{"id":"m","name":"M","at":-1}},"timelines":[{}]}})", two), "m*,t2,t3"},
        {fmt::format(R"({{"timeline":{{"id":"bad id","at":1}},"timelines":[{}]}})", two), "t2,t1*,t3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const json::Value document = parsed(c.document);
        EXPECT_EQ(ids_of(timelines::tabs(document)), c.tabs);
        // A project's kept keys give the same tabs as its stored document.
        if (document.is_object()) {
            // Kept keys are built from an object, so the array document is not compared.
            EXPECT_EQ(ids_of(timelines::tabs(json::Kept(document.get_object()))), c.tabs);
        }
    }
    EXPECT_EQ(timelines::tabs(parsed("{}")).front().meta, timelines::default_meta());
    // The fallback is for the meta as a whole: without a name, the good id "x" is lost too.
    EXPECT_EQ(timelines::open_meta(parsed(R"({"timeline":{"id":"x"}})")), timelines::default_meta());
}

// A part holds the keys of one timeline and leaves out `id`, `script` and the `quality` option.
// Its key order is its own: `markers` comes before `items` in the document but after `music` in
// the part.
TEST(Timelines, ExtractAndEmptyPart) {
    const json::Value doc = parsed(
        R"({"id":"p","markers":[1],"items":[2],"script":"s","duration":4,"music":[],)"
        R"("options":{"quality":"720p","frameRate":25,"orientation":"portrait","captions":{"on":true},"frame":"4:5"}})");
    EXPECT_EQ(json::to_text(timelines::extract(doc)),
              R"({"items":[2],"duration":4,"music":[],"markers":[1],)"
              R"("options":{"orientation":"portrait","frame":"4:5","frameRate":25,"captions":{"on":true}}})");
    // Keys the document lacks are left out, except `options`, which is written even when empty.
    EXPECT_EQ(json::to_text(timelines::extract(parsed(R"({"items":[]})"))), R"({"items":[],"options":{}})");
    // An empty part takes over orientation, frame and frame rate, but no captions, markers or
    // music.
    EXPECT_EQ(json::to_text(timelines::empty_part(doc)),
              R"({"items":[],"duration":0,"options":{"orientation":"portrait","frame":"4:5","frameRate":25}})");
}

// Timeline keys that the part lacks are removed, so nothing of the previous timeline shows
// through: `markers`, `canvas` and `captions` go, while `id`, `script` and `quality` stay.
TEST(Timelines, WithPartReplacesTheOpenTimelinesKeys) {
    const json::Value doc =
        parsed(R"({"id":"p","items":[1],"markers":[9],"duration":4,"script":"s",)"
               R"("options":{"orientation":"portrait","frame":"4:5","quality":"720p","canvas":{},"captions":{}}})");
    const json::Value before = doc;
    json::Value got = timelines::with_part(doc, parsed(R"({"items":[2],"duration":8,"options":{"frame":"1:1"}})"));
    // "markers" leaves its place to the last key; "orientation" stays although the part lacks it.
    EXPECT_EQ(json::to_text(got), R"({"id":"p","items":[2],"options":{"orientation":"portrait","frame":"1:1",)"
                                  R"("quality":"720p"},"duration":8,"script":"s"})");
    EXPECT_EQ(doc, before);

    got = timelines::with_part(doc, parsed(R"({"items":[3],"duration":1})"));
    EXPECT_EQ(json::to_text(got.get_object().at("options")), R"({"orientation":"portrait","quality":"720p"})");
    got = timelines::with_part(doc, parsed("7"));
    // A part that is not an object acts like an empty one: the old timeline's keys go and nothing
    // replaces them.
    EXPECT_EQ(json::to_text(got), R"({"id":"p","options":{"orientation":"portrait","quality":"720p"},"script":"s"})");
    EXPECT_EQ(timelines::with_part(parsed("[1]"), parsed("{}")), parsed("[1]"));
}

// The given position is cut to the number of stored timelines, so 7 with two of them is written as
// `at` 2.
TEST(Timelines, WithListWritesOrRemovesTheKeys) {
    const json::Value doc = parsed(R"({"timeline":{"id":"old","name":"Old"},"id":"p","timelines":[]})");
    std::vector<Stored> two = {{TimelineMeta{"t2", "B", true}, parsed(R"({"items":[],"duration":1})")},
                               {TimelineMeta{"t3", "C", false}, parsed(R"({"items":[],"duration":2})")}};
    json::Value got = timelines::with_list(doc, TimelineMeta{"t1", "Main", false}, 7, two);
    EXPECT_EQ(json::to_text(got), R"({"timeline":{"id":"t1","name":"Main","at":2},"id":"p","timelines":[)"
                                  R"({"id":"t2","name":"B","pinned":true,"data":{"items":[],"duration":1}},)"
                                  R"({"id":"t3","name":"C","data":{"items":[],"duration":2}}]})");

    // Without stored timelines an unpinned "Timeline 1" needs no key at all, whatever its id.
    got = timelines::with_list(doc, TimelineMeta{"x9", "Timeline 1", false}, 3, {});
    EXPECT_EQ(json::to_text(got), R"({"id":"p"})");
    got = timelines::with_list(doc, TimelineMeta{"t1", "Timeline 1", true}, 3, {});
    // A pin, or below a name other than the default, is enough to keep `timeline`. `at` is left
    // out, as there are no other tabs to stand among.
    EXPECT_EQ(json::to_text(got), R"({"timeline":{"id":"t1","name":"Timeline 1","pinned":true},"id":"p"})");
    got = timelines::with_list(doc, TimelineMeta{"t1", "Main", false}, 0, {});
    EXPECT_EQ(json::to_text(got), R"({"timeline":{"id":"t1","name":"Main"},"id":"p"})");
}

// Alone or shared with an undo step's copy, the kept keys get the list a document gets, each key in its place and
// a new one last; a copy holding the old keys keeps them.
TEST(Timelines, ThePutListInAProjectsKeptKeysIsTheListTheDocumentGets) {
    const char* before = R"({"timeline":{"id":"old","name":"Old"},"fonts":[1],"timelines":[],"zoom":2})";
    // The second round gives the keys another holder before they change, because a write to shared
    // keys must not reach the copy.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "alone");
        json::Kept extra(parsed(before).get_object());
        std::optional<json::Kept> copy;
        if (shared) copy = extra;
        const std::vector<Stored> one = {{TimelineMeta{"t2", "B", false}, parsed(R"({"items":[],"duration":1})")}};
        timelines::put_list(extra, TimelineMeta{"t1", "Main", false}, 1, one);
        // The nulls only hold the places of the two keys; with_list() overwrites both values.
        json::Value doc = parsed(R"({"timeline":null,"fonts":[1],"timelines":null,"zoom":2})");
        doc = timelines::with_list(doc, TimelineMeta{"t1", "Main", false}, 1, one);
        EXPECT_EQ(json::to_text(json::Value(extra.get())), json::to_text(doc)) << "the document's keys, in place";
        if (copy) {
            EXPECT_EQ(json::to_text(json::Value(copy->get())), before) << "the copy is untouched";
        }

        // Now both keys are removed. Both sides start from equal keys, so the order left after
        // erasing has to match too.
        timelines::put_list(extra, TimelineMeta{"t1", "Timeline 1", false}, 0, {});
        doc = timelines::with_list(doc, TimelineMeta{"t1", "Timeline 1", false}, 0, {});
        EXPECT_EQ(json::to_text(json::Value(extra.get())), json::to_text(doc)) << "as a document loses them";
        EXPECT_FALSE(extra.contains("timeline")) << "one plain timeline needs none";
        EXPECT_FALSE(extra.contains("timelines"));

        // Here `timeline` is not present yet, so the write is an insertion instead of a
        // replacement.
        json::Kept plain(parsed(R"({"fonts":[1]})").get_object());
        if (shared) copy = plain;
        timelines::put_list(plain, TimelineMeta{"t1", "Main", false}, 0, {});
        EXPECT_EQ(json::to_text(json::Value(plain.get())), R"({"fonts":[1],"timeline":{"id":"t1","name":"Main"}})")
            << "a key not there before goes last";
        EXPECT_TRUE(plain.contains("timeline")) << "the key summary knows of it";
    }
}

// The lowest free number is used, not the highest plus one: t1 and t3 give t2, and names follow
// the same rule.
TEST(Timelines, NewIdsAndNames) {
    EXPECT_EQ(timelines::new_id(std::vector<std::string>{"t1", "t3"}), "t2");
    EXPECT_EQ(timelines::new_id(std::vector<std::string>{}), "t1");
    EXPECT_EQ(timelines::new_name(std::vector<std::string>{}), "Timeline 1");
    EXPECT_EQ(timelines::new_name(std::vector<std::string>{"Timeline 1", "Timeline 2", "Timeline 4"}), "Timeline 3");
}

// A file listing more timelines than a project holds keeps the first nineteen beside the open one.
TEST(Timelines, AFileWithTooManyTimelinesKeepsTwenty) {
    std::string list;
    // Ids start at t2 because t1 is the open timeline's default id and would be dropped as a
    // clash. Of these 21 entries t2 to t20 are kept, and t21 and t22 are dropped.
    for (int n = 2; n <= 22; ++n) {
        list += (list.empty() ? "" : ",") + entry(fmt::format("t{}", n), fmt::format("T{}", n));
    }
    const json::Value doc = parsed(fmt::format(R"({{"timelines":[{}]}})", list));
    const timelines::StoredList got = timelines::stored(doc);
    ASSERT_EQ(got.list.size(), timelines::MAX_STORED);
    EXPECT_EQ(got.list.back().meta.id, "t20");
    EXPECT_EQ(got.dropped, 2u);
    EXPECT_EQ(timelines::tabs(doc).size(), 20u);
}

TEST(Timelines, TakingThePartsGivesWhatCopyingThemGives) {
    const json::Value doc = parsed(
        R"({"id":"p","items":[{"a":1}],"duration":3,"overlays":[],"options":{"orientation":"portrait","frameRate":25},)"
        R"("timeline":{"id":"t1","name":"Main","at":0},)"
        R"("timelines":[{"id":"t2","name":"B","data":{"items":[],"duration":1}},{"id":"t2","name":"Again",)"
        R"("data":{"items":[],"duration":2}},{"id":"t3","name":"C","data":{"items":[{"b":2}],"duration":2}}]})");
    // The taking functions work on this copy, so `doc` stays whole for the comparison.
    // take_stored() runs on what take_part() left behind, so taking the part must not disturb the
    // stored list.
    json::Value taken = doc;
    EXPECT_EQ(timelines::take_part(taken), timelines::extract(doc));
    const auto moved = timelines::take_stored(taken);
    const auto copied = timelines::stored(doc);
    EXPECT_EQ(moved.list, copied.list);
    EXPECT_EQ(moved.dropped, copied.dropped) << "the repeated id is dropped by both";
    EXPECT_EQ(taken.at("options"), doc.at("options")) << "the options stay in the document";
}

// part_of() reads the open document directly, while extract() reads the JSON from data(). A
// timeline key handled by one must be handled by the other, or the two parts differ.
TEST(Timelines, ThePartOfAnOpenDocumentIsThePartOfItsWrittenDocument) {
    kavro_core::model::Project project;
    project.kind = kavro_core::model::Kind::Own;
    project.duration = 4;
    project.options.orientation = "portrait";
    project.options.frame_rate = 25;
    kavro_core::model::Item cut;
    cut.start = 0;
    cut.end = 4;
    project.items.push_back(cut);
    // The project is moved in, so later changes go through `doc`; markers and music are members of
    // `doc` itself and are filled afterwards.
    auto doc = kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere");
    kavro_core::edits::markers::Marker m;
    m.id = "m1";
    m.time = 1;
    doc.markers.push_back(m);
    kavro_core::music::MusicClip clip;
    clip.id = "s1";
    clip.end = 2;
    doc.music.push_back(clip);
    EXPECT_EQ(json::Value(timelines::part_of(doc)), json::Value(timelines::extract(doc.data())));
}
