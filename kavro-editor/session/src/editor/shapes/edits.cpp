/*
 * Builds, converts and edits the "glyphworks-shape" graphics that overlays hold as JSON. A change
 * to a layer runs through as_live, which passes a live graphic on as it is and turns a stored
 * picture into a matching live shape with a new box and transform; the patched graphic then
 * replaces the layer in one edit. A drawn shape starts from points in frame fractions, and its
 * box, points and transform are worked out together so that it shows where it was drawn. Boxes are
 * in pixels, while transform offsets are fractions of the frame measured from its centre.
 */
#include "kavro_editor/editor/shapes/edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/shape_graphic.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_text/shapes.h"

namespace kavro_editor::editor::shapes {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
using kavro_core::overlays::Overlay;

// Below this magnitude a whole double converts to int64 exactly and within range.
constexpr double WHOLE_LIMIT = 9007199254740992.0;  // 2^53

// Rounds to three decimals with halves going up: 0.0625 becomes 0.063 and -0.0625 becomes -0.062.
// NaN and infinity pass through.
double three_places(double v) { return std::floor(v * 1000 + 0.5) / 1000; }

// JSON has no notation for NaN or infinity, so those are stored as null.
json::Value float_or_null(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

// The width at which a box of proportion a : b shows fitted whole inside a frame of fw × fh pixels.
double fitted_width(double fw, double fh, double a, double b) { return std::min(fw, fh * a / b); }

// The pointer leads into s.doc.overlays, so it holds only until that list changes. Null means no
// overlay has the id.
const Overlay* layer_of(const Session& s, std::string_view id) {
    for (const Overlay& o : s.doc.overlays) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

}  // namespace

// Whole values are stored as integers, so 24.0 is kept as 24 while 0.5 stays a double. NaN and
// infinity become null.
json::Value num(double x) {
    if (!std::isfinite(x)) return nullptr;
    if (std::abs(x) < WHOLE_LIMIT && std::floor(x) == x) return static_cast<std::int64_t>(x);
    return x;
}

// An entry with a value sets its key and an entry holding nullopt removes it. Anything but an
// object comes back unchanged.
json::Value patched(const json::Value& graphic, const Changes& changes) {
    if (!graphic.is_object()) return graphic;
    json::Object out = graphic.get_object();
    for (const auto& [key, value] : changes) {
        if (value) {
            json::set(out, key, *value);
        } else {
            json::remove(out, key);
        }
    }
    return out;
}

// Later sources win: first base, then over, then changes. A base that isn't an object counts as
// empty, so patched gets an object here and get_object holds on its result.
json::Object merged(const json::Value& base, const json::Object* over, const Changes& changes) {
    json::Object out = base.is_object() ? base.get_object() : json::Object{};
    if (over != nullptr) {
        for (const auto& kv : *over) json::set(out, kv.key(), kv.value());
    }
    return patched(json::Value(std::move(out)), changes).get_object();
}

// The texture entry holds nullopt, so applying these changes with patched also removes the
// graphic's texture.
Changes gradient(std::string_view a, std::string_view b, double angle) {
    json::Object paint{
        {"kind", "linear"},
        {"angle", num(angle)},
        {"stops", json::Array{json::Object{{"at", 0}, {"color", a}}, json::Object{{"at", 1}, {"color", b}}}}};
    return {{"paint", json::Value(std::move(paint))}, {"texture", std::nullopt}};
}

json::Object stroke_defaults() { return {{"color", "#ffffff"}, {"width", 8}}; }

json::Object shadow_defaults() {
    return {{"color", "#000000"}, {"opacity", 0.5}, {"angle", 45}, {"distance", 10}, {"blur", 8}};
}

// The back colour is chosen by comparing text: exactly "#000000" gets a white back, and any other
// string, "#000" included, gets a black one.
json::Object texture_defaults(std::string_view colour) {
    return {{"pattern", "dots"},
            {"color", colour},
            {"back", colour == "#000000" ? "#ffffff" : "#000000"},
            {"scale", 24},
            {"angle", 0}};
}

// Returns the live graphic along with x0, y0, x1, y1, the part of the picture's box that the shape
// fills, as fractions. as_live needs that part to keep the shape in place. Gives nullopt when the
// picture names no shape or the name has no known outline.
std::optional<PictureShape> live_from_picture(const json::Object& picture, double width_px) {
    const auto [shape, stored_colour, stored_outline] = kavro_core::shape_graphic::shape_picture_of(picture);
    if (!shape) return std::nullopt;
    const std::string colour(stored_colour.value_or("#ffffff"));
    // A line has no area to fill, so it takes its colour as a stroke even when no outline was
    // stored.
    const bool outline = stored_outline || *shape == "line";
    json::Object g{{"kind", "glyphworks-shape"}, {"opacity", 1}};
    if (outline) {
        g["paint"] = json::Object{{"kind", "none"}};
        // The stroke grows with the picture: at 512 pixels wide it is 40.96.
        g["stroke"] = json::Object{{"color", colour}, {"width", num(width_px * 0.08)}};
    } else {
        g["paint"] = json::Object{{"kind", "solid"}, {"color", colour}};
    }
    PictureShape out{{}, 0.1, 0.1, 0.9, 0.9};
    if (*shape == "square" || *shape == "rounded") {
        g["shape"] = "rect";
        g["radius"] = *shape == "rounded" ? num(width_px * 0.2) : json::Value(0);
    } else if (*shape == "circle") {
        g["shape"] = "ellipse";
        g["radius"] = 0;
    } else if (*shape == "line") {
        g["shape"] = "path";
        g["points"] = json::Array{json::Array{0, 0.5}, json::Array{1, 0.5}};
        g["closed"] = false;
        g["radius"] = 0;
        // The line's box is a strip 0.08 of the picture high, and the points at y 0.5 run along
        // its middle.
        out = {{}, 0.08, 0.46, 0.92, 0.54};
    } else {
        const auto unit = kavro_text::shapes::unit(*shape);
        if (!unit) return std::nullopt;
        const auto b = kavro_text::shapes::bounds_of(*unit);
        g["shape"] = *shape;
        g["radius"] = 0;
        // The outline's bounds are on a scale of 0 to 100, so they are divided to become fractions
        // of the box.
        out = {{}, b[0] / 100, b[1] / 100, b[2] / 100, b[3] / 100};
    }
    out.graphic = std::move(g);
    return out;
}

// Gives a copy of the layer with its live graphic. An already live one comes back untouched; a
// picture is converted with its box, scale and offset recomputed, because the live shape fills
// only part of the picture's box. Other kinds of graphic give nullopt.
std::optional<std::pair<Overlay, json::Value>> as_live(const Overlay& layer, std::string_view frame) {
    const auto* graphic = model::graphic(layer.visual);
    if (graphic == nullptr || !graphic->is_object()) return std::nullopt;
    const auto kind = model::graphic_kind_of(*graphic);
    if (kind == kavro_core::shape_graphic::LIVE_KIND) return std::pair(layer, *graphic);
    if (kind != kavro_core::shape_graphic::PICTURE_KIND) return std::nullopt;
    const auto positive = [](std::optional<double> v) { return v && *v > 0 ? v : std::nullopt; };
    const auto [stored_w, stored_h] = model::stored_size(layer.visual);
    // A missing, zero or negative width counts as 512, and such a height counts as the width, so
    // the divisions below get positive sizes.
    const double w = positive(stored_w).value_or(512);
    const double h = positive(stored_h).value_or(w);
    auto live = live_from_picture(graphic->get_object(), w);
    if (!live) return std::nullopt;
    const auto [fw, fh] = kavro_core::edits::live_text::frame_pixels(frame);
    const json::Object* kept = kavro_core::shape_graphic::stored_transform(layer.extra);
    // Without a stored transform the picture shows at its own pixel size: 512 × 512 in a 1920 ×
    // 1080 frame fits to 1080, so the scale is 512 / 1080, about 0.474.
    json::Object t = kept != nullptr
                         ? *kept
                         : json::Object{{"scale", w / fitted_width(fw, fh, w, h)}, {"x", 0}, {"y", 0}, {"rotation", 0}};
    // The picture's shown width, and its centre's offset from the frame's centre.
    const auto placed = kavro_core::shape_graphic::placed_of(t);
    const double d = fitted_width(fw, fh, w, h) * placed.scale;
    const double x = placed.x, y = placed.y;
    const double bw = (live->x1 - live->x0) * w, bh = (live->y1 - live->y0) * h;
    // Scale is relative to the fitted width of the layer's own box, so the smaller box needs a new
    // one. A square covering 0.8 of that 512 pixel picture gets 409.6 / 1080, about 0.379.
    json::set(t, "scale", float_or_null((live->x1 - live->x0) * d / fitted_width(fw, fh, bw, bh)));
    // The shape's centre may lie off the picture's centre. That difference, in shown pixels and
    // then as a fraction of the frame, is added to the offset.
    json::set(t, "x", float_or_null(x + ((live->x0 + live->x1) / 2 - 0.5) * d / fw));
    json::set(t, "y", float_or_null(y + ((live->y0 + live->y1) / 2 - 0.5) * d * (h / w) / fh));
    auto visual = stickers::live_shape_visual(live->graphic, three_places(bw), three_places(bh));
    if (!visual) return std::nullopt;
    Overlay out = layer;
    out.visual = std::move(*visual);
    json::set(out.extra, "transform", json::Value(std::move(t)));
    return std::pair(std::move(out), std::move(live->graphic));
}

// Gives a copy of the graphic for live shapes only; a stored picture that change_shape could
// convert still gives nullopt.
std::optional<json::Value> shape_graphic(const Session& s, std::string_view id) {
    const Overlay* o = layer_of(s, id);
    if (o == nullptr || model::graphic_kind(o->visual) != std::optional<std::string_view>("glyphworks-shape")) {
        return std::nullopt;
    }
    return *model::graphic(o->visual);
}

// Patches the layer's shape as one step, converting a picture first. Returns false when the layer
// is missing, can't become live or would stay the same.
bool change_shape(Session& s, std::string_view id, const Changes& changes, std::optional<std::string_view> merge_key) {
    const Overlay* o = layer_of(s, id);
    if (o == nullptr) return false;
    const bool was_live = model::graphic_kind(o->visual) == std::optional<std::string_view>("glyphworks-shape");
    auto live = as_live(*o, s.doc.frame());
    if (!live) return false;
    json::Value next = patched(live->second, changes);
    // Converting a picture is a change in itself, so an equal graphic ends the call only when the
    // layer was live before.
    if (was_live && next == live->second) return false;
    const std::string label = fmt::format("Changed {}", stickers::live_shape_name(next));
    Overlay layer = std::move(live->first);
    json::set(layer.visual.extra, "graphic", std::move(next));
    return s.edit({.label = label, .merge = merge_key}, [layer = std::move(layer)](Snapshot snap) {
        // The flag limits the replacement to the first overlay with this id, the same one that
        // layer_of found.
        bool first = true;
        snap.overlays.edit_if([&](const Overlay& x) { return first && x.id == layer.id; },
                              [&](Overlay& x) {
                                  first = false;
                                  x = layer;
                              });
        return snap;
    });
}

// Points are fractions of the frame. An open path needs at least two and a closed one three,
// otherwise nothing is added.
std::optional<std::string> add_drawn_shape(Session& s, const std::vector<Point2>& points, bool closed,
                                           std::string_view colour, bool outline) {
    if (points.size() < 2 || (closed && points.size() < 3)) return std::nullopt;
    const auto [fw, fh] = kavro_core::edits::live_text::frame_pixels(s.doc.frame());
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const Point2& p : points) {
        const double x = p.x * fw, y = p.y * fh;
        // A NaN coordinate leaves the bounds alone and is stored as null among the points.
        if (!std::isnan(x)) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        if (!std::isnan(y)) min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    const double sw = outline ? 24 : closed ? 0 : 16;
    // The margin leaves room for the stroke inside the box: 12 for a closed outline, 32 for an
    // open line of width 16, 48 for an open one drawn as outline, and 0 for a filled shape.
    const double m = closed ? sw * 0.5 : sw * 2;
    const double left = min_x - m, right = max_x + m, top = min_y - m, bottom = max_y + m;
    // A filled shape whose points lie on one straight row has no height, so the one pixel minimum
    // prevents a division by zero.
    const double w = std::max(right - left, 1.0), h = std::max(bottom - top, 1.0);
    json::Array pts;
    for (const Point2& p : points) {
        // Points become fractions of the padded box. A level line from 100 to 300 pixels has its
        // box from 68 to 332, so its ends land at 32 / 264 = 0.121 and 232 / 264 = 0.879.
        pts.push_back(json::Array{num(three_places((p.x * fw - left) / w)), num(three_places((p.y * fh - top) / h))});
    }
    json::Object g{{"kind", "glyphworks-shape"}, {"shape", "path"}, {"points", std::move(pts)},
                   {"closed", closed},           {"opacity", 1},    {"radius", 0}};
    if (closed && !outline) {
        g["paint"] = json::Object{{"kind", "solid"}, {"color", colour}};
    } else {
        g["paint"] = json::Object{{"kind", "none"}};
        g["stroke"] = json::Object{{"color", colour}, {"width", num(sw)}};
    }
    // Shown at one frame pixel per pixel, centred where it was drawn.
    const double fitted = std::min(fw, fh * w / h);
    // For that line the box is 264 × 64, which fits a 1920 × 1080 frame at 1920 wide, so the scale
    // is 0.1375 and x is (200 - 960) / 1920, about -0.396.
    json::Object transform{{"scale", float_or_null(w / fitted)},
                           {"x", float_or_null(((left + right) / 2 - fw / 2) / fw)},
                           {"y", float_or_null(((top + bottom) / 2 - fh / 2) / fh)},
                           {"rotation", 0}};
    const json::Value graphic = std::move(g);
    auto visual = stickers::live_shape_visual(graphic, three_places(w), three_places(h));
    if (!visual) return std::nullopt;
    return stickers::place_layer(s, std::move(*visual), stickers::live_shape_name(graphic), json::Value(transform));
}

}  // namespace kavro_editor::editor::shapes
