// Card elements turned into item JSON, their placement in the scene, and the text elements of the program's
// own cards.
#include "kavro_text/build.h"
#include "kavro_text/cards.h"

#include "detail/json_out.h"

#include <kavro_core/library/registry.h>
#include <kavro_core/library/title_cards.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cmath>
#include <numbers>

namespace kavro_text::cards {

namespace json = boost::json;
using detail::float_or_null;
using detail::member;

namespace {

// A motion slot is kept only as an object naming its motion.
void copy_slots(json::object& out, const json::value& e) {
    for (const std::string_view key : {"in", "loop", "out"}) {
        const auto* slot = member(e, key);
        if (slot != nullptr && kavro_core::library::title_cards::names_motion(*slot)) out[key] = *slot;
    }
}

// A missing key and a null value come to the same here: the key stays out of the result. copy_or
// differs in that it passes a null that is present on as null.
void copy_unless_null(json::object& out, const json::value& e, std::string_view key) {
    const auto* v = member(e, key);
    if (v != nullptr && !v->is_null()) out[key] = *v;
}

// The fallback stands in only for a key that is not found, not for one whose value is null.
json::value copy_or(const json::value& e, std::string_view key, json::value fallback) {
    const auto* v = member(e, key);
    return v != nullptr ? *v : std::move(fallback);
}

// Matches anywhere inside the string and minds upper and lower case, so "glow" is found in
// "loop-glow-soft".
bool contains_any(std::string_view s, std::initializer_list<std::string_view> words) {
    for (const auto w : words) {
        if (s.find(w) != std::string_view::npos) return true;
    }
    return false;
}

// The first match wins, so the order of the tests matters. An id holding "flash" gets the neon
// look even if its category is "glitch", and an empty id can match by category alone before the
// default is reached.
std::string_view look_for_motion(std::string_view mid, const kavro_core::library::registry::MotionParts& motion) {
    if (contains_any(mid, {"shine", "shimmer"})) return "fx-golden-title";
    if (contains_any(mid, {"glow", "neon", "flicker", "blink", "flash"})) return "fx-neon-cyan";
    if (mid == "loop-hue-cycle" || mid == "loop-gradient-flow") return "fx-flowing-gradient";
    if (motion.category == "glitch") return "fx-social-hook";
    return "st-bold-impact";
}

}  // namespace

// Builds the item JSON that draw_text reads back through the model. Text, typography and look are
// always present, with empty defaults, while the look id, motions, bubble and spans appear only
// when the element has them.
json::value text_recipe_of(const json::value& e) {
    json::object out;
    out["kind"] = "glyphworks";
    out["text"] = copy_or(e, "text", "");
    out["typography"] = copy_or(e, "typography", json::object{});
    out["look"] = copy_or(e, "look", json::object{});
    const auto element = kavro_core::library::title_cards::element_of(e);
    if (element.look_id) out["lookId"] = *element.look_id;
    const auto box = element.placement != nullptr
                         ? kavro_core::library::title_cards::placement_of(*element.placement).box_width
                         : std::nullopt;
    // The wrap is written in units of the fixed recipe scene width, whatever the size of the scene
    // the element sits in. draw_text does not use it and works out its own from the scene.
    out["wrap"] = float_or_null(box ? *box * RECIPE_SCENE_WIDTH : DEFAULT_BOX_WIDTH * RECIPE_SCENE_WIDTH);
    copy_slots(out, e);
    copy_unless_null(out, e, "bubble");
    copy_unless_null(out, e, "spans");
    return out;
}

json::value shape_recipe_of(const json::value& e) {
    json::object out;
    out["kind"] = "glyphworks-shape";
    // These four keys are always written, as null when the element lacks them; stroke and label
    // are left out instead.
    for (const std::string_view key : {"shape", "paint", "opacity", "radius"}) out[key] = copy_or(e, key, nullptr);
    copy_unless_null(out, e, "stroke");
    copy_unless_null(out, e, "label");
    copy_slots(out, e);
    return out;
}

// Maps a box with its origin at the top left into the scene so that the centre of the box lands on
// the placement point, whatever the scale and rotation. A box of 200 by 100 with default placement
// in a 1920 by 1080 scene gets e = 960 - 100 = 860 and f = 540 - 50 = 490.
Affine element_matrix(const json::value& placement, double scene_w, double scene_h, double box_w, double box_h) {
    const auto p = kavro_core::library::title_cards::placement_of(placement);
    const double s = p.scale.value_or(1);
    const double x = p.x.value_or(0.5);
    const double y = p.y.value_or(0.5);
    const double theta = p.rotation.value_or(0) * std::numbers::pi / 180;
    Affine m;
    m.a = s * std::cos(theta);
    m.b = s * std::sin(theta);
    m.c = -m.b;
    m.d = m.a;
    // Takes away half of the scaled and turned box, not of the plain one. Turned by 90 degrees,
    // the same box gets e = 1010 and f = 440, and its centre is still at 960, 540.
    m.e = scene_w * x - (m.a * box_w + m.c * box_h) / 2;
    m.f = scene_h * y - (m.b * box_w + m.d * box_h) / 2;
    return m;
}

// Typography is put together from the general to the particular: the defaults, then the typography
// passed in, which may be null, then the overrides of the card.
json::value text_item(std::string_view id, std::string_view text, const json::object* typography, json::value overrides,
                      json::value look, double end) {
    json::value typo = build::default_typography();
    if (typography != nullptr) detail::merge_into(typo.get_object(), *typography);
    detail::merge_into(typo.get_object(), overrides);
    json::object out;
    out["type"] = "text";
    out["id"] = id;
    out["text"] = text;
    out["start"] = 0;
    out["end"] = float_or_null(end);
    // Centred, with a box of 0.94 of the scene width. A card that wants another place replaces
    // this whole object afterwards, as cover_card does.
    out["placement"] = json::object{{"x", 0.5}, {"y", 0.5}, {"scale", 1}, {"rotation", 0}, {"boxWidth", 0.94}};
    out["typography"] = std::move(typo);
    out["look"] = std::move(look);
    return out;
}

// Builds the text element that shows off a motion but does not attach the motion; phase_card and
// loop_card set the slot on the result.
json::value motion_item(const json::value& motion, const FindLook& find_look, double end) {
    const auto parts = kavro_core::library::registry::motion_of(motion);
    const bool has_id = parts.id.has_value();
    const std::string_view mid = parts.id.value_or(std::string_view());
    // find_look may be empty or may find nothing. In both cases the element gets a plain built
    // look, no preset typography and no look id.
    const std::optional<registry::LookPreset> preset =
        find_look ? find_look(look_for_motion(mid, parts)) : std::nullopt;
    json::value look = preset ? preset->look : build::look(json::object{});
    // A motion that works by word or line needs several words to show itself, so it gets the
    // longer phrase at the smaller size of 210.
    const bool words = parts.target == "word" || parts.target == "line";
    // Points into the local preset, which must stay in place until text_item has merged it.
    const json::object* typography =
        preset && preset->typography && preset->typography->is_object() ? &preset->typography->get_object() : nullptr;
    json::object overrides;
    overrides["fontSize"] = words ? 210 : 300;
    overrides["textCase"] = "none";
    json::value element = text_item(has_id ? mid : "motion", words ? "Make it move" : "Kavro", typography,
                                    std::move(overrides), std::move(look), end);
    if (preset) element.get_object()["lookId"] = preset->id;
    return element;
}

}  // namespace kavro_text::cards
