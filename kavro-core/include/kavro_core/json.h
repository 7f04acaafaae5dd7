// The project document's JSON conventions: number form, text output, strict-read errors and typed member reads.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

/// Where a JSON tree allocates: the default heap, or a resource shared by a whole tree (a monotonic
/// resource makes building and freeing a large written document cheap).
using Storage = boost::json::storage_ptr;

/// The keys of a record's JSON object that the record does not declare, in the order they were met.
using Kept = boost::json::object;

/// The one message of a failed strict read or parse.
struct ReadError {
    std::string message;
    bool operator==(const ReadError&) const = default;
};

template <class T>
using Read = tl::expected<T, ReadError>;

// ---- Numbers ----------------------------------------------------------------------------------

/// The document's number form: a whole number below 2^53 in magnitude becomes a JSON integer (-0 as 0),
/// any other finite number a floating-point number, and NaN or an infinity `null`.
[[nodiscard]] Value num(double x);

/// Like `num`, with the bound 9e15 for integers; used by code that fills JSON trees by hand.
[[nodiscard]] Value num_value(double x);

/// Appends the shortest text that reads back as exactly `x`, always with a decimal point or an exponent
/// ("2.0", "0.1", "1e21", "1.5e-7"). `x` must be finite.
void append_double(std::string& out, double x);

// ---- Text -------------------------------------------------------------------------------------

/// Nesting limit of every parse.
inline constexpr int MAX_DEPTH = 128;

/// Parses one JSON value from text. Fails with the parser's message on a syntax error, invalid UTF-8,
/// trailing text or nesting deeper than MAX_DEPTH.
[[nodiscard]] Read<Value> parse(std::string_view text);

/// Compact text of a value (no spaces). Non-finite floating-point numbers are printed as `null`.
[[nodiscard]] std::string to_text(const Value& v);

/// Indented text of a value: two spaces per level, `"key": value`, empty containers as `[]` and `{}`.
[[nodiscard]] std::string to_pretty(const Value& v);

/// Appends the quoted, escaped form of a string.
void append_quoted(std::string& out, std::string_view s);

// ---- Strict reads -----------------------------------------------------------------------------

/// How the reader names a value it did not expect: "string \"x\"", "integer `3`", "floating point `1.5`",
/// "boolean `true`", "null", "sequence", "map".
[[nodiscard]] std::string describe(const Value& v);

[[nodiscard]] ReadError wrong_type(const Value& found, std::string_view expected);
[[nodiscard]] ReadError missing_field(std::string_view key);
[[nodiscard]] ReadError duplicate_field(std::string_view key);
/// "unknown variant `{text}`, expected {variants}" with the variants in backquotes: one as is, two joined
/// by "or", more as "one of `a`, `b`, `c`".
[[nodiscard]] ReadError unknown_variant(std::string_view text, std::initializer_list<std::string_view> variants);
[[nodiscard]] ReadError invalid_length(std::size_t n, std::string_view expected);

/// Any JSON number as a 64-bit float; anything else fails expecting "f64".
[[nodiscard]] Read<double> read_f64(const Value& v);
/// A JSON string; anything else fails expecting "a string".
[[nodiscard]] Read<std::string> read_string(const Value& v);
/// A JSON boolean; anything else fails expecting "a boolean".
[[nodiscard]] Read<bool> read_bool(const Value& v);
/// A JSON array (copied); anything else fails expecting "a sequence".
[[nodiscard]] Read<Array> read_array(const Value& v);
/// A whole JSON number that fits `uint32_t`; anything else fails expecting "u32".
[[nodiscard]] Read<std::uint32_t> read_u32(const Value& v);
/// A JSON array of strings; fails expecting "a sequence" or, for an element, "a string".
[[nodiscard]] Read<std::vector<std::string>> read_strings(const Value& v);

// ---- Lenient lookups --------------------------------------------------------------------------

/// The number of one key of an object, or none when absent or not a JSON number.
[[nodiscard]] std::optional<double> num_of(const Object& o, std::string_view key);
/// The text of one key of an object, or none when absent or not a JSON string.
[[nodiscard]] std::optional<std::string_view> str_of(const Object& o, std::string_view key);
/// True only when the key holds the JSON value `true`.
[[nodiscard]] bool flag_of(const Object& o, std::string_view key);
/// The number a JSON value holds, or none.
[[nodiscard]] std::optional<double> as_number(const Value& v);

/// A number as an unsigned count: fractions are truncated, 0 and below (and NaN) give 0, 2^64 and above
/// saturate at the largest count.
[[nodiscard]] std::uint64_t to_count(double x);

/// Rounds to the microsecond: floor(t * 1e6 + 0.5) / 1e6.
[[nodiscard]] double round_us(double t);

// ---- Object edits -----------------------------------------------------------------------------

/// Sets a key: a present key keeps its place, an absent one is appended.
void set(Object& o, std::string_view key, Value v);
/// Removes a key, moving the object's last key into its place. Returns whether the key was present.
bool remove(Object& o, std::string_view key);

}  // namespace kavro_core::json
