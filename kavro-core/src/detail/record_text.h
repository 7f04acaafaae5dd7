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

/// Parses `text` like `json::parse`, and fails with "duplicate field `{key}`" on the first declared key that
/// stands twice in one object.
[[nodiscard]] Read<Value> parse_record_text(std::string_view text, DeclaredKey declared);

}  // namespace kavro_core::json::detail
