// A layer's mask from a clip's "mask" object: nine shapes, centre, size, rotation, feather, corner radius,
// invert, the text of a text mask, pen points and brush strokes; its JSON form and the mask shader's numbers.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::looks {

/// A point of a pen path in fractions of the box (0..1); handles are offsets from the point (-1..1).
struct PenPoint {
    double x = 0, y = 0;
    std::optional<std::pair<double, double>> i;  ///< incoming Bezier handle
    std::optional<std::pair<double, double>> o;  ///< outgoing Bezier handle
    bool operator==(const PenPoint&) const = default;
};

/// A painted brush stroke; points in fractions of the box, size a fraction of the box's shorter side.
struct BrushStroke {
    std::vector<std::pair<double, double>> points;
    double size = 0.05;  ///< 0.005..0.5
    bool erase = false;  ///< removes what earlier strokes painted
    bool operator==(const BrushStroke&) const = default;
};

struct Mask {
    std::string shape;    ///< "line", "band", "circle", "rect", "heart", "star", "text", "pen" or "brush"
    double x = 0;         ///< -1..1, centre offset as a fraction of the box width
    double y = 0;         ///< -1..1, of the box height
    double w = 0.6;       ///< 0.01..4, fraction of the box's shorter side
    double h = 0.6;       ///< 0.01..4; equal to w for "star", "heart" and "text"
    double rotation = 0;  ///< degrees, -180..180, one decimal
    double feather = 0;   ///< 0..100 whole
    double radius = 0;    ///< 0..100 whole, "rect" only
    bool invert = false;
    std::optional<std::string> text;  ///< at most 200 UTF-16 code units
    std::optional<std::string> font;
    bool bold = false;
    bool italic = false;
    std::vector<PenPoint> pen;
    std::vector<BrushStroke> brush;

    /// A fresh mask of a shape and size, centred, unturned, with nothing else set.
    [[nodiscard]] static Mask of_shape(std::string_view shape, double w, double h);
    /// True for a drawn mask with nothing drawn: a pen path under 3 points, a brush with no painting stroke, a
    /// text mask with no visible text.
    [[nodiscard]] bool custom_empty() const;

    bool operator==(const Mask&) const = default;
};

/// The numbers the mask shader receives for a mask on a box of W x H pixels.
struct MaskParams {
    std::pair<double, double> centre;  ///< pixels from the box's top-left corner
    double cos = 1, sin = 0;           ///< of the rotation
    std::pair<double, double> half;    ///< half size in pixels
    double feather = 1;                ///< width of the soft edge in pixels, at least 1
    double radius = 0;                 ///< corner radius in pixels ("rect")
    std::uint32_t kind = 0;
    bool invert = false;
    bool operator==(const MaskParams&) const = default;
};

/// Reads the item's "mask"; none when absent or malformed.
[[nodiscard]] std::optional<Mask> mask_of(const json::Object& item);
/// Reads the "mask" of the item's "grade" object (the mask its colour grade is limited to); none when either is
/// absent or malformed.
[[nodiscard]] std::optional<Mask> grade_mask_of(const json::Object& item);
/// The JSON object of a mask (numbers as floats), which the caller stores under "mask".
[[nodiscard]] json::Object mask_json(const Mask& mask);
/// The mask that choosing a shape in the mask panel gives, keeping what carries over from the old one.
[[nodiscard]] Mask mask_with_shape(std::string_view shape, const std::optional<Mask>& old);
/// Pen points of a "pen" value; none when it is not a list.
[[nodiscard]] std::optional<std::vector<PenPoint>> pen_of(const json::Value& value);
/// Brush strokes of a "brush" value; none when it is not a list or a stroke has no point list.
[[nodiscard]] std::optional<std::vector<BrushStroke>> brush_of(const json::Value& value);
/// The shader numbers of a mask on a box of width x height pixels.
[[nodiscard]] MaskParams mask_params(const Mask& mask, double width, double height);
/// The shader's shape number of a shape name (6 for drawn shapes and unknown names).
[[nodiscard]] std::uint32_t mask_kind(std::string_view shape);

/// The star and heart outlines, centred and scaled so their wider extent spans -1..1 (y downwards). Built once.
[[nodiscard]] const std::vector<std::pair<double, double>>& STAR();
[[nodiscard]] const std::vector<std::pair<double, double>>& HEART();

}  // namespace kavro_core::looks
