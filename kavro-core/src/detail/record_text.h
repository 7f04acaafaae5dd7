// Parsing one record from JSON text, where a key may stand twice in an object: a declared member met a
// second time fails the read, any other repeated key keeps its last value.
#pragma once

#include "kavro_core/json.h"

#include <span>
#include <string>
#include <string_view>

namespace kavro_core::json::detail {

/// One step from the outer value towards a nested object: a member key or an array position.
struct PathStep {
    std::string_view key;
    std::size_t index = 0;
    bool is_index = false;
};
using KeyPath = std::span<const PathStep>;

/// Whether `key` is a declared member of the record that the object at `path` is read as.
using DeclaredKey = bool (*)(KeyPath path, std::string_view key);

/// No cap on the number of values a parse reads.
inline constexpr std::size_t NO_VALUE_CAP = static_cast<std::size_t>(-1);
/// The error of a parse stopped at its cap of values: "more than {cap} values".
[[nodiscard]] ReadError too_many_values(std::size_t cap);

/// Parses `text` like `json::parse`, and fails with "duplicate field `{key}`" on the first declared key that
/// stands twice in one object. With `max_values`, a text of more values (keys, scalars and containers each count
/// one) stops as soon as it passes the count and fails with `too_many_values(max_values)`: the parsed document
/// costs tens of bytes a value, so the count bounds its memory where a byte limit alone does not.
[[nodiscard]] Read<Value> parse_record_text(std::string_view text, DeclaredKey declared,
                                            std::size_t max_values = NO_VALUE_CAP);

}  // namespace kavro_core::json::detail
