// JSON text for tests: values and objects parsed in a line, and the keys of an object in their order.
#pragma once

#include "kavro_core/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kavro_test {

/// The value the text holds; text that does not parse fails the test and gives null.
inline kavro_core::json::Value parsed(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : kavro_core::json::Value();
}

/// The object the text holds; any other text fails the test and gives an empty object.
inline kavro_core::json::Object object(std::string_view text) {
    kavro_core::json::Value v = parsed(text);
    EXPECT_TRUE(v.is_object()) << text;
    return v.is_object() ? std::move(v.get_object()) : kavro_core::json::Object();
}

/// The keys of an object in their order, joined by commas: "id,kind,start".
inline std::string keys_of(const kavro_core::json::Object& o) {
    std::string out;
    for (const auto& kv : o) {
        if (!out.empty()) out += ",";
        out += std::string_view(kv.key());
    }
    return out;
}

}  // namespace kavro_test
