/*
 * Turns a clip with keyframes into the plain clip it is at one moment, and reads single values for
 * display. resolved works on a copy: for each group of properties it asks value_at or colour_at
 * for keyed values and writes those over the static ones, leaving groups without keys as stored.
 * at_time, box_at and keyed_graphic are entry points that differ in where the parsed keyframes
 * come from and what they return. static_value supplies the value without keys, and shown_value
 * picks between the two. The last two functions convert effect clips to and from the JSON form the
 * rest works on.
 */
#include "kavro_core/key_values/resolve.h"

#include "kavro_core/adjust.h"
#include "kavro_core/key_values/graphic.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/key_values/write.h"
#include "kavro_core/look_num.h"
#include "kavro_core/looks/mask.h"
#include "key_values/colour_names.h"

#include <fmt/format.h>
#include <array>
#include <cmath>

namespace kavro_core::key_values {

namespace {

constexpr std::array<std::string_view, 5> TRANSFORM_NAMES = {"x", "y", "scale", "scaleY", "rotation"};
constexpr std::array<std::string_view, 7> MASK_NAMES = {"mask.x",        "mask.y",       "mask.w",     "mask.h",
                                                        "mask.rotation", "mask.feather", "mask.radius"};
constexpr std::array<std::string_view, 3> SIZE_NAMES = {"text.size", "text.bgOpacity", "text.bgRadius"};

using keyframes::ClipKeys;

// Blends plain numbers only; colours have to go through colour_at instead.
std::optional<double> keyed(const ClipKeys& all, std::string_view name, double t) {
    return value_at(all.timed(name), t);
}

// A name outside the five leaves the transform as it is.
void set_transform_field(looks::Transform& tr, std::string_view name, double v) {
    if (name == "x") tr.x = v;
    if (name == "y") tr.y = v;
    if (name == "scale") tr.scale = v;
    if (name == "scaleY") tr.scale_y = v;
    if (name == "rotation") tr.rotation = v;
}

// Reads the same seven fields that set_mask_value writes, with the "mask." prefix already removed.
std::optional<double> mask_field(const looks::Mask& m, std::string_view field) {
    if (field == "x") return m.x;
    if (field == "y") return m.y;
    if (field == "w") return m.w;
    if (field == "h") return m.h;
    if (field == "rotation") return m.rotation;
    if (field == "feather") return m.feather;
    if (field == "radius") return m.radius;
    return std::nullopt;
}

// The graphic with the keyed colours and sizes of a clip's keyframes at t.
std::optional<json::Value> graphic_at(const ClipKeys& all, const json::Value& graphic, double t) {
    std::vector<std::pair<std::string_view, double>> colours, sizes;
    for (std::string_view name : COLOUR_NAMES) {
        if (auto c = colour_at(all.timed(name), t)) colours.emplace_back(name, *c);
    }
    for (std::string_view name : SIZE_NAMES) {
        if (auto v = keyed(all, name, t)) sizes.emplace_back(name, *v);
    }
    // No value tells the caller to leave the graphic alone, and the graphic is copied only when
    // something has changed.
    if (colours.empty() && sizes.empty()) return std::nullopt;
    json::Value g = graphic;
    for (auto [name, c] : colours) set_graphic_colour(g, name, c);
    // An ease can overshoot, so sizes are brought back into range: a text.bgOpacity of 1.2 becomes
    // 1. Colours need no such step, as colour_at returns whole channel codes.
    for (auto [name, v] : sizes) set_graphic_number(g, name, clamp_key_value(name, v));
    return g;
}

}  // namespace

json::Object transform_json(const looks::Transform& t) {
    json::Object o;
    o["scale"] = look_num::number(t.scale);
    // A missing scaleY means the height follows scale, so it must stay absent rather than be
    // written as a copy.
    if (t.scale_y) o["scaleY"] = look_num::number(*t.scale_y);
    o["x"] = look_num::number(t.x);
    o["y"] = look_num::number(t.y);
    o["rotation"] = look_num::number(t.rotation);
    return o;
}

namespace {

// The clip at t from its JSON and its keyframes read once.
json::Object resolved(const json::Object& item, const ClipKeys& all, double t, KeepKeys keep) {
    json::Object out;
    // With no keyframes to apply the item is copied whole. A keyframes member that is not an
    // object also counts as not present here.
    if (keep == KeepKeys::Yes || !all.present) {
        out = item;
    } else {
        out.reserve(item.size());
        for (const auto& kv : item) {
            if (kv.key() != keyframes::KEYS) out.emplace(kv.key(), kv.value());
        }
    }
    if (!all.present) return out;

    // Transform: the five names rewrite one "transform" object, values as they are (a keyed turn may pass 180).
    looks::Transform tr = looks::transform_of(item).value_or(looks::Transform{});
    bool any = false;
    for (std::string_view name : TRANSFORM_NAMES) {
        if (auto v = keyed(all, name, t)) {
            set_transform_field(tr, name, *v);
            any = true;
        }
    }
    // Without a keyed field the stored transform stays as it was, not rewritten through the typed
    // form.
    if (any) json::set(out, "transform", transform_json(tr));

    // A keyed opacity is written even when it is 1, unlike in with_opacity, which drops it.
    if (auto v = keyed(all, "opacity", t)) json::set(out, "opacity", look_num::number(*v));

    json::Object adjust;
    any = false;
    // Built once, so the prefixed names are not formatted again for each clip and moment. The
    // order must match keyable_adjust_keys, since the loop below uses one index for both.
    static const std::vector<std::string> ADJUST_NAMES = [] {
        std::vector<std::string> names;
        for (std::string_view key : keyable_adjust_keys()) names.push_back(fmt::format("adjust.{}", key));
        return names;
    }();
    for (std::size_t i = 0; i < ADJUST_NAMES.size(); ++i) {
        const std::string_view key = keyable_adjust_keys()[i];
        if (auto v = keyed(all, ADJUST_NAMES[i], t)) {
            // The static adjustments are read at the first keyed one, so the others keep their
            // values next to it.
            if (!any) adjust = kavro_core::adjust::cleaned_adjust(item).value_or(json::Object{});
            json::set(adjust, key, look_num::number(*v));
            any = true;
        }
    }
    if (any) json::set(out, "adjust", std::move(adjust));

    if (auto v = keyed(all, "volume", t)) {
        // Keys on volume do nothing without a sound object; they never create one.
        if (json::Object* sound = look_num::object_at(out, "sound"))
            json::set(*sound, "volumeDb", look_num::number(*v));
    }
    // Only an item that already has an intensity takes a keyed one.
    if (item.contains("intensity")) {
        if (auto v = keyed(all, "intensity", t)) json::set(out, "intensity", look_num::number(*v));
    }
    if (const json::Value* graphic = graphic_in(item)) {
        if (auto g = graphic_at(all, *graphic, t)) json::set(out, GRAPHIC, std::move(*g));
    }
    for (std::string_view name : {"pan", "chroma.intensity", "chroma.shadow", "chroma.feather", "filter.strength"}) {
        auto v = keyed(all, name, t);
        if (!v) continue;
        // The part before the dot names the object and the rest its field, so "chroma.shadow" sets
        // "shadow" in "chroma". "pan" has no dot and belongs to "sound".
        std::string_view container = name == "pan" ? "sound" : name.substr(0, name.find('.'));
        std::string_view inner = name == "pan" ? "pan" : name.substr(name.find('.') + 1);
        // Looks in out rather than item, so a volume written above is kept.
        if (json::Object* c = look_num::object_at(out, container)) json::set(*c, inner, look_num::number(*v));
    }

    json::Object params;
    any = false;
    // Parameter names are open-ended, so the clip's own lists are walked instead of a fixed table.
    for (const keyframes::PropKeys& prop : all.props) {
        if (!prop.listed || !is_param(prop.name)) continue;
        const std::string_view name = prop.name;
        auto v = value_at(prop.timed, t);
        if (!v) continue;
        if (!any) {
            // Starts from the stored params, so those without keys survive the replacement of the
            // whole object.
            if (const json::Object* p = look_num::object_at(item, "params")) params = *p;
        }
        json::set(params, name.substr(6), look_num::number(*v));
        any = true;
    }
    if (any) json::set(out, "params", std::move(params));

    std::optional<looks::Mask> mask;
    for (std::string_view name : MASK_NAMES) {
        auto v = keyed(all, name, t);
        if (!v) continue;
        if (!mask) {
            mask = looks::mask_of(item);
            // Mask keys need a readable mask to act on. Without one the loop stops, whereas
            // transform and adjust start from defaults.
            if (!mask) break;
        }
        set_mask_value(*mask, name.substr(5), *v);
    }
    if (mask) json::set(out, "mask", looks::mask_json(*mask));
    return out;
}

}  // namespace

json::Object at_time(const json::Object& item, double t, KeepKeys keep) {
    return resolved(item, keyframes::keys_of(item, keyframes::Lists::TimedOnly), t, keep);
}

// Uses the keyframes held by the item instead of parsing them again for this call.
json::Object at_time(const json::Kept& item, double t, KeepKeys keep) {
    return resolved(item, keyframes::keys_of(item), t, keep);
}

// Gives the value a property has without keys, with the default a reader should see when the
// member is missing: 1 for opacity, scale for scaleY, the caller's default for a parameter, and 0
// for an unknown name.
double static_value(const json::Object& item, std::string_view name, const ParamDefault& param_default) {
    // A missing object, a missing field and a value that is not finite all read as 0.
    auto inner_of = [&](std::string_view container, std::string_view key) {
        const json::Object* c = look_num::object_at(item, container);
        return c ? look_num::finite(*c, key).value_or(0) : 0.0;
    };
    if (name == "pan") return inner_of("sound", "pan");
    if (name == "volume") return inner_of("sound", "volumeDb");
    if (name == "opacity") {
        auto v = look_num::finite(item, "opacity");
        return v ? look_num::round_up(look_num::clamp(*v, 0, 1), 100) : 1.0;
    }
    if (name == "intensity") return look_num::finite(item, "intensity").value_or(0);
    if (is_colour(name) || name == "text.size" || name == "text.bgOpacity" || name == "text.bgRadius") {
        const json::Value* g = graphic_in(item);
        if (!g) return 0;
        return (is_colour(name) ? graphic_colour(*g, name) : graphic_number(*g, name)).value_or(0);
    }
    if (name.starts_with("chroma.") || name == "filter.strength") {
        auto dot = name.find('.');
        return inner_of(name.substr(0, dot), name.substr(dot + 1));
    }
    if (is_param(name)) {
        std::string_view key = name.substr(6);
        const json::Object* params = look_num::object_at(item, "params");
        if (params) {
            if (auto v = look_num::finite(*params, key)) return *v;
        }
        // param_default may be empty, and calling an empty function object would throw, so it is
        // tested first.
        return param_default ? param_default(key) : 0.0;
    }
    if (name.starts_with("adjust.")) {
        auto a = kavro_core::adjust::cleaned_adjust(item);
        return a ? look_num::finite(*a, name.substr(7)).value_or(0) : 0.0;
    }
    if (name.starts_with("mask.")) {
        auto m = looks::mask_of(item);
        return m ? mask_field(*m, name.substr(5)).value_or(0) : 0.0;
    }
    looks::Transform tr = looks::transform_of(item).value_or(looks::Transform{});
    if (name == "x") return tr.x;
    if (name == "y") return tr.y;
    if (name == "scale") return tr.scale;
    if (name == "rotation") return tr.rotation;
    if (name == "scaleY") return tr.scale_y.value_or(tr.scale);
    return 0;
}

double shown_value(const json::Object& item, std::string_view name, const ParamDefault& param_default, double t) {
    Keys k = keys_of(item, name);
    auto v = is_colour(name) ? colour_at(k, t) : value_at(k, t);
    // Static values are used only when the list has no usable key; before the first key and after
    // the last, the end keys' values still hold.
    return v ? *v : static_value(item, name, param_default);
}

looks::Transform box_at(const json::Object& item, double t) {
    const ClipKeys all = keyframes::keys_of(item, keyframes::Lists::TimedOnly);
    looks::Transform tr = looks::transform_of(resolved(item, all, t, KeepKeys::Yes)).value_or(looks::Transform{});
    // transform_of reads the resolved transform back by its own rules, so the keyed turn is put in
    // again unchanged: a key of 540 degrees stays 540 and does not depend on that reading.
    if (auto r = keyed(all, "rotation", t)) tr.rotation = *r;
    return tr;
}

// Returns nothing when neither a colour nor a size is keyed, and the given graphic then applies as
// it is.
std::optional<json::Value> keyed_graphic(const json::Object& item, const json::Value& graphic, double t) {
    return graphic_at(keyframes::keys_of(item, keyframes::Lists::TimedOnly), graphic, t);
}

std::optional<json::Value> keyed_graphic(const json::Kept& item, const json::Value& graphic, double t) {
    return graphic_at(keyframes::keys_of(item), graphic, t);
}

json::Object effect_item(const effects::EffectClip& effect) {
    // Starts from extra, which holds the clip's other members, and then sets the two typed fields,
    // so those win over members of the same name.
    json::Object o = effect.extra;
    json::set(o, "effect", json::Value(effect.effect));
    json::set(o, "intensity", look_num::number(effect.intensity));
    return o;
}

effects::EffectClip effect_from_item(const effects::EffectClip& effect, const json::Object& item) {
    effects::EffectClip out = effect;
    // A missing or non-numeric intensity keeps the one the effect had. The effect name also comes
    // from the old clip, so a changed "effect" in item is ignored.
    if (auto v = json::as_number(item.contains("intensity") ? item.at("intensity") : json::Value())) out.intensity = *v;
    out.extra = item;
    // The typed fields hold these two, so they are removed from extra to keep a single copy of
    // each.
    json::remove(out.extra, "effect");
    json::remove(out.extra, "intensity");
    return out;
}

}  // namespace kavro_core::key_values
