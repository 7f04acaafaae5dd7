// The attribute ids, what the editor keeps after a copy, which ids are set on a clip and which a target can take.
#include "kavro_core/attributes.h"

#include "detail/copied.h"
#include "detail/member.h"

#include <algorithm>

namespace kavro_core::attributes {

using detail::kept_of;
using json::detail::object_at;

namespace {

// Each of these constants holds the ids of one section. order() flattens pages, then sections,
// then ids, so moving an id here also moves it in the list attrs_of returns for cuts and overlays.
constexpr std::string_view VIDEO_BASIC[] = {"position", "opacity", "blend", "cropFlip"};
constexpr std::string_view VIDEO_CHROMA[] = {"chroma"};
constexpr std::string_view VIDEO_MASK[] = {"mask"};
constexpr std::string_view ANIMATION[] = {"animation"};
constexpr std::string_view SPEED[] = {"speed"};
constexpr std::string_view ADJUST_BASIC[] = {"adjust"};
constexpr std::string_view ADJUST_ADVANCED[] = {"hsl", "curves", "wheels", "adjustMask"};
constexpr std::string_view ADJUST_FILTER[] = {"filter"};
constexpr std::string_view AUDIO_BASIC[] = {"volume", "fades", "duck", "fillChannel"};
constexpr std::string_view AUDIO_ENHANCE[] = {"denoise"};
constexpr std::string_view AUDIO_VOICE[] = {"voiceFx"};
constexpr std::string_view TEXT_BASIC[] = {"textStyle"};
constexpr std::string_view TEXT_ANIMATION[] = {"textMotion"};

constexpr AttrSection VIDEO[] = {{"Basic", VIDEO_BASIC}, {"Remove background", VIDEO_CHROMA}, {"Mask", VIDEO_MASK}};
constexpr AttrSection ANIMATION_PAGE[] = {{"Animation", ANIMATION}};
constexpr AttrSection SPEED_PAGE[] = {{"Speed", SPEED}};
constexpr AttrSection ADJUSTMENT[] = {
    {"Basic", ADJUST_BASIC}, {"Advanced", ADJUST_ADVANCED}, {"Filter", ADJUST_FILTER}};
constexpr AttrSection AUDIO[] = {{"Basic", AUDIO_BASIC}, {"Enhance", AUDIO_ENHANCE}, {"Voice changer", AUDIO_VOICE}};
constexpr AttrSection TEXT[] = {{"Basic", TEXT_BASIC}, {"Animation", TEXT_ANIMATION}};

// The pages hold 22 ids in all, counted over every section. order() writes them into an array of
// exactly that size without a bounds check, so adding or dropping an id means changing the size
// there and in its declaration too.
constexpr AttrPage PAGES[] = {{"Video", VIDEO},      {"Animation", ANIMATION_PAGE},
                              {"Speed", SPEED_PAGE}, {"Adjustment", ADJUSTMENT},
                              {"Audio", AUDIO},      {"Text", TEXT}};

// What can pass from one music clip to another. "denoise" is left out, although cuts and overlays
// can carry it in their sound object.
constexpr std::string_view MUSIC_IDS[] = {"volume", "fades", "duck", "voiceFx", "fillChannel"};
// Ids that attrs_fit grants only to a target that is_footage accepts.
constexpr std::string_view FOOTAGE_IDS[] = {"hsl",    "mask",   "chroma",   "adjust",    "curves",
                                            "wheels", "filter", "cropFlip", "adjustMask"};
// Ids that need a sound object on the target. "fades" and "duck" are not here because attrs_fit
// refuses them for cuts and overlays altogether.
constexpr std::string_view SOUND_IDS[] = {"volume", "denoise", "voiceFx", "fillChannel"};

bool among(std::span<const std::string_view> list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Set: true, a number other than 0, a non-empty text, or any array or object.
bool is_set(const json::Value* v) {
    if (v == nullptr || v->is_null()) return false;
    if (v->is_bool()) return v->get_bool();
    if (auto n = json::as_number(*v)) return *n != 0;
    if (v->is_string()) return !v->get_string().empty();
    return true;
}

bool set_at(const json::Object& o, std::string_view key) { return is_set(o.if_contains(key)); }

// Stricter than is_set, which takes an empty array as set. It serves the keyframe tracks under
// "keys" as well as the "fx" list.
bool non_empty_track(const json::Value& v) { return v.is_array() && !v.get_array().empty(); }

// Looks through the "keys" object for a track that key_group assigns to the id and that holds at
// least one entry. For "position", a filled "scaleY" track is enough. An id without a key group
// gives false whatever the object holds.
bool has_track(const json::Kept& kept, std::string_view id) {
    const json::Object* keys = object_at(kept, "keys");
    if (keys == nullptr) return false;
    for (const auto& member : *keys) {
        if (key_group(id, member.key()) && non_empty_track(member.value())) return true;
    }
    return false;
}

// The sound object: "sound", or "soundOff" when "sound" is absent.
const json::Object* sound_of(const json::Kept& kept) {
    // Presence decides here, not content: once "sound" exists, "soundOff" is not consulted,
    // whatever "sound" holds.
    if (kept.contains("sound")) return object_at(kept, "sound");
    return object_at(kept, "soundOff");
}

// The visual of a cut or an overlay, as a pointer into `c`, so `c` has to outlive it. It is null
// for a cut without a visual and for a music clip.
const model::Visual* visual_of(const Copied& c) {
    if (const auto* cut = std::get_if<model::Item>(&c)) return cut->shot().visual ? &*cut->shot().visual : nullptr;
    if (const auto* layer = std::get_if<overlays::Overlay>(&c)) return &layer->visual;
    return nullptr;
}

bool is_text_layer(const Copied& c) {
    const auto* layer = std::get_if<overlays::Overlay>(&c);
    return layer != nullptr && model::graphic_kind(layer->visual) == "glyphworks";
}

// A visual with no graphic kind counts as footage, and so does one whose kind is none of the three
// named here. Without a visual the answer is false, so a music clip is not footage.
bool is_footage(const Copied& c) {
    const model::Visual* v = visual_of(c);
    if (v == nullptr) return false;
    const auto kind = model::graphic_kind(*v);
    return !kind || (*kind != "chart" && *kind != "glyphworks-shape" && *kind != "glyphworks");
}

const json::Object* graphic_of(const Copied& c) {
    const model::Visual* v = visual_of(c);
    return v != nullptr ? object_at(v->extra, "graphic") : nullptr;
}

// Tells whether a cut or overlay carries a setting worth pasting under this id. The tests differ
// by id: some need only the key or a track, others compare the value with its neutral one. Music
// clips take their own path in attrs_of and do not come through here from there.
bool visual_id_set(std::string_view id, const Copied& c, std::uint8_t kind) {
    const json::Kept& k = kept_of(c);
    const json::Object* grade = object_at(k, "grade");
    const json::Object* sound = sound_of(k);
    const auto non_empty_object = [](const json::Object* o, std::string_view key) {
        const json::Object* inner = o != nullptr ? object_at(*o, key) : nullptr;
        return inner != nullptr && !inner->empty();
    };
    // For position and opacity the mere presence of the key counts, even when its value is the
    // neutral one.
    if (id == "position") return k.contains("transform") || has_track(k, id);
    if (id == "opacity") return k.contains("opacity") || has_track(k, id);
    // Only overlays report a blend. If str_of yields no text for a key that is present, the
    // comparison still holds, since an empty optional differs from "normal".
    if (id == "blend") return kind == KIND_LAYER && k.contains("blend") && json::str_of(k, "blend") != "normal";
    if (id == "cropFlip") return set_at(k, "crop") || set_at(k, "flip");
    if (id == "chroma" || id == "filter") return set_at(k, id);
    if (id == "mask") return set_at(k, "mask") || has_track(k, id);
    if (id == "animation") {
        const json::Object* a = object_at(k, "animation");
        if (a == nullptr) return false;
        return set_at(*a, "in") || set_at(*a, "out") || set_at(*a, "combo") || set_at(*a, "loop");
    }
    if (id == "speed") {
        if (kind != KIND_CUT) return false;
        const auto s = json::num_of(k, "speed");
        // A missing speed and a speed of 1 both count as unset, but a curve sets the id on its
        // own. Speed 1 with a curve is therefore reported.
        return (s && *s != 1) || set_at(k, "curve");
    }
    // An "adjust" object without members does not count, while a filled "adjust." track does, even
    // if there is no such object.
    if (id == "adjust") return non_empty_object(&k.get(), "adjust") || has_track(k, id);
    if (id == "hsl" || id == "curves") return non_empty_object(grade, id);
    if (id == "wheels")
        return grade != nullptr && (non_empty_object(grade, "wheels") || grade->contains("wheelAmount"));
    if (id == "adjustMask") return grade != nullptr && set_at(*grade, "mask");
    if (id == "volume") {
        const auto db = sound != nullptr ? json::num_of(*sound, "volumeDb") : std::nullopt;
        // 0 dB is the neutral level and counts as unset. A filled volume track sets the id even
        // when the clip has no sound object.
        return (db && *db != 0) || has_track(k, id);
    }
    if (id == "denoise") return sound != nullptr && set_at(*sound, "denoise");
    if (id == "fillChannel") return sound != nullptr && set_at(*sound, "fill");
    if (id == "voiceFx") {
        if (sound == nullptr) return false;
        const json::Value* fx = sound->if_contains("fx");
        // Either a set "voice" or a non-empty "fx" list is enough; an empty list is not.
        return set_at(*sound, "voice") || (fx != nullptr && non_empty_track(*fx));
    }
    if (id == "textStyle") return kind == KIND_LAYER && is_text_layer(c);
    if (id == "textMotion") {
        const json::Object* g = graphic_of(c);
        return kind == KIND_LAYER && is_text_layer(c) && g != nullptr &&
               (set_at(*g, "in") || set_at(*g, "loop") || set_at(*g, "out"));
    }
    // "fades" and "duck" end up here, so cuts and overlays do not report them.
    return false;
}

}  // namespace

std::span<const AttrPage> attr_pages() { return PAGES; }

const std::array<std::string_view, 22>& order() {
    // Filled once, on the first call, and shared by later callers through the returned reference.
    static const std::array<std::string_view, 22> ids = [] {
        std::array<std::string_view, 22> out{};
        std::size_t n = 0;
        for (const AttrPage& page : PAGES) {
            for (const AttrSection& section : page.sections) {
                for (std::string_view id : section.ids) out[n++] = id;
            }
        }
        return out;
    }();
    return ids;
}

AttrCopy AttrCopy::of(Copied clip) {
    AttrCopy copy;
    // The kind is the position of the held alternative in the variant, so the KIND_ constants must
    // follow the order of the alternatives in Copied. This and the span are read before the clip
    // is moved from.
    copy.kind = static_cast<std::uint8_t>(clip.index());
    // The floor keeps the span above zero: a clip whose start and end are equal gets 0.000001
    // instead of 0, so dividing by the span stays defined.
    copy.span = std::visit([](const auto& c) { return std::max(c.end - c.start, 1e-6); }, clip);
    copy.copied = std::move(clip);
    return copy;
}

// Maps a track name to the id it is copied with. has_track relies on it, so a new animated
// property stays invisible to attrs_of and copy_has_keys until it is named here.
bool key_group(std::string_view id, std::string_view name) {
    // The length test refuses the bare prefix: "mask." has 5 characters and fails, while "mask.x"
    // has 6 and passes. The 7 for "adjust." works the same way.
    if (id == "mask") return name.size() > 5 && name.starts_with("mask.");
    if (id == "adjust") return name.size() > 7 && name.starts_with("adjust.");
    if (id == "volume" || id == "opacity") return name == id;
    if (id == "position") {
        return name == "x" || name == "y" || name == "scale" || name == "scaleY" || name == "rotation";
    }
    return false;
}

std::vector<std::string_view> attrs_of(const AttrCopy& copy) {
    std::vector<std::string_view> out;
    if (const auto* clip = std::get_if<music::MusicClip>(&copy.copied)) {
        // A music clip reports these three whatever their values are. The two optional ids follow
        // in the same relative order as in order().
        out = {"volume", "fades", "duck"};
        // On a music clip "fill", "voice" and "fx" sit directly in `extra`, not in a nested sound
        // object as on cuts and overlays.
        if (set_at(clip->extra, "fill")) out.push_back("fillChannel");
        const json::Value* fx = clip->extra.if_contains("fx");
        if (set_at(clip->extra, "voice") || (fx != nullptr && non_empty_track(*fx))) out.push_back("voiceFx");
        return out;
    }
    for (std::string_view id : order()) {
        if (visual_id_set(id, copy.copied, copy.kind)) out.push_back(id);
    }
    return out;
}

// Filters the given ids down to those the target can take, keeping their order and any duplicates.
// It judges the target alone and does not check that the copy really has the id set.
std::vector<std::string_view> attrs_fit(const AttrCopy& copy, const std::vector<std::string_view>& ids,
                                        std::uint8_t target_kind, const Copied& target) {
    std::vector<std::string_view> out;
    const bool from_music = copy.kind == KIND_MUSIC;
    const bool to_music = target_kind == KIND_MUSIC;
    // Music exchanges settings only with music. If just one side is a music clip, the result is
    // empty, even for "volume", which both sides know.
    if (from_music || to_music) {
        if (from_music && to_music) {
            for (std::string_view id : ids) {
                if (among(MUSIC_IDS, id)) out.push_back(id);
            }
        }
        return out;
    }
    // A gap takes nothing, so it is turned away before any id is looked at.
    if (const auto* cut = std::get_if<model::Item>(&target); cut != nullptr && model::is_gap(*cut)) return out;
    const json::Kept& k = kept_of(target);
    const bool has_sound = k.contains("sound") || k.contains("soundOff");
    for (std::string_view id : ids) {
        // Ids that no branch below names, such as "position" and "opacity", fit any target that
        // gets this far. A new id with a restriction needs a branch of its own.
        bool fits = true;
        if (among(FOOTAGE_IDS, id)) {
            fits = is_footage(target);
        } else if (id == "blend") {
            fits = target_kind == KIND_LAYER;
        } else if (id == "speed") {
            const model::Visual* v = visual_of(target);
            // Speed needs a cut whose visual is of kind "video"; an overlay is refused even if it
            // shows a video.
            fits = target_kind == KIND_CUT && v != nullptr && v->kind == "video";
        } else if (id == "fades" || id == "duck") {
            fits = false;
        } else if (among(SOUND_IDS, id)) {
            fits = has_sound;
        } else if (id == "animation") {
            fits = !is_text_layer(target);
        } else if (id == "textStyle" || id == "textMotion") {
            fits = is_text_layer(target);
        }
        if (fits) out.push_back(id);
    }
    return out;
}

bool copy_has_keys(const AttrCopy& copy, const std::vector<std::string_view>& ids) {
    if (const auto* clip = std::get_if<music::MusicClip>(&copy.copied)) {
        for (std::string_view id : ids) {
            // Volume is the only id a music clip can have keys for, so the first "volume" in the
            // list settles the answer.
            if (id == "volume") return clip->volume_keys && !clip->volume_keys->empty();
        }
        return false;
    }
    const json::Kept& k = kept_of(copy.copied);
    return std::any_of(ids.begin(), ids.end(), [&](std::string_view id) { return has_track(k, id); });
}

}  // namespace kavro_core::attributes
