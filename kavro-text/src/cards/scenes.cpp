// The scenes of each kind of card: which elements they show and the clock their tiles run on.
#include "kavro_core/library/registry.h"
#include "kavro_core/text.h"
#include "kavro_text/bubbles.h"
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/model.h"

#include "detail/json_out.h"

#include <boost/json/object.hpp>

#include <cmath>

namespace kavro_text::cards {

namespace json = boost::json;

namespace {

// A scene of one element on the default 1920 × 1080 stage.
CardScene one(json::value element, std::string backdrop, double still_at, double play_from, double play_to) {
    CardScene scene;
    scene.elements.push_back(std::move(element));
    scene.backdrop = std::move(backdrop);
    scene.still_at = still_at;
    scene.play_from = play_from;
    scene.play_to = play_to;
    return scene;
}

// JSON keeps 2 and 2.0 as different kinds of number, so each kind is read by itself. A missing
// value, a null or a string gives the fallback.
double number_or(const json::value* x, double fallback) {
    if (x == nullptr) return fallback;
    if (x->is_double()) return x->get_double();
    if (x->is_int64()) return static_cast<double>(x->get_int64());
    if (x->is_uint64()) return static_cast<double>(x->get_uint64());
    return fallback;
}

// The pointer leads into the argument, so that must outlive its use. Null stands for both an
// absent value and one that is not an object, and text_item takes null as no typography.
const json::object* object_of(const std::optional<json::value>& v) {
    return v && v->is_object() ? &v->get_object() : nullptr;
}

}  // namespace

CardScene look_card(const registry::LookPreset& preset) {
    const std::string text = preset.sample.value_or("Kavro");
    // More than 6 UTF-16 units count as long: "Kavro" has 5 and is set at 320.
    const int size = kavro_core::text::utf16_length(text) > 6 ? 250 : 320;
    json::object overrides;
    overrides["fontSize"] = size;
    overrides["lineHeight"] = 1.05;
    // The element lasts from 0 to 2 and the still is taken at 1, halfway through. The play span of
    // 1 to 1.01 is next to nothing, as a look does not move.
    json::value element =
        text_item(preset.id, text, object_of(preset.typography), std::move(overrides), preset.look, 2);
    element.get_object()["lookId"] = preset.id;
    return one(std::move(element), preset.preview.value_or("dark"), 1, 1, 1.01);
}

// Any phase other than "in" is shown as an exit. With the default duration of 0.6, an entrance has
// its still at 0.33 and plays from 0 to 1.4, inside an element that ends at 1.8.
CardScene phase_card(const json::value& motion, const FindLook& find_look) {
    const auto m = kavro_core::library::registry::motion_of(motion);
    const double d = number_or(m.duration, 0.6);
    if (m.phase == "in") {
        json::value element = motion_item(motion, find_look, d + 1.2);
        element.get_object()["in"] = build::phase_slot_for(motion);
        return one(std::move(element), "dark", 0.55 * d, 0, d + 0.8);
    }
    json::value element = motion_item(motion, find_look, d + 0.9);
    element.get_object()["out"] = build::phase_slot_for(motion);
    // The still is counted back from the end of the element. For a duration of 0.6 the element
    // ends at 1.5, the still is at 1.17, and play runs from 0.3 to 1.85, which leaves 0.35 after
    // the element has gone.
    return one(std::move(element), "dark", (d + 0.9) - 0.55 * d, 0.3, d + 1.25);
}

CardScene loop_card(const json::value& motion, const FindLook& find_look) {
    const double p = number_or(kavro_core::library::registry::motion_of(motion).period, 1);
    // The element ends at 600, far beyond the play span for ordinary periods, so its end does not
    // cut into the loop.
    json::value element = motion_item(motion, find_look, 600);
    element.get_object()["loop"] = build::loop_slot_for(motion);
    // Plays a whole number of periods, the count nearest to 2.4 in length but at least one, so the
    // last frame meets the first. A period of 1 gives 2 rounds, from 0.25 to 2.25; a period of 5
    // rounds to 0 and is raised to 1, ending at 5.25.
    return one(std::move(element), "dark", 0.3 * p + 0.25, 0.25, p * std::fmax(std::round(2.4 / p), 1.0) + 0.25);
}

CardScene sample_card(const json::value& look, const json::object* typography, const std::optional<std::string>& bubble,
                      std::string_view id) {
    json::object overrides;
    if (typography != nullptr) {
        for (const auto& kv : *typography) {
            if (kv.key() != "fontSize") overrides[kv.key()] = kv.value();
        }
    }
    // Set after the copy, so the size and line height of the card hold whatever the typography
    // says. With a bubble the letters are half as large.
    overrides["fontSize"] = bubble ? 190 : 380;
    overrides["lineHeight"] = 1.05;
    json::value element = text_item(id, "Aa", nullptr, std::move(overrides), look, 2);
    if (bubble) element.get_object()["bubble"] = *bubble;
    return one(std::move(element), "dark", 1, 1, 1.01);
}

// The letters take the ink colour of the bubble's definition, or a near black when the name has no
// definition. The name is passed on to the element either way.
CardScene bubble_card(std::string_view name) {
    const auto def = bubbles::def(name);
    const std::string colour = def ? def->ink : "#111111";
    json::object fill;
    fill["fill"] = build::solid(colour);
    const json::value look = build::look(fill);
    const json::object typography{{"fontWeight", 800}};
    return sample_card(look, &typography, std::string(name), "bubble-" + std::string(name));
}

// Shows the elements of the scene unchanged; with none, only the backdrop is left. The still is at
// 2.2 or half a unit before the end, whichever is earlier: a duration of 4 gives 2.2 and a
// duration of 2 gives 1.5.
CardScene template_card(const json::value& scene, const std::optional<std::string>& preview) {
    const auto parts = kavro_core::library::registry::scene_of(scene);
    const double d = number_or(parts.duration, 4);
    CardScene out;
    if (parts.elements != nullptr) out.elements.assign(parts.elements->begin(), parts.elements->end());
    out.backdrop = preview.value_or("dark");
    out.still_at = std::fmin(d - 0.5, 2.2);
    out.play_from = 0;
    out.play_to = d + 0.3;
    return out;
}

CardScene cover_card(std::string_view text, const json::value& look, std::string_view position, double width,
                     double height) {
    json::object overrides;
    // The size follows the shorter side, so upright and wide covers of the same format match: 1080
    // by 1920 gives 118.8, rounded to 119.
    overrides["fontSize"] = detail::float_or_null(std::round(std::fmin(width, height) * 0.11));
    overrides["lineHeight"] = 1.1;
    overrides["fontWeight"] = 800;
    json::value element = text_item("cover", text, nullptr, std::move(overrides), look, 2);
    // Any position other than "top" or "middle" puts the text near the bottom.
    const double y = position == "top" ? 0.18 : position == "middle" ? 0.5 : 0.82;
    element.get_object()["placement"] =
        json::object{{"x", 0.5}, {"y", y}, {"scale", 1}, {"rotation", 0}, {"boxWidth", 0.9}};
    CardScene scene = one(std::move(element), "none", 1, 1, 1.01);
    // The scene takes the cover's own size in place of the default stage. The font size above was
    // worked out from the same two sides, so they must stay in step.
    scene.width = width;
    scene.height = height;
    return scene;
}

}  // namespace kavro_text::cards
