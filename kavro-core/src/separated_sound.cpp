/*
 * Reads and writes the record, kept in a music clip's extra data, of where its separated sound
 * came from. from_of and write_from are the two directions of that record, while taken_from
 * collects the sound and volume keys from a clip's own extra data.
 */
#include "kavro_core/separated_sound.h"

#include "kavro_core/keyframes.h"

#include <cmath>

namespace kavro_core::separated_sound {

// Tests only that the key is there. from_of also needs its value to be an object, so it can return
// nothing where this returns true.
bool is_separated(const json::Kept& music_extra) { return music_extra.contains(SEPARATED_FROM); }

std::optional<From> from_of(const json::Kept& music_extra) {
    const json::Value* v = music_extra.if_contains(SEPARATED_FROM);
    const json::Object* o = v != nullptr ? v->if_object() : nullptr;
    if (o == nullptr) return std::nullopt;
    From out;
    out.visual = std::string(json::str_of(*o, "visual").value_or(""));
    out.start = json::num_of(*o, "start");
    // The presence of layer is what carries the kind. A "layer" record without a layer name
    // therefore gets an empty string, so that write_from still writes it as a layer and not as a
    // cut.
    if (json::str_of(*o, "kind") == "layer") out.layer = std::string(json::str_of(*o, "layer").value_or(""));
    if (const json::Value* sound = o->if_contains("sound")) out.sound = *sound;
    if (const json::Value* keys = o->if_contains("volumeKeys")) out.volume_keys = *keys;
    return out;
}

json::Object write_from(const From& from) {
    json::Object out{{"visual", from.visual},
                     {"start", from.start && std::isfinite(*from.start) ? json::Value(*from.start) : json::Value()}};
    if (from.layer) {
        out["kind"] = "layer";
        out["layer"] = *from.layer;
    } else {
        out["kind"] = "cut";
    }
    if (from.sound) out["sound"] = *from.sound;
    if (from.volume_keys) out["volumeKeys"] = *from.volume_keys;
    return out;
}

Taken taken_from(const json::Object& clip_extra) {
    Taken out;
    // An absent sound leaves out.sound unset, whereas one that is not an object becomes an empty
    // object, so the caller can still tell that the key was present.
    if (const json::Value* v = clip_extra.if_contains("sound"))
        out.sound = v->is_object() ? v->get_object() : json::Object{};
    if (const json::Value* keys = clip_extra.if_contains(keyframes::KEYS); keys != nullptr && keys->is_object()) {
        if (const json::Value* volume = keys->get_object().if_contains("volume")) out.volume_keys = *volume;
    }
    return out;
}

}  // namespace kavro_core::separated_sound
