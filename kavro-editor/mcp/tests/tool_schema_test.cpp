// The tools' schemas as an outside application reads them from tools/list: each a schema of the 2020-12 draft that
// carries every bound and list of words the check holds calls to, and descriptions whose numbers and words are the
// schema's own.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/pattern.h"
#include "kavro_editor/mcp/tools.h"
#include "support/schema_values.h"

namespace {

namespace bj = boost::json;
namespace tools = kavro_editor::mcp::tools;

const std::set<std::string> TYPES = {"null", "boolean", "object", "array", "number", "string", "integer"};
const std::set<std::string> KEYWORDS = {"type",     "description",      "enum",     "minimum",
                                        "maximum",  "exclusiveMinimum", "items",    "minItems",
                                        "maxItems", "properties",       "required", "additionalProperties",
                                        "pattern"};

// Holds one schema (and every schema under it) to the draft's rules for the keywords it uses; `where` names it.
void expect_schema(const bj::object& schema, const std::string& where) {
    SCOPED_TRACE(where);
    for (const auto& kv : schema) {
        EXPECT_TRUE(KEYWORDS.contains(std::string(kv.key()))) << "unknown keyword " << kv.key();
    }
    const auto* type = schema.if_contains("type");
    ASSERT_NE(type, nullptr) << "every argument says its kind";
    if (type->is_string()) {
        EXPECT_TRUE(TYPES.contains(std::string(type->as_string()))) << type->as_string();
    } else {
        ASSERT_TRUE(type->is_array());
        std::set<std::string> seen;
        for (const auto& t : type->as_array()) {
            ASSERT_TRUE(t.is_string());
            EXPECT_TRUE(TYPES.contains(std::string(t.as_string())));
            EXPECT_TRUE(seen.insert(std::string(t.as_string())).second) << "types are unique";
        }
    }
    for (const char* n : {"minimum", "maximum", "exclusiveMinimum"}) {
        if (const auto* b = schema.if_contains(n)) {
            EXPECT_TRUE(b->is_number()) << n;
        }
    }
    if (schema.contains("minimum") && schema.contains("maximum")) {
        EXPECT_LT(schema.at("minimum").to_number<double>(), schema.at("maximum").to_number<double>());
    }
    for (const char* n : {"minItems", "maxItems"}) {
        if (const auto* b = schema.if_contains(n)) {
            ASSERT_TRUE(b->is_number()) << n;
            EXPECT_GE(b->to_number<double>(), 0) << n;
        }
    }
    if (const auto* words = schema.if_contains("enum")) {
        ASSERT_TRUE(words->is_array());
        EXPECT_FALSE(words->as_array().empty());
        std::set<std::string> seen;
        for (const auto& w : words->as_array()) {
            EXPECT_TRUE(seen.insert(kavro_core::json::to_text(w)).second) << "enum values are unique";
        }
    }
    if (const auto* p = schema.if_contains("pattern")) {
        ASSERT_TRUE(p->is_string());
        EXPECT_NO_THROW(kavro_core::pattern::Pattern(p->as_string(), kavro_core::pattern::Pattern::Syntax::EcmaScript))
            << p->as_string();
    }
    if (const auto* d = schema.if_contains("description")) {
        EXPECT_TRUE(d->is_string());
    }
    if (const auto* a = schema.if_contains("additionalProperties")) {
        EXPECT_TRUE(a->is_bool());
    }
    if (const auto* items = schema.if_contains("items")) {
        ASSERT_TRUE(items->is_object());
        expect_schema(items->as_object(), where + "[]");
    }
    const auto* properties = schema.if_contains("properties");
    if (properties != nullptr) {
        ASSERT_TRUE(properties->is_object());
        for (const auto& p : properties->as_object()) {
            ASSERT_TRUE(p.value().is_object());
            expect_schema(p.value().as_object(), where + "." + std::string(p.key()));
        }
    }
    if (const auto* required = schema.if_contains("required")) {
        ASSERT_TRUE(required->is_array());
        for (const auto& r : required->as_array()) {
            ASSERT_TRUE(r.is_string());
            EXPECT_TRUE(properties != nullptr && properties->as_object().contains(r.as_string())) << r.as_string();
        }
    }
}

// Every description under a schema, at every depth, and every bounded or listed schema under it.
void walk(const bj::object& schema, std::vector<std::string>& texts, std::vector<const bj::object*>& schemas) {
    schemas.push_back(&schema);
    if (const auto* d = schema.if_contains("description"); d != nullptr && d->is_string()) {
        texts.emplace_back(d->as_string());
    }
    if (const auto* items = schema.if_contains("items"); items != nullptr && items->is_object()) {
        walk(items->as_object(), texts, schemas);
    }
    if (const auto* properties = schema.if_contains("properties"); properties != nullptr && properties->is_object()) {
        for (const auto& p : properties->as_object()) {
            if (p.value().is_object()) walk(p.value().as_object(), texts, schemas);
        }
    }
}

std::string number_text(double v) { return fmt::format("{}", v); }

}  // namespace

TEST(McpToolSchemas, EveryInputSchemaIsOneOfTheDraftThatCarriesItsBounds) {
    for (const auto& entry : tools::list()) {
        const std::string name(entry.at("name").as_string());
        const auto& schema = entry.at("inputSchema").as_object();
        expect_schema(schema, name);
        // Every number an argument takes has its bounds, and every list its items' shape.
        std::vector<std::string> texts;
        std::vector<const bj::object*> schemas;
        walk(schema, texts, schemas);
        for (const auto* s : schemas) {
            SCOPED_TRACE(fmt::format("{} {}", name, kavro_core::json::to_text(*s)));
            const auto& type = s->at("type");
            const bool number = type == bj::value("number") || type == bj::value("integer");
            if (number) {
                EXPECT_TRUE(s->contains("minimum") || s->contains("exclusiveMinimum")) << "a least value";
                EXPECT_TRUE(s->contains("maximum") || type == bj::value("integer")) << "a greatest value";
            }
            if (type == bj::value("array")) {
                EXPECT_TRUE(s->contains("items"));
            }
            if (type == bj::value("object") && s != &schema && s->contains("properties")) {
                EXPECT_EQ(s->at("additionalProperties"), bj::value(false)) << "a nested object takes its keys only";
            }
        }
    }
}

// The numbers and lists of words a description gives are those of its tool's schema: each range "a–b" or
// "a … b" is the bounds of one of its arguments, each list "a|b|c" the words of one. Before, the descriptions
// gave ranges the schemas didn't have (opacity 0–100, pointer size 0.5–4) and typed the bounds a second time.
TEST(McpToolSchemas, EveryDescriptionGivesTheNumbersAndWordsOfItsSchema) {
    const std::regex range(R"((-?\d+(?:\.\d+)?)(?:\xE2\x80\x93| \xE2\x80\xA6 )(-?\d+(?:\.\d+)?))");
    const std::regex words(R"([A-Za-z_]+(?:\|[A-Za-z_]+)+)");
    std::size_t seen = 0;
    for (const auto& entry : tools::list()) {
        const std::string name(entry.at("name").as_string());
        std::vector<std::string> texts{std::string(entry.at("description").as_string())};
        std::vector<const bj::object*> schemas;
        walk(entry.at("inputSchema").as_object(), texts, schemas);
        std::set<std::string> bounds;
        std::set<std::string> lists;
        for (const auto* s : schemas) {
            if (s->contains("minimum") && s->contains("maximum")) {
                bounds.insert(number_text(s->at("minimum").to_number<double>()) + " " +
                              number_text(s->at("maximum").to_number<double>()));
            }
            if (const auto* e = s->if_contains("enum")) {
                std::string list;
                for (const auto& w : e->as_array()) {
                    list += (list.empty() ? "" : "|") + (w.is_string() ? std::string(w.as_string()) : "null");
                }
                lists.insert(list);
            }
        }
        for (const auto& text : texts) {
            SCOPED_TRACE(fmt::format("{}: {}", name, text));
            EXPECT_EQ(text.find("${"), std::string::npos) << "every range is written";
            for (auto m = std::sregex_iterator(text.begin(), text.end(), range); m != std::sregex_iterator(); ++m) {
                const std::string found =
                    number_text(std::stod((*m)[1].str())) + " " + number_text(std::stod((*m)[2].str()));
                EXPECT_TRUE(bounds.contains(found)) << "no argument is bounded " << (*m)[0].str();
                ++seen;
            }
            for (auto m = std::sregex_iterator(text.begin(), text.end(), words); m != std::sregex_iterator(); ++m) {
                EXPECT_TRUE(lists.contains((*m)[0].str())) << "no argument takes " << (*m)[0].str();
                ++seen;
            }
        }
    }
    EXPECT_GT(seen, 0u) << "the descriptions give ranges";
}

// What the check says at every depth of a schema: the argument's place, the value and what is taken.
TEST(McpToolSchemas, TheCheckNamesTheValueAndItsPlaceAtEveryDepth) {
    struct Case {
        const char* tool;
        const char* args;
        const char* said;
    };
    const Case cases[] = {
        {"set_recording", R"({"pointer":{"size":99}})", "pointer.size: 99 is not taken (from 0.5 to 4)."},
        {"set_recording", R"({"pointer":{"junk":1}})",
         "pointer has no \u201cjunk\u201d: use show, size, smooth, click, blur, hideIdle, hideZoomed, sway, loopBack, "
         "own."},
        {"set_recording", R"({"frame":{"device":"toaster"}})",
         "frame.device: \u201ctoaster\u201d is not taken (one of browser, window, laptop, null)."},
        {"set_recording", R"({"frame":{"background":{"id":"dusk"}}})", "frame.background.kind: missing."},
        {"set_recording", R"({"zooms":[1,2]})", "zooms[0]: an object."},
        {"set_recording", R"({"zooms":[{"start":1,"end":2,"scale":-3}]})",
         "zooms[0].scale: -3 is not taken (from 1.1 to 5)."},
        {"watch_video", R"({"times":[1,"a"]})", "times[1]: a number."},
        {"watch_video", R"({"times":[]})", "times: an empty list is not taken (at least 1 item)."},
        {"drag", R"({"from_x":1,"from_y":1,"to_x":2,"to_y":2,"modifiers":[{"k":1}]})", "modifiers[0]: a text."},
        {"click", R"({"label":""})",
         "label: \u201c\u201d is not taken (a text that isn\u2019t empty, without control characters)."},
        {"set_captions", R"({"text_color":"blue"})",
         "text_color: \u201cblue\u201d is not taken (a colour as #rrggbb)."},
        {"add_text", R"({"text":"Hi","length":1e308})", "length: 1e+308 is not taken (from 0.1 to 36000)."},
        {"export", R"({"fps":true})", "fps: a text or a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        EXPECT_EQ(tools::wrong_argument(c.tool, *kavro_core::json::parse(c.args)), std::optional<std::string>(c.said));
    }
    // A number too large to hold (the protocol reads 1e309 as an infinity) is out of every range, said as such.
    const struct {
        const char* tool;
        bj::object args;
        const char* said;
    } huge[] = {
        {"add_text",
         {{"text", "Hi"}, {"length", HUGE_VAL}},
         "length: a number too large to hold is not taken (from 0.1 to 36000)."},
        {"set_playhead",
         {{"seconds", -HUGE_VAL}},
         "seconds: a number too large to hold is not taken (from 0 to 36000)."},
        {"set_recording",
         {{"zooms", bj::array{bj::object{{"start", 1}, {"end", HUGE_VAL}}}}},
         "zooms[0].end: a number too large to hold is not taken (from 0 to 36000)."},
        {"export", {{"fps", HUGE_VAL}}, "fps: a number too large to hold is not taken (a number a double holds)."},
    };
    for (const auto& c : huge) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(tools::wrong_argument(c.tool, c.args), std::optional<std::string>(c.said));
    }
    // Names in any script are taken: only what turns the text's direction or controls a terminal is refused.
    EXPECT_EQ(
        tools::wrong_argument(
            "new_project",
            *kavro_core::json::parse(
                R"({"name":"Reise nach Z\u00fcrich \u2014 \u6771\u4eac \ud83c\udfac \u05e9\u05dc\u05d5\u05dd \u0627\u0644\u0633\u0641\u0631"})")),
        std::nullopt);
    // What get_recordings gives back is taken as it is, device null too.
    EXPECT_EQ(tools::wrong_argument("set_recording", *kavro_core::json::parse(
                                                         R"({"frame":{"device":null,"background":{"kind":"blur"}},
                                                            "zooms":[{"id":"z0","start":1,"end":2,"scale":1.8,"x":0.5,
                                                            "y":0.5,"ease":"smooth","auto":true}]})")),
              std::nullopt);
}

namespace {

using kavro_editor::mcp::testing::fitting;

// Where a list of words stands in a tool's arguments: member keys, and "[]" for an item of a list.
using Steps = std::vector<std::string>;

void listed_words(const bj::object& schema, Steps at, std::vector<std::pair<Steps, std::string>>& out) {
    if (const auto* words = schema.if_contains("enum")) {
        for (const auto& w : words->as_array()) {
            if (w.is_string()) out.emplace_back(at, std::string(w.as_string()));
        }
    }
    if (const auto* items = schema.if_contains("items")) {
        Steps inner = at;
        inner.push_back("[]");
        listed_words(items->as_object(), inner, out);
    }
    if (const auto* properties = schema.if_contains("properties")) {
        for (const auto& p : properties->as_object()) {
            Steps inner = at;
            inner.emplace_back(p.key());
            listed_words(p.value().as_object(), inner, out);
        }
    }
}

// A value of `schema` with `word` where `at` says and what each level requires around it.
bj::value placed(const bj::object& schema, std::span<const std::string> at, const bj::value& word) {
    if (at.empty()) return word;
    if (at.front() == "[]") return bj::array{placed(schema.at("items").as_object(), at.subspan(1), word)};
    auto whole = fitting(schema).as_object();
    whole[at.front()] = placed(schema.at("properties").at(at.front()).as_object(), at.subspan(1), word);
    return whole;
}

std::string path_of(const Steps& at) {
    std::string out;
    for (const auto& s : at) out += s == "[]" ? "[0]" : (out.empty() ? "" : ".") + s;
    return out;
}

}  // namespace

// Every word of every list of every tool, at any depth, as the published schemas give them: taken as listed, and
// in capitals, small letters or with blanks around it handed to the tool as listed; a word the list lacks is
// refused naming where it stands. Before, the check took "BROWSER" and passed it on as it was sent.
TEST(McpToolArguments, EveryListedWordIsTakenInAnyCaseAndBlanksAndHandedOnAsListed) {
    std::size_t words = 0;
    for (const auto& entry : tools::list()) {
        const std::string tool(entry.at("name").as_string());
        const auto& schema = entry.at("inputSchema").as_object();
        std::vector<std::pair<Steps, std::string>> lists;
        listed_words(schema, {}, lists);
        for (const auto& [at, word] : lists) {
            const bj::value exact = placed(schema, at, bj::value(word));
            SCOPED_TRACE(fmt::format("{} {}", tool, kavro_core::json::to_text(exact)));
            const auto taken = tools::checked_arguments(tool, exact);
            ASSERT_TRUE(taken) << taken.error();
            EXPECT_EQ(*taken, exact);
            std::string upper = word, lower = word, title = word;
            for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
            for (const std::string& given : {upper, lower, " " + word + " ", "\t" + title + "\n", "  " + upper}) {
                SCOPED_TRACE(given);
                const auto handed = tools::checked_arguments(tool, placed(schema, at, bj::value(given)));
                ASSERT_TRUE(handed) << handed.error();
                EXPECT_EQ(*handed, exact);
            }
            const auto refused = tools::checked_arguments(tool, placed(schema, at, bj::value(word + "-z")));
            ASSERT_FALSE(refused);
            EXPECT_TRUE(refused.error().starts_with(path_of(at) + ": \u201c" + word + "-z\u201d is not taken (one of "))
                << refused.error();
            ++words;
        }
    }
    EXPECT_GT(words, 100u) << "the lists were found";
}
