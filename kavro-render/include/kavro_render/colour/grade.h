// A clip's colour grade ("grade"): HSL per hue band, tone curves, colour wheels and a mask that limits them;
// cleaning and writing the object, the parameters the renderer draws with and the baked curve tables.
#pragma once

#include "kavro_core/grade.h"
#include "kavro_core/json.h"
#include "kavro_core/looks/mask.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_render::colour::grade {

namespace json = kavro_core::json;

/// Curve tables: 256 entries of red, green, blue for the input level i / 255.
using CurveTable = std::array<float, 768>;
using kavro_core::grade::Point;

/// The grade as the renderer receives it. Equality compares the curve tables by their numbers.
struct GradeParams {
    std::optional<std::array<float, 24>> hsl;     ///< h, s, l of the eight bands, each -1..1
    std::shared_ptr<const CurveTable> curves;     ///< null when the grade has no curves
    std::optional<std::array<float, 12>> wheels;  ///< shadows, midtones, highlights, offset: r, g, b
    bool log_wheels = false;                      ///< "wheelMode": "log"
    std::optional<kavro_core::looks::Mask> mask;  ///< never a drawn or text mask

    bool operator==(const GradeParams& o) const;
};

/// A monotone cubic Hermite spline through cleaned curve points.
struct CurveFunction {
    std::vector<double> xs, ys, tangents;
    /// y at x, clamped to 0..1; held outside the points.
    [[nodiscard]] double operator()(double x) const;
};

using kavro_core::grade::BANDS;
using kavro_core::grade::clean_curve;

/// The cleaned "grade" of an item; none when absent or nothing remains.
[[nodiscard]] std::optional<json::Object> grade_of(const json::Object& item);
/// Stores the cleaned grade or removes "grade" (swap removal).
void set_grade(json::Object& item, const json::Object* grade);
/// None exactly when `grade_of` gives none.
[[nodiscard]] std::optional<GradeParams> grade_params(const json::Object& item);
/// What the renderer draws of a grade.
[[nodiscard]] GradeParams grade_params(const kavro_core::grade::Grade& grade);
/// The baked table of a curves object, shared from a cache of the 16 most recently baked.
[[nodiscard]] std::shared_ptr<const CurveTable> baked_curves(const json::Object& curves);
/// Every element that is an array of at least two numbers, unclamped.
[[nodiscard]] std::vector<Point> points_of(const json::Array& list);
[[nodiscard]] CurveFunction curve_function(const std::vector<Point>& points);
/// A new curve point for a colour picked on the picture (channel 0 luma, 1 red, 2 green, 3 blue); none when the
/// curve is full or already has a point that close.
[[nodiscard]] std::optional<std::vector<Point>> curve_point_for(int channel, std::array<std::uint8_t, 3> colour,
                                                                const std::vector<Point>& points);
/// The hue band nearest a colour (components 0..255); none for greys and black.
[[nodiscard]] std::optional<std::size_t> nearest_band(double r, double g, double b);

}  // namespace kavro_render::colour::grade
