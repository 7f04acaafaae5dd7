/*
 * Sends whole project documents through `validate::validate` and pins which faults refuse the
 * file, which are mended and reported, and which are dropped silently. A validated result carries
 * the rebuilt document in `data()`, the typed form in `project()` and the mends in `repairs`, and
 * the tests check that these agree. Several tests feed `data()` back in, because a mended document
 * must open again with no repair and no change. The borrowed and handed-over forms are compared,
 * and the bounds on caption words and cut values are tested on documents marked as read from text.
 */
#include "fixtures.h"
#include "validate_test_util.h"

#include "kavro_core/requires.h"
#include "kavro_core/speed.h"

#include <fmt/format.h>

using namespace validate_test;

TEST(Validate, CleanProjectPassesUnchanged) {
    const json::Value doc = base();
    // A copy kept from before the call, so that a change made to the caller's document would show.
    const json::Value before = doc;
    validate::Validated v = accepted(doc);
    EXPECT_EQ(doc, before);
    EXPECT_TRUE(v.repairs.empty());
    // The exact key order is part of the contract. There is no `requires` key here, because it is
    // left out when the project uses no feature that needs naming.
    EXPECT_EQ(keys_of(v.data()),
              "schemaVersion,id,name,createdAt,updatedAt,script,options,phrases,keywords,words,"
              "candidatesByPhrase,seed,items,duration");
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "1");
    EXPECT_EQ(keys_of(v.data().at("options").get_object()),
              "orientation,quality,mix,voice,cutLengthMode,voiceService,ai33");
    // The cuts of a clean project must come back untouched, with no value rewritten or rounded.
    EXPECT_EQ(v.data().at("items"), before.get_object().at("items"));
    EXPECT_EQ(v.project().id, "p-1");
    EXPECT_EQ(v.project().schema_version, 1);
    ASSERT_EQ(v.project().items.size(), 1u);
    EXPECT_EQ(v.project().items[0].shot().visual->id, "v1");
    EXPECT_EQ(v.project().options.cut_length_mode, "free");
}

// A row breaks one thing in an otherwise good project and expects the full message. A dotted path
// reaches into `options`. In the row with three needed features, the known `speedCurves` is not
// named; the message lists just the two the program doesn't know.
TEST(Validate, RefusalsInTheirOrder) {
    struct Case {
        const char* path;
        const char* value;  ///< empty: remove
        const char* reason;
    };
    const Case cases[] = {
        {"schemaVersion", "6", "unsupported version 6."},
        {"schemaVersion", "2.5", "unsupported version 2.5."},
        {"requires", R"(["speedCurves",3])", "its list of needed features is damaged."},
        {"requires", "null", "its list of needed features is damaged."},
        {"requires", R"(["holograms","speedCurves","smellovision"])",
         "it was made by a newer Kavro (it needs holograms, smellovision)."},
        {"id", "", "the project id is invalid."},
        {"id", R"("-abc")", "the project id is invalid."},
        {"id", R"("Abc")", "the project id is invalid."},
        {"id", R"("a_b")", "the project id is invalid."},
        {"name", "", "\"name\" is missing."},
        {"createdAt", "5", "\"createdAt\" is missing."},
        {"script", "null", "\"script\" is missing."},
        {"options", "[]", "\"options\" is missing."},
        {"options.orientation", R"("square")", "the frame is invalid."},
        {"options.quality", R"("4k")", "the resolution is invalid."},
        {"options.mix", "", "the visual mix is invalid."},
        {"seed", R"("7")", "\"seed\" or \"duration\" is invalid."},
        {"phrases", "", "\"phrases\" must be a list."},
        {"keywords", "", "\"keywords\" must be a list."},
        {"words", "{}", "\"words\" must be a list."},
        {"candidatesByPhrase", "[[],{}]", "\"candidatesByPhrase\" entry 2 is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.path, c.value));
        EXPECT_EQ(refusal_of(with(base(), c.path, c.value)),
                  fmt::format("This project file can't be opened: {}", c.reason));
    }
    // Anything but an object at the top gets one message of its own, before a single key is looked
    // at.
    for (const char* text : {"[]", R"("project")", "null", "3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refusal_of(parsed(text)), "This project file can't be opened: it is not a project.");
    }
}

// With two faults in a document, just the earlier check speaks: `name` before `createdAt`, and the
// version before the id. In the last case the phrases refuse the file, while unreadable `items`
// alone would have been mended.
TEST(Validate, FirstFailingCheckDecides) {
    json::Value doc = with(with(base(), "name", ""), "createdAt", "5");
    EXPECT_EQ(refusal_of(doc), "This project file can't be opened: \"name\" is missing.");
    doc = with(with(base(), "id", R"("BAD")"), "schemaVersion", "9");
    EXPECT_EQ(refusal_of(doc), "This project file can't be opened: unsupported version 9.");
    doc = with(with(base(), "items", "3"), "phrases", R"([{"index":"3"}])");
    EXPECT_EQ(refusal_of(doc), "This project file can't be opened: \"phrases\" entry 1 is invalid.");
}

// Values at the edge of what is accepted, none of which may cause a repair. Version 3.0 counts as
// a whole number, an id may begin with a digit, and a seed may be negative and fractional. An
// unknown key such as `extra` is dropped without being reported.
TEST(Validate, AcceptedEdges) {
    const std::pair<const char*, const char*> cases[] = {
        {"schemaVersion", "3.0"},
        {"schemaVersion", "5"},
        {"requires", "[]"},
        {"id", R"("1-a")"},
        {"duration", "0"},
        {"phrases", "[]"},
        {"candidatesByPhrase", "[[]]"},
        {"seed", "-2.5"},
        {"extra", "1"},
    };
    for (const auto& [path, value] : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", path, value));
        json::Value doc = with(base(), path, value);
        // A length of 0 beside the project's own cuts would be mended as a wrong length, so this
        // row takes the cuts out as well.
        if (std::string_view(path) == "duration") doc = with(with(doc, "items", "[]"), "duration", value);
        validate::Validated v = accepted(doc);
        EXPECT_TRUE(v.repairs.empty());
        EXPECT_FALSE(v.data().contains("extra"));
    }
    // The value passed in is JSON text, hence the added quotes. An id of 80 characters is the
    // longest that passes; 81 is refused, not shortened.
    EXPECT_EQ(accepted(with(base(), "id", std::string(80, 'a').insert(0, "\"").append("\""))).data().at("id"),
              std::string(80, 'a').c_str());
    EXPECT_EQ(refusal_of(with(base(), "id", std::string(81, 'a').insert(0, "\"").append("\""))),
              "This project file can't be opened: the project id is invalid.");
}

// A name longer than the name field takes costs only its end: it is cut to the field's 100 UTF-16 units, whole
// characters only, and said; the rest of the project stays as saved.
TEST(Validate, ANameIsCutToTheLengthTheNameFieldTakes) {
    const std::string emoji = "\U0001F3AC";  // two UTF-16 units
    std::string fifty_emoji;
    for (int i = 0; i < 50; ++i) fifty_emoji += emoji;
    // The last row shows the whole-character rule. "N" and fifty emoji make 1 + 50 × 2 = 101
    // units, and a plain cut at 100 would halve the last emoji, so 49 are kept and the name ends
    // at 99 units.
    const struct {
        const char* what;
        std::string stored, kept;
    } cases[] = {
        {"seven million letters", std::string(7'000'000, 'N'), std::string(100, 'N')},
        {"one letter too many", std::string(101, 'N'), std::string(100, 'N')},
        {"as long as the field", std::string(100, 'N'), std::string(100, 'N')},
        {"fifty characters of two units", fifty_emoji, fifty_emoji},
        {"a character that would be split", "N" + fifty_emoji, "N" + fifty_emoji.substr(0, 49 * emoji.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json::Value doc = base();
        // Set directly on the object as a string, with no JSON text to quote or parse.
        doc.get_object()["name"] = c.stored;
        validate::Validated v = accepted(doc);
        EXPECT_EQ(json::str_of(v.data(), "name"), c.kept);
        // A repair is expected exactly when the name changed, so a name of just 100 units must
        // pass unreported.
        EXPECT_EQ(v.repairs.empty(), c.stored == c.kept);
        EXPECT_EQ(v.project().name, c.kept);
        if (c.stored != c.kept) {
            EXPECT_EQ(v.repairs, (Repairs{Repair::NameLength}));
            // The 19 characters are "schemaVersion," and "id," with the first two letters of
            // "name". They show that the shortened name was written in its own place and not
            // appended at the end.
            EXPECT_EQ(keys_of(v.data()).substr(0, 19), "schemaVersion,id,na") << "the name keeps its place";
            EXPECT_TRUE(accepted(json::Value(v.data())).repairs.empty()) << "the cut name is one a save takes";
        }
    }
}

// Writes a JSON value as text in the manner of JavaScript's string conversion, with numbers in
// plain digits and no exponent, so 1.5e-7 gives 0.00000015. A 64-bit integer keeps all its digits,
// while 9007199254740993.0 is read as a double and lands on the nearest one, ending in 2. In a
// list, null becomes an empty place and inner lists are flattened.
TEST(Validate, JsString) {
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},
        {"true", "true"},
        {"3", "3"},
        {"3.0", "3"},
        {"-0.0", "0"},
        {"-12", "-12"},
        {"2.5", "2.5"},
        {"0.1", "0.1"},
        {"1e20", "100000000000000000000"},
        {"1e21", "1000000000000000000000"},
        {"1.5e-7", "0.00000015"},
        {"18446744073709551615", "18446744073709551615"},
        {"9007199254740993.0", "9007199254740992"},
        {R"("abc")", "abc"},
        {R"([1,null,[2,3],"x",{}])", "1,,2,3,x,[object Object]"},
        {"[]", ""},
        {R"({"a":1})", "[object Object]"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        json::Value v = parsed(text);
        EXPECT_EQ(validate::js_string(&v), expected);
    }
    // A null pointer means no value at all and gives "undefined", unlike a stored JSON null, which
    // gives "null".
    EXPECT_EQ(validate::js_string(nullptr), "undefined");
}

TEST(Validate, RebuildKeepsKnownKeysInTheirOrder) {
    json::Value doc = base();
    // Named so that it lives as long as the table below, which holds a pointer into it.
    const std::string topic_candidates = fmt::format("[{}]", VISUAL);
    for (const auto& [path, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"music", R"([{"id":"m"}])"},
             {"kind", R"("own")"},
             {"sound", R"({"v":1})"},
             {"fonts", "[1]"},
             {"binAudio", "[]"},
             {"bin", "[1]"},
             {"effects", "[1]"},
             {"made95", "{}"},
             {"markers", "[1]"},
             {"overlays", "[]"},
             {"partsVersion", "3"},
             {"topicSheet", R"("judged")"},
             {"topicCandidates", topic_candidates.c_str()},
             {"topic", R"({"t":1})"},
             {"searchedQueries", R"([["a","b"]])"},
             {"candidateOrder", R"([["a"],[]])"},
             {"sources", R"({"s":1})"},
             {"chats", "[1]"},
             {"captions", "{}"},
         }) {
        // The keys are added in an order unlike the expected one, so the order checked below must
        // come from the rebuild.
        doc = with(std::move(doc), path, value);
    }
    validate::Validated v = accepted(doc);
    EXPECT_TRUE(v.repairs.empty());
    // Some of the added keys are missing here on purpose: `chats` and `captions` are not known at
    // the top level, and the empty `overlays` and `binAudio` lists are not written.
    EXPECT_EQ(keys_of(v.data()),
              "schemaVersion,id,name,createdAt,updatedAt,script,options,phrases,keywords,words,"
              "candidatesByPhrase,seed,items,duration,sources,candidateOrder,searchedQueries,topic,"
              "topicCandidates,topicSheet,partsVersion,markers,made95,effects,bin,fonts,sound,music,"
              "kind,requires");
    // The list is worked out from the contents: no `requires` was stored, yet the effects and the
    // fonts each bring in a name. Having such a list goes with version 5.
    EXPECT_EQ(text_at(v.data(), "requires"), R"(["effects","ownFonts"])");
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "5");
    EXPECT_EQ(v.project().kind, model::Kind::Own);
}

TEST(Validate, ExtraKeysOfKeywordsAndOptionsAreLeftOut) {
    json::Value doc =
        with(base(), "keywords", R"([{"fallbackQuery":"f","query":"q","keyword":"k","phraseIndex":0,"x":1}])");
    doc = with(std::move(doc), "options.unknown", "1");
    validate::Validated v = accepted(doc);
    // The stored keyword had its keys in reverse and an extra `x`. It comes back in the fixed
    // order without it, and no document is refused over an unknown key.
    EXPECT_EQ(text_at(v.data(), "keywords"), R"([{"phraseIndex":0,"keyword":"k","query":"q","fallbackQuery":"f"}])");
    EXPECT_EQ(text_at(v.data(), "options.unknown"), "absent");
}

namespace {

// A cut of the small project's kind, at the given times and footage offset.
std::string cut_text(std::string_view start, std::string_view end, std::string_view offset = "0",
                     std::string_view more = "") {
    // The times and the offset are pasted in as raw JSON, so a caller can also pass `null` or a
    // quoted string to damage them. `more` must begin with a comma. The index is 0 for all cuts,
    // which leaves the numbering to validation.
    return fmt::format(R"({{"index":0,"start":{},"end":{},"phraseIndex":0,"visual":{},"videoOffset":{},)"
                       R"("motion":{{"zoomFrom":1,"zoomTo":1.1,"panX":0,"panY":0}},"keyword":"world"{}}})",
                       start, end, VISUAL, offset, more);
}

// The times of each cut of a validated document, "start-end" or "gap start-end", and the footage offset where it is
// not 0.
std::string track_of(const json::Object& data) {
    // The optionals are dereferenced without a test, so this must be given a validated document,
    // where the cuts hold readable numbers. Whole values print without a fraction, and a cut
    // starting at 0 with its footage from 4 reads "0-2@4".
    std::string out;
    for (const json::Value& entry : data.at("items").get_array()) {
        const json::Object& o = entry.get_object();
        if (!out.empty()) out += ' ';
        if (json::flag_of(o, "gap")) out += "gap ";
        out += fmt::format("{}-{}", *json::num_of(o, "start"), *json::num_of(o, "end"));
        if (const double offset = *json::num_of(o, "videoOffset"); offset != 0) out += fmt::format("@{}", offset);
    }
    return out;
}

}  // namespace

// Main-track damage is mended at the spot, and the other cuts keep their times. Cuts are put in
// order of start; one that overlaps the next is cut short, so 0-6 and 5-10 become 0-5 and 5-10;
// one without length, or lying inside the cut before it, goes; a hole becomes a gap cut, or is
// joined to a gap beside it.
TEST(Validate, ADamagedMainTrackIsMendedWhereItIsWrong) {
    struct Case {
        const char* what;
        std::vector<std::string> cuts;
        // JSON text and not a number, so that values like 1e308 reach the parser as written.
        const char* duration;
        const char* track;  ///< the mended cuts, as `track_of` writes them
        double length;
        // Compared as a whole, so an extra or missing repair fails the row, as does a wrong order.
        Repairs repairs;
        const char* music = nullptr;  ///< the stored "music", when any
    };
    // The first rows show what happens after the last cut. With cuts to 5 and a stored length of
    // 8, the video shrinks to 5 unless a song goes on. A song to 8 or 12 gives a gap 5-8, since
    // the gap never passes the stored length. A song to 7 gives a gap 5-7, and then the length is
    // mended too, which lists a second repair.
    const Case cases[] = {
        {"the last cut ends before the length", {cut_text("0", "5")}, "8", "0-5", 5, {Repair::TrackLength}},
        {"the last cut ends before the length and a song goes on to it",
         {cut_text("0", "5")},
         "8",
         "0-5 gap 5-8",
         8,
         {Repair::EndGap},
         R"([{"id":"m1","start":0,"end":8}])"},
        {"a song goes on past the length",
         {cut_text("0", "5")},
         "8",
         "0-5 gap 5-8",
         8,
         {Repair::EndGap},
         R"([{"id":"m1","start":0,"end":12}])"},
        {"a song goes on to less than the length",
         {cut_text("0", "5")},
         "8",
         "0-5 gap 5-7",
         7,
         {Repair::EndGap, Repair::TrackLength},
         R"([{"id":"m1","start":0,"end":7}])"},
        {"the length is past the cuts",
         {cut_text("0", "10"), cut_text("10", "20")},
         "40",
         "0-10 10-20",
         20,
         {Repair::TrackLength}},
        {"the length is short of the cuts",
         {cut_text("0", "10"), cut_text("10", "20")},
         "5",
         "0-10 10-20",
         20,
         {Repair::TrackLength}},
        {"overlapping cuts", {cut_text("0", "6"), cut_text("5", "10")}, "10", "0-5 5-10", 10, {Repair::CutsOverlap}},
        {"a cut inside the one before",
         {cut_text("0", "6"), cut_text("0", "2", "3"), cut_text("6", "10")},
         "10",
         "0-6 6-10",
         10,
         {Repair::CutsOverlap}},
        {"a negative start",
         {cut_text("-1.5", "4", "2"), cut_text("4", "10")},
         "10",
         "0-4@3.5 4-10",
         10,
         {Repair::CutBeforeZero}},
        {"a negative start at double speed",
         {cut_text("-1", "4", "0", R"(,"speed":2)"), cut_text("4", "10")},
         "10",
         "0-4@2 4-10",
         10,
         {Repair::CutBeforeZero}},
        {"a cut of length 0",
         {cut_text("0", "4"), cut_text("4", "4"), cut_text("4", "10")},
         "10",
         "0-4 4-10",
         10,
         {Repair::CutsWithoutLength}},
        {"a hole with no gap cut",
         {cut_text("0", "4"), cut_text("6", "10")},
         "10",
         "0-4 gap 4-6 6-10",
         10,
         {Repair::CutsApart}},
        {"a hole at the start beside a stored gap",
         {cut_text("2", "4", "0", R"(,"gap":true)"), cut_text("4", "10")},
         "10",
         "gap 0-4 4-10",
         10,
         {Repair::CutsApart}},
        {"a length of 1e308",
         {cut_text("0", "10"), cut_text("10", "20")},
         "1e308",
         "0-10 10-20",
         20,
         {Repair::TrackLength}},
        {"a length of 1e308 and no cut", {}, "1e308", "", 0, {Repair::CutsPastLast}},
        {"a cut of 1e308",
         {cut_text("0", "10"), cut_text("10", "1e308")},
         "1e308",
         "0-10 10-36000",
         36000,
         {Repair::CutsPastLast}},
        {"a track of exactly 10 hours", {cut_text("0", "36000")}, "36000", "0-36000", 36000, {}},
        {"a cut ending just past 10 hours",
         {cut_text("0", "10"), cut_text("10", "36000.5")},
         "36000.5",
         "0-10 10-36000",
         36000,
         {Repair::CutsPastLast}},
        {"a cut starting past 10 hours",
         {cut_text("0", "10"), cut_text("10", "20"), cut_text("36010", "36020")},
         "36020",
         "0-10 10-20",
         20,
         {Repair::CutsPastLast}},
        {"music reaching far past the cuts",
         {cut_text("0", "10")},
         "1e308",
         "0-10 gap 10-36000",
         36000,
         {Repair::EndGap, Repair::TrackLength},
         R"([{"id":"m1","start":0,"end":1e308}])"},
        {"cuts saved in reverse, a gap among them",
         {cut_text("8", "20", "0", R"(,"gap":true)"), cut_text("6", "8", "1"), cut_text("4", "6", "2"),
          cut_text("2", "4", "3"), cut_text("0", "2", "4")},
         "20",
         "0-2@4 2-4@3 4-6@2 6-8@1 gap 8-20",
         20,
         {Repair::CutsOrder},
         R"([{"id":"m1","start":0,"end":20}])"},
        {"cuts shuffled",
         {cut_text("4", "6", "2"), cut_text("0", "2"), cut_text("6", "8", "3"), cut_text("2", "4", "1")},
         "8",
         "0-2 2-4@1 4-6@2 6-8@3",
         8,
         {Repair::CutsOrder}},
        {"cuts out of order that overlap once sorted",
         {cut_text("5", "10"), cut_text("0", "6")},
         "10",
         "0-5 5-10",
         10,
         {Repair::CutsOrder, Repair::CutsOverlap}},
        {"the first cut left out of the file",
         {cut_text("6", "10"), cut_text("10", "14")},
         "14",
         "gap 0-6 6-10 10-14",
         14,
         {Repair::CutsApart}},
        {"a negative start at eight times the speed, as the player plays it",
         {cut_text("-1", "4", "0", R"(,"speed":8)"), cut_text("4", "10")},
         "10",
         "0-4@8 4-10",
         10,
         {Repair::CutBeforeZero}},
        {"a negative start below the slowest speed",
         {cut_text("-2", "4", "0", R"(,"speed":0.01)"), cut_text("4", "10")},
         "10",
         "0-4@0.2 4-10",
         10,
         {Repair::CutBeforeZero}},
        {"a negative start under a speed curve, as the player plays it",
         {cut_text("-1", "4", "0", R"(,"curve":{"name":"montage","points":[[0,4],[0.2,2],[1,2]]})"),
          cut_text("4", "10")},
         "10",
         "0-4@3 4-10",
         10,
         {Repair::CutBeforeZero}},
        {"a length a rounding from the cuts",
         {cut_text("0", "5"), cut_text("5.0000001", "10")},
         "10.0000005",
         "0-5 5-10",
         10.0000005,
         {Repair::CutJoins}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string items = fmt::format("[{}]", fmt::join(c.cuts, ","));
        json::Value doc = with(with(base(), "items", items.c_str()), "duration", c.duration);
        if (c.music != nullptr) doc = with(std::move(doc), "music", c.music);
        validate::Validated v = accepted(doc);
        // A cut starting before 0 loses that stretch, and its footage offset moves on by what
        // would have played in it. A start of -1.5 with offset 2 gives 3.5, and -1 at double speed
        // gives 2. A speed of 0.01 counts as the slowest, 0.1, so 2 seconds move it by 0.2. Under
        // the curve, the lost second is the first fifth of a 5 second cut, where the speed falls
        // from 4 to 2: 3 on average, so the offset is 3.
        EXPECT_EQ(track_of(v.data()), c.track);
        // The length follows the mended cuts and stops at 36000 seconds, which is 10 hours; a cut
        // running past that is shortened, and one starting past it is dropped. The one row with a
        // fraction keeps 10.0000005, because a miss of less than a microsecond is not treated as a
        // wrong length.
        EXPECT_EQ(*json::num_of(v.data(), "duration"), c.length);
        EXPECT_EQ(v.repairs, c.repairs);
        // The typed project must hold the same number of cuts as the document, gaps that were
        // added included.
        EXPECT_EQ(v.project().items.size(), v.data().at("items").get_array().size());
        const json::Array& kept = v.data().at("items").get_array();
        for (std::size_t k = 0; k < kept.size(); ++k) {
            // All cuts were stored with index 0, so this shows that they are renumbered after
            // sorting, dropping and filling.
            EXPECT_EQ(json::num_of(kept[k].get_object(), "index"), static_cast<double>(k)) << "cut " << k;
        }
        for (Repair r : v.repairs) {
            // Said of the user's own video: no script to send again, no chat.
            EXPECT_EQ(std::string(validate::note(r)).find("script"), std::string::npos);
            EXPECT_EQ(std::string(validate::note(r)).find("chat"), std::string::npos);
        }
        // The mended document is what a save writes: it opens again as it is.
        auto again = validate::validate(json::Value(v.data()));
        // Opening the mended document again must find nothing left to mend, or a project would
        // report repairs each time it is opened.
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(again->repairs.empty());
        EXPECT_EQ(again->data(), v.data());
    }
}

// A cut mended to start later shows, at every moment it keeps, the footage it showed there: the player's own rule
// for speeds and curves tells which.
TEST(Validate, ACutMendedToStartLaterShowsTheFootageItShowed) {
    // Checks the offset rule by asking the player's own speed code where the footage stands,
    // before and after the mend, at several moments.
    struct Case {
        const char* what;
        std::string more;  ///< the stored cut's speed keys
    };
    const Case cases[] = {
        {"a speed curve", R"(,"curve":{"name":"hero","points":[[0,3],[0.3,0.5],[0.7,0.5],[1,2]]})"},
        {"a speed curve with a constant speed beside it",
         R"(,"speed":1.5,"curve":{"name":"montage","points":[[0,4],[0.2,2],[1,2]]})"},
        {"a constant speed", R"(,"speed":2.5)"},
        {"normal speed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored from -1.5 to 4.5 with its footage from 2 s: the mend starts it at 0.
        const std::string stored = cut_text("-1.5", "4.5", "2", c.more);
        // The second cut starts where the first ends and the length matches, so the early start is
        // the one fault and the one repair expected.
        const std::string items = fmt::format("[{},{}]", stored, cut_text("4.5", "10"));
        validate::Validated v = accepted(with(with(base(), "items", items.c_str()), "duration", "10"));
        ASSERT_EQ(v.repairs, Repairs{Repair::CutBeforeZero});
        const model::Item& mended = v.project().items[0];
        ASSERT_EQ(mended.start, 0);
        // The stored cut, read as the player reads it, where it is valid: shifted to start at 0.
        const std::string shifted = cut_text("0", "6", "2", c.more);
        validate::Validated whole = accepted(with(
            with(base(), "items", fmt::format("[{},{}]", shifted, cut_text("6", "10")).c_str()), "duration", "10"));
        const model::Item& before = whole.project().items[0];
        // The moments run from the mended cut's first to its end at 4.5. A curve's points are
        // positions within the cut, from 0 to 1, so moving the offset but leaving the points would
        // spread the curve over 4.5 seconds in place of 6, and the later moments would miss.
        for (const double t : {0.0, 0.25, 1.0, 2.0, 3.3, 4.5}) {
            SCOPED_TRACE(t);
            const double was = before.shot().video_offset + speed::clip_offset_at(model::shown(before), t + 1.5);
            const double now = mended.shot().video_offset + speed::clip_offset_at(model::shown(mended), t);
            // The small tolerance leaves room for rounding in the offset and the curve, far below
            // the length of a frame.
            EXPECT_NEAR(now, was, 0.000002);
        }
    }
}

// A number that can't be read as one costs the cut it is in, or is worked out again if it is the
// length or the version. The rest stays as saved, and the user is told which cuts went.
TEST(Validate, AValueThatCantBeReadCostsOnlyItsOwnPart) {
    const std::string first = cut_text("0", "2");
    const std::string last = cut_text("4", "6", "1");
    const std::string middle = cut_text("2", "4");
    // `cut_text` always writes an end, so the key is taken out afterwards.
    const auto without_end = [&] {
        json::Value v = parsed(middle);
        json::remove(v.get_object(), "end");
        return json::to_text(v);
    };
    // Two repairs give two sentences, joined by a space in the order of the repairs. The first
    // names the cut by its place in the stored list, counted from 1.
    const std::string gap_told =
        "Saved cut 2 couldn't be read, so it was left out. The saved cuts left empty stretches between them, so each "
        "stretch is now a gap.";
    struct Case {
        std::string what;
        std::string items;     ///< the stored "items"; empty: absent
        std::string duration;  ///< the stored "duration"; empty: absent
        std::string track;     ///< the mended cuts, as `track_of` writes them
        double length;
        // `repairs` holds the kinds of mend, while `told` is the whole message, with the numbers
        // of the lost cuts filled in.
        Repairs repairs;
        std::string told;
        std::string version = "3";  ///< the stored "schemaVersion"; empty: absent
        std::string music = {};     ///< the stored "music", when any
    };
    // Puts the given text between the cuts 0-2 and 4-6. If it can't be read, the stretch from 2 to
    // 4 is left empty and becomes a gap.
    const auto three = [&](const std::string& second) { return fmt::format("[{},{},{}]", first, second, last); };
    // A start of "6" in quotes is not turned into a number; the cut is lost as with any other
    // text. When cuts 2 and 4 are lost but the others still meet at 2, no gap is needed. Without
    // any list of cuts the track is empty and the stored length of 6 stays. An unreadable length
    // is taken from the end of the cuts, 6, or from the song that goes on to 9, with a gap filling
    // 6-9.
    const Case cases[] = {
        {"a cut without an end",
         three(without_end()),
         "6",
         "0-2 gap 2-4 4-6@1",
         6,
         {Repair::CutsUnreadable, Repair::CutsApart},
         gap_told},
        {"a start of null",
         three(cut_text("null", "4")),
         "6",
         "0-2 gap 2-4 4-6@1",
         6,
         {Repair::CutsUnreadable, Repair::CutsApart},
         gap_told},
        {"a start of \"abc\"",
         three(cut_text(R"("abc")", "4")),
         "6",
         "0-2 gap 2-4 4-6@1",
         6,
         {Repair::CutsUnreadable, Repair::CutsApart},
         gap_told},
        {"a start of \"6\"",
         three(cut_text(R"("6")", "4")),
         "6",
         "0-2 gap 2-4 4-6@1",
         6,
         {Repair::CutsUnreadable, Repair::CutsApart},
         gap_told},
        {"a cut written as a string",
         three(R"("a cut")"),
         "6",
         "0-2 gap 2-4 4-6@1",
         6,
         {Repair::CutsUnreadable, Repair::CutsApart},
         gap_told},
        {"two cuts that can't be read",
         fmt::format("[{},7,{},null]", first, cut_text("2", "4", "3")),
         "4",
         "0-2 2-4@3",
         4,
         {Repair::CutsUnreadable},
         "Saved cuts 2 and 4 couldn't be read, so they were left out."},
        {"a list of cuts that isn't one",
         "{}",
         "6",
         "",
         6,
         {Repair::CutsUnreadable},
         "Some saved cuts couldn't be read, so they were left out."},
        {"no list of cuts",
         "",
         "6",
         "",
         6,
         {Repair::CutsUnreadable},
         "Some saved cuts couldn't be read, so they were left out."},
        {"a length written as a string",
         three(middle),
         R"("6")",
         "0-2 2-4 4-6@1",
         6,
         {Repair::LengthUnreadable},
         "The saved length of the video couldn't be read, so the video now ends where its cuts and clips end."},
        {"a length below 0 and a song past the cuts",
         three(middle),
         "-1",
         "0-2 2-4 4-6@1 gap 6-9",
         9,
         {Repair::EndGap, Repair::LengthUnreadable},
         "The saved cuts ended before the rest of the video, so the time after them is now a gap. The saved length "
         "of the video couldn't be read, so the video now ends where its cuts and clips end.",
         "3",
         R"([{"id":"m1","start":0,"end":9}])"},
        {"no length",
         three(middle),
         "",
         "0-2 2-4 4-6@1",
         6,
         {Repair::LengthUnreadable},
         "The saved length of the video couldn't be read, so the video now ends where its cuts and clips end."},
        {"a version written as a string",
         three(middle),
         "6",
         "0-2 2-4 4-6@1",
         6,
         {Repair::VersionUnreadable},
         "The saved file version couldn't be read, so it was worked out from what the project holds.",
         R"("3")"},
        {"no version",
         three(middle),
         "6",
         "0-2 2-4 4-6@1",
         6,
         {Repair::VersionUnreadable},
         "The saved file version couldn't be read, so it was worked out from what the project holds.",
         ""},
        {"a version of null",
         three(middle),
         "6",
         "0-2 2-4 4-6@1",
         6,
         {Repair::VersionUnreadable},
         "The saved file version couldn't be read, so it was worked out from what the project holds.",
         "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text removes the key, which is how the rows without cuts, length or version are
        // made.
        json::Value doc =
            with(with(with(base(), "items", c.items), "duration", c.duration), "schemaVersion", c.version);
        if (!c.music.empty()) doc = with(std::move(doc), "music", c.music);
        validate::Validated v = accepted(doc);
        EXPECT_EQ(track_of(v.data()), c.track);
        // Comparing the optional itself also fails the row when the mended document has no
        // readable length.
        EXPECT_EQ(json::num_of(v.data(), "duration"), c.length);
        EXPECT_EQ(v.repairs, c.repairs);
        EXPECT_EQ(validate::told(v), c.told);
        // The version must end up as a number in all rows, including those where it was stored as
        // text, as null or not at all.
        EXPECT_TRUE(json::num_of(v.data(), "schemaVersion").has_value());
        // What could be read is kept as it was saved.
        EXPECT_EQ(text_at(v.data(), "words"), text_at(base().get_object(), "words"));
        EXPECT_EQ(text_at(v.data(), "music"), c.music.empty() ? "absent" : json::to_text(parsed(c.music)));
        auto again = validate::validate(json::Value(v.data()));
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(again->repairs.empty());
        EXPECT_EQ(again->data(), v.data());
    }
    // A version this program doesn't know is still a file it can't read.
    EXPECT_EQ(refusal_of(with(base(), "schemaVersion", "6")),
              "This project file can't be opened: unsupported version 6.");
}

TEST(Validate, ManyUnreadableCutsAreNamedByTheFirstFew) {
    // One good cut comes first, so the eight unreadable entries take the places 2 to 9.
    std::vector<std::string> cuts = {cut_text("0", "2")};
    for (int i = 0; i < 8; ++i) cuts.emplace_back("false");
    const std::string items = fmt::format("[{}]", fmt::join(cuts, ","));
    validate::Validated v = accepted(with(with(base(), "items", items), "duration", "2"));
    // The result keeps all eight places. Just the message is shortened: it names the first five
    // and counts the other three.
    EXPECT_EQ(v.unreadable_cuts, (std::vector<std::size_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(validate::told(v), "Saved cuts 2, 3, 4, 5, 6 and 3 more couldn't be read, so they were left out.");
}

// `lyric` is written only for a project of the lyric kind, and that kind is written only with a
// readable `lyric`. So a lyric project without usable details loses both keys. Damaged details are
// reported whatever the kind, but good ones on another kind go silently. The kind "script" is
// accepted and not written.
TEST(Validate, KindAndLyric) {
    struct Case {
        const char* kind;   ///< empty: absent
        const char* lyric;  ///< empty: absent
        const char* keys;   ///< the trailing keys of data
        Repairs repairs;
    };
    // The smallest `lyric` that passes: an object for the song and lists for the lines and the
    // photos. The row with `photos` as an object fails on that alone.
    const char* good = R"({"song":{},"lines":[],"photos":[]})";
    const Case cases[] = {
        {R"("lyric")", "", "duration", {}},
        {R"("lyric")", "5", "duration", {Repair::Lyric}},
        {R"("lyric")", good, "duration,kind,lyric", {}},
        {R"("lyric")", R"({"song":{},"lines":[],"photos":{}})", "duration", {Repair::Lyric}},
        {R"("own")", good, "duration,kind", {}},
        {R"("own")", "[]", "duration,kind", {Repair::Lyric}},
        {R"("script")", good, "duration", {}},
        {"", "null", "duration", {Repair::Lyric}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("kind {} lyric {}", c.kind, c.lyric));
        json::Value doc = with(with(base(), "kind", c.kind), "lyric", c.lyric);
        validate::Validated v = accepted(doc);
        std::string keys = keys_of(v.data());
        // From the first "duration" on, the list holds the keys that are written after the basic
        // ones.
        EXPECT_EQ(keys.substr(keys.find("duration")), c.keys);
        EXPECT_EQ(v.repairs, c.repairs);
    }
}

TEST(Validate, DerivedKeysAreRecomputed) {
    // A detector-less feature stays while the stored list names it; an empty list leaves no key.
    validate::Validated v = accepted(with(base(), "requires", "[]"));
    EXPECT_FALSE(v.data().contains("requires"));
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "1");

    // The stored list and version are not taken at their word: no cut uses a speed curve, so the
    // name goes, and the version falls from 5 back to 1.
    json::Value doc = with(base(), "schemaVersion", "5");
    doc = with(std::move(doc), "requires", R"(["speedCurves"])");
    v = accepted(doc);
    EXPECT_FALSE(v.data().contains("requires"));
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "1");

    doc = with(base(), "schemaVersion", "5");
    doc = with(std::move(doc), "requires", R"(["keyframes","speedCurves","keyframes"])");
    v = accepted(doc);
    // Nothing in this project shows the use of key frames, so the stored name is the evidence and
    // is kept, once, although it was listed twice. The unused `speedCurves` between them goes.
    EXPECT_EQ(text_at(v.data(), "requires"), R"(["keyframes"])");
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "5");
    // The part after the last comma is the last key, so `requires` must close the document.
    EXPECT_EQ(keys_of(v.data()).substr(keys_of(v.data()).rfind(',') + 1), "requires");
    EXPECT_EQ(v.project().requires_, (std::vector<std::string>{"keyframes"}));

    doc = with(base(), "items",
               R"([{"index":0,"start":0,"end":1,"phraseIndex":0,"visual":null,"videoOffset":0,"gap":true,)"
               R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""},)"
               R"({"index":1,"start":1,"end":2,"phraseIndex":0,"visual":null,"videoOffset":0,)"
               R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}])");
    v = accepted(doc);
    // The version is the lowest one that covers the contents: a gap cut asks for 3, and the "own"
    // kind on the next line asks for 4.
    EXPECT_EQ(text_at(v.data(), "schemaVersion"), "3");
    EXPECT_EQ(text_at(accepted(with(base(), "kind", R"("own")")).data(), "schemaVersion"), "4");
    EXPECT_EQ(v.project().schema_version, 3);
    EXPECT_EQ(keys_of(v.data()).substr(0, 14), "schemaVersion,");
}

// The features the main track uses are those of the track as it is kept: a transition that tidying drops from a cut
// after a gap is not required, gaps merged before a cut leave its features found, and a track emptied for breaking
// continuity requires nothing; every form of validation gives the same list and verdict.
TEST(Validate, TheMainTrackRequiresWhatTheKeptTrackUses) {
    // A cut with whole-second times and no picture. `index` is a parameter so that a row can store
    // a wrong number, and `more` must begin with a comma.
    const auto entry = [](int index, int start, int end, std::string_view more) {
        return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":null,"videoOffset":0,)"
                           R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""{}}})",
                           index, start, end, more);
    };
    const std::string gap = R"(,"gap":true)";
    // It is the `params` object that brings in the `transitionParams` feature, so where the name
    // is missing, the transition itself must have been dropped.
    const std::string params = R"(,"transitionIn":{"type":"fade","duration":0.5,"params":{"a":1}})";
    const std::string canvas = R"(,"canvas":{"color":"#000"})";
    const std::string off = R"(,"off":true)";
    struct Case {
        const char* name;
        std::string items;
        int duration;
        std::string want;  ///< the "requires" kept, as text
        Repairs repairs;
    };
    // The list is written in a fixed order and not in that of the track: in the third row the
    // canvas comes before the turned-off cut, yet `cutCanvas` is last. There the two gaps merge
    // into one, and the transition stays because the cut before it is not a gap. In the last row
    // the hole becomes a gap first, so the transition after it goes, and its feature with it.
    const Case cases[] = {
        {"a transition into a cut",
         fmt::format("[{},{}]", entry(0, 0, 1, ""), entry(1, 1, 2, params)),
         2,
         R"(["transitionParams"])",
         {}},
        {"a transition into a cut after a gap is dropped",
         fmt::format("[{},{}]", entry(0, 0, 1, gap), entry(1, 1, 2, params)),
         2,
         "absent",
         {}},
        {"gaps merged before a cut with a canvas, one turned off",
         fmt::format("[{},{},{},{}]", entry(0, 0, 1, gap), entry(1, 1, 2, gap), entry(2, 2, 3, canvas),
                     entry(3, 3, 4, off + params)),
         4,
         R"(["clipOff","transitionParams","cutCanvas"])",
         {}},
        {"a cut numbered out of place, renumbered, keeps its features",
         fmt::format("[{},{}]", entry(0, 0, 1, gap), entry(7, 1, 2, canvas)),
         2,
         R"(["cutCanvas"])",
         {}},
        {"a transition into a gap is dropped, the cut after it keeps its own",
         fmt::format("[{},{},{}]", entry(0, 0, 1, ""), entry(1, 1, 2, gap + params), entry(2, 2, 3, off)),
         3,
         R"(["clipOff"])",
         {}},
        {"a track with a hole keeps its cuts, the hole a gap, and the transition after it is dropped",
         fmt::format("[{},{}]", entry(0, 0, 1, canvas), entry(1, 2, 3, params)),
         3,
         R"(["cutCanvas"])",
         {Repair::CutsApart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Value doc = with(with(base(), "items", c.items), "duration", std::to_string(c.duration));
        const auto borrowed = validate::validate(doc);
        ASSERT_TRUE(borrowed.has_value());
        EXPECT_EQ(text_at(borrowed->data(), "requires"), c.want);
        EXPECT_EQ(borrowed->repairs, c.repairs);
        // The list found while validating is the one the kept document gives when walked whole.
        std::vector<std::string> kept;
        // A missing key means that nothing is required, which leaves `kept` empty and still
        // comparable.
        if (const json::Value* r = borrowed->data().if_contains("requires")) {
            for (const json::Value& name : r->as_array()) kept.emplace_back(name.as_string());
        }
        EXPECT_EQ(requires_::requires_of(json::Value(borrowed->data()), {}), kept);
        // `validate` gets a fresh copy each time, as it may take apart the document handed to it.
        // Neither origin may change the outcome for these rows.
        for (const validate::Origin origin : {validate::Origin::Memory, validate::Origin::Text}) {
            auto moved = validate::validate(json::Value(doc), origin);
            ASSERT_TRUE(moved.has_value());
            EXPECT_EQ(json::to_text(json::Value(moved->data())), json::to_text(json::Value(borrowed->data())));
            EXPECT_EQ(moved->repairs, c.repairs);
        }
    }
}

TEST(Validate, SavedTimelinesAreRebuilt) {
    const std::string part = R"({"items":[],"duration":1})";
    json::Value doc = with(base(), "timeline", R"({"id":"main","name":" Main ","at":5,"x":1})");
    // The second saved timeline has the id of the open one, so it is dropped as damaged.
    doc = with(
        std::move(doc), "timelines",
        fmt::format(R"([{{"id":"t2","name":"Two","data":{}}},{{"id":"main","name":"Dup","data":{}}}])", part, part));
    validate::Validated v = accepted(doc);
    EXPECT_EQ(v.repairs, (Repairs{Repair::SavedTimeline}));
    // The name is trimmed and the unknown `x` goes. One saved timeline is left, so the stored
    // position 5 is brought down to 1, the place after it.
    EXPECT_EQ(text_at(v.data(), "timeline"), R"({"id":"main","name":"Main","at":1})");
    EXPECT_EQ(text_at(v.data(), "timelines"), R"([{"id":"t2","name":"Two","data":{"items":[],"duration":1}}])");

    // A default open timeline without stored ones needs neither key.
    v = accepted(with(base(), "timeline", R"({"id":"t7","name":"Timeline 1","at":0})"));
    // Leaving out a default timeline is no damage, so nothing is reported. A name of its own or a
    // pin, as in the next case, is enough to keep the key.
    EXPECT_TRUE(v.repairs.empty());
    EXPECT_FALSE(v.data().contains("timeline"));
    v = accepted(with(base(), "timeline", R"({"id":"t7","name":"Cut A","pinned":true})"));
    EXPECT_EQ(text_at(v.data(), "timeline"), R"({"id":"t7","name":"Cut A","pinned":true})");
    v = accepted(with(base(), "timelines", R"("damaged")"));
    EXPECT_EQ(v.repairs, (Repairs{Repair::SavedTimeline}));
    EXPECT_FALSE(v.data().contains("timelines"));
}

// Raises many repairs in one document. The faults are added in an order unlike the expected one,
// and two damaged caption languages must still give a single entry.
TEST(Validate, RepairsAreListedOnceInAscendingOrder) {
    json::Value doc = base();
    for (const auto& [path, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"lyric", "1"},
             {"lineParts", "{}"},
             {"lineItems", "[1]"},
             {"sources", "[]"},
             {"duration", "9"},
             {"options.frameRate", "31"},
             {"options.canvas", "1"},
             {"options.frame", "1"},
             {"options.hook", "{}"},
             {"timelines", "1"},
             {"options.captionLanguages", R"([{"lang":"EN","captions":{}},{"lang":"e","captions":{}}])"},
             {"options.captions", "1"},
             {"options.cutLength", "1"},
             {"options.cutLengthMode", ""},
         }) {
        doc = with(std::move(doc), path, value);
    }
    // Far over the 100 units a name may have, which adds the name repair to the others.
    doc.get_object()["name"] = std::string(500, 'N');
    validate::Validated v = accepted(doc);
    Repairs all;
    // Of the main track's repairs, a wrong length alone (the others: `ADamagedMainTrackIsMendedWhereItIsWrong`).
    const Repairs other_cut_repairs = {
        Repair::CutsWithoutLength, Repair::CutsPastLast,      Repair::CutBeforeZero,    Repair::CutsOverlap,
        Repair::CutsApart,         Repair::CutJoins,          Repair::EndGap,           Repair::CutsOrder,
        Repair::CutsUnreadable,    Repair::VersionUnreadable, Repair::LengthUnreadable, Repair::CaptionWords,
        Repair::CutValues};
    // Counting starts at 1, so the first repair of the enum is not expected. The rest are taken
    // from the enum itself: a new repair fails this test until this document raises it or it joins
    // the exceptions above.
    for (std::size_t i = 1; i < validate::REPAIR_COUNT; ++i) {
        const auto r = static_cast<Repair>(i);
        if (std::find(other_cut_repairs.begin(), other_cut_repairs.end(), r) == other_cut_repairs.end()) {
            all.push_back(r);
        }
    }
    // Comparing the whole vector checks three things at once: none is missing, none appears twice,
    // and the order is that of the enum.
    EXPECT_EQ(v.repairs, all);

    // Validating the repaired document again needs no repair and changes nothing.
    validate::Validated again = accepted(json::Value(v.data()));
    EXPECT_TRUE(again.repairs.empty());
    EXPECT_EQ(again.data(), v.data());
}

// These texts are shown to the user, so they are pinned word for word. Messages that name cuts by
// number come from `told`, which other tests cover.
TEST(Validate, RepairNotes) {
    EXPECT_EQ(validate::note(Repair::BackupRestored), "The last save was damaged; the previous save was restored.");
    EXPECT_EQ(validate::note(Repair::CutLengthMode), "The cut-length mode was reset to \"Locked\".");
    // The three escaped bytes are an en dash in UTF-8. The literal is split after them because a
    // hex escape takes in all hex digits that follow, and the "3" of "3.0" would become part of
    // it.
    EXPECT_EQ(validate::note(Repair::CutLength),
              "The cut length was reset to 1.5\xE2\x80\x93"
              "3.0 s.");
    EXPECT_EQ(validate::note(Repair::Captions),
              "The saved caption settings were damaged, so captions are off. Switch "
              "them on again in the editor's Text tab.");
    EXPECT_EQ(validate::note(Repair::CaptionLanguage),
              "A saved caption language was damaged and was removed. The other captions are kept.");
    EXPECT_EQ(validate::note(Repair::SavedTimeline),
              "A saved timeline was damaged and was removed. The other timelines are kept.");
    EXPECT_EQ(validate::note(Repair::Hook), "The saved cinematic hook was damaged, so its look and sounds are off.");
    EXPECT_EQ(validate::note(Repair::FrameShape),
              "The saved frame shape was damaged, so the video is in its first shape again.");
    EXPECT_EQ(validate::note(Repair::FitBackground),
              "The saved Fit background was damaged, so every picture fills the frame again.");
    EXPECT_EQ(validate::note(Repair::FrameRate), "The saved frame rate was damaged, so the video is at 30 fps again.");
    EXPECT_EQ(validate::note(Repair::CutsWithoutLength),
              "Some saved cuts had no length, so they were taken out of the video.");
    EXPECT_EQ(validate::note(Repair::CutsPastLast),
              "The saved cuts ran past 10 hours, so the video now ends at 10 hours.");
    EXPECT_EQ(validate::note(Repair::CutBeforeZero),
              "The first saved cut started before the video does, so it now starts at 0:00.");
    EXPECT_EQ(validate::note(Repair::CutsOverlap),
              "Some saved cuts overlapped, so each now ends where the next one starts.");
    EXPECT_EQ(validate::note(Repair::CutsApart),
              "The saved cuts left empty stretches between them, so each stretch is now a gap.");
    EXPECT_EQ(validate::note(Repair::CutJoins),
              "Some saved cuts missed each other by less than a microsecond, so they now meet.");
    EXPECT_EQ(validate::note(Repair::EndGap),
              "The saved cuts ended before the rest of the video, so the time after them is now a gap.");
    EXPECT_EQ(validate::note(Repair::TrackLength),
              "The saved length of the video didn't match its cuts, so the video now ends where its last cut ends.");
    EXPECT_EQ(validate::note(Repair::Sources),
              "Some saved details were unreadable, so when you send the script again "
              "in the chat, the services are asked again.");
    EXPECT_EQ(validate::note(Repair::LineItems),
              "The saved item pictures were damaged and were removed. To find them "
              "again, send the script again in the chat (the voiceover is reused).");
    EXPECT_EQ(validate::note(Repair::LineParts),
              "The saved parts were damaged and were removed. To cut the lines "
              "again, send the script again in the chat (the voiceover is reused).");
    EXPECT_EQ(validate::note(Repair::Lyric),
              "The saved lyric video details were damaged and were removed. Send the "
              "song again in the chat to make it again.");
}

// Checks a project of 5000 cuts for silent loss: lists with thousands of entries must come back
// equal to what was stored, with no repair.
TEST(Validate, LargeProjectValidatesWithoutLoss) {
    const json::Value doc = json::parse(fixtures::large_project_text()).value();
    validate::Validated v = accepted(doc);
    EXPECT_TRUE(v.repairs.empty());
    const json::Object& in = doc.get_object();
    for (const char* key : {"overlays", "music", "effects", "markers", "words", "phrases"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(v.data().at(key), in.at(key));
    }
    ASSERT_EQ(v.project().items.size(), 5000u);
    // Cuts that follow a gap lose their transition; everything else of the main track is kept.
    const json::Array& items = v.data().at("items").get_array();
    const json::Array& stored = in.at("items").get_array();
    std::size_t lost = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        json::Value expected = stored[i];
        // In this fixture the cuts at 4, 11, 18 and so on follow a gap, where a transition has
        // nothing to blend from. `remove` tells whether there was one, so `lost` counts real
        // removals.
        if (i % 7 == 4 && json::remove(expected.get_object(), "transitionIn")) ++lost;
        EXPECT_EQ(items[i], expected) << i;
    }
    // Guards the test itself: if the fixture had no such transitions, the loop above would pass
    // without trying the rule.
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(v.project().duration, 10000);
    EXPECT_EQ(text_at(v.data(), "options.frameRate"), "absent");
}

TEST(Validate, RepairedDocumentValidatesAgainUnchanged) {
    const json::Value doc = parsed(fixtures::data_file("project-validate.json"));
    validate::Validated v = accepted(doc);
    // The two damaged parts of the file are the only things reported; the tidying checked below
    // goes unmentioned.
    EXPECT_EQ(v.repairs, (Repairs{Repair::CaptionLanguage, Repair::SavedTimeline}));
    EXPECT_EQ(text_at(v.data(), "items"),
              R"([{"index":0,"start":0,"end":1,"phraseIndex":0,"visual":null,"videoOffset":0,)"
              R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"","gap":true,"hookIntro":true},)"
              R"({"index":1,"start":1,"end":2,"phraseIndex":0,"visual":null,"videoOffset":0,)"
              R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"","gap":true},)"
              R"({"index":2,"start":2,"end":4,"phraseIndex":1,"visual":{"id":"v1","kind":"video","pexelsId":1,)"
              R"("sourceUrl":"u"},"videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1.1,"panX":0,"panY":0},)"
              R"("keyword":"again","speed":1.5}])");
    EXPECT_EQ(text_at(v.data(), "options.hook"), R"({"on":true,"line":"Look","cards":["Card"],"seconds":5})");
    // The document has a single part, so its candidates come out as a single empty list.
    EXPECT_EQ(text_at(v.data(), "candidatesByPart"), "[[]]");
    EXPECT_EQ(text_at(v.data(), "timeline"), R"({"id":"main","name":"Main","at":1})");
    EXPECT_EQ(text_at(v.data(), "kind"), R"("lyric")");
    EXPECT_EQ(v.project().kind, model::Kind::Lyric);

    validate::Validated again = accepted(json::Value(v.data()));
    EXPECT_TRUE(again.repairs.empty());
    EXPECT_EQ(again.data(), v.data());
    // The typed form is compared as well, since the document could agree while the reading of it
    // differed.
    EXPECT_EQ(again.project(), v.project());
}

// A document handed over is rebuilt from its own parts: the result is the one the borrowed form gives, key for
// key, for clean, repaired, refused and large documents.
TEST(Validate, ADocumentHandedOverGivesWhatTheBorrowedFormGives) {
    json::Value every_repair = base();
    for (const auto& [path, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"lyric", "1"},
             {"lineParts", "{}"},
             {"lineItems", "[1]"},
             {"sources", "[]"},
             {"duration", "9"},
             {"options.frame", "1"},
             {"timelines", "1"},
             {"options.cutLengthMode", ""},
         }) {
        // Moving the document through the loop avoids copying it for each added fault.
        every_repair = with(std::move(every_repair), path, value);
    }
    const std::pair<const char*, json::Value> cases[] = {
        {"clean", base()},
        {"every repair", every_repair},
        {"kept keys and a lyric",
         with(with(with(base(), "kind", R"("lyric")"), "lyric", R"({"song":{},"lines":[],"photos":[]})"), "overlays",
              R"([{"id":"o"}])")},
        {"sources and markers", with(with(base(), "sources", R"({"a":1})"), "markers", R"([{"id":"m","time":1}])")},
        {"fixture file", parsed(fixtures::data_file("project-validate.json"))},
        {"large", json::parse(fixtures::large_project_text({300, 120, 30, 600})).value()},
        {"a list of cuts that isn't one", with(base(), "items", "7")},
        {"refused", with(base(), "schemaVersion", "7")},
        {"not an object", parsed("[1]")},
    };
    for (const auto& [name, doc] : cases) {
        SCOPED_TRACE(name);
        const auto borrowed = validate::validate(doc);
        // A copy is handed over, because the original is needed again below for the run marked as
        // text.
        json::Value handed = doc;
        auto moved = validate::validate(std::move(handed));
        ASSERT_EQ(moved.has_value(), borrowed.has_value());
        if (!borrowed) {
            // Both forms must refuse with the same message. There is nothing more to compare then,
            // so the loop goes on.
            EXPECT_EQ(moved.error(), borrowed.error());
            continue;
        }
        EXPECT_EQ(moved->repairs, borrowed->repairs);
        // Comparing the text also catches keys that come out in a different order.
        EXPECT_EQ(json::to_text(json::Value(moved->data())), json::to_text(json::Value(borrowed->data())));
        // Moved out of the document, the typed project is the one read by copying it.
        EXPECT_EQ(moved->take_project(), borrowed->project());
        // Every case is read from text, which holds no NaN: not searching for it changes nothing.
        const auto from_text = validate::validate(json::Value(doc), validate::Origin::Text);
        ASSERT_TRUE(from_text.has_value());
        EXPECT_EQ(from_text->repairs, borrowed->repairs);
        EXPECT_EQ(from_text->data(), borrowed->data());
    }
}

TEST(Validate, CaptionWordsAreBoundedByTheVideoTheyLieOn) {
    struct Case {
        const char* name;
        const char* captions;   // the options' "captions"
        const char* languages;  // the options' "captionLanguages", or empty
        const char* words_after;
        bool noted;
    };
    // The video is 2 seconds long, and word times are brought into 0 to 2. A word from 0.5 to
    // 1e308 ends at 2, and one starting at -3 starts at 0. An edited word wholly past the end is
    // kept with no length, from 2 to 2. The words of a further caption language follow the same
    // rule.
    const Case cases[] = {
        {"a heard word within the video", R"({"on":true,"heard":{"words":[{"t":"a","s":0.5,"e":1.5}]}})", "",
         R"([{"t":"a","s":0.5,"e":1.5}])", false},
        {"a heard word ending at 1e308", R"({"on":true,"heard":{"words":[{"t":"a","s":0.5,"e":1e308}]}})", "",
         R"([{"t":"a","s":0.5,"e":2}])", true},
        {"a heard word before the video", R"({"on":true,"heard":{"words":[{"t":"a","s":-3,"e":1}]}})", "",
         R"([{"t":"a","s":0,"e":1}])", true},
        {"an edited word past the end",
         R"({"on":true,"heard":{"words":[]},"edits":{"for":"x","words":[{"t":"b","s":1e300,"e":1e308}]}})", "", R"([])",
         true},
        {"a language's words", R"({"on":true})",
         R"([{"lang":"fr","name":"Fr","captions":{"heard":{"words":[{"t":"c","s":1,"e":1e308}]}}}])", "[]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Value doc = with(base(), "options.captions", c.captions);
        if (*c.languages != 0) doc = with(std::move(doc), "options.captionLanguages", c.languages);
        // Written out once and parsed anew in each block, so neither run sees what the other did
        // to its document.
        const std::string text = json::to_text(doc);
        {
            // Built in memory, a document holds only what the tools made, and is not bounded.
            auto v = validate::validate(json::parse(text).value(), validate::Origin::Memory);
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(std::find(v->repairs.begin(), v->repairs.end(), Repair::CaptionWords), v->repairs.end());
        }
        {
            auto v = validate::validate(json::parse(text).value(), validate::Origin::Text);
            ASSERT_TRUE(v.has_value());
            // The repair must be listed exactly when a word was changed, so the row with a word
            // inside the video expects none.
            EXPECT_EQ(std::find(v->repairs.begin(), v->repairs.end(), Repair::CaptionWords) != v->repairs.end(),
                      c.noted);
            EXPECT_EQ(v->data().at("duration"), json::Value(2)) << "a word never lengthens the video";
            const json::Object& options = v->data().at("options").as_object();
            // The last row stores no heard words for the main captions, so an empty list stands in
            // for them and matches its "[]".
            const json::Value& heard = options.at("captions").as_object().contains("heard")
                                           ? options.at("captions").at("heard").at("words")
                                           : json::Value(json::Array());
            EXPECT_EQ(json::to_text(heard), c.words_after);
            if (options.contains("captionLanguages")) {
                const auto& lang = options.at("captionLanguages").at(0).at("captions").at("heard").at("words");
                EXPECT_EQ(json::to_text(lang), R"([{"t":"c","s":1,"e":2}])");
            }
            if (options.at("captions").as_object().contains("edits")) {
                EXPECT_EQ(json::to_text(options.at("captions").at("edits").at("words")), R"([{"t":"b","s":2,"e":2}])");
            }
        }
    }
    EXPECT_EQ(validate::note(Repair::CaptionWords),
              "Some saved caption words lay outside the video, so each now lies within it.");
}

TEST(Validate, ACutsValuesPastWhatTheEditorAllowsAreBoundedWhenReadFromAFile) {
    struct Case {
        const char* name;
        const char* path;   // under the first cut
        const char* value;  // stored there
        const char* want;   // what the opened document holds there, or empty for nothing
    };
    // Most values are brought to the nearest limit: a speed to 0.1 or 100, a curve's speeds to 4,
    // key frame times and source lengths to 86400, a width to 32767. A curve position of 1e308 has
    // no usable place within the cut, so the whole curve is dropped. Bounded curve points are
    // written as doubles, hence "4.0".
    const Case cases[] = {
        {"a speed of 1e300", "speed", "1e300", "100"},
        {"a speed of 1e-300", "speed", "1e-300", "0.1"},
        {"a usable speed", "speed", "2.5", "2.5"},
        {"speed-curve points of 1e308", "curve", R"({"name":"hero","points":[[0,1e308],[1,1e308]]})",
         R"({"name":"hero","points":[[0.0,4.0],[1.0,4.0]]})"},
        {"a speed-curve position of 1e308", "curve", R"({"name":"hero","points":[[0,1],[1e308,2]]})", ""},
        {"a key frame at 1e308", "keys", R"({"opacity":[{"t":0,"v":1},{"t":1e308,"v":0}]})",
         R"({"opacity":[{"t":0,"v":1},{"t":86400,"v":0}]})"},
        {"a source length of 1e308", "visual.durationSeconds", "1e308", "86400"},
        {"a width of 1e9", "visual.width", "1000000000", "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is relative to the cut, so the cut is changed on its own and then put back into
        // the project.
        json::Value cut = base().at("items").at(0);
        cut = with(std::move(cut), c.path, c.value);
        json::Value doc = base();
        doc.at("items").as_array()[0] = cut;
        const std::string text = json::to_text(doc);
        auto read = json::parse(text).value();
        auto v = validate::validate(std::move(read), validate::Origin::Text);
        ASSERT_TRUE(v.has_value());
        // Stored and expected text are the same only in the row with a usable speed, which must
        // then bring no repair.
        const bool changed = std::string_view(c.value) != c.want;
        EXPECT_EQ(std::find(v->repairs.begin(), v->repairs.end(), Repair::CutValues) != v->repairs.end(), changed);
        if (changed) {
            // `rfind` from position 0 tests for a beginning. The rest of the message differs with
            // the value that was bounded.
            EXPECT_EQ(validate::told(*v).rfind("Saved cut 1 held its ", 0), 0u) << validate::told(*v);
        }
        // Walks the dotted path down to the parent of the last key: for `visual.width` it stops at
        // `visual` with "width" left over. Looking the last key up from there tells a dropped
        // value from a stored one.
        const json::Value* at = &v->data().at("items").at(0);
        std::string_view path = c.path;
        for (auto dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
            at = &at->at(path.substr(0, dot));
            path.remove_prefix(dot + 1);
        }
        const json::Value* held = at->as_object().if_contains(path);
        EXPECT_EQ(held != nullptr ? json::to_text(*held) : std::string(), c.want);
        EXPECT_TRUE(v->project().items.size() == 1);
    }
}

TEST(Validate, TheCutsWhoseValuesWereBoundedAreNamed) {
    json::Value doc = base();
    json::Array& items = doc.at("items").as_array();
    // Copied before the first cut gets its bad speed, so the two cuts hold different faults: cut 1
    // its speed and cut 2 a key frame at 1e308.
    json::Value second = items[0];
    second.as_object()["index"] = 1;
    second.as_object()["start"] = 2;
    second.as_object()["end"] = 4;
    second.as_object()["keys"] = parsed(R"({"opacity":[{"t":1e308,"v":0}]})");
    items[0].as_object()["speed"] = 1e300;
    items.push_back(second);
    // The second cut ends at 4, so the length is raised with it; otherwise a length repair would
    // be added to the message.
    doc.as_object()["duration"] = 4;
    auto v = validate::validate(json::parse(json::to_text(doc)).value(), validate::Origin::Text);
    ASSERT_TRUE(v.has_value());
    // Places are counted from 1, as for unreadable cuts. The message then joins the kinds of value
    // from both cuts into one sentence and doesn't say which cut held which.
    EXPECT_EQ(v->bounded_cuts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(validate::told(*v),
              "Saved cuts 1 and 2 held their speed and their key frames past what the editor allows, so each was "
              "brought within it.");
}
