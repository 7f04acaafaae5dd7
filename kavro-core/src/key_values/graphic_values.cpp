// The colours and sizes of a layer's drawn text or shape graphic, read from and written into the graphic.
#include "kavro_core/key_values/resolve.h"

#include "kavro_core/key_values/props.h"
#include "kavro_core/look_num.h"

#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace kavro_core::key_values {

namespace {

// Null in gives null out, and a value that is not an object counts as lacking the key. Calls can
// so be nested along a path with one check at the end.
const json::Value* step(const json::Value* v, std::string_view key) {
    if (!v || !v->is_object()) return nullptr;
    return v->get_object().if_contains(key);
}

// The writable counterpart of `step`: it follows existing members and never creates one, so null
// tells a setter that there is nothing to write into.
json::Object* object_path(json::Value& g, std::initializer_list<std::string_view> path) {
    json::Value* v = &g;
    for (std::string_view key : path) {
        if (!v->is_object()) return nullptr;
        v = v->get_object().if_contains(key);
        if (!v) return nullptr;
    }
    return v->is_object() ? &v->get_object() : nullptr;
}

// Only the first stroke stands for the text's stroke, both here and in `set_graphic_colour`.
const json::Value* first_stroke(const json::Value& g) {
    const json::Value* strokes = step(step(&g, "look"), "strokes");
    if (!strokes || !strokes->is_array() || strokes->get_array().empty()) return nullptr;
    return &strokes->get_array()[0];
}

std::optional<double> hex_at(const json::Value* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return pack_hex(v->get_string());
}

// A paint has to be told as one colour: a solid one gives its own, and one of any other kind, or
// of none, gives the colour of its first stop.
std::optional<double> paint_colour(const json::Value* paint) {
    if (!paint || !paint->is_object()) return std::nullopt;
    const json::Object& p = paint->get_object();
    if (json::str_of(p, "kind") == std::optional<std::string_view>("solid")) return hex_at(p.if_contains("color"));
    const json::Value* stops = p.if_contains("stops");
    if (!stops || !stops->is_array() || stops->get_array().empty()) return std::nullopt;
    return hex_at(step(&stops->get_array()[0], "color"));
}

std::string hex_text(double colour) {
    // The bounds come before the cast because casting a double outside the integer's range is
    // undefined. `!(colour > 0)` also catches NaN, which becomes 0, and a fraction is cut off.
    std::uint64_t whole = !(colour > 0) ? 0 : colour >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(colour);
    // Only the low 24 bits are written: 16711680 gives `#ff0000`, and 16777216 wraps to `#000000`.
    return fmt::format("#{:06x}", whole & 0xFFFFFF);
}

json::Object solid(const std::string& hex) {
    json::Object p;
    p["kind"] = "solid";
    p["color"] = hex;
    return p;
}

}  // namespace

// Text colours lie under `look`, shape colours directly on the graphic. An unknown name, a missing
// member or one of the wrong type all give nothing.
std::optional<double> graphic_colour(const json::Value& g, std::string_view name) {
    if (name == "text.color") return paint_colour(step(step(&g, "look"), "fill"));
    if (name == "text.stroke") return hex_at(step(first_stroke(g), "color"));
    if (name == "text.background") return paint_colour(step(step(step(&g, "look"), "background"), "paint"));
    if (name == "shape.fill") return paint_colour(step(&g, "paint"));
    if (name == "shape.stroke") return hex_at(step(step(&g, "stroke"), "color"));
    return std::nullopt;
}

std::optional<double> graphic_number(const json::Value& g, std::string_view name) {
    if (name == "text.size") {
        const json::Value* v = step(step(&g, "typography"), "fontSize");
        // Text has a size even if none is stored, so this name always gets an answer: 96 when the
        // member or a finite number is lacking.
        return v ? look_num::finite(*v).value_or(96) : 96.0;
    }
    if (name == "text.bgRadius" || name == "text.bgOpacity") {
        const json::Value* bg = step(step(&g, "look"), "background");
        // Without a background there is no radius or opacity to speak of, so nothing is returned;
        // the defaults 18 and 1 apply only to a background that exists.
        if (!bg || !bg->is_object()) return std::nullopt;
        bool radius = name == "text.bgRadius";
        return look_num::finite(bg->get_object(), radius ? "radius" : "opacity").value_or(radius ? 18 : 1);
    }
    return std::nullopt;
}

// Writes only where the enclosing object already exists, so a colour never brings a background or
// a stroke into being. Fills and backgrounds get a whole new solid paint, which replaces a
// gradient and its stops, while strokes have just their `color` set and keep their other members.
void set_graphic_colour(json::Value& g, std::string_view name, double colour) {
    const std::string hex = hex_text(colour);
    if (name == "text.color") {
        if (json::Object* look = object_path(g, {"look"})) json::set(*look, "fill", solid(hex));
    } else if (name == "text.stroke") {
        json::Object* look = object_path(g, {"look"});
        json::Value* strokes = look ? look->if_contains("strokes") : nullptr;
        // The list may be empty or hold something else than an object, and then the graphic stays
        // as it was.
        if (strokes && strokes->is_array() && !strokes->get_array().empty() && strokes->get_array()[0].is_object()) {
            json::set(strokes->get_array()[0].get_object(), "color", json::Value(hex));
        }
    } else if (name == "text.background") {
        if (json::Object* bg = object_path(g, {"look", "background"})) json::set(*bg, "paint", solid(hex));
    } else if (name == "shape.fill") {
        // The paint hangs on the graphic itself, so one without a paint gains it here.
        if (g.is_object()) json::set(g.get_object(), "paint", solid(hex));
    } else if (name == "shape.stroke") {
        if (json::Object* s = object_path(g, {"stroke"})) json::set(*s, "color", json::Value(hex));
    }
}

// As with colours, a missing `typography` or `background` is left missing and the value is
// dropped; `graphic_number` then goes on giving 96 or nothing.
void set_graphic_number(json::Value& g, std::string_view name, double value) {
    if (name == "text.size") {
        if (json::Object* ty = object_path(g, {"typography"})) json::set(*ty, "fontSize", look_num::number(value));
    } else if (name == "text.bgRadius" || name == "text.bgOpacity") {
        if (json::Object* bg = object_path(g, {"look", "background"})) {
            json::set(*bg, name == "text.bgRadius" ? "radius" : "opacity", look_num::number(value));
        }
    }
}

}  // namespace kavro_core::key_values
