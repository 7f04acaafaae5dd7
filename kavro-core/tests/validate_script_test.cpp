/*
 * Puts faulty and borderline JSON under one key of a small valid project and checks what
 * validation does with it. There are three outcomes: the document is refused with a message, the
 * part is dropped and a `Repair` is listed, or the part is dropped silently. The tests are mostly
 * tables, where a row gives the stored text and the expected result, and results are compared as
 * JSON text, so key order counts too. The two helpers build one good entry and let a row break a
 * single member of it.
 */
#include "validate_test_util.h"

#include <fmt/format.h>

using namespace validate_test;

namespace {

// A line item anchored in the base project's one phrase (words 0 to 2).
std::string line_item(std::string_view changes = "") {
    // The doubled braces are format escapes; the lone `{}` before the closing brace takes
    // `changes`, which must begin with a comma. A changed key then stands twice in the object, and
    // the rows count on the later one winning: `,"wordEnd":3` has to override the 2 written here.
    return fmt::format(R"({{"phraseIndex":0,"kind":"thing","wordStart":0,"wordEnd":2,"text":"world","query":"q",)"
                       R"("fallbackQuery":"f","source":"ai"{}}})",
                       changes);
}

// Unlike a line item, a part carries a `brief` and no query of its own. A `brief` given in
// `changes` replaces the whole object, so such a row has to spell out all the members it wants to
// keep.
std::string line_part(std::string_view changes = "", std::string_view kind = "place") {
    return fmt::format(R"({{"phraseIndex":0,"kind":"{}","wordStart":0,"wordEnd":1,"text":"Hello","source":"rule",)"
                       R"("brief":{{"queries":["a","b","c"],"show":"s","avoid":"","prefer":"clip"}}{}}})",
                       kind, changes);
}

}  // namespace

// Entries are counted from 1 in the messages, so a fault in the second phrase reads "entry 2". A
// bad entry in these lists refuses the document, except in `items`, where the cut is left out and
// its place is recorded.
TEST(ValidateScript, ListEntryRefusals) {
    struct Case {
        const char* key;
        std::string list;
        const char* reason;  ///< nullptr: accepted
    };
    // Deliberately unfinished: the text stops after `"visual":`, so a row appends the value and
    // the closing brace, as in `"null}"`.
    const std::string item = R"({"index":0,"start":0,"end":2,"phraseIndex":0,"videoOffset":0,"keyword":"",)"
                             R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"visual":)";
    // A number written as a string, a missing member and a non-object entry all fail. An image
    // candidate still needs its `sourceUrl`. For a cut, `"visual":null` is accepted, but the last
    // row leaves the key out altogether and fails.
    const std::vector<Case> cases = {
        {"phrases", R"([{"index":"3","text":"a","wordStart":0,"wordEnd":1,"charStart":0,"charEnd":1}])", "entry 1"},
        {"phrases",
         R"([{"index":0,"text":"a","wordStart":0,"wordEnd":2,"charStart":0,"charEnd":1},)"
         R"({"index":1,"text":"b","wordStart":0,"wordEnd":1,"charStart":0}])",
         "entry 2"},
        {"phrases", "[[]]", "entry 1"},
        {"keywords", R"([{"phraseIndex":0,"keyword":"k","query":"q"}])", "entry 1"},
        {"keywords", R"([{"phraseIndex":null,"keyword":"k","query":"q","fallbackQuery":"f"}])", "entry 1"},
        {"words", R"([{"text":"a","start":0,"end":1},{"text":1,"start":0,"end":1}])", "entry 2"},
        {"candidatesByPhrase", fmt::format("[[{}],[{},{{}}]]", VISUAL, VISUAL), "entry 2"},
        {"candidatesByPhrase", R"([[{"id":"a","kind":"video","pexelsId":"1","sourceUrl":"u"}]])", "entry 1"},
        {"candidatesByPhrase", R"([[{"id":"a","kind":"image","pexelsId":1}]])", "entry 1"},
        {"candidatesByPhrase", fmt::format("[[],[{}]]", VISUAL), nullptr},
        {"items", "[" + item + "null}]", nullptr},
        {"items", "[" + item + R"({"id":"a","kind":"audio","pexelsId":1,"sourceUrl":"u"}}])", "entry 1"},
        {"items", "[" + item + std::string(VISUAL) + "}]", nullptr},
        {"items",
         R"([{"index":0,"start":0,"end":2,"phraseIndex":0,"videoOffset":0,"keyword":"","visual":null,)"
         R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0}}])",
         "entry 1"},
        {"items",
         R"([{"index":0,"start":0,"end":2,"phraseIndex":0,"videoOffset":0,"keyword":"",)"
         R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}}])",
         "entry 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.list));
        std::string got = refusal_of(with(base(), c.key, c.list));
        // For `items` a non-null `reason` just marks the row as failing; its text is not compared.
        // What counts is that the document still opens and that `unreadable_cuts` holds the place
        // 1.
        if (c.key == std::string_view("items") && c.reason != nullptr) {
            // A cut that fails its check costs only itself.
            auto v = validate::validate(with(base(), c.key, c.list));
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(v->unreadable_cuts, std::vector<std::size_t>{1});
        } else if (c.reason == nullptr) {
            EXPECT_EQ(got, "accepted");
        } else {
            EXPECT_EQ(got, fmt::format("This project file can't be opened: \"{}\" {} is invalid.", c.key, c.reason));
        }
    }
    // A null pointer stands for an absent list. Called directly, the check gives the bare reason,
    // without the "can't be opened" prefix.
    EXPECT_EQ(validate::check_array(nullptr, "words", validate::is_word), "\"words\" must be a list.");
}

TEST(ValidateScript, KeywordBeats) {
    struct Case {
        const char* beat;
        const char* cleaned;  ///< "absent": no beat
    };
    const std::string emphasis_80(80, 'e');
    // The pair brackets the limit of 80 characters on `emphasis`. The table stores bare pointers
    // into these strings, so they must outlive it.
    const std::string beat_80 = fmt::format(R"({{"kind":"cta","energy":1,"emphasis":"{}"}})", emphasis_80);
    const std::string beat_81 = fmt::format(R"({{"kind":"cta","energy":1,"emphasis":"{}"}})", emphasis_80 + "e");
    const Case cases[] = {
        {R"({"kind":"reveal","energy":3,"emphasis":"  ","section":false,"x":1})", R"({"kind":"reveal","energy":3})"},
        {R"({"section":true,"emphasis":" now ","energy":5.0,"kind":"question"})",
         R"({"kind":"question","energy":5.0,"emphasis":" now ","section":true})"},
        {R"({"kind":"reveal","energy":3.5})", "absent"},
        {R"({"kind":"reveal","energy":6})", "absent"},
        {R"({"kind":"reveal","energy":0})", "absent"},
        {R"({"kind":"Reveal","energy":3})", "absent"},
        {R"({"kind":"reveal"})", "absent"},
        {R"({"kind":"calm","energy":2,"emphasis":7,"section":"yes"})", R"({"kind":"calm","energy":2})"},
        {beat_80.c_str(), beat_80.c_str()},
        {beat_81.c_str(), R"({"kind":"cta","energy":1})"},
        {"[]", "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        // The entry lists its keys in reverse and adds a stray `x`, so the expected key list shows
        // a rebuild in fixed order and not a copy.
        json::Value entry = parsed(fmt::format(
            R"({{"x":0,"beat":{},"fallbackQuery":"f","query":"q","keyword":"k","phraseIndex":0}})", c.beat));
        json::Object cleaned = validate::clean_keyword(entry);
        const bool has_beat = std::string_view(c.cleaned) != "absent";
        EXPECT_EQ(keys_of(cleaned), has_beat ? "phraseIndex,keyword,query,fallbackQuery,beat"
                                             : "phraseIndex,keyword,query,fallbackQuery");
        EXPECT_EQ(text_at(cleaned, "beat"), c.cleaned);
        // The same entry goes through full validation too, which must write exactly what
        // `clean_keyword` gives alone.
        EXPECT_EQ(
            text_at(accepted(with(base(), "keywords", fmt::format("[{}]", json::to_text(entry)))).data(), "keywords"),
            fmt::format("[{}]", json::to_text(cleaned)));
    }
    // Missing members are written as null, but a missing beat gets no key. Cleaning doesn't judge
    // the entry: a null `phraseIndex` is refused by the separate entry check.
    EXPECT_EQ(json::to_text(validate::clean_keyword(parsed(R"({"query":"q"})"))),
              R"({"phraseIndex":null,"keyword":null,"query":"q","fallbackQuery":null})");
}

TEST(ValidateScript, InScript) {
    validate::ScriptBounds bounds{2, 10};
    struct Case {
        const char* entry;
        bool anchored;
    };
    const Case cases[] = {
        {R"({"phraseIndex":1,"kind":"name","wordStart":3,"wordEnd":10,"text":""})", true},
        {R"({"phraseIndex":1.0,"kind":"name","wordStart":3.0,"wordEnd":10.0,"text":""})", true},
        {R"({"phraseIndex":1,"kind":"name","wordStart":3,"wordEnd":11,"text":""})", false},
        {R"({"phraseIndex":2,"kind":"name","wordStart":3,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":-1,"kind":"name","wordStart":3,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":0.5,"kind":"name","wordStart":3,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":0,"kind":"name","wordStart":4,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":0,"kind":"name","wordStart":-1,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":0,"kind":"name","wordStart":1,"wordEnd":4.5,"text":""})", false},
        {R"({"phraseIndex":0,"kind":"place","wordStart":1,"wordEnd":4,"text":""})", false},
        {R"({"phraseIndex":0,"kind":"name","wordStart":1,"wordEnd":4})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(validate::in_script(parsed(c.entry).get_object(), bounds, validate::LINE_ITEM_KINDS), c.anchored);
    }
    // "place" failed above against the line item kinds; the same entry passes here, so the list of
    // kinds passed in decides.
    EXPECT_TRUE(validate::in_script(
        parsed(R"({"phraseIndex":0,"kind":"place","wordStart":1,"wordEnd":4,"text":""})").get_object(), bounds,
        validate::LINE_PART_KINDS));
    EXPECT_FALSE(validate::in_script(
        parsed(R"({"phraseIndex":0,"kind":"name","wordStart":0,"wordEnd":1,"text":""})").get_object(),
        validate::ScriptBounds{}, validate::LINE_ITEM_KINDS));
}

// Line items stand or fall together with their candidates: one bad entry in either list removes
// both keys and lists one repair.
TEST(ValidateScript, LineItems) {
    struct Case {
        std::string items;       ///< empty: absent
        std::string candidates;  ///< empty: absent
        // For a kept row, nullptr means the stored candidates come back unchanged; for a dropped
        // row it is not read.
        const char* written_candidates;
        bool kept;
    };
    const std::string visuals = fmt::format("[[{}],[]]", VISUAL);
    const std::vector<Case> cases = {
        {"[" + line_item() + "]", "", "[]", true},
        {"[" + line_item(R"(,"overlay":{"big":"B","label":"L"})") + "]", visuals, nullptr, true},
        {"[]", "[]", "[]", true},
        {"[" + line_item(R"(,"wordEnd":3)") + "]", "", nullptr, false},
        {"[" + line_item(R"(,"source":"user")") + "]", "", nullptr, false},
        {"[" + line_item(R"(,"fallbackQuery":null)") + "]", "", nullptr, false},
        {"[" + line_item(R"(,"overlay":{"big":"B"})") + "]", "", nullptr, false},
        {"[" + line_item(R"(,"overlay":null)") + "]", "", nullptr, false},
        {"[" + line_item(R"(,"kind":"place")") + "]", "", nullptr, false},
        {"[" + line_item() + "]", "[[1]]", nullptr, false},
        {"", "[]", nullptr, false},
        {R"({"a":1})", "", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items + " / " + c.candidates);
        validate::Validated v = accepted(with(with(base(), "lineItems", c.items), "candidatesByItem", c.candidates));
        if (!c.kept) {
            EXPECT_EQ(v.repairs, Repairs{Repair::LineItems});
            EXPECT_EQ(text_at(v.data(), "lineItems"), "absent");
            EXPECT_EQ(text_at(v.data(), "candidatesByItem"), "absent");
            continue;
        }
        EXPECT_TRUE(v.repairs.empty());
        EXPECT_EQ(text_at(v.data(), "lineItems"), json::to_text(parsed(c.items)));
        EXPECT_EQ(text_at(v.data(), "candidatesByItem"),
                  c.written_candidates ? c.written_candidates : json::to_text(parsed(c.candidates)));
    }
    // The last word end comes from the last phrase: with no phrases every line item fails.
    json::Value doc = with(with(base(), "phrases", "[]"), "lineItems", "[" + line_item() + "]");
    EXPECT_EQ(accepted(doc).repairs, Repairs{Repair::LineItems});
}

// Here a fault costs less than with line items. Bad candidates leave the parts alone and are
// replaced by one empty list for each part, with no repair; a bad part removes both keys and is
// reported.
TEST(ValidateScript, LineParts) {
    struct Case {
        std::string parts;               ///< empty: absent
        std::string candidates;          ///< empty: absent
        const char* written_candidates;  ///< "absent", or nullptr: the stored ones
        Repairs repairs;
    };
    const std::string three = line_part() + "," + line_part("", "idea") + "," + line_part("", "thing");
    const std::string two_lists = fmt::format("[[{}],[]]", VISUAL);
    // Three parts with two candidate lists don't match in number, so `[[],[],[]]` is written, and
    // one bad candidate in the third list gives the same. An empty list of parts, or candidates
    // without parts, vanishes silently, while a stored null counts as damage.
    const std::vector<Case> cases = {
        {"[" + three + "]", two_lists, "[[],[],[]]", {}},
        {"[" + three + "]", "", "[[],[],[]]", {}},
        {"[" + three + "]", fmt::format("[[{}],[],[]]", VISUAL), nullptr, {}},
        {"[" + three + "]", "[[],[],[1]]", "[[],[],[]]", {}},
        {"[" + line_part(R"(,"overlay":{"big":"B","label":"L"})") + "]", "", "[[]]", {}},
        {"[]", two_lists, "absent", {}},
        {"[" + line_part(R"(,"brief":{"queries":["a","b"],"show":"s","avoid":"","prefer":"clip"})") + "]",
         "",
         "absent",
         {Repair::LineParts}},
        {"[" + line_part(R"(,"brief":{"queries":["a","b",3],"show":"s","avoid":"","prefer":"clip"})") + "]",
         "",
         "absent",
         {Repair::LineParts}},
        {"[" + line_part(R"(,"brief":{"queries":["a","b","c"],"show":"s","avoid":"","prefer":"video"})") + "]",
         "",
         "absent",
         {Repair::LineParts}},
        {"[" + line_part(R"(,"brief":{"queries":["a","b","c"],"avoid":"","prefer":"any"})") + "]",
         "",
         "absent",
         {Repair::LineParts}},
        {"[" + line_part(R"(,"source":"user")") + "]", "", "absent", {Repair::LineParts}},
        {"[" + line_part("", "mood") + "]", "", "absent", {Repair::LineParts}},
        {"null", "", "absent", {Repair::LineParts}},
        {"", two_lists, "absent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts + " / " + c.candidates);
        validate::Validated v = accepted(with(with(base(), "lineParts", c.parts), "candidatesByPart", c.candidates));
        EXPECT_EQ(v.repairs, c.repairs);
        // The null test must come first, since a `string_view` can't be made from a null pointer.
        const bool written = c.written_candidates == nullptr || std::string_view(c.written_candidates) != "absent";
        EXPECT_EQ(text_at(v.data(), "lineParts"), written ? json::to_text(parsed(c.parts)) : "absent");
        EXPECT_EQ(text_at(v.data(), "candidatesByPart"),
                  c.written_candidates ? c.written_candidates : json::to_text(parsed(c.candidates)));
        // The version follows from what is written: kept parts raise it to 2, and dropped parts
        // leave it at 1.
        EXPECT_EQ(text_at(v.data(), "schemaVersion"), written ? "2" : "1");
    }
}

// These keys can be lost without a word to the user. The rows sit on both sides of the limits:
// 2000 query lists, 200 characters to a query, 60 topic candidates and a whole `partsVersion` from
// 1 to 999.
TEST(ValidateScript, PlanDataIsLeftOutSilently) {
    const std::string visual_60 = [] {
        std::string s = "[";
        for (int i = 0; i < 60; ++i) s += (i ? "," : "") + std::string(VISUAL);
        return s + "]";
    }();
    const std::string searched_2000 = [] {
        std::string s = "[";
        for (int i = 0; i < 2000; ++i) s += i ? ",[]" : "[]";
        return s + "]";
    }();
    struct Case {
        const char* key;
        std::string value;
        bool kept;
    };
    // The rows one past a limit cut the closing bracket off the full list and append one more
    // entry, making 2001 lists or 61 candidates.
    const std::vector<Case> cases = {
        {"candidateOrder", R"([["a","b"],[]])", true},
        {"candidateOrder", R"([["a",1]])", false},
        {"candidateOrder", R"(["a"])", false},
        {"searchedQueries", searched_2000, true},
        {"searchedQueries", searched_2000.substr(0, searched_2000.size() - 1) + ",[]]", false},
        {"searchedQueries", R"([["a","b","c","d"]])", false},
        {"searchedQueries", "[[\"" + std::string(200, 'q') + "\"]]", true},
        {"searchedQueries", "[[\"" + std::string(201, 'q') + "\"]]", false},
        {"topicCandidates", visual_60, true},
        {"topicCandidates", visual_60.substr(0, visual_60.size() - 1) + "," + std::string(VISUAL) + "]", false},
        {"topicCandidates", R"([{"id":"x"}])", false},
        {"topicSheet", R"("failed")", true},
        {"topicSheet", R"("Judged")", false},
        {"partsVersion", "999", true},
        {"partsVersion", "1", true},
        {"partsVersion", "1000", false},
        {"partsVersion", "0", false},
        {"partsVersion", "2.5", false},
        {"topic", R"({"a":1})", true},
        {"topic", R"(["a"])", false},
        {"overlays", "[]", false},
        {"made95", "[]", false},
        {"sound", "[]", false},
    };
    for (const Case& c : cases) {
        // The trace shows 80 characters at most, as the long rows hold thousands.
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.value.substr(0, 80)));
        validate::Validated v = accepted(with(base(), c.key, c.value));
        EXPECT_TRUE(v.repairs.empty());
        EXPECT_EQ(text_at(v.data(), c.key), c.kept ? json::to_text(parsed(c.value)) : "absent");
    }
    // Damaged `sources` are dropped as well, but this key has a repair of its own.
    EXPECT_EQ(accepted(with(base(), "sources", "7")).repairs, Repairs{Repair::Sources});
}
