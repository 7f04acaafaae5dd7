// The camera layer's edits: each writes the layer's kept keys through one `change_extra` step.
#include "kavro_editor/editor/camera_look.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavro_core/frames.h"
#include "kavro_core/looks.h"
#include "kavro_core/recording/screen.h"
#include "kavro_core/style.h"

namespace kavro_editor::editor::camera_look {

namespace {

namespace json = kavro_core::json;
namespace rs = kavro_core::recording::screen;

// Reads a camera layer's look from its stored JSON values and edits them. camera_state finds the
// layer, works out its Geometry and turns the stored keys into a CameraState; edits that depend on
// the present look call it first and return false when the target is no layer of the document. The
// edits then change the values inside change_extra, each with its own label and key. Places are
// centre points in shares of the frame, while a transform's x and y are offsets from the frame's
// middle, hence the 0.5 in the conversions between them.
const kavro_core::overlays::Overlay* layer_of(const SessionClips& session, const details::Target& target) {
    const auto* layer = std::get_if<details::Layer>(&target);
    if (layer == nullptr) return nullptr;
    for (const auto& o : session.doc.overlays)
        if (o.id == layer->id) return &o;
    return nullptr;
}

// Four decimals, halves away from zero; a value that is not finite is written as null.
json::Value four_places(double v) {
    if (!std::isfinite(v)) return nullptr;
    return json::Value(std::round(v * 10000) / 10000);
}

// Needs a finite value, since casting NaN or infinity to an integer is undefined; set_margin tests
// for this before calling.
json::Value whole(double v) { return json::Value(static_cast<std::int64_t>(std::round(v))); }

// A fresh mask, centred and as large as the layer's shorter side. Rounded and square are both
// "rect" and differ only in the radius, 35 or 0, which is what camera_state goes by when reading
// the shape back.
json::Object mask_for(Shape shape) {
    json::Object m;
    m["shape"] = shape == Shape::Circle ? "circle" : "rect";
    for (const char* key : {"x", "y"}) m[key] = static_cast<std::int64_t>(0);
    for (const char* key : {"w", "h"}) m[key] = static_cast<std::int64_t>(1);
    for (const char* key : {"rotation", "feather"}) m[key] = static_cast<std::int64_t>(0);
    if (shape != Shape::Circle) m["radius"] = static_cast<std::int64_t>(shape == Shape::Rounded ? 35 : 0);
    return m;
}

// The layer's "transform" to change: a copy of its object, a fresh one when the key is missing, an empty one when
// it holds anything else.
json::Object transform_to_change(const json::Object& values) {
    const auto* held = values.if_contains("transform");
    if (held == nullptr) {
        json::Object fresh;
        fresh["scale"] = static_cast<std::int64_t>(1);
        fresh["x"] = static_cast<std::int64_t>(0);
        fresh["y"] = static_cast<std::int64_t>(0);
        fresh["rotation"] = static_cast<std::int64_t>(0);
        return fresh;
    }
    return held->is_object() ? held->get_object() : json::Object{};
}

// The frame, the fitted picture and the crop of the layer, in thousandths of the frame's ratio.
struct Geometry {
    // Placeholder values for a 16:9 frame filled by its picture; geometry_of replaces them with
    // those of the real layer.
    double fw = 16000, fh = 9000;
    double pw = 16000, ph = 9000;
    kavro_core::looks::Crop crop;
    double scale = 1;

    // The width left visible after cropping: a picture 16000 wide at scale 0.5 with a quarter cut
    // from the left shows 6000.
    [[nodiscard]] double bubble_w() const { return scale * pw * (1 - crop.l - crop.r); }
    [[nodiscard]] double bubble_h() const { return scale * ph * (1 - crop.t - crop.b); }
    [[nodiscard]] std::optional<std::pair<double, double>> centre(std::size_t place, double margin) const {
        if (place >= PLACES.size()) return std::nullopt;
        // PLACES spells the middle "centre", but bubble_place is given "center", so the name is
        // translated here.
        const std::string_view name = PLACES[place] == "centre" ? "center" : PLACES[place];
        return rs::bubble_place(name, bubble_w(), bubble_h(), fw, fh, margin);
    }
};

// Sizes are in thousandths of the ratio, so a 16:9 frame is 16000 by 9000. A picture of 1440 by
// 1080 is fitted by its height and becomes 12000 by 9000.
Geometry geometry_of(const SessionClips& session, const kavro_core::overlays::Overlay& layer) {
    Geometry g;
    const auto ratio = kavro_core::frames::ratio(session.doc.frame());
    g.fw = ratio.width * 1000;
    g.fh = ratio.height * 1000;
    // A layer without a stored size counts as 1280 by 720.
    const double w = json::num_of(layer.visual.extra, "width").value_or(1280);
    const double h = json::num_of(layer.visual.extra, "height").value_or(720);
    if (w > 0 && h > 0) {
        // The smaller ratio keeps the whole picture inside the frame; the larger one would push it
        // over an edge.
        const double fit = std::min(g.fw / w, g.fh / h);
        g.pw = w * fit;
        g.ph = h * fit;
    } else {
        // A width or height of zero or less cannot be fitted, so the picture takes the whole
        // frame.
        g.pw = g.fw;
        g.ph = g.fh;
    }
    const json::Object& values = layer.extra.get();
    if (const auto crop = kavro_core::looks::crop_of(values)) g.crop = *crop;
    if (const auto t = kavro_core::looks::transform_of(values)) g.scale = t->scale;
    return g;
}

// The place nearest to the layer's centre (its transform's x and y); none without a transform.
std::optional<std::size_t> nearest_place(const Geometry& g, const json::Object& values, double margin) {
    const auto t = kavro_core::looks::transform_of(values);
    if (!t) return std::nullopt;
    std::optional<std::size_t> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < PLACES.size(); ++i) {
        const auto c = g.centre(i, margin);
        if (!c) continue;
        const double dx = c->first - (t->x + 0.5), dy = c->second - (t->y + 0.5);
        // Squared distances are enough for comparing. The strict comparison keeps the earlier
        // place of two that are equally near.
        if (const double d = dx * dx + dy * dy; d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// The transform places the middle of the uncropped picture, but the visible part should sit on the
// place, so the shift caused by an uneven crop is taken off. At scale 0.5, with a picture as wide
// as the frame and 0.2 cut from the left, a centre of 0.8 gives x = 0.8 - 0.5 - 0.05 = 0.25.
std::optional<std::pair<double, double>> position_for(const Geometry& g, std::size_t place, double margin) {
    const auto c = g.centre(place, margin);
    if (!c) return std::nullopt;
    const double x = c->first - 0.5 - g.scale * g.pw * (g.crop.l - g.crop.r) / 2 / g.fw;
    const double y = c->second - 0.5 - g.scale * g.ph * (g.crop.t - g.crop.b) / 2 / g.fh;
    return std::pair{x, y};
}

// Starts from the stored transform, so the layer's scale and rotation survive a change of place.
void put_position(json::Object& values, std::pair<double, double> at) {
    json::Object t = transform_to_change(values);
    json::set(t, "x", four_places(at.first));
    json::set(t, "y", four_places(at.second));
    json::set(values, "transform", std::move(t));
}

// Adds a mask only where the key is missing, so a shape already chosen stays when a border or
// shadow is switched on.
void add_square_mask(json::Object& values) {
    if (values.if_contains("mask") == nullptr) json::set(values, "mask", mask_for(Shape::Square));
}

// Takes channels from 0 to 1: {1, 0.5, 0} gives 127.5 for green, rounded to 128, so the result is
// #FF8000. Values above 1 are capped at 255.
std::string upper_hex(const std::array<double, 3>& rgb) {
    const auto byte = [](double c) { return static_cast<int>(std::min(std::round(c * 255), 255.0)); };
    return fmt::format("#{:02X}{:02X}{:02X}", byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

}  // namespace

std::optional<CameraState> camera_state(const SessionClips& session, const details::Target& target) {
    const auto* layer = layer_of(session, target);
    if (layer == nullptr) return std::nullopt;
    const json::Object& values = layer->extra.get();
    CameraState s;
    // With no mask, or a rect without a radius, the shape stays at the default of CameraState.
    if (const auto* mask = values.if_contains("mask"); mask != nullptr && mask->is_object()) {
        const auto shape = json::str_of(mask->get_object(), "shape");
        if (shape == "circle") {
            s.shape = Shape::Circle;
        } else if (shape == "rect" && json::num_of(mask->get_object(), "radius").value_or(0) > 0) {
            s.shape = Shape::Rounded;
        }
    }
    const Geometry g = geometry_of(session, *layer);
    s.scale = g.scale;
    // Tells a layer that was given a transform from one that was not; without one, nearest_place
    // finds nothing either.
    s.placed = kavro_core::looks::transform_of(values).has_value();
    if (const auto camera = rs::camera_of(values)) {
        s.margin = camera->margin;
        s.shrink = camera->shrink;
    }
    s.mirror = kavro_core::looks::flip_of(values).h;
    const auto stroke = kavro_core::style::mask_stroke_of(values);
    s.border = stroke.has_value();
    s.border_hex = upper_hex(stroke ? stroke->rgb : std::array<double, 3>{1, 1, 1});
    s.border_width = stroke ? stroke->size : 30;
    s.shadow = kavro_core::style::shadow_at(values, "maskShadow").has_value();
    // Must come after the margin was read, because the places are worked out with it.
    s.place = nearest_place(g, values, s.margin);
    // The floor of 1 keeps a frame without height from causing a division by zero.
    s.frame_ratio = g.fw / std::max(g.fh, 1.0);
    return s;
}

// Works out the position without changing anything. The margin is passed in, so a new one can be
// tried before it is stored, as set_margin does.
std::optional<std::pair<double, double>> place_position(const SessionClips& session, const details::Target& target,
                                                        std::size_t place, double margin) {
    const auto* layer = layer_of(session, target);
    if (layer == nullptr) return std::nullopt;
    return position_for(geometry_of(session, *layer), place, margin);
}

// Replaces the whole mask, so an offset, size, rotation or feather set on the earlier one is
// reset.
bool set_shape(SessionClips& session, const details::Target& target, Shape shape) {
    return session.change_extra(target, "Camera shape", "camera-shape",
                                [&](json::Object& values) { json::set(values, "mask", mask_for(shape)); });
}

// Takes a percentage and stores a factor: 25 becomes 0.25. The transform's x and y are kept, so
// the picture is scaled around its middle.
bool set_size(SessionClips& session, const details::Target& target, double percent) {
    return session.change_extra(target, "Camera size", "camera-size", [&](json::Object& values) {
        json::Object t = transform_to_change(values);
        json::set(t, "scale", four_places(percent / 100));
        json::set(values, "transform", std::move(t));
    });
}

bool set_place(SessionClips& session, const details::Target& target, std::size_t place) {
    const auto state = camera_state(session, target);
    if (!state) return false;
    // Worked out before the change, so an unknown place returns false without touching the layer.
    const auto at = place_position(session, target, place, state->margin);
    if (!at) return false;
    // The place number is part of the key, so picks of different places do not share one.
    const std::string key = fmt::format("camera-place-{}", place);
    return session.change_extra(target, "Camera place", key, [&](json::Object& values) { put_position(values, *at); });
}

bool set_margin(SessionClips& session, const details::Target& target, double margin) {
    const auto state = camera_state(session, target);
    if (!state) return false;
    // Keeps the camera at the place it is nearest to now; the fallback serves a layer with no
    // transform.
    const std::size_t place = state->place.value_or(6);  // bottom left
    const auto at = place_position(session, target, place, margin);
    if (!at) return false;
    return session.change_extra(target, "Camera margin", "camera-margin", [&](json::Object& values) {
        // The camera object is written anew, so shrink has to be copied from the state or it would
        // be lost.
        json::Object camera;
        camera["shrink"] = state->shrink;
        camera["margin"] = std::isfinite(margin) ? whole(margin) : json::Value(nullptr);
        json::set(values, "camera", std::move(camera));
        // Margin and position change in one edit, so undoing or storing it cannot leave them out
        // of step.
        put_position(values, *at);
    });
}

bool toggle_mirror(SessionClips& session, const details::Target& target) {
    const auto state = camera_state(session, target);
    if (!state) return false;
    return session.change_extra(target, "Camera mirror", "camera-mirror", [&](json::Object& values) {
        // Writes the flip as a whole, with the vertical part off.
        json::Object flip;
        flip["h"] = !state->mirror;
        flip["v"] = false;
        json::set(values, "flip", std::move(flip));
    });
}

bool toggle_shrink(SessionClips& session, const details::Target& target) {
    const auto state = camera_state(session, target);
    if (!state) return false;
    return session.change_extra(target, "Camera while zoomed", "camera-shrink", [&](json::Object& values) {
        json::Object camera;
        camera["shrink"] = !state->shrink;
        // Carried over because the camera object is replaced; the layer's position does not change
        // here.
        camera["margin"] = whole(state->margin);
        json::set(values, "camera", std::move(camera));
    });
}

// Switching on writes a white border of size 12 in place of any earlier one. Switching off removes
// only the stroke and leaves the mask, including one that was added for the border.
bool set_border(SessionClips& session, const details::Target& target, bool on) {
    return session.change_extra(target, "Camera border", "camera-border-on", [&](json::Object& values) {
        if (!on) {
            json::remove(values, "maskStroke");
            return;
        }
        add_square_mask(values);
        json::Object stroke;
        stroke["color"] = "#FFFFFF";
        stroke["alpha"] = static_cast<std::int64_t>(100);
        stroke["size"] = static_cast<std::int64_t>(12);
        json::set(values, "maskStroke", std::move(stroke));
    });
}

// Changes only a border that exists and keeps its other values; with the border off, the values
// stay as they are.
bool set_border_colour(SessionClips& session, const details::Target& target, std::string_view colour) {
    return session.change_extra(target, "Border colour", "camera-border-colour", [&](json::Object& values) {
        if (auto* stroke = values.if_contains("maskStroke"); stroke != nullptr && stroke->is_object())
            json::set(stroke->get_object(), "color", json::Value(std::string(colour)));
    });
}

// Works only on an existing border, like the colour. The width is kept to whole numbers from 1 to
// 100: 0 becomes 1 and 12.4 becomes 12.
bool set_border_width(SessionClips& session, const details::Target& target, double width) {
    return session.change_extra(target, "Border width", "camera-border-width", [&](json::Object& values) {
        if (auto* stroke = values.if_contains("maskStroke"); stroke != nullptr && stroke->is_object())
            json::set(stroke->get_object(), "size", whole(std::clamp(width, 1.0, 100.0)));
    });
}

// Follows set_border: on writes a fixed black shadow over any earlier one and makes sure there is
// a mask, off removes the shadow alone.
bool set_shadow(SessionClips& session, const details::Target& target, bool on) {
    return session.change_extra(target, "Camera shadow", "camera-shadow-on", [&](json::Object& values) {
        if (!on) {
            json::remove(values, "maskShadow");
            return;
        }
        add_square_mask(values);
        kavro_core::style::Shadow shadow;
        shadow.rgb = {0, 0, 0};
        shadow.alpha = 55;
        shadow.angle = 90;
        shadow.distance = 25;
        shadow.blur = 45;
        json::set(values, "maskShadow", kavro_core::style::shadow_json(shadow));
    });
}

}  // namespace kavro_editor::editor::camera_look
