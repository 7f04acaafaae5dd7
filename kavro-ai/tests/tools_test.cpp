/*
 * Holds the tool table and its argument checker to each other. The first test fixes the shape of
 * each schema, and the helpers rely on that shape to derive values at and just beyond the limits,
 * which the second test feeds to check_args. Hand-written cases then cover what the schemas alone
 * do not show: null arguments, UTF-16 lengths, misspelt names and huge strings. The last test
 * covers the waiting time per tool. A tool added, removed or moved needs changes here, because
 * names, positions and some sizes are written out.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>
#include <string>

#include "kavro_ai/tools.h"

namespace tools_test {

namespace json = boost::json;
using namespace kavro_ai::tools;

json::value parse(std::string_view text) { return json::parse(text); }

// The smallest and the largest value a property allows, from its schema.
std::vector<json::value> examples_of(const json::object& p) {
    const std::string_view type = p.at("type").get_string();
    if (type == "boolean") return {true, false};
    // Must come before the string branch: a choice is also of type "string" but has no minLength,
    // and at() would throw on it.
    if (const auto* e = p.if_contains("enum")) return {e->get_array().front(), e->get_array().back()};
    if (type == "string") {
        // Reading the length as a double accepts any numeric kind the schema stores. The letters
        // are ASCII, so one character is one unit of length.
        return {json::string(static_cast<std::size_t>(p.at("minLength").to_number<double>()), 'a'),
                json::string(static_cast<std::size_t>(p.at("maxLength").to_number<double>()), 'z')};
    }
    // What remains is a number, and both bounds are themselves allowed values.
    return {p.at("minimum"), p.at("maximum")};
}

// Values just outside what a property allows.
std::vector<json::value> outside_of(const json::object& p) {
    const std::string_view type = p.at("type").get_string();
    // Near misses in type: the word "true", the number 1 and null must not pass as a boolean.
    if (type == "boolean") return {"true", 1, nullptr};
    if (p.contains("enum")) return {"not-a-choice", 1};
    if (type == "string") {
        // One character over the limit, then a value of the wrong type. A string that is too short
        // is left to the hand-written cases.
        return {json::string(static_cast<std::size_t>(p.at("maxLength").to_number<double>()) + 1, 'z'), 7};
    }
    // Bounds of 0 and 100 give -1 and 101, followed by a number written as text and a boolean.
    const double lo = p.at("minimum").to_number<double>(), hi = p.at("maximum").to_number<double>();
    return {lo - 1, hi + 1, "3", true};
}

TEST(ToolTable, ThirteenToolsOfOneShapeInTheirOrder) {
    const std::vector<std::string> names = {
        "get_snapshot", "get_cut", "use_candidate", "search_again", "review_video", "set_transitions",  "set_captions",
        "set_trailer",  "history", "open_editor",   "open_export",  "start_video",  "start_lyric_video"};
    // Stops here on a wrong count, since the loop indexes the table by the position of each name.
    ASSERT_EQ(SPECS->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const json::object& e = (*SPECS)[i].as_object();
        // The three reads through begin() below need exactly this size. They check the order of
        // the members, which at() by name would not notice.
        ASSERT_EQ(e.size(), 3U);
        EXPECT_EQ(e.begin()[0].key(), "name");
        EXPECT_EQ(e.begin()[1].key(), "description");
        EXPECT_EQ(e.begin()[2].key(), "inputSchema");
        EXPECT_EQ(e.at("name").as_string(), names[i]);
        EXPECT_TRUE(is_tool(names[i]));
        EXPECT_FALSE(e.at("description").as_string().empty());
        const json::object& schema = e.at("inputSchema").as_object();
        EXPECT_EQ(schema.begin()->key(), "type");
        EXPECT_EQ(schema.at("type"), "object");
        const json::object& props = schema.at("properties").as_object();
        if (const auto* required = schema.if_contains("required")) {
            // A tool without required arguments leaves the member out altogether; an empty list
            // fails.
            ASSERT_FALSE(required->as_array().empty()) << "\"required\" only where something is";
            for (const auto& r : required->as_array()) EXPECT_TRUE(props.contains(r.as_string()));
        }
        for (const auto& [key, value] : props) {
            SCOPED_TRACE(std::string(key));
            const json::object& p = value.as_object();
            EXPECT_EQ(p.begin()->key(), "type");
            const std::string_view type = p.at("type").as_string();
            // Collected into a set, so the comparison below ignores order; that "type" comes first
            // has been checked just above.
            const std::set<std::string> keys = [&] {
                std::set<std::string> k;
                for (const auto& m : p) k.emplace(m.key());
                return k;
            }();
            if (type == "boolean") {
                EXPECT_EQ(keys, std::set<std::string>{"type"});
            } else {
                // examples_of and outside_of read these members with at(), so a property of a
                // fourth shape would make them throw or test the wrong thing.
                EXPECT_TRUE(keys == std::set<std::string>({"type", "enum"}) ||
                            keys == std::set<std::string>({"type", "minimum", "maximum"}) ||
                            keys == std::set<std::string>({"type", "minLength", "maxLength"}))
                    << json::serialize(p);
            }
            if (type == "integer") {
                // A bound written as 1.0 would be stored as a double and fail here.
                EXPECT_TRUE(p.at("minimum").is_int64() && p.at("maximum").is_int64()) << "integral bounds are integers";
            }
        }
    }
    // Position 6 is set_captions in the list of names above. Both sizes are fixed numbers, so a
    // new caption option or font has to be counted here too.
    EXPECT_EQ((*SPECS)[6].at("inputSchema").at("properties").as_object().size(), 36U) << "set_captions";
    EXPECT_EQ((*SPECS)[6].at("inputSchema").at("properties").at("font").at("enum").as_array().size(), 30U);
}

TEST(ToolTable, EverySchemaTakesItsOwnExamplesAndRefusesWhatLiesOutside) {
    for (const auto& e : *SPECS) {
        const std::string name(e.at("name").as_string());
        const json::object& schema = e.at("inputSchema").as_object();
        const json::object& props = schema.at("properties").as_object();
        // The smallest valid call: each required argument with its first example. Starting from
        // it, a refusal can come only from the property under test.
        json::object required;
        if (const auto* r = schema.if_contains("required")) {
            for (const auto& k : r->as_array())
                required[k.as_string()] = examples_of(props.at(k.as_string()).as_object())[0];
        }
        for (const auto& [key, value] : props) {
            for (const auto& example : examples_of(value.as_object())) {
                SCOPED_TRACE(name + "." + std::string(key) + " = " + json::serialize(example));
                json::object args = required;
                // Adds an optional property, or replaces the value already there when the property
                // is itself a required one.
                args[key] = example;
                const auto accepted = check_args(name, args);
                ASSERT_TRUE(accepted) << accepted.error().message;
                // Accepted arguments come back with the values they had, neither corrected nor
                // filled up with defaults.
                EXPECT_EQ(*accepted, args);
            }
            for (const auto& outside : outside_of(value.as_object())) {
                SCOPED_TRACE(name + "." + std::string(key) + " = " + json::serialize(outside));
                json::object args = required;
                args[key] = outside;
                // The message names the tool but not the argument, so it is the same text for
                // every value outside.
                EXPECT_EQ(check_args(name, args).error(),
                          (kavro_ai::Error{kavro_ai::ErrorCode::WrongArguments, "Wrong arguments for " + name + "."}));
            }
        }
    }
}

TEST(CheckArgs, TheRulesOfOneCall) {
    struct Case {
        const char* what;
        const char* name;
        const char* args;      ///< JSON text
        const char* accepted;  ///< JSON text, or null when refused
    };
    // Each emoji is four bytes, one code point and two UTF-16 units, so the three ways of counting
    // a length give different answers. 30,000 of them make 60,000 units but 120,000 bytes.
    const std::string astral_30000 = [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "\xF0\x9F\x98\x80";  // U+1F600: two units each
        return s;
    }();
    const std::string text_60000 = "{\"text\":\"" + astral_30000 + "\"}";
    // One emoji more makes 60,002 units and is refused. Counted as code points it would be 30,001,
    // far below the limit.
    const std::string text_60002 = "{\"text\":\"" + astral_30000 + "\xF0\x9F\x98\x80\"}";
    // 3.0 passes as a whole number and 3.5 does not. Colours are checked by length alone, so
    // "abcdefg" passes with its seven characters. Null in place of all arguments counts as an
    // empty object, which fails only where something is required, whereas null for a single
    // argument is refused even when that argument is optional. The long scripts are held as
    // pointers into the strings above, which must outlive this table.
    const Case cases[] = {
        {"an optional argument given as null", "open_editor", R"({"cut":null})", nullptr},
        {"a required argument given as null", "get_cut", R"({"cut":null})", nullptr},
        {"a whole number written with a point", "get_cut", R"({"cut":3.0})", R"({"cut":3.0})"},
        {"a fraction", "get_cut", R"({"cut":3.5})", nullptr},
        {"a number as text", "get_cut", R"({"cut":"3"})", nullptr},
        {"below the range", "get_cut", R"({"cut":0})", nullptr},
        {"above the range", "get_cut", R"({"cut":5001})", nullptr},
        {"the required one missing", "get_cut", R"({})", nullptr},
        {"a colour of seven", "set_captions", R"({"text_color":"#00FF00"})", R"({"text_color":"#00FF00"})"},
        {"seven that are no colour", "set_captions", R"({"glow_color":"abcdefg"})", R"({"glow_color":"abcdefg"})"},
        {"a colour of six", "set_captions", R"({"text_color":"#00FF0"})", nullptr},
        {"a colour of eight", "set_captions", R"({"text_color":"#00FF000"})", nullptr},
        {"a negative bound", "set_captions", R"({"curve":-100})", R"({"curve":-100})"},
        {"an empty query", "search_again", R"({"cut":2,"query":""})", nullptr},
        {"arguments as an array", "get_snapshot", R"([])", nullptr},
        {"arguments as a string", "get_snapshot", R"("cut")", nullptr},
        {"arguments as a number", "open_export", R"(1)", nullptr},
        {"no arguments for a tool without required ones", "open_export", R"(null)", R"({})"},
        {"no arguments for a tool with a required one", "history", R"(null)", nullptr},
        {"the order of the call is kept", "set_transitions", R"({"cut":4,"type":"dissolve","scope":"cut"})",
         R"({"cut":4,"type":"dissolve","scope":"cut"})"},
        {"a choice outside the list", "set_transitions", R"({"scope":"some","type":"x"})", nullptr},
        {"a choice given as a number", "history", R"({"action":1})", nullptr},
        {"a name that is no tool", "delete_everything", R"({})", nullptr},
        {"a name in other letters", "Get_Cut", R"({"cut":1})", nullptr},
        {"a script of 60,000 units", "start_video", text_60000.c_str(), text_60000.c_str()},
        {"a script of 60,002 units", "start_video", text_60002.c_str(), nullptr},
        {"a deeply nested value", "get_cut", R"({"cut":[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = check_args(c.name, parse(c.args));
        if (c.accepted == nullptr) {
            // Has to stop the test here, because error() may be read only when there is no value.
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), (kavro_ai::Error{kavro_ai::ErrorCode::WrongArguments,
                                                    std::string("Wrong arguments for ") + c.name + "."}));
        } else {
            ASSERT_TRUE(got) << got.error().message;
            // Compared as text, so the order of the call and the difference between 3.0 and 3 both
            // count.
            EXPECT_EQ(json::serialize(*got), json::serialize(parse(c.accepted)));
        }
    }
}

// An argument the tool does not have is named with the tool's own, before any other check: a misspelt name is
// what makes the required one look missing.
TEST(CheckArgs, AnArgumentTheToolDoesNotHaveIsNamed) {
    // The refusal quotes the first unknown name in the order of the call: "steps" is named and
    // "all" is not. For "cutt" the required "cut" is missing as well, but the unknown name is
    // reported first. An unknown name given as null is still unknown.
    const struct {
        const char* what;
        const char* name;
        const char* args;
        const char* refusal;
    } cases[] = {
        {"beside the tool's own", "search_again", R"({"cut":2,"query":"sea","x":1})",
         "search_again has no argument \u201cx\u201d: use cut, query."},
        {"in place of a required one", "get_cut", R"({"cutt":2})",
         "get_cut has no argument \u201ccutt\u201d: use cut."},
        {"the first of two", "history", R"({"action":"undo","steps":2,"all":true})",
         "history has no argument \u201csteps\u201d: use action, reply."},
        {"for a tool without arguments", "open_export", R"({"cut":1})",
         "open_export has no argument \u201ccut\u201d: it takes none."},
        {"given as null", "open_editor", R"({"at":null})", "open_editor has no argument \u201cat\u201d: use cut."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_args(c.name, parse(c.args)).error(),
                  (kavro_ai::Error{kavro_ai::ErrorCode::WrongArguments, c.refusal}));
    }
    EXPECT_EQ(unlisted_argument("open_export", json::value(), parse(R"({"cut":1})")),
              "open_export has no argument \u201ccut\u201d: it takes none.")
        << "a schema that is no object lists nothing";
    // Arguments that are no object have no names to compare, so there is nothing to report here;
    // check_args refuses an array with its general message. Index 1 is get_cut.
    EXPECT_EQ(unlisted_argument("get_cut", SPECS->at(1).at("inputSchema"), parse(R"([1])")), std::nullopt);
}

TEST(CheckArgs, AMegabyteStringIsRefusedWhereverItGoes) {
    // 1 << 20 is 1,048,576 characters.
    const json::string huge(1 << 20, 'x');
    // A pool of valid values for several tools. The loop below picks those whose names the tool
    // has, because an unknown name would be refused before the long text was looked at.
    const json::object all{{"cut", 1}, {"scope", "all"}, {"type", "dissolve"}, {"query", "q"}, {"action", "undo"}};
    for (const auto& [name, key] : std::vector<std::pair<std::string, std::string>>{
             {"search_again", "query"}, {"start_video", "text"}, {"set_transitions", "type"}, {"history", "action"}}) {
        SCOPED_TRACE(name);
        // The tool's own arguments only, so that the long text is what is refused.
        json::object args;
        for (const auto& e : *SPECS) {
            if (e.at("name") != json::value(name)) continue;
            for (const auto& p : e.at("inputSchema").at("properties").as_object()) {
                if (const auto* v = all.if_contains(p.key())) args[p.key()] = *v;
            }
        }
        // Shows that the remaining arguments are valid, so the refusal below can be put down to
        // the long text.
        EXPECT_TRUE(check_args(name, args)) << "without the long text it passes";
        // Replaces the valid value, or for start_video adds "text", which the pool does not hold.
        args[key] = huge;
        EXPECT_FALSE(check_args(name, args));
    }
}

TEST(ToolTimeout, LongToolsWaitLonger) {
    // Names are compared exactly: a capital letter or a trailing space gives the default of 30, as
    // do an empty and an unknown name, none of which is an error here.
    const std::pair<const char*, long> cases[] = {{"set_trailer", 120},
                                                  {"search_again", 300},
                                                  {"review_video", 330},
                                                  {"get_cut", 30},
                                                  {"Set_trailer", 30},
                                                  {"set_trailer ", 30},
                                                  {"", 30},
                                                  {"no_such_tool", 30}};
    for (const auto& [name, seconds] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tool_timeout(name).count(), seconds);
    }
}

}  // namespace tools_test
