// The Adjust sliders of a clip, kept under its "adjust": twenty positioned adjustments and "brilliance", which
// spreads over four of them. Reading never fails: a value missing or not a finite number is 0, and each value is
// clamped to its range.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kavro_core::adjust {

/// The key of a clip's adjustments, and of the one adjustment without a position.
inline constexpr std::string_view ADJUST = "adjust";
inline constexpr std::string_view BRILLIANCE = "brilliance";

/// The twenty positioned keys in position order ("brilliance" has no position).
inline constexpr std::array<std::string_view, 20> KEYS = {
    "hdr",      "backlight", "colorBoost", "dehaze", "soften", "detail",  "temp",    "tint", "saturation", "exposure",
    "contrast", "highlight", "shadow",     "whites", "blacks", "sharpen", "clarity", "fade", "vignette",   "grain",
};

/// The position 0..19 of one of the twenty positioned keys; none for "brilliance" or an unknown key. Usable in
/// constant expressions, for positions fixed in the code.
[[nodiscard]] constexpr std::optional<std::size_t> index(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return i;
    }
    return std::nullopt;
}
/// (0, 100) for the ten one-sided keys, (-50, 50) for every other key.
[[nodiscard]] std::pair<double, double> range(std::string_view key);

struct Adjust {
    std::array<double, 20> values{};  ///< in position order, clamped to each key's range, not rounded
    double brilliance = 0;            ///< -50..50, not rounded
    bool operator==(const Adjust&) const = default;
};

/// Reads an adjustments object.
[[nodiscard]] Adjust read_adjust(const json::Object& adjust);
/// The adjustments of a clip's JSON object; all 0 when it has no "adjust" object.
[[nodiscard]] Adjust adjust_of(const json::Object& item);
/// The stored form: each value rounded to a whole number (halves up), only those not 0, in position order and
/// "brilliance" last.
[[nodiscard]] json::Object adjust_json(const Adjust& adjust);
/// The stored form of an item's "adjust" object as cleaning leaves it; none when the item has no "adjust" object
/// or nothing but zeros remains.
[[nodiscard]] std::optional<json::Object> cleaned_adjust(const json::Object& item);
/// Stores the stored form as the item's "adjust", or removes "adjust" (swap removal) when it is empty.
void put_adjust(json::Object& item, const Adjust& adjust);

}  // namespace kavro_core::adjust
