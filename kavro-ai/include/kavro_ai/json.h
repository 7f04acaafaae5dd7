#pragma once
// From a model's text to a checked structured answer: find the JSON in prose or a fenced block, drop the nulls a
// model writes for optional members, check the value against the request's schema in readable sentences, and word
// the follow-up request that shows the model what it got wrong.

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_ai::json {

/// A JSON number as a double (whole numbers of either sign too); none for any other value.
[[nodiscard]] std::optional<double> number_of(const boost::json::value& v);

/// Every breach of `schema` by `value`, each a sentence beginning with the value's path ("$.phrases[3].keywords
/// should be array"); empty when it passes. The check is `kavro_core::json_schema::every_breach`, the keywords it
/// claims read as the standard reads them; other keywords are ignored.
[[nodiscard]] std::vector<std::string> validate_at(const boost::json::value& value, const boost::json::value& schema,
                                                   std::string_view path);

/// The request first sent, followed by the model's previous answer (cut to 2,000 units), its first five errors
/// ("no JSON found" when none are given) and the schema to match.
[[nodiscard]] std::string repair_prompt(std::string_view prompt, const boost::json::value& schema,
                                        std::string_view answer, const std::vector<std::string>& errors);

/// The value without members the schema lists as optional properties whose value is null, at every level the
/// schema's "properties" and "items" reach.
[[nodiscard]] boost::json::value prune_nulls(const boost::json::value& value, const boost::json::value& schema);

/// "object" or "array" when the schema's top-level "type" is one of them.
[[nodiscard]] std::optional<std::string> top_kind(const boost::json::value& schema);

/// The first JSON object or array in a model's text (of kind `want` when given): the whole text, then each fenced
/// block, then bracket spans in order of their start. At most 25 spans are parsed; the text is cut to 2,000,000
/// UTF-16 units first. None when no JSON is found.
[[nodiscard]] std::optional<boost::json::value> extract_first_json(std::string_view text,
                                                                   const std::optional<std::string>& want);

/// The bracket spans of a text as (first byte, last byte) pairs, enclosing spans before those inside them.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> json_spans(std::string_view text);

// ---- Schemas per provider ---------------------------------------------------------------------

/// The strict structured-output form: every object closed ("additionalProperties": false, explicit "required");
/// with `strict` every property required and the optional ones made to accept null; `nullable` makes this level
/// accept null. Only "type", "description", "enum", "properties", "required" and "items" are kept.
[[nodiscard]] boost::json::object convert(const boost::json::value& schema, bool strict, bool nullable);

/// The schema unchanged except that every object with properties requires all of them and admits no others.
[[nodiscard]] boost::json::value codex_strict_schema(const boost::json::value& schema);

/// The subset a Gemini request takes: upper-case type names; "description", "enum", "properties", "required",
/// "items".
[[nodiscard]] boost::json::object to_gemini_schema(const boost::json::value& schema);

/// Only the top level: "type", "required" and each property's "type".
[[nodiscard]] boost::json::object shallow_schema(const boost::json::value& schema);

}  // namespace kavro_ai::json
