// Pasting copied attribute groups onto cuts, layers and music clips, and resetting clips to their plain state.
#include "kavro_core/attributes.h"
#include "kavro_core/edits/cuts.h"

#include "detail/copied.h"
#include "detail/member.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::attributes {

using detail::kept_of;
using json::detail::object_at;

namespace {

// Limits times to six decimals, so scaling does not leave long floating-point tails in the stored
// keys.
double round_6(double x) { return std::floor(x * 1'000'000 + 0.5) / 1'000'000; }

// A keyframe track with every numeric "t" stretched by `ratio`.
json::Array scaled_track(const json::Array& track, double ratio) {
    json::Array out = track;
    // Entries that are not objects, or have no numeric "t", pass through unchanged, as do the
    // other members of a key.
    for (json::Value& key : out) {
        json::Object* o = key.if_object();
        json::Value* t = o != nullptr ? o->if_contains("t") : nullptr;
        const auto time = t != nullptr ? json::as_number(*t) : std::nullopt;
        if (time) *t = json::num(round_6(*time * ratio));
    }
    return out;
}

// A key the source lacks is removed from the target, so a paste also carries over "not set".
void copy_key(json::Kept& k, const json::Kept& s, std::string_view key) { put(k, key, s.if_contains(key)); }

// Sets or removes one member of the object under `key` in K, dropping the object when it ends up empty.
void grade_part(json::Kept& k, const json::Kept& s, std::string_view id) {
    json::Object g;
    if (const json::Object* own = object_at(k, "grade")) g = *own;
    // A source without a grade has none of its parts: pasting one removes it from the target.
    static const json::Object NONE;
    const json::Object* source = object_at(s, "grade");
    if (source == nullptr) source = &NONE;
    // Within the grade the adjustment mask is stored as "mask"; the id differs because "mask"
    // already names a top-level group.
    const std::string_view sub = id == "adjustMask" ? "mask" : id;
    put(g, sub, source->if_contains(sub));
    // The wheels and their strength travel together, so a target's old amount is not left on new
    // wheels.
    if (id == "wheels") put(g, "wheelAmount", source->if_contains("wheelAmount"));
    if (g.empty()) {
        json::remove(k, "grade");
    } else {
        json::set(k, "grade", std::move(g));
    }
}

// Pasting keeps the target's sound state: values go into its "sound" object if it has one,
// otherwise into "soundOff". The source is read from whichever of the two it holds, independently
// of the target.
void sound_part(json::Kept& k, const json::Kept& s, std::string_view id) {
    const std::string_view key = k.contains("sound") ? "sound" : "soundOff";
    json::Object a;
    if (const json::Object* own = object_at(k, key)) a = *own;
    const json::Object* source = s.contains("sound") ? object_at(s, "sound") : object_at(s, "soundOff");
    const auto from = [&](std::string_view member) {
        return source != nullptr ? source->if_contains(member) : nullptr;
    };
    if (id == "volume") {
        const json::Value* db = from("volumeDb");
        // Unlike the other sound members, a volume absent in the source is written out as 0
        // instead of being removed.
        json::set(a, "volumeDb", db != nullptr ? *db : json::Value(0));
    } else if (id == "denoise") {
        put(a, "denoise", from("denoise"));
    } else if (id == "fillChannel") {
        put(a, "fill", from("fill"));
    } else {
        // Reached for "voiceFx", the remaining id that paste_parts sends here.
        put(a, "voice", from("voice"));
        put(a, "fx", from("fx"));
    }
    // Written back even when empty, whereas grade_part drops an empty object.
    json::set(k, key, std::move(a));
}

// The text style or motion of a copied text layer put on a target layer's graphic; gives the new graphic.
std::optional<json::Value> text_part(std::optional<model::Visual>& visual, const AttrCopy& copy, std::string_view id,
                                     bool target_is_layer) {
    const auto* source = std::get_if<overlays::Overlay>(&copy.copied);
    if (source == nullptr || model::graphic_kind(source->visual) != "glyphworks" || !target_is_layer || !visual ||
        !visual->extra.contains("graphic")) {
        return std::nullopt;
    }
    // at and get_object have no fallback, so the kind test above has to come first.
    const json::Object& from = source->visual.extra.at("graphic").get_object();
    json::Object g;
    if (const json::Object* own = object_at(visual->extra, "graphic")) g = *own;
    static constexpr std::string_view STYLE[] = {"typography", "look", "lookId", "bubble"};
    static constexpr std::string_view MOTION[] = {"in", "loop", "out"};
    const std::span<const std::string_view> keys =
        id == "textStyle" ? std::span<const std::string_view>(STYLE) : std::span<const std::string_view>(MOTION);
    // Members outside the chosen list stay as the target had them; listed members the source lacks
    // are removed.
    for (std::string_view key : keys) put(g, key, from.if_contains(key));
    // g is not moved here because the return below still needs it.
    json::set(visual->extra, "graphic", g);
    return json::Value(std::move(g));
}

// Writes the groups `ids` of the copy into a target's visual and kept keys; gives the restyled graphic of a text
// style paste when a re-measure is wanted.
std::optional<json::Value> paste_parts(std::optional<model::Visual>& visual, json::Kept& k, bool is_layer,
                                       const AttrCopy& copy, const std::vector<std::string_view>& ids, bool remeasure,
                                       double target_length, ScaleKeys scale) {
    const json::Kept& s = kept_of(copy.copied);
    // Stretches key times from the copied span to the target's length: span 4 onto a length of 2
    // gives 0.5, so a key at 3 lands at 1.5.
    const double ratio = scale == ScaleKeys::Yes ? target_length / copy.span : 1;
    json::Object w;
    if (const json::Object* keys = object_at(k, "keys")) w = *keys;
    std::optional<json::Value> graphic;
    for (std::string_view id : ids) {
        // Names are gathered first because removing members while iterating over w would disturb
        // the loop.
        std::vector<std::string> dropped;
        for (const auto& member : w) {
            if (key_group(id, member.key())) dropped.emplace_back(member.key());
        }
        // The target's tracks in this group go even if the source has none, so old motion does not
        // play over the pasted value.
        for (const std::string& name : dropped) json::remove(w, name);
        if (const json::Object* keys = object_at(s, "keys")) {
            for (const auto& member : *keys) {
                const json::Array* track = member.value().if_array();
                // Empty tracks are skipped, which also lets w end up empty and "keys" be removed
                // below.
                if (key_group(id, member.key()) && track != nullptr && !track->empty()) {
                    json::set(w, member.key(), scaled_track(*track, ratio));
                }
            }
        }

        if (id == "position") {
            copy_key(k, s, "transform");
        } else if (id == "opacity" || id == "chroma" || id == "mask" || id == "adjust" || id == "filter" ||
                   id == "animation") {
            copy_key(k, s, id);
        } else if (id == "cropFlip") {
            copy_key(k, s, "crop");
            copy_key(k, s, "flip");
        } else if (id == "blend") {
            // Blend is taken from copied layers; a copy of another kind clears it on the target.
            put(k, "blend", copy.kind == KIND_LAYER ? s.if_contains("blend") : nullptr);
        } else if (id == "speed") {
            for (std::string_view key : {"speed", "curve", "pitch"}) {
                // Likewise, speed settings come from copied cuts, and other kinds clear all three.
                put(k, key, copy.kind == KIND_CUT ? s.if_contains(key) : nullptr);
            }
        } else if (id == "hsl" || id == "curves" || id == "wheels" || id == "adjustMask") {
            grade_part(k, s, id);
        } else if (id == "volume" || id == "denoise" || id == "fillChannel" || id == "voiceFx") {
            sound_part(k, s, id);
        } else if (id == "textStyle" || id == "textMotion") {
            auto g = text_part(visual, copy, id, is_layer);
            // text_part has already changed the visual. The graphic is passed on for a style paste
            // alone, since a motion paste asks for no new measuring.
            if (g && id == "textStyle" && remeasure) graphic = std::move(g);
        }
    }
    // Stored after the loop, because each id may still add or remove tracks in w.
    if (w.empty()) {
        json::remove(k, "keys");
    } else {
        json::set(k, "keys", std::move(w));
    }
    return graphic;
}

}  // namespace

namespace {
// Both put overloads end here, so a null value removes the key from either map type.
template <class Map>
void put_in(Map& map, std::string_view key, const json::Value* value) {
    if (value != nullptr) {
        json::set(map, key, *value);
    } else {
        json::remove(map, key);
    }
}
}  // namespace

void put(json::Kept& map, std::string_view key, const json::Value* value) { put_in(map, key, value); }

void put(json::Object& map, std::string_view key, const json::Value* value) { put_in(map, key, value); }

// Ids that attrs_fit rejects are ignored; if none remain, the cut comes back unchanged.
model::Item paste_attrs_on_cut(model::Item cut, const AttrCopy& copy, const std::vector<std::string_view>& ids,
                               const PasteOpts& opts) {
    const std::vector<std::string_view> fit = attrs_fit(copy, ids, KIND_CUT, cut);
    if (fit.empty()) return cut;
    // paste_parts works on a copy of the visual, which is then stored through edit_shot. Its
    // result can be discarded: with is_layer false, text_part gives no graphic.
    std::optional<model::Visual> visual = cut.shot().visual.copy();
    (void)paste_parts(visual, cut.extra, false, copy, fit, static_cast<bool>(opts.remeasure), cut.end - cut.start,
                      opts.scale_keys);
    cut.edit_shot().visual = std::move(visual);
    // Must follow the paste, because the new speed members have to be in cut.extra before the
    // offset is fitted to them.
    if (std::find(fit.begin(), fit.end(), "speed") != fit.end()) cut = edits::cuts::fit_video_offset(std::move(cut));
    return cut;
}

overlays::Overlay paste_attrs_on_overlay(overlays::Overlay layer, const AttrCopy& copy,
                                         const std::vector<std::string_view>& ids, const PasteOpts& opts) {
    const std::vector<std::string_view> fit = attrs_fit(copy, ids, KIND_LAYER, layer);
    if (fit.empty()) return layer;
    // paste_parts takes an optional so that cuts and layers can share it. Until the visual is
    // moved back below, layer.visual is in a moved-from state.
    std::optional<model::Visual> visual = std::move(layer.visual);
    auto graphic = paste_parts(visual, layer.extra, true, copy, fit, static_cast<bool>(opts.remeasure),
                               layer.end - layer.start, opts.scale_keys);
    // The dereference relies on paste_parts changing the visual in place without resetting it.
    layer.visual = std::move(*visual);
    // Runs last, so the callback sees the layer with its new visual and extra members.
    if (graphic && opts.remeasure) return opts.remeasure(layer, *graphic);
    return layer;
}

// Music keeps volume, fades and ducking in plain fields, so it does not go through paste_parts. A
// copy of another kind leaves the clip as it was.
music::MusicClip paste_attrs_on_music(music::MusicClip clip, const AttrCopy& copy,
                                      const std::vector<std::string_view>& ids, const PasteOpts& opts) {
    const auto* source = std::get_if<music::MusicClip>(&copy.copied);
    if (copy.kind != KIND_MUSIC || source == nullptr) return clip;
    const std::vector<std::string_view> fit = attrs_fit(copy, ids, KIND_MUSIC, clip);
    if (fit.empty()) return clip;
    const auto has = [&](std::string_view id) { return std::find(fit.begin(), fit.end(), id) != fit.end(); };
    if (has("volume")) {
        clip.volume_db = source->volume_db;
        const double ratio = opts.scale_keys == ScaleKeys::Yes ? (clip.end - clip.start) / copy.span : 1;
        std::vector<music::VolumeKey> keys;
        for (const music::VolumeKey& key : source->volume_keys.value_or(std::vector<music::VolumeKey>{})) {
            // Key times include the clip's offset, so each is rebased from the source's offset to
            // the target's. With source offset 10, key 12, target offset 3 and ratio 0.5, the
            // result is 3 + 2 * 0.5 = 4.
            keys.push_back({round_6(clip.offset + (key.t - source->offset) * ratio), key.db});
        }
        // A source without volume keys clears the target's, stored as nullopt and not as an empty
        // list.
        clip.volume_keys = keys.empty() ? std::nullopt : std::optional(std::move(keys));
    }
    if (has("fades")) {
        clip.fade_in = source->fade_in;
        clip.fade_out = source->fade_out;
    }
    if (has("duck")) clip.duck = source->duck;
    if (has("fillChannel")) put(clip.extra, "fill", source->extra.if_contains("fill"));
    if (has("voiceFx")) {
        put(clip.extra, "voice", source->extra.if_contains("voice"));
        put(clip.extra, "fx", source->extra.if_contains("fx"));
    }
    const double length = clip.end - clip.start;
    // Applied whichever groups were pasted. Fades are capped to whole tenths: length 2.37 allows
    // 2.3. The 1e-6 keeps a product such as 22.9999999 from being floored a step too low.
    clip.fade_in = std::min(clip.fade_in, std::max(std::floor(length * 10 + 1e-6) / 10, 0.0));
    // The fade-in has priority and the fade-out gets the rest: after a fade-in of 2 in a length of
    // 2.37, at most 0.3 remains.
    clip.fade_out = std::min(clip.fade_out, std::max(std::floor((length - clip.fade_in) * 10 + 1e-6) / 10, 0.0));
    return clip;
}

namespace {

// Text style and motion are read from the visual, which the blank copies below keep, so pasting
// them would just put the same values back.
std::vector<std::string_view> reset_ids(const AttrCopy& self) {
    std::vector<std::string_view> ids = attrs_of(self);
    std::erase_if(ids, [](std::string_view id) { return id == "textStyle" || id == "textMotion"; });
    return ids;
}

}  // namespace

// Resets by pasting from a copy of the cut whose extra is empty: absent members remove the
// target's, and volume becomes 0. Members of extra outside the pasted groups survive.
model::Item reset_cut(model::Item cut) {
    const std::vector<std::string_view> ids = reset_ids(AttrCopy::of(cut));
    if (ids.empty()) return cut;
    // The ids are collected from the full cut before this copy is emptied, so they reflect what
    // the cut had.
    model::Item blank = cut;
    blank.extra = {};
    return paste_attrs_on_cut(std::move(cut), AttrCopy::of(std::move(blank)), ids, PasteOpts{});
}

// Works as reset_cut does; the text and its styling stay because they sit in the visual.
overlays::Overlay reset_overlay(overlays::Overlay layer) {
    const std::vector<std::string_view> ids = reset_ids(AttrCopy::of(layer));
    if (ids.empty()) return layer;
    overlays::Overlay blank = layer;
    blank.extra = {};
    return paste_attrs_on_overlay(std::move(layer), AttrCopy::of(std::move(blank)), ids, PasteOpts{});
}

// Clears the fields directly, with no paste involved. Ducking, offset, start and end are left
// alone.
music::MusicClip reset_music(music::MusicClip clip) {
    clip.volume_db = 0;
    clip.fade_in = 0;
    clip.fade_out = 0;
    clip.volume_keys.reset();
    json::remove(clip.extra, "voice");
    json::remove(clip.extra, "fx");
    json::remove(clip.extra, "fill");
    return clip;
}

}  // namespace kavro_core::attributes
