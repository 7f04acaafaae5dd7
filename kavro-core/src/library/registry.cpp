/*
 * Breaks registry definitions (looks, motions, templates and their nested keyframes, oscillators
 * and scenes) into parts a caller can test one by one. Fields with a fixed type come out typed or
 * empty, while those whose shape is left open are passed on as raw JSON pointers. These pointers
 * refer into the definition, which must outlive the parts. Only the motion reader adds resolved
 * values with defaults beside the stored ones.
 */
#include "kavro_core/library/registry.h"

#include <type_traits>

namespace kavro_core::library::registry {
namespace {

// Gives null both for an absent member and for one of the wrong type. Every T other than
// json::Object takes the array branch, so the template fits only json::Object and json::Array.
template <class T>
const T* typed(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    if (v == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, json::Object>) {
        return v->if_object();
    } else {
        return v->if_array();
    }
}

}  // namespace

LookParts look_parts_of(const json::Object& definition) {
    const json::Object& d = definition;
    LookParts p;
    p.kind = json::str_of(d, "kind");
    p.family = json::str_of(d, "family");
    // Kept raw, so a caller can tell absent tags from tags of an unexpected type.
    p.tags = d.if_contains("tags");
    p.trending = json::flag_of(d, "trending");
    p.description = json::str_of(d, "description");
    p.typography = typed<json::Object>(d, "typography");
    p.look = d.if_contains("look");
    p.sample = json::str_of(d, "sample");
    p.preview = json::str_of(d, "preview");
    return p;
}

MotionParts motion_parts_of(const json::Object& definition) {
    const json::Value* mv = definition.if_contains("motion");
    // An absent motion gives the same empty parts as one that is no object. The split lets a
    // caller that already holds a motion value use motion_of directly.
    return mv != nullptr ? motion_of(*mv) : MotionParts{};
}

MotionParts motion_of(const json::Value& motion) {
    MotionParts p;
    if (!motion.is_object()) return p;
    const json::Object& m = motion.get_object();
    // Assigned after the object test, so a non-null pointer here means the value is an object.
    p.motion = &motion;
    p.id = json::str_of(m, "id");
    p.phase = json::str_of(m, "phase");
    p.name = json::str_of(m, "name");
    p.period = m.if_contains("period");
    p.props = typed<json::Object>(m, "props");
    p.duration = m.if_contains("duration");
    p.keyframes = typed<json::Array>(m, "keyframes");
    p.category = json::str_of(m, "category");
    p.target = json::str_of(m, "target");
    p.tags = m.if_contains("tags");
    p.description = json::str_of(m, "description");
    // The same member as id, but of any type: a stored 7 leaves id empty while this points to the
    // 7.
    p.id_as_stored = m.if_contains("id");
    // The default goes into moves alone; target stays empty, so a caller can still see that none
    // was stored.
    p.moves = p.target.value_or(WHOLE_TARGET);
    // The raw duration is kept above, and this is the one to play: PLAYED_DURATION steps in when
    // no number can be read. The period below has no such default.
    p.played_duration = json::num_of(m, "duration").value_or(PLAYED_DURATION);
    p.played_period = json::num_of(m, "period");
    if (const json::Array* listed = typed<json::Array>(m, "targets")) {
        // The list is created before the loop, so an array without strings gives an empty list,
        // not an absent one. ["a", 3, "b"] gives two entries.
        p.targets.emplace();
        for (const json::Value& t : *listed) {
            if (t.is_string()) p.targets->emplace_back(t.get_string());
        }
    }
    p.stagger = m.if_contains("stagger");
    if (const json::Object* st = p.stagger != nullptr ? p.stagger->if_object() : nullptr) {
        // A stagger takes effect only with a numeric amount; the order may be missing. The raw
        // value stays available in p.stagger either way.
        if (const auto amount = json::num_of(*st, "amount"))
            p.staggered = MotionStagger{json::str_of(*st, "order"), *amount};
    }
    p.easing = m.if_contains("easing");
    p.reveal = json::str_of(m, "reveal");
    p.origin = json::str_of(m, "origin");
    p.order = json::str_of(m, "order");
    p.mask = json::flag_of(m, "mask");
    p.cursor = json::flag_of(m, "cursor");
    p.base = typed<json::Object>(m, "base");
    return p;
}

KeyframeParts keyframe_of(const json::Value& keyframe) {
    KeyframeParts k;
    const json::Object* o = keyframe.if_object();
    if (o == nullptr) return k;
    k.pose = typed<json::Object>(*o, "pose");
    k.at = json::num_of(*o, "at");
    // Left raw because an ease may be a string or an object.
    k.ease = o->if_contains("ease");
    return k;
}

OscillatorParts oscillator_of(const json::Value& oscillator) {
    OscillatorParts w;
    const json::Object* o = oscillator.if_object();
    if (o == nullptr) return w;
    w.amp = o->if_contains("amp");
    w.wave = json::str_of(*o, "wave");
    w.cycles = json::num_of(*o, "cycles");
    w.phase = json::num_of(*o, "phase");
    w.unit_phase = json::num_of(*o, "unitPhase");
    w.random_phase = json::flag_of(*o, "randomPhase");
    return w;
}

std::optional<RandomRange> random_range_of(const json::Value& value) {
    const json::Object* o = value.if_object();
    const json::Array* r = o != nullptr ? typed<json::Array>(*o, "rand") : nullptr;
    // At least two entries are needed and further ones are ignored: [1, 5, 9] gives 1 and 5. The
    // bounds keep their stored order and are not sorted.
    if (r == nullptr || r->size() < 2) return std::nullopt;
    const auto low = json::as_number((*r)[0]), high = json::as_number((*r)[1]);
    if (!low || !high) return std::nullopt;
    return RandomRange{*low, *high};
}

TemplateParts template_parts_of(const json::Object& definition) {
    TemplateParts p;
    p.template_object = typed<json::Object>(definition, "template");
    if (p.template_object == nullptr) return p;
    const json::Object& t = *p.template_object;
    p.id = json::str_of(t, "id");
    p.category = json::str_of(t, "category");
    // The scene is not opened here; scene_of takes this value apart when it is needed.
    p.scene = t.if_contains("scene");
    p.name = json::str_of(t, "name");
    p.tags = t.if_contains("tags");
    p.description = json::str_of(t, "description");
    p.preview = json::str_of(t, "preview");
    return p;
}

SceneParts scene_of(const json::Value& scene) {
    SceneParts p;
    const json::Object* o = scene.if_object();
    if (o == nullptr) return p;
    // The duration is passed on as stored, with no default and no type check, unlike
    // played_duration of a motion.
    p.duration = o->if_contains("duration");
    p.elements = typed<json::Array>(*o, "elements");
    return p;
}

}  // namespace kavro_core::library::registry
