// A clip's colour grade, kept under its "grade": HSL per hue band, tone curves per channel, colour wheels with their
// amount and mode, and a mask that limits them. `Grade` is the grade cleaned by fixed rules; its JSON form is the
// cleaned object the document stores. Reading never fails: parts missing, mistyped or out of range are left out or
// clamped, and a grade with nothing left is none.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/looks/mask.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::grade {

/// The key of a clip's grade.
inline constexpr std::string_view GRADE = "grade";

/// The eight hue bands in order.
inline constexpr std::array<std::string_view, 8> BANDS = {"red",  "orange", "yellow", "green",
                                                          "cyan", "blue",   "purple", "magenta"};
/// The curve channels in order.
inline constexpr std::array<std::string_view, 4> CURVES = {"luma", "r", "g", "b"};
/// The wheels in order.
inline constexpr std::array<std::string_view, 4> WHEELS = {"shadows", "midtones", "highlights", "offset"};

/// A curve point (input level, output level), each 0..1.
using Point = std::pair<double, double>;

struct Grade {
    /// Hue, saturation and lightness shift of each band, whole numbers -100..100; a band of zeros is no band.
    std::array<std::array<double, 3>, 8> hsl{};
    /// The points of each channel's curve: 2 to 16, sorted by x; empty for none (the identity included).
    std::array<std::vector<Point>, 4> curves;
    /// Red, green and blue of each wheel, -1..1 in hundredths; a wheel of zeros is no wheel.
    std::array<std::array<double, 3>, 4> wheels{};
    double wheel_amount = 100;  ///< 0..100 whole: how much of the wheels applies
    bool log_wheels = false;    ///< "wheelMode": "log"
    std::optional<looks::Mask> mask;

    [[nodiscard]] bool has_hsl() const;
    [[nodiscard]] bool has_curves() const;
    [[nodiscard]] bool has_wheels() const;
    /// Nothing of the grade remains: it reads as none.
    [[nodiscard]] bool empty() const;

    bool operator==(const Grade&) const = default;
};

/// 2 to 16 points in 0..1 on a 0.0001 grid, sorted by x, a point within 0.01 of an earlier one replacing it;
/// none for the identity, fewer than two points or anything but a list.
[[nodiscard]] std::optional<std::vector<Point>> clean_curve(const json::Value& value);

/// Reads a grade object.
[[nodiscard]] Grade read_grade(const json::Object& grade);
/// The grade of a clip's JSON object; none when absent or nothing remains.
[[nodiscard]] std::optional<Grade> grade_of(const json::Object& item);
/// The same of a clip's kept keys, read the first time it is asked and kept with them until they change.
[[nodiscard]] const std::optional<Grade>& grade_of(const json::Kept& item);

/// The cleaned JSON form: "hsl", "curves", "wheels", "wheelAmount" (below 100), "wheelMode" and "mask", each only
/// when it holds something.
[[nodiscard]] json::Object grade_json(const Grade& grade);
/// The curves part of the JSON form (empty when the grade has no curves).
[[nodiscard]] json::Object curves_json(const Grade& grade);
/// Stores the grade as the item's "grade", or removes "grade" (the last key taking its place) when it is empty.
void put_grade(json::Object& item, const Grade& grade);

}  // namespace kavro_core::grade
