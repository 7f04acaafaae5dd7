// Helpers of the kavro-render tests: JSON from text, parsed by kavro-core's test support.
#pragma once

#include "support/json_text.h"

#include "kavro_core/json.h"

#include <string>
#include <string_view>

namespace kavro_render::test {

namespace json = kavro_core::json;

/// Parses a JSON value; a bad text in a test is a test bug and fails the test.
inline json::Value jv(std::string_view text) { return kavro_test::parsed(text); }

/// Parses a JSON object; any other text fails the test.
inline json::Object jo(std::string_view text) { return kavro_test::object(text); }

/// The compact text of a value, for exact comparisons of key order and number form.
inline std::string text_of(const json::Value& v) { return json::to_text(v); }
inline std::string text_of(const json::Object& o) { return json::to_text(json::Value(o)); }

}  // namespace kavro_render::test
