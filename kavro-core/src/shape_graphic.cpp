/*
 * Reads loosely typed JSON of shape graphics and layer transforms into plain structs for other
 * code to use. live_shape_of gathers the full description with the help of the paint and stop
 * readers, shape_picture_of takes just the few fields of a simple picture, and stored_transform
 * finds the object that placed_of can then read. Missing parts mostly stay unset instead of
 * failing, so a partial graphic still yields a result.
 */
#include "kavro_core/shape_graphic.h"

#include "kavro_core/looks.h"

namespace kavro_core::shape_graphic {
namespace {

// Treats a missing key and a value of another type alike, both as null, so callers need one test.
// The pointer leads into o and lasts no longer than the value it points to.
const json::Object* shape_object_at(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

// Strict on purpose of type: only a JSON true counts, so the number 1 or the string "true" gives
// false.
bool shape_is_true(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

// An entry that is not an object gives no stop, while an object without a colour gives a stop
// whose colour is unset.
std::optional<Stop> shape_stop_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    return Stop{json::str_of(*o, "color")};
}

Paint shape_paint_of(const json::Object& p) {
    Paint out;
    out.kind = json::str_of(p, "kind").value_or("none");
    out.color = json::str_of(p, "color");
    out.angle = json::num_of(p, "angle");
    const json::Value* stops = p.if_contains("stops");
    // Only the two ends of the list are read, so stops in between have no effect here. A single
    // stop serves as both first and last, and an empty list leaves both unset.
    if (const json::Array* list = stops != nullptr ? stops->if_array() : nullptr; list != nullptr && !list->empty()) {
        out.first_stop = shape_stop_of(list->front());
        out.last_stop = shape_stop_of(list->back());
    }
    return out;
}

}  // namespace

LiveShape live_shape_of(const json::Object& g) {
    LiveShape out;
    out.label = json::str_of(g, "label");
    out.shape = json::str_of(g, "shape");
    out.closed = shape_is_true(g, "closed");
    out.radius = json::num_of(g, "radius");
    out.fill_opacity = json::num_of(g, "fillOpacity");
    if (const json::Object* p = shape_object_at(g, "paint")) out.paint = shape_paint_of(*p);
    if (const json::Object* s = shape_object_at(g, "stroke")) {
        // Stroke, texture and shadow are each handed the address of their source object besides
        // the values read from it, so g must outlive any use of that address.
        out.stroke = Stroke{s,
                            json::str_of(*s, "color"),
                            json::num_of(*s, "width"),
                            json::str_of(*s, "style"),
                            json::num_of(*s, "opacity"),
                            json::str_of(*s, "start"),
                            json::str_of(*s, "end")};
    }
    if (const json::Object* t = shape_object_at(g, "texture")) {
        out.texture = Texture{t,
                              json::str_of(*t, "pattern"),
                              json::str_of(*t, "color"),
                              json::str_of(*t, "back"),
                              json::num_of(*t, "scale"),
                              json::num_of(*t, "angle")};
    }
    if (const json::Object* s = shape_object_at(g, "shadow")) {
        out.shadow = Shadow{s,
                            json::str_of(*s, "color"),
                            json::num_of(*s, "opacity"),
                            json::num_of(*s, "angle"),
                            json::num_of(*s, "distance"),
                            json::num_of(*s, "blur")};
    }
    return out;
}

ShapePicture shape_picture_of(const json::Object& g) {
    return {json::str_of(g, "shape"), json::str_of(g, "color"), json::flag_of(g, "outline")};
}

// Null means that no transform object is stored. Otherwise the result points into layer_extra and
// must not be used after that data is changed or destroyed.
const json::Object* stored_transform(const json::Kept& layer_extra) {
    const json::Value* v = layer_extra.if_contains(looks::TRANSFORM);
    return v != nullptr ? v->if_object() : nullptr;
}

// Absent fields fall back to the neutral placement: an empty object gives scale 1 at x 0, y 0.
Placed placed_of(const json::Object& t) {
    return {json::num_of(t, "scale").value_or(1), json::num_of(t, "x").value_or(0), json::num_of(t, "y").value_or(0)};
}

}  // namespace kavro_core::shape_graphic
