#include "kavro_core/edits/keys.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace kavro_core;
using kavro_test::object;
using kavro_test::parsed;

namespace {

// The shifted keys as compact text, "none" when nothing came back.
std::string shifted(std::string_view keys, double delta) {
    json::Value v = parsed(keys);
    auto out = edits::shift_keys(&v, delta);
    return out ? json::to_text(*out) : "none";
}

}  // namespace

TEST(ShiftKeys, MovesEveryKeyframeTime) {
    struct Case {
        std::string_view keys;
        double delta;
        std::string_view expected;
    };
    const Case cases[] = {
        // A start trim 2 s later: keyframes before the new start stay in the list.
        {R"({"scale":[{"t":1,"v":1},{"t":5,"v":2,"ease":"in"}]})", 2,
         R"({"scale":[{"t":-1.0,"v":1},{"t":3.0,"v":2,"ease":"in"}]})"},
        {R"({"x":[{"t":1.5}],"y":[{"t":0}]})", -0.5, R"({"x":[{"t":2.0}],"y":[{"t":0.5}]})"},
        // Keyframes without a numeric time and elements that are not keyframes are copied as they are.
        {R"({"x":[{"v":1},{"t":"1"},3,{"t":null},{"t":4}]})", 1, R"({"x":[{"v":1},{"t":"1"},3,{"t":null},{"t":3.0}]})"},
        // A member that is not an array becomes empty; nothing is dropped yet.
        {R"({"x":{"t":1},"y":[],"z":[{"t":2}]})", 1, R"({"x":[],"y":[],"z":[{"t":1.0}]})"},
        // Delta 0 gives the object back untouched, whole times and odd members included.
        {R"({"x":{"t":1},"y":[],"z":[{"t":2}]})", 0, R"({"x":{"t":1},"y":[],"z":[{"t":2}]})"},
        {R"({"x":[{"t":1e308}]})", -1e308, R"({"x":[{"t":null}]})"},
        {"[1]", 1, "none"},
        {"null", 1, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(shifted(c.keys, c.delta), c.expected);
    }
    EXPECT_FALSE(edits::shift_keys(nullptr, 1).has_value());
}

TEST(SetKeys, StoresOnlyPropertiesWithKeyframes) {
    struct Case {
        std::string_view extra;
        std::optional<std::string_view> keys;
        std::string_view expected;
    };
    const Case cases[] = {
        {R"({"a":1,"keys":{"x":[{"t":1}]},"b":2})", R"({"x":[{"t":0.5}],"y":[]})",
         R"({"a":1,"keys":{"x":[{"t":0.5}]},"b":2})"},
        {R"({"a":1})", R"({"x":[{"t":1}],"y":{"t":2}})", R"({"a":1,"keys":{"x":[{"t":1}]}})"},
        // Removing moves the last kept key into the gap.
        {R"({"keys":{"x":[{"t":1}]},"b":2,"c":3})", R"({"x":[],"y":[]})", R"({"c":3,"b":2})"},
        {R"({"keys":{"x":[{"t":1}]},"b":2,"c":3})", std::nullopt, R"({"c":3,"b":2})"},
        {R"({"b":2})", std::nullopt, R"({"b":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        json::Kept extra = object(c.extra);
        std::optional<json::Object> keys;
        if (c.keys) keys = object(*c.keys);
        edits::set_keys(extra, std::move(keys));
        EXPECT_EQ(json::to_text(extra), c.expected);
    }
}
