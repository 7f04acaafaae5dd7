// The project document's JSON conventions: number form, text output, strict-read errors and typed member reads.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kavro_core/json/shared.h"

namespace kavro_core::json {

/// The one message of a failed strict read or parse.
struct ReadError {
    std::string message;
    /// The text was refused for its size or for the memory its tree would take, not for what it says.
    bool too_large = false;
    /// The text is JSON, but holds a number beyond the largest double.
    bool huge_number = false;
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

/// What reading one text from outside (a service's answer, a file another program may have written) may cost.
struct Bounds {
    /// The longest text read; a longer one is refused before any of it is parsed.
    std::size_t max_bytes = 0;
    /// The most memory the tree and the parse's own stack may take, in bytes; 0: `MEMORY_PER_BYTE` × `max_bytes`,
    /// and at least `MIN_MEMORY`.
    /// A text whose tree would take more is refused as soon as the parse reaches that point.
    std::size_t max_memory = 0;
};

/// The memory bound of `Bounds` per byte of its size bound. A tree of objects and strings takes some three to five
/// times its text; a long list of one-digit numbers some twenty-four, and is refused at a third of the size bound.
inline constexpr std::size_t MEMORY_PER_BYTE = 8;
/// The least memory bound when none is given: the parse's stack alone starts at 384 bytes.
inline constexpr std::size_t MIN_MEMORY = 64 << 10;

/// Parses as `parse` does within `bounds`. A text over the size bound fails with "the text is {n} bytes, more than
/// the {max} read here"; one whose tree would take more than the memory bound with "the text would take more than
/// the {max} bytes of memory allowed here". Either sets `ReadError::too_large`.
[[nodiscard]] Read<Value> parse(std::string_view text, const Bounds& bounds);

/// Texts of this many bytes and more are parsed by `parse` as `parse_split(text, SPLIT_BYTES / 8)`.
inline constexpr std::size_t SPLIT_BYTES = 8 << 20;

/// Parses as `parse` does, with the same value or the same error, and the elements of each list at the top level
/// of an object whose text is `list_bytes` long or longer on several threads at once. A large project is mostly
/// such lists (cuts, words, layers): its tree is some five times the size of its text, built of millions of small
/// blocks, and allocating and first touching that memory dominated opening it. Anything unusual about the text
/// (a syntax error anywhere, a repeated top-level key, a too deep nesting) is parsed again whole.
[[nodiscard]] Read<Value> parse_split(std::string_view text, std::size_t list_bytes);
/// The same within `bounds`, as the bounded `parse` does (which parses a text of `SPLIT_BYTES` or more so): the
/// pieces' trees together are held to the memory bound, and a text over it is refused whichever way it is read.
[[nodiscard]] Read<Value> parse_split(std::string_view text, std::size_t list_bytes, const Bounds& bounds);

/// Compact text of a value (no spaces). Non-finite floating-point numbers are printed as `null`.
[[nodiscard]] std::string to_text(const Value& v);

/// The compact text of a value given in pieces, byte for byte what `to_text` makes, without ever holding all of it:
/// each `read` writes the next bytes. The value must outlive the writer and stay unchanged meanwhile.
class TextPieces {
  public:
    explicit TextPieces(const Value& v) : root_(&v) {}
    /// Copies up to `n` next bytes of the text to `out`; how many, 0 once the text was given whole.
    std::size_t read(char* out, std::size_t n);

  private:
    struct Frame {
        const Value* container;
        std::size_t next;
    };
    // Appends the next part of the text to `pending_`; false when nothing is left.
    bool more();
    void open(const Value& v);

    const Value* root_;
    bool started_ = false;
    std::vector<Frame> stack_;
    std::string pending_;
    std::size_t given_ = 0;
};

/// The length in bytes of `to_text(v)`, found without making the text.
[[nodiscard]] std::size_t text_length(const Value& v);

/// Indented text of a value: two spaces per level, `"key": value`, empty containers as `[]` and `{}`.
[[nodiscard]] std::string to_pretty(const Value& v);
/// The same for an object (kept keys print as they are, without a copy).
[[nodiscard]] std::string to_text(const Object& o);
[[nodiscard]] std::string to_pretty(const Object& o);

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
/// The same for kept keys, answered from their summary when they hold no such key.
[[nodiscard]] inline std::optional<double> num_of(const Kept& o, std::string_view key) {
    return o.may_hold(key) ? num_of(o.get(), key) : std::nullopt;
}
[[nodiscard]] inline std::optional<std::string_view> str_of(const Kept& o, std::string_view key) {
    return o.may_hold(key) ? str_of(o.get(), key) : std::nullopt;
}
[[nodiscard]] inline bool flag_of(const Kept& o, std::string_view key) {
    return o.may_hold(key) && flag_of(o.get(), key);
}
/// The number a JSON value holds, or none.
[[nodiscard]] std::optional<double> as_number(const Value& v);

/// A number as an unsigned count: fractions are truncated, 0 and below (and NaN) give 0, 2^64 and above
/// saturate at the largest count.
[[nodiscard]] std::uint64_t to_count(double x);

/// Rounds to the microsecond: floor(t * 1e6 + 0.5) / 1e6.
[[nodiscard]] inline double round_us(double t) {
    const double x = t * 1000000.0 + 0.5;
    // Laying out a long track rounds every cut's end: the floor is taken here through a whole number (exact below
    // 2^63) rather than by a call to the library's `floor` for each cut. -0 never comes out of the sum above.
    if (!(x > -9.2e18 && x < 9.2e18)) return std::floor(x) / 1000000.0;
    const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
    return (whole > x ? whole - 1 : whole) / 1000000.0;
}

// ---- Object edits -----------------------------------------------------------------------------

/// Sets a key: a present key keeps its place, an absent one is appended.
void set(Object& o, std::string_view key, Value v);
/// Removes a key, moving the object's last key into its place. Returns whether the key was present.
bool remove(Object& o, std::string_view key);
/// The same on kept keys; a shared tree is copied only when it changes.
void set(Kept& o, std::string_view key, Value v);
bool remove(Kept& o, std::string_view key);

}  // namespace kavro_core::json
