// Whole-number tests on JSON values shared by the project rules.
#pragma once

#include "kavro_core/json.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace kavro_core::json::detail {

/// The value is a JSON integer of 0 or more, as the text wrote it (no fraction, no exponent); nullptr is absent.
[[nodiscard]] inline std::optional<std::uint64_t> unsigned_of(const Value* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_uint64()) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 0) return static_cast<std::uint64_t>(v->get_int64());
    return std::nullopt;
}

/// The value is a JSON number with no fractional part (3 and 3.0 alike).
[[nodiscard]] inline bool is_whole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

/// The number a value holds when it is a whole number, else none.
[[nodiscard]] inline std::optional<double> whole_of(const Value* v) {
    if (v == nullptr) return std::nullopt;
    auto x = as_number(*v);
    if (!x || !is_whole(*x)) return std::nullopt;
    return x;
}

}  // namespace kavro_core::json::detail
