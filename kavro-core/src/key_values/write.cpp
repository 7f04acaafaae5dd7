/*
 * Writes property values into a clip's JSON as static values, and swaps keyframe lists for them.
 * write_static picks the place by property name, in step with static_value, which reads the same
 * places. Transform, adjust and mask are edited as a whole: the stored one is read, one field is
 * changed, and the result passes through the usual reader before it is stored. Most groups change
 * only what the item already has, so a value for an absent sound, graphic or mask is dropped.
 */
#include "kavro_core/key_values/write.h"

#include "kavro_core/adjust.h"
#include "kavro_core/key_values/graphic.h"
#include "kavro_core/key_values/resolve.h"
#include "kavro_core/look_num.h"

#include <cmath>

namespace kavro_core::key_values {

void with_prop_keys(json::Object& item, std::string_view name, const Keys& keys, std::optional<double> static_value) {
    keyframes::put_prop_keys(item, name, keys);
    // The static value matters only once the last key is gone, for example to hold the value that
    // key showed. While keys remain they decide the value, so it is ignored.
    if (keys.empty() && static_value) write_static(item, name, *static_value);
}

void without_keys(json::Object& item, const std::vector<std::string>& names) {
    // Takes the lists away without writing static values, so the clip falls back to what it had
    // stored.
    keyframes::remove_prop_keys(item, names);
}

namespace {

// The sound's pan (whole steps within ±100, none at the centre) or its level in dB, when the item has a sound.
void write_sound_value(json::Object& item, std::string_view name, double value) {
    json::Object* sound = look_num::object_at(item, "sound");
    if (sound == nullptr) return;
    if (name == "volume") {
        json::set(*sound, "volumeDb", look_num::number(clamp_key_value(name, value)));
        return;
    }
    // 12.5 becomes 13, while 0.4 becomes 0 and removes the member, because static_value reads a
    // missing pan as 0.
    double p = std::floor(look_num::clamp(value, -100, 100) + 0.5) + 0.0;
    if (p != 0 && !std::isnan(p)) {
        json::set(*sound, "pan", look_num::number(p));
    } else {
        json::remove(*sound, "pan");
    }
}

void write_transform_value(json::Object& item, std::string_view name, double value) {
    // An item without a transform starts from the defaults, so setting one field can create the
    // object.
    looks::Transform tr = looks::transform_of(item).value_or(looks::Transform{});
    if (name == "x") tr.x = value;
    if (name == "y") tr.y = value;
    if (name == "scale") tr.scale = value;
    if (name == "scaleY") tr.scale_y = value;
    if (name == "rotation") tr.rotation = value;
    with_transform(item, tr);
}

}  // namespace

void write_static(json::Object& item, std::string_view name, double value) {
    if (name == "pan" || name == "volume") return write_sound_value(item, name, value);
    if (name == "opacity") return with_opacity(item, value);
    if (name == "intensity") {
        // Never adds an intensity to an item that lacks one.
        if (item.contains("intensity")) json::set(item, "intensity", look_num::number(clamp_key_value(name, value)));
        return;
    }
    if (is_colour(name) || name == "text.size" || name == "text.bgRadius" || name == "text.bgOpacity") {
        if (json::Value* g = graphic_in(item)) {
            double v = clamp_key_value(name, value);
            is_colour(name) ? set_graphic_colour(*g, name, v) : set_graphic_number(*g, name, v);
        }
        return;
    }
    if (is_param(name)) {
        // Parameters are stored only on items with an "effect" member. Their values are not
        // clamped here.
        if (!item.contains("effect")) return;
        json::Object params;
        // Copies the stored params first, so the other parameters survive when the object is
        // replaced.
        if (const json::Object* p = look_num::object_at(item, "params")) params = *p;
        json::set(params, name.substr(6), look_num::number(value));
        json::set(item, "params", std::move(params));
        return;
    }
    if (name.starts_with("adjust.")) {
        json::Object adjust = kavro_core::adjust::cleaned_adjust(item).value_or(json::Object{});
        json::set(adjust, name.substr(7), look_num::number(value));
        // with_adjust reads the merged object again, so any limits of that reader apply to the new
        // value too.
        return with_adjust(item, adjust);
    }
    if (name.starts_with("mask.")) {
        if (auto m = looks::mask_of(item)) {
            set_mask_value(*m, name.substr(5), value);
            with_mask(item, *m);
        }
        return;
    }
    if (name == "x" || name == "y" || name == "scale" || name == "scaleY" || name == "rotation") {
        return write_transform_value(item, name, value);
    }
    if (name.starts_with("chroma.") || name == "filter.strength") {
        auto dot = name.find('.');
        // The object must already be there: "filter.strength" does nothing on an item without
        // "filter".
        if (json::Object* c = look_num::object_at(item, name.substr(0, dot))) {
            json::set(*c, name.substr(dot + 1), look_num::number(clamp_key_value(name, value)));
        }
    }
}

void with_opacity(json::Object& item, double value) {
    double v = look_num::round_up(look_num::clamp(value, 0, 1), 100);
    // Full opacity is stored as no member, which static_value reads back as 1. An input of 1.3 is
    // clamped to 1 and so removes it; NaN does the same.
    if (std::isnan(v) || v >= 1) {
        json::remove(item, "opacity");
    } else {
        json::set(item, "opacity", look_num::number(v));
    }
}

void with_transform(json::Object& item, const looks::Transform& transform) {
    // The transform is written to a scratch object and read back, so what is stored is what a
    // later read would give. If the reader returns nothing, the member is removed instead.
    json::Object scratch;
    scratch["transform"] = transform_json(transform);
    auto read = looks::transform_of(scratch);
    if (!read) {
        json::remove(item, "transform");
    } else {
        json::set(item, "transform", transform_json(*read));
    }
}

void with_adjust(json::Object& item, const json::Object& adjust) {
    kavro_core::adjust::put_adjust(item, kavro_core::adjust::read_adjust(adjust));
}

void with_mask(json::Object& item, const looks::Mask& mask) {
    // Same round trip as in with_transform: a mask the reader does not accept is removed, not
    // stored.
    json::Object scratch;
    scratch["mask"] = looks::mask_json(mask);
    auto read = looks::mask_of(scratch);
    if (!read) {
        json::remove(item, "mask");
    } else {
        json::set(item, "mask", looks::mask_json(*read));
    }
}

// Sets the raw number without limits. with_mask applies the reader's rules afterwards, while
// at_time writes the mask out directly.
void set_mask_value(looks::Mask& mask, std::string_view field, double value) {
    if (field == "x") mask.x = value;
    if (field == "y") mask.y = value;
    if (field == "w") mask.w = value;
    if (field == "h") mask.h = value;
    if (field == "rotation") mask.rotation = value;
    if (field == "feather") mask.feather = value;
    if (field == "radius") mask.radius = value;
}

}  // namespace kavro_core::key_values
