/*
 * Checks how one JSON schema is rewritten into the forms that different model providers accept.
 * convert takes the schema, a strict flag and a nullable flag; the codex, gemini and shallow
 * functions each apply rules of their own. Every case sets a finished conversion beside the
 * expected JSON, and input that is not a schema is covered as well.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "kavro_ai/json.h"

namespace schemas_test {

namespace bj = boost::json;
using namespace kavro_ai::json;

// Compared as text, so that the order of members counts.
std::string text(const bj::value& v) { return bj::serialize(v); }
// Parsing and serializing again removes differences of spacing and number format between a literal
// and a result, while the order of members survives.
std::string text_of(std::string_view json) { return bj::serialize(bj::parse(json)); }

TEST(SchemaConversion, EachProvidersForm) {
    // One required and one optional property, which is the difference that strict mode has to deal
    // with.
    const auto two = bj::parse(
        R"({"type":"object","properties":{"a":{"type":"string"},"b":{"type":"integer","minimum":1}},"required":["a"]})");
    struct Case {
        const char* what;
        // Holds a result and not an input, so every conversion has already run when the loop
        // starts.
        bj::value got;
        const char* expected;
    };
    // In strict mode b joins "required", so its type becomes ["integer","null"] to let the model
    // still leave it out; its minimum is dropped. A nullable enum needs null in both the type and
    // the list, but a null already listed is not added twice. Codex keeps "minimum", appends its
    // two members at the end and leaves nested items open. Gemini also rewrites nested items.
    // Shallow puts "type" first, cuts the items out of "phrases" and turns the non-object "x" into
    // {}.
    const Case cases[] = {
        {"strict: every property required, the optional one nullable", convert(two, true, false),
         R"({"type":"object","additionalProperties":false,"properties":{"a":{"type":"string"},"b":{"type":["integer","null"]}},"required":["a","b"]})"},
        {"not strict", convert(two, false, false),
         R"({"type":"object","additionalProperties":false,"properties":{"a":{"type":"string"},"b":{"type":"integer"}},"required":["a"]})"},
        {"a nullable choice", convert(bj::parse(R"({"type":"string","enum":["x","y"]})"), false, true),
         R"({"type":["string","null"],"enum":["x","y",null]})"},
        {"a choice that holds null already", convert(bj::parse(R"({"enum":["x",null]})"), false, true),
         R"({"enum":["x",null]})"},
        {"an object without properties", convert(bj::parse(R"({"type":"object"})"), true, false),
         R"({"type":"object","additionalProperties":false,"properties":{},"required":[]})"},
        {"items are never nullable; their optional members are",
         convert(bj::parse(R"({"type":"array","items":{"type":"object","properties":{"k":{"type":"string"}}}})"), true,
                 false),
         R"({"type":"array","items":{"type":"object","additionalProperties":false,"properties":{"k":{"type":["string","null"]}},"required":["k"]}})"},
        {"not a schema", convert(bj::parse("3"), true, true), "{}"},
        {"codex keeps every other member",
         codex_strict_schema(bj::parse(
             R"({"description":"d","properties":{"n":{"type":"number","minimum":0}},"type":"object","items":{"type":"object"}})")),
         R"({"description":"d","properties":{"n":{"type":"number","minimum":0}},"type":"object","items":{"type":"object"},"required":["n"],"additionalProperties":false})"},
        {"codex: no properties, nothing closed", codex_strict_schema(bj::parse(R"({"type":"object"})")),
         R"({"type":"object"})"},
        {"codex: not a schema", codex_strict_schema(bj::parse("[1]")), "[1]"},
        {"gemini drops null", to_gemini_schema(bj::parse(R"({"type":"null"})")), "{}"},
        {"gemini upper-cases and drops what it does not take",
         to_gemini_schema(bj::parse(
             R"({"type":"array","minItems":1,"additionalProperties":false,"items":{"type":"string","minimum":2}})")),
         R"({"type":"ARRAY","items":{"type":"STRING"}})"},
        {"shallow keeps the top level",
         shallow_schema(bj::parse(
             R"({"required":["phrases"],"type":"object","properties":{"phrases":{"type":"array","items":{"type":"object"}},"x":1}})")),
         R"({"type":"object","required":["phrases"],"properties":{"phrases":{"type":"array"},"x":{}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides go through the same serializer, so a failure prints two lines of JSON that
        // can be compared directly.
        EXPECT_EQ(text(c.got), text_of(c.expected));
    }
}

}  // namespace schemas_test
