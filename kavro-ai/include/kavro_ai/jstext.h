#pragma once
// Text helpers of the prompts and tool answers: lengths are UTF-16 code units throughout, white space is the
// script-engine set, and numbers print as a script engine prints them.

#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_ai::jstext {

/// A number as plain digits: whole values without a point (3, not 3.0; -0 as 0), others as the shortest decimal
/// that reads back the same, never an exponent (1e21 prints 1 and 21 zeros). "NaN", "inf", "-inf".
[[nodiscard]] std::string num(double x);

/// The longest prefix of whole characters at most `limit` UTF-16 units long; nothing is appended.
[[nodiscard]] std::string slice(std::string_view text, std::size_t limit);

/// The text on one line: each run of white space one space, none at either end; then cut to `limit` units.
[[nodiscard]] std::string one(std::string_view text, std::size_t limit);

/// Compact JSON text of a value, members in their stored order; a float keeps its point (3.0).
[[nodiscard]] std::string stringify(const boost::json::value& value);

/// True exactly for the script engine's white space: U+0009–U+000D, U+0020, U+00A0, U+1680, U+2000–U+200A,
/// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
[[nodiscard]] bool is_js_space(char32_t c);

/// The words of a text: the pieces between `is_js_space` characters, empty pieces dropped; views into `text`.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);

}  // namespace kavro_ai::jstext
