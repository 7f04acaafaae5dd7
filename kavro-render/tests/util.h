// Helpers of the kavro-render tests: JSON from text.
#pragma once

#include "kavro_core/json.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kavro_render::test {

namespace json = kavro_core::json;

/// Parses a JSON value; a bad text in a test is a test bug and fails loudly.
inline json::Value jv(std::string_view text) {
    auto v = json::parse(text);
    if (!v) ADD_FAILURE() << "bad JSON in test: " << v.error().message << " in " << text;
    return v ? *v : json::Value();
}

/// Parses a JSON object.
inline json::Object jo(std::string_view text) {
    json::Value v = jv(text);
    return v.is_object() ? v.get_object() : json::Object{};
}

/// The compact text of a value, for exact comparisons of key order and number form.
inline std::string text_of(const json::Value& v) { return json::to_text(v); }
inline std::string text_of(const json::Object& o) { return json::to_text(json::Value(o)); }

}  // namespace kavro_render::test
