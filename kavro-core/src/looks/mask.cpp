/*
 * Reads, writes and reshapes masks, and converts them to the numbers needed to draw them. mask_of
 * turns stored JSON into a limited, rounded Mask, and mask_json writes one back with only the
 * fields its shape uses. A mask's position is an offset from the frame's centre in fractions of
 * width and height, while its size is a fraction of the shorter side; mask_params applies both to
 * a given frame. The star and heart outlines are computed on first use and kept.
 */
#include "kavro_core/looks/mask.h"

#include "kavro_core/look_num.h"
#include "kavro_core/looks.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_core::looks {

namespace {

namespace detail = look_num;

using detail::clamp;
using detail::finite;

struct ShapeInfo {
    std::string_view name;
    // Text, pen and brush share 6, so the number alone can't tell them apart; code that must do so
    // needs the shape name.
    std::uint32_t kind;
    // Starting size for a new mask of this shape, used by mask_with_shape when no earlier size is
    // carried over.
    double w, h;
};

constexpr std::array<ShapeInfo, 9> SHAPES = {{
    {"line", 0, 0.6, 0.6},
    {"band", 1, 0.6, 0.4},
    {"circle", 2, 0.6, 0.6},
    {"rect", 3, 0.9, 0.6},
    {"heart", 4, 0.6, 0.6},
    {"star", 5, 0.6, 0.6},
    {"text", 6, 0.6, 0.6},
    {"pen", 6, 1, 1},
    {"brush", 6, 1, 1},
}};

// Null means the name is unknown, which mask_of uses to refuse a mask. A found pointer refers to
// the constant table and stays valid.
const ShapeInfo* shape_info(std::string_view name) {
    for (const ShapeInfo& s : SHAPES) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// These shapes have one size: of_shape sets their height to their width.
bool square_shape(std::string_view s) { return s == "star" || s == "text" || s == "heart"; }
bool drawn_shape(std::string_view s) { return s == "pen" || s == "brush"; }

double unit4(double v) { return detail::round_up(clamp(v, 0, 1), 10000); }
// Handles may point either way along an axis, so unlike points they can be negative.
double handle4(double v) { return detail::round_up(clamp(v, -1, 1), 10000); }

// Centres the bounding box on the origin and scales its longer side to 2, keeping proportions: a
// box 4 wide and 2 high ends up spanning -1 to 1 by -0.5 to 0.5. Needs at least one point, and
// points that aren't all the same, because of the first access and the division.
std::vector<std::pair<double, double>> normalised(std::vector<std::pair<double, double>> pts) {
    double x0 = pts[0].first, x1 = x0, y0 = pts[0].second, y1 = y0;
    for (auto [x, y] : pts) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, k = 2 / std::max(x1 - x0, y1 - y0);
    for (auto& [x, y] : pts) x = (x - cx) * k, y = (y - cy) * k;
    return pts;
}

}  // namespace

// An unknown name gets the same kind as text, pen and brush.
std::uint32_t mask_kind(std::string_view shape) {
    const ShapeInfo* s = shape_info(shape);
    return s ? s->kind : 6;
}

Mask Mask::of_shape(std::string_view shape, double w, double h) {
    Mask m;
    m.shape = std::string(shape);
    m.w = w;
    m.h = square_shape(shape) ? w : h;
    return m;
}

// Tells whether a text or drawn mask has no content yet: fewer than three pen points, no brush
// stroke that paints, or only blank text. A brush with nothing but erasing strokes counts as
// empty. The other shapes are never empty.
bool Mask::custom_empty() const {
    if (shape == "pen") return pen.size() < 3;
    if (shape == "brush")
        return std::none_of(brush.begin(), brush.end(), [](const BrushStroke& s) { return !s.erase; });
    if (shape == "text") return !text || kavro_core::text::trim(*text).empty();
    return false;
}

// Gives nothing only when the value isn't an array. Bad entries are skipped, but they still count
// towards the 64 that are looked at.
std::optional<std::vector<PenPoint>> pen_of(const json::Value& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<PenPoint> out;
    const json::Array& a = value.get_array();
    for (std::size_t n = 0; n < a.size() && n < 64; ++n) {
        if (!a[n].is_object()) continue;
        const json::Object& o = a[n].get_object();
        auto x = finite(o, "x");
        auto y = finite(o, "y");
        if (!x || !y) continue;
        PenPoint p;
        p.x = unit4(*x);
        p.y = unit4(*y);
        auto ox = finite(o, "ox"), oy = finite(o, "oy");
        // A handle needs both of its coordinates; with only one, the point is kept without that
        // handle.
        if (ox && oy) p.o = std::pair{handle4(*ox), handle4(*oy)};
        auto ix = finite(o, "ix"), iy = finite(o, "iy");
        if (ix && iy) p.i = std::pair{handle4(*ix), handle4(*iy)};
        out.push_back(p);
    }
    return out;
}

// Looks at up to 100 entries and keeps up to 4000 points over all strokes together. If the first
// stroke uses 3990, the second gets 10 and later ones are skipped.
std::optional<std::vector<BrushStroke>> brush_of(const json::Value& value) {
    constexpr std::size_t MAX_POINTS = 4000;
    if (!value.is_array()) return std::nullopt;
    std::vector<BrushStroke> out;
    std::size_t total = 0;
    const json::Array& a = value.get_array();
    for (std::size_t n = 0; n < a.size() && n < 100; ++n) {
        if (!a[n].is_object()) continue;
        const json::Object& o = a[n].get_object();
        const json::Value* p = o.if_contains("p");
        // A stroke object without a point array rejects the whole drawing, while a bad size or too
        // few numbers skips just that stroke.
        if (!p || !p->is_array()) return std::nullopt;
        auto s = finite(o, "s");
        if (!s || total >= MAX_POINTS || p->get_array().size() < 2) continue;
        BrushStroke stroke;
        const json::Array& flat = p->get_array();
        // Numbers come as x, y, x, y. The test on i + 1 drops an unpaired last number, so three
        // numbers give one point.
        for (std::size_t i = 0; i + 1 < flat.size() && total < MAX_POINTS; i += 2) {
            auto x = finite(flat[i]);
            auto y = finite(flat[i + 1]);
            // A bad coordinate drops its whole pair, which keeps the pairs after it aligned.
            if (!x || !y) continue;
            stroke.points.emplace_back(unit4(*x), unit4(*y));
            ++total;
        }
        if (stroke.points.empty()) continue;
        stroke.size = detail::round_up(clamp(*s, 0.005, 0.5), 10000);
        stroke.erase = json::flag_of(o, "e");
        out.push_back(std::move(stroke));
    }
    return out;
}

std::optional<Mask> grade_mask_of(const json::Object& item) {
    const json::Object* grade = detail::object_at(item, "grade");
    // The grade object keeps its mask under the same key as an item does, so the same reader works
    // on it.
    return grade != nullptr ? mask_of(*grade) : std::nullopt;
}

// The shape and its six numbers are required, and any bad one rejects the mask. Flags, text and
// font are treated leniently and fall back to a plain value.
std::optional<Mask> mask_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, MASK);
    if (!o) return std::nullopt;
    auto shape = json::str_of(*o, "shape");
    if (!shape || !shape_info(*shape)) return std::nullopt;
    auto x = finite(*o, "x"), y = finite(*o, "y"), w = finite(*o, "w"), h = finite(*o, "h");
    auto rotation = finite(*o, "rotation"), feather = finite(*o, "feather");
    if (!x || !y || !w || !h || !rotation || !feather) return std::nullopt;
    std::optional<double> radius;
    // Radius may be missing, but a bad one rejects the mask for every shape, even those that don't
    // use it.
    if (const json::Value* r = o->if_contains("radius")) {
        radius = finite(*r);
        if (!radius) return std::nullopt;
    }
    // For star, heart and text the stored height must be present and finite, yet the width
    // replaces it.
    Mask m = Mask::of_shape(*shape, clamp_value("w", *w), clamp_value("h", *h));
    m.x = clamp_value("x", *x);
    m.y = clamp_value("y", *y);
    m.rotation = clamp_value("rotation", *rotation);
    m.feather = detail::round_up(clamp(*feather, 0, 100), 1);
    if (m.shape == "rect" && radius) m.radius = detail::round_up(clamp(*radius, 0, 100), 1);
    m.invert = json::flag_of(*o, "invert");
    if (m.shape == "text") {
        auto text = json::str_of(*o, "text");
        // Missing text becomes an empty string, so the mask is still returned and custom_empty
        // reports it as empty.
        m.text = text ? kavro_core::text::utf16_prefix(*text, 200) : std::string();
        auto font = json::str_of(*o, "font");
        if (font && kavro_core::text::is_font_family_name(*font)) {
            m.font = std::string(kavro_core::text::trim(*font));
        }
        m.bold = json::flag_of(*o, "bold");
        m.italic = json::flag_of(*o, "italic");
    }
    if (m.shape == "pen") {
        // With no "pen" key the mask has no points but stays valid; a value of the wrong type
        // rejects it. The brush below follows the same rule.
        if (const json::Value* pen = o->if_contains("pen")) {
            auto pts = pen_of(*pen);
            if (!pts) return std::nullopt;
            m.pen = std::move(*pts);
        }
    }
    if (m.shape == "brush") {
        if (const json::Value* brush = o->if_contains("brush")) {
            auto strokes = brush_of(*brush);
            if (!strokes) return std::nullopt;
            m.brush = std::move(*strokes);
        }
    }
    return m;
}

json::Object mask_json(const Mask& m) {
    using detail::float_number;
    json::Object o;
    o["shape"] = m.shape;
    o["x"] = float_number(m.x);
    o["y"] = float_number(m.y);
    o["w"] = float_number(m.w);
    o["h"] = float_number(m.h);
    o["rotation"] = float_number(m.rotation);
    o["feather"] = float_number(m.feather);
    // Zero radius and unset flags are left out, since mask_of accepts a mask without them.
    if (m.shape == "rect" && m.radius > 0) o["radius"] = float_number(m.radius);
    if (m.invert) o["invert"] = true;
    if (m.shape == "pen") {
        json::Array pts;
        for (const PenPoint& p : m.pen) {
            json::Object po;
            po["x"] = float_number(p.x);
            po["y"] = float_number(p.y);
            if (p.o) po["ox"] = float_number(p.o->first), po["oy"] = float_number(p.o->second);
            if (p.i) po["ix"] = float_number(p.i->first), po["iy"] = float_number(p.i->second);
            pts.emplace_back(std::move(po));
        }
        o["pen"] = std::move(pts);
    } else if (m.shape == "text") {
        o["text"] = m.text.value_or("");
        if (m.font) o["font"] = *m.font;
        if (m.bold) o["bold"] = true;
        if (m.italic) o["italic"] = true;
    } else if (m.shape == "brush") {
        json::Array strokes;
        for (const BrushStroke& s : m.brush) {
            json::Object so;
            so["s"] = float_number(s.size);
            if (s.erase) so["e"] = true;
            json::Array flat;
            flat.reserve(s.points.size() * 2);
            // Points are flattened to x, y, x, y, the layout brush_of reads in steps of two.
            for (auto [x, y] : s.points) flat.push_back(float_number(x)), flat.push_back(float_number(y));
            so["p"] = std::move(flat);
            strokes.emplace_back(std::move(so));
        }
        o["brush"] = std::move(strokes);
    }
    return o;
}

// Starts a new mask and carries over what still makes sense for the new shape. Pen points and
// brush strokes are not carried over.
Mask mask_with_shape(std::string_view shape, const std::optional<Mask>& old) {
    const ShapeInfo* info = shape_info(shape);
    Mask m;
    // Size passes only between plain shapes, or from a plain shape to text. A 0.3 by 0.5 circle
    // becomes a 0.3 by 0.5 rect, or a 0.3 by 0.3 star. Coming from text or a drawing, a rect gets
    // its own 0.9 by 0.6.
    if (old && !drawn_shape(shape) && !drawn_shape(old->shape) && old->shape != "text") {
        m = Mask::of_shape(shape, old->w, old->h);
    } else {
        m = Mask::of_shape(shape, info ? info->w : 0.6, info ? info->h : 0.6);
    }
    if (old) {
        // Drawn shapes keep the default position and rotation of Mask; the rest stay where the old
        // mask was.
        if (!drawn_shape(shape)) m.x = old->x, m.y = old->y, m.rotation = old->rotation;
        m.feather = old->feather;
        m.invert = old->invert;
        m.bold = old->bold;
        m.italic = old->italic;
        if (shape == "rect") m.radius = old->radius;
    }
    if (shape == "text") {
        // Placeholder text keeps a new text mask from counting as empty.
        m.text = old && old->text ? *old->text : std::string("Text");
        if (old) m.font = old->font;
    }
    return m;
}

// For a 1920 by 1080 frame the shorter side is 1080: an x of 0.25 puts the centre at 960 + 480 =
// 1440, and a w of 0.5 gives a half width of 270.
MaskParams mask_params(const Mask& mask, double width, double height) {
    const double m = std::min(width, height);
    MaskParams p;
    p.centre = {width / 2 + mask.x * width, height / 2 + mask.y * height};
    const double r = mask.rotation * std::numbers::pi / 180;
    p.cos = std::cos(r);
    p.sin = std::sin(r);
    p.half = {mask.w * m / 2, mask.h * m / 2};
    // Full feather is a quarter of the shorter side, 270 at 1080. The lower limit of 1 means that
    // the soft edge never has zero width.
    p.feather = std::max(m * mask.feather / 100 * 0.25, 1.0);
    // Radius is a percentage of the smaller half side: 50 with halves of 270 and 162 gives 81.
    p.radius = mask.shape == "rect" ? std::min(p.half.first, p.half.second) * mask.radius / 100 : 0;
    p.kind = mask_kind(mask.shape);
    p.invert = mask.invert;
    return p;
}

const std::vector<std::pair<double, double>>& STAR() {
    static const std::vector<std::pair<double, double>> star = [] {
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k < 10; ++k) {
            // Ten points 36 degrees apart, alternating between the outer radius 1 and the inner
            // 0.382. The first is at -90 degrees, which is the top when y grows downward.
            double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
            double r = k % 2 == 0 ? 1 : 0.382;
            pts.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        // The raw star reaches from -1 to about 0.81 vertically, so it has to be centred and
        // scaled to fill its box.
        return normalised(std::move(pts));
    }();
    return star;
}

// Samples a heart curve at 48 even steps. The minus on the second coordinate puts the tip at the
// bottom when y grows downward: before scaling, the notch at step 0 has y -5 and the tip at step
// 24 has y 17.
const std::vector<std::pair<double, double>>& HEART() {
    static const std::vector<std::pair<double, double>> heart = [] {
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k < 48; ++k) {
            double t = 2 * std::numbers::pi * k / 48;
            double s = std::sin(t);
            pts.emplace_back(16 * s * s * s,
                             -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)));
        }
        return normalised(std::move(pts));
    }();
    return heart;
}

}  // namespace kavro_core::looks
