/*
 * Turns the look settings stored in an item's JSON (corners, shadows, mask stroke, corner pin)
 * into typed values and back, and does the geometry of corner pins. Reading goes through style_of,
 * which calls one reader per setting; each clamps its numbers and replaces bad ones with defaults,
 * so a damaged setting doesn't fail the read. The writers use the same keys as the readers. A pin
 * holds how far each corner moves, as fractions of the width and height: tilt_pin makes one from
 * three angles, and pin_inverse makes a matrix from one. The functions keep no state between
 * calls.
 */
#include "kavro_core/style.h"

#include "kavro_core/look_num.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

namespace kavro_core::style {

namespace {

namespace detail = look_num;

using detail::clamp;

// The keys of a corner pin's moves, in the order of `CornerPin::moves`.
constexpr std::array<std::string_view, 4> PIN_CORNERS = {"tl", "tr", "br", "bl"};

double whole(double v) { return detail::round_away(v, 1); }

// A missing colour and one hex_rgb can't read both give the fallback.
std::array<double, 3> colour_or(const json::Object& o, std::array<double, 3> fallback) {
    auto text = json::str_of(o, "color");
    if (!text) return fallback;
    return hex_rgb(*text).value_or(fallback);
}

// Channels run from 0 to 1 and are clamped after scaling, so 1.2 is written as FF. 0.5 gives
// 127.5, which rounds to 128 and is written as 80.
std::string colour_text(const std::array<double, 3>& rgb) {
    auto ch = [](double v) { return static_cast<int>(clamp(std::round(v * 255), 0, 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}", ch(rgb[0]), ch(rgb[1]), ch(rgb[2]));
}

// The fraction is cut off, not rounded: 59.9 is written as 59. A number that isn't finite becomes
// null, as it has no integer to be cast to.
json::Value truncated(double v) {
    if (!std::isfinite(v)) return nullptr;
    return static_cast<std::int64_t>(std::trunc(v));
}

// Moves under 1e-9 count as none, so rounding dust doesn't make a pin. Reading, style_of and
// put_pin share this test and agree on when a pin exists.
bool visible(const std::optional<CornerPin>& pin) {
    if (!pin) return false;
    for (auto [dx, dy] : pin->moves) {
        if (std::abs(dx) >= 1e-9 || std::abs(dy) >= 1e-9) return true;
    }
    return false;
}

}  // namespace

// Takes exactly "#" and six hex digits; short forms, names and an alpha pair are refused.
// "#FF8000" gives 255, 128 and 0, returned as 1, about 0.502 and 0.
std::optional<std::array<double, 3>> hex_rgb(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<double, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        int v = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const int d = detail::hex_digit(text[1 + c * 2 + k]);
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        out[c] = v / 255.0;
    }
    return out;
}

std::optional<Shadow> shadow_at(const json::Object& item, std::string_view key) {
    const json::Object* o = detail::object_at(item, key);
    if (!o) return std::nullopt;
    Shadow s;
    s.rgb = colour_or(*o, {0, 0, 0});
    s.alpha = whole(clamp(detail::finite(*o, "alpha").value_or(50), 0, 100));
    // The angle is kept shifted by 180 until it is stored, so this default of 225 means 45.
    double a = 225;
    if (auto angle = detail::finite(*o, "angle")) {
        // Wraps the angle to run from -180 up to 180: 270 becomes 450, then 90, and is stored as
        // -90. fmod keeps the sign of its input, hence the added turn: -190 gives -10, then 350,
        // and is stored as 170.
        a = std::fmod(*angle + 180, 360);
        if (a < 0) a += 360;
    }
    s.angle = whole(a - 180);
    s.distance = whole(clamp(detail::finite(*o, "distance").value_or(30), 0, 100));
    s.blur = whole(clamp(detail::finite(*o, "blur").value_or(40), 0, 100));
    return s;
}

std::optional<MaskStroke> mask_stroke_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "maskStroke");
    if (!o) return std::nullopt;
    MaskStroke s;
    s.rgb = colour_or(*o, {1, 1, 1});
    s.alpha = whole(clamp(detail::finite(*o, "alpha").value_or(100), 0, 100));
    s.size = whole(clamp(detail::finite(*o, "size").value_or(30), 0, 100));
    return s;
}

std::optional<CornerPin> pin_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "cornerPin");
    if (!o) return std::nullopt;
    CornerPin pin;
    for (std::size_t c = 0; c < 4; ++c) {
        const json::Value* v = o->if_contains(PIN_CORNERS[c]);
        if (!v || !v->is_array()) continue;
        const json::Array& a = v->get_array();
        // A missing or unreadable coordinate counts as 0, and a move is held to two widths or
        // heights either way.
        auto at = [&](std::size_t i) { return i < a.size() ? clamp(detail::finite(a[i]).value_or(0), -2, 2) : 0.0; };
        pin.moves[c] = {at(0), at(1)};
    }
    if (!visible(pin)) return std::nullopt;
    return pin;
}

std::optional<LayerStyle> style_of(const json::Object& item) {
    LayerStyle s;
    // A mask's shadow is read only beside a "mask" key; without one, a leftover "maskShadow" has
    // no effect.
    if (item.contains("mask")) s.mask_shadow = shadow_at(item, "maskShadow");
    if (auto c = detail::finite(item, "corners")) s.corners = whole(clamp(*c, 0, 100));
    s.shadow = shadow_at(item, "shadow");
    s.mask_stroke = mask_stroke_of(item);
    s.pin = pin_of(item);
    // Something must be seen for a style to exist: a stroke needs both opacity and size, a shadow
    // needs opacity. A part that doesn't show stays in the result when another part does.
    const bool shows = s.corners > 0 || (s.shadow && s.shadow->alpha > 0) ||
                       (s.mask_stroke && s.mask_stroke->alpha > 0 && s.mask_stroke->size > 0) ||
                       (s.mask_shadow && s.mask_shadow->alpha > 0) || visible(s.pin);
    if (!shows) return std::nullopt;
    return s;
}

json::Object shadow_json(const Shadow& s) {
    json::Object o;
    o["color"] = colour_text(s.rgb);
    o["alpha"] = truncated(s.alpha);
    o["angle"] = truncated(s.angle);
    o["distance"] = truncated(s.distance);
    o["blur"] = truncated(s.blur);
    return o;
}

json::Object mask_stroke_json(const MaskStroke& s) {
    json::Object o;
    o["color"] = colour_text(s.rgb);
    o["alpha"] = truncated(s.alpha);
    o["size"] = truncated(s.size);
    return o;
}

json::Object pin_json(const CornerPin& pin) {
    json::Object o;
    auto r = [](double v) {
        return std::isfinite(v) ? detail::number(detail::round_away(v, 10000)) : json::Value(nullptr);
    };
    // The four corners are written even when just one moved, rounded to four decimals.
    for (std::size_t c = 0; c < 4; ++c) o[PIN_CORNERS[c]] = json::Array{r(pin.moves[c].first), r(pin.moves[c].second)};
    return o;
}

void put_pin(json::Object& item, const std::optional<CornerPin>& pin) {
    // A pin that moves nothing removes the key, so clearing a pin leaves no trace in the item.
    if (visible(pin)) {
        item["cornerPin"] = pin_json(*pin);
    } else {
        item.erase("cornerPin");
    }
}

std::array<double, 9> pin_inverse(const CornerPin& pin) {
    const auto& m = pin.moves;
    // The moved corners of a unit square, clockwise from the top left with y downwards; each adds
    // its move to its place at rest.
    const double x0 = m[0].first, y0 = m[0].second;
    const double x1 = 1 + m[1].first, y1 = m[1].second;
    const double x2 = 1 + m[2].first, y2 = 1 + m[2].second;
    const double x3 = m[3].first, y3 = 1 + m[3].second;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dy1 * dx2;
    double g = 0, h = 0;
    // sx and sy are zero when the corners form a parallelogram, which needs no perspective, so g
    // and h stay 0. They also stay 0 when det is too small to divide by; the matrix then still
    // meets three of the corners.
    if (!((std::abs(sx) < 1e-12 && std::abs(sy) < 1e-12) || std::abs(det) < 1e-12)) {
        g = (sx * dy2 - dx2 * sy) / det;
        h = (dx1 * sy - dy1 * sx) / det;
    }
    // The rows a b c, d e f and g h 1 carry the unit square onto the moved corners.
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
    const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
    const double gg = g, hh = h, i = 1;
    const double fdet = a * (e * i - f * hh) - b * (d * i - f * gg) + c * (d * hh - e * gg);
    // Corners folded onto a line have no inverse and give the identity. The comparison is negated
    // so that NaN lands here too.
    if (!(std::abs(fdet) >= 1e-12)) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The inverse, row by row, leads from a point of the pinned shape back to the unit square.
    // With each corner moved by (0.1, 0) it is 1 0 -0.1, 0 1 0, 0 0 1.
    return {
        (e * i - f * hh) / fdet,  (c * hh - b * i) / fdet,  (b * f - c * e) / fdet,
        (f * gg - d * i) / fdet,  (a * i - c * gg) / fdet,  (c * d - a * f) / fdet,
        (d * hh - e * gg) / fdet, (b * gg - a * hh) / fdet, (a * e - b * d) / fdet,
    };
}

std::optional<CornerPin> tilt_pin(const std::array<double, 3>& angles, double width, double height) {
    if (std::abs(angles[0]) < 1e-6 && std::abs(angles[1]) < 1e-6 && std::abs(angles[2]) < 1e-6) return std::nullopt;
    constexpr double RAD = 0.017453292519943295, DIST = 2.4;
    const double ax = angles[0] * RAD, ay = angles[1] * RAD, az = angles[2] * RAD;
    // Lengths are in layer heights: the layer is 1 high and `aspect` wide, centred on the origin.
    // The lower bounds keep a zero width or height from causing a division by zero.
    const double aspect = std::max(width / std::max(height, 1e-9), 1e-6);
    const std::array<std::pair<double, double>, 4> corners = {
        {{-aspect / 2, -0.5}, {aspect / 2, -0.5}, {aspect / 2, 0.5}, {-aspect / 2, 0.5}}};
    std::array<std::pair<double, double>, 4> projected;
    double k = 1;
    for (std::size_t c = 0; c < 4; ++c) {
        const auto [x, y] = corners[c];
        // The turns go about x, then y, then z; another order gives another tilt.
        const double y1 = y * std::cos(ax), z1 = y * std::sin(ax);
        const double x2 = x * std::cos(ay) + z1 * std::sin(ay), z2 = z1 * std::cos(ay) - x * std::sin(ay);
        const double x3 = x2 * std::cos(az) - y1 * std::sin(az), y3 = x2 * std::sin(az) + y1 * std::cos(az);
        // Corners nearer the eye, with larger z2, grow. The floor keeps the divisor positive when
        // a wide layer swings a corner up to the eye or past it.
        const double s = DIST / std::max(DIST - z2, 0.001);
        projected[c] = {x3 * s, y3 * s};
        // k starts at 1 and ends as the largest overshoot past the layer's edges. Dividing by it
        // keeps the tilted shape inside the old bounds and never enlarges it.
        k = std::max({k, std::abs(x3 * s) / (aspect / 2), 2 * std::abs(y3 * s)});
    }
    CornerPin pin;
    for (std::size_t c = 0; c < 4; ++c) {
        // x is divided by the aspect to become a fraction of the width; y is already one of the
        // height. A square layer turned 90 about z gives k = 1, and its top left corner moves by
        // (1, 0), onto the top right.
        pin.moves[c] = {(projected[c].first / k - corners[c].first) / aspect,
                        projected[c].second / k - corners[c].second};
    }
    return pin;
}

}  // namespace kavro_core::style
