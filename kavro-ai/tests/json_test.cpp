#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "kavro_ai/json.h"
#include "kavro_ai/jstext.h"

namespace json_test {

namespace bj = boost::json;
using namespace kavro_ai;

bj::value parse(std::string_view text) { return bj::parse(text); }

TEST(JsText, NumbersSlicesAndOneLine) {
    const std::pair<double, const char*> numbers[] = {{3, "3"},
                                                      {-0.0, "0"},
                                                      {2.5, "2.5"},
                                                      {1e20, "100000000000000000000"},
                                                      {1e21, "1000000000000000000000"},
                                                      {0.1 + 0.2, "0.30000000000000004"},
                                                      {-7.5, "-7.5"},
                                                      {0.000001, "0.000001"}};
    for (const auto& [x, text] : numbers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jstext::num(x), text);
    }
    EXPECT_EQ(jstext::num(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(jstext::num(-std::numeric_limits<double>::infinity()), "-inf");

    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(jstext::slice("abc", 0), "");
    EXPECT_EQ(jstext::slice("abc", 5), "abc");
    EXPECT_EQ(jstext::slice(std::string(299, 'a') + emoji, 300), std::string(299, 'a'));
    EXPECT_EQ(jstext::slice(std::string(299, 'a') + emoji, 301), std::string(299, 'a') + emoji);
    EXPECT_EQ(jstext::slice("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xC3\xA9");

    EXPECT_EQ(jstext::one("  a \n\t b  ", 10), "a b");
    EXPECT_EQ(jstext::one(" \t\n ", 10), "");
    // No-break space, line separator and BOM are white space; NEL and the zero-width space are not.
    EXPECT_EQ(jstext::one("a\u00A0b\u2028c\uFEFFd", 20), "a b c d");
    EXPECT_EQ(jstext::one("a\u0085b\u200Bc", 20), "a\u0085b\u200Bc");

    bj::object o;
    o["b"] = 1;
    o["a"] = 3.0;
    o["t"] = "x\ny/\u00e9";
    EXPECT_EQ(jstext::stringify(o), "{\"b\":1,\"a\":3.0,\"t\":\"x\\ny/\u00e9\"}");
}

TEST(ValidateAt, EveryBreachIsASentenceWithItsPath) {
    struct Case {
        const char* what;
        const char* value;
        const char* schema;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"a fraction where a whole number goes", "5.5", R"({"type":"integer","minimum":10})", {"$ should be integer"}},
        {"below the minimum", "5", R"({"type":"integer","minimum":10})", {"$ should be \u2265 10"}},
        {"bounds print as numbers",
         "[3, 200]",
         R"({"items":{"maximum":2.5},"maxItems":1})",
         {"$ should have at most 1 items", "$[0] should be \u2264 2.5", "$[1] should be \u2264 2.5"}},
        {"a whole bound written with a point", "101", R"({"maximum":100.0})", {"$ should be \u2264 100"}},
        {"missing, then not allowed",
         R"({"x":1})",
         R"({"type":"object","required":["a","b"],"properties":{"a":{},"b":{}},"additionalProperties":false})",
         {"$.a is missing", "$.b is missing", "$.x is not allowed"}},
        {"an enum value inside an array never matches",
         R"("a")",
         R"({"enum":[["a"]]})",
         {R"($ should be one of [["a"]])"}},
        {"an integer equals the same number with a point, as the standard compares", "1", R"({"enum":[1.0]})", {}},
        {"a list of kinds", "3", R"({"type":["string","null"]})", {"$ should be string or null"}},
        {"keywords the tool tables use too",
         R"({"name":"ab","at":0})",
         R"({"properties":{"name":{"minLength":3,"pattern":"^a"},"at":{"exclusiveMinimum":0}}})",
         {"$.name should have at least 3 characters", "$.at should be > 0"}},
        {"a schema that is false", R"({"a":1})", R"({"properties":{"a":false}})", {"$.a is not allowed"}},
        {"a nested path",
         R"({"phrases":[{},{},{},{"keywords":"x"}]})",
         R"({"properties":{"phrases":{"items":{"properties":{"keywords":{"type":"array"}}}}}})",
         {"$.phrases[3].keywords should be array"}},
        {"a wrong kind hides what lies below",
         R"({"a":"x"})",
         R"({"type":"array","minItems":3})",
         {"$ should be array"}},
        {"passes", R"({"a":[1,2]})", R"({"type":"object","properties":{"a":{"type":"array","minItems":2}}})", {}},
        {"five point zero counts as a whole number", "5.0", R"({"type":"integer"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(json::validate_at(parse(c.value), parse(c.schema), "$"), c.errors);
    }
}

TEST(ExtractFirstJson, FindsTheAnswerInAModelsText) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> want;
        const char* expected;  ///< JSON text, or null for none
    };
    std::string thirty_broken;
    for (int i = 0; i < 30; ++i) thirty_broken += "{x} ";
    const Case cases[] = {
        {"a fenced block after prose", "Here it is:\n```json\n{\"a\":1}\n```", std::nullopt, R"({"a":1})"},
        {"an object with a closing remark", "{\"a\":1} hope that helps", std::nullopt, R"({"a":1})"},
        {"the first of two objects", "{\"a\":1} and {\"b\":2}", std::nullopt, R"({"a":1})"},
        {"the inner array when an array is wanted", "{\"list\":[1,2]}", std::string("array"), "[1,2]"},
        {"the object itself when an object is wanted", "{\"list\":[1,2]}", std::string("object"), R"({"list":[1,2]})"},
        {"a bare number", "42", std::nullopt, nullptr},
        {"a bare string", "\"text\"", std::nullopt, nullptr},
        {"an unclosed array", "[1, 2", std::nullopt, nullptr},
        {"braces inside strings", R"(so {"a":"}","b":"\"}"} ok)", std::nullopt, R"({"a":"}","b":"\"}"})"},
        {"thirty spans that do not parse, then one that does", thirty_broken + "{\"ok\":true}", std::nullopt, nullptr},
        {"only white space", " \n\t ", std::nullopt, nullptr},
        {"deep nesting is refused, not followed", std::string(100000, '[') + std::string(100000, ']'), std::nullopt,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = json::extract_first_json(c.text, c.want);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << bj::serialize(*got);
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, parse(c.expected));
        }
    }
}

TEST(RepairPrompt, ShowsTheAnswerItsErrorsAndTheSchema) {
    const auto schema = parse(R"({"type":"array"})");
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; ++i) eight.push_back("e" + std::to_string(i));
    EXPECT_EQ(json::repair_prompt("Plan it.", schema, "{}", eight),
              "Plan it.\n\nYour previous answer was not valid JSON for the required schema (e1; e2; e3; e4; e5).\n"
              "Previous answer:\n{}\n\nReturn only valid JSON that matches this JSON Schema, with no other text:\n"
              "{\"type\":\"array\"}");
    const std::string long_answer(2001, 'x');
    const std::string p = json::repair_prompt("P", schema, long_answer, {});
    EXPECT_NE(p.find("(no JSON found)"), std::string::npos);
    EXPECT_NE(p.find(std::string(2000, 'x') + "\u2026\n"), std::string::npos);
    EXPECT_EQ(p.find(std::string(2001, 'x')), std::string::npos);
}

TEST(PruneNulls, OnlyOptionalListedNullsGo) {
    const auto schema = parse(
        R"({"type":"object","required":["c"],"properties":{"a":{},"b":{},"c":{},"list":{"items":{"properties":{"z":{}}}}}})");
    EXPECT_EQ(
        json::prune_nulls(parse(R"({"a":null,"b":null,"c":null,"other":null,"list":[{"z":null,"y":1}]})"), schema),
        parse(R"({"c":null,"other":null,"list":[{"y":1}]})"));
    EXPECT_EQ(json::top_kind(schema), "object");
    EXPECT_EQ(json::top_kind(parse(R"({"type":"string"})")), std::nullopt);
    EXPECT_EQ(json::top_kind(parse(R"({"type":["array"]})")), std::nullopt);
}

}  // namespace json_test
