#pragma once
// What the files of the tools' list share: the schema of one typed argument or of a choice of words, and the list
// entries screen_tools.cpp adds.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "kavro_core/model.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace kavro_editor::mcp::tools::detail {

/// An argument of JSON type `type`, with its description when one is given.
[[nodiscard]] boost::json::object typed(std::string_view type, std::string_view description = {});
/// A string argument that takes one of `values`, with its description when one is given.
[[nodiscard]] boost::json::object choice(std::initializer_list<std::string_view> values,
                                         std::string_view description = {});

/// A number argument of JSON type `type` ("number" or "integer") that takes only values from `least` to `most`
/// (either may be none), kept as "minimum" and "maximum": the bounds the clients read and the check holds them to.
[[nodiscard]] boost::json::object ranged(std::string_view type, std::optional<double> least, std::optional<double> most,
                                         std::string_view description = {});
/// The greatest count, index or id a whole number argument names: the most an unsigned 32-bit number holds.
inline constexpr double MOST_WHOLE = 4294967295.0;
/// A count, an index or an id: a whole number from 0 to `most`.
[[nodiscard]] boost::json::object whole(std::string_view description = {}, double most = MOST_WHOLE);
/// A text that names something (an id, a label, a layer): not empty, not only blanks, no control characters.
[[nodiscard]] boost::json::object word(std::string_view description = {});
/// A text of the form `pattern` (one of the patterns below).
[[nodiscard]] boost::json::object formed(std::string_view pattern, std::string_view description = {});
/// A list of `items`, of `least` items at least and `most` at most when given.
[[nodiscard]] boost::json::object list_of(boost::json::object items, std::optional<double> least = std::nullopt,
                                          std::optional<double> most = std::nullopt, std::string_view description = {});
/// An object of exactly these keys (none of them required unless named).
[[nodiscard]] boost::json::object shape(boost::json::object properties,
                                        std::initializer_list<std::string_view> required = {},
                                        std::string_view description = {});

/// The forms of texts, as their schemas publish them (ECMAScript patterns, read by the one schema check) and as the
/// check's refusals say them in words. A name holds no control character (C0, DEL, C1) and none of the characters
/// that turn the direction of the text around it.
inline constexpr std::string_view COLOUR_PATTERN = "^\\s*#[0-9A-Fa-f]{6}\\s*$";
inline constexpr std::string_view NAME_PATTERN =
    "^[^\\x00-\\x1F\\x7F-\\x9F\\u061C\\u200E\\u200F\\u202A-\\u202E\\u2066-\\u2069]*$";
inline constexpr std::string_view WORDS_PATTERN = "^[^\\x00-\\x09\\x0B\\x0C\\x0E-\\x1F\\x7F]*$";
inline constexpr std::string_view SOME_PATTERN = "\\S";
inline constexpr std::string_view WORD_PATTERN = "^[^\\x00-\\x1F\\x7F]*[^\\s\\x00-\\x1F\\x7F][^\\x00-\\x1F\\x7F]*$";

/// The latest time on a timeline an argument may name, in seconds: the latest a kept clip reaches.
inline constexpr double LATEST_TIME = kavro_core::model::LATEST_END;

/// The languages captions are heard and kept in, by their two-letter codes, in the order they are offered.
inline constexpr std::string_view CAPTION_LANGUAGES[] = {"en", "ur", "hi", "ar", "pa", "bn", "fa", "ps", "tr", "id",
                                                         "ms", "es", "pt", "fr", "de", "it", "ru", "zh", "ja", "ko"};

/// The words a schema's bounds or list read as in a description: "1–36", "-0.5 … 0.5", "at least 16",
/// "off|shortcuts|all". Empty when it has none.
[[nodiscard]] std::string range_words(const boost::json::object& schema);
/// `text` with each "${path}" written as `range_words` of the property at `path` of `properties` ("size",
/// "pointer.size", "zooms[].scale"); a path that names no property is left as it is.
[[nodiscard]] std::string with_ranges(std::string_view text, const boost::json::object& properties);

/// Every tool's entry, bounds and all, in the order of `tools::list`.
[[nodiscard]] boost::json::array table();
/// The direct editing tools' entries, in the order of `direct::list`.
[[nodiscard]] boost::json::array direct_table();

/// The interface tools that give input as a person would, in their list order after the screenshot.
void add_input_tools(boost::json::array& out);
/// The tools that record the screen and style recordings, in their list order after select.
void add_recording_tools(boost::json::array& out);

}  // namespace kavro_editor::mcp::tools::detail
