#include "kavro_core/library/registry.h"

#include <type_traits>

namespace kavro_core::library::registry {
namespace {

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
    return mv != nullptr ? motion_of(*mv) : MotionParts{};
}

MotionParts motion_of(const json::Value& motion) {
    MotionParts p;
    if (!motion.is_object()) return p;
    const json::Object& m = motion.get_object();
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
    return p;
}

TemplateParts template_parts_of(const json::Object& definition) {
    TemplateParts p;
    p.template_object = typed<json::Object>(definition, "template");
    if (p.template_object == nullptr) return p;
    const json::Object& t = *p.template_object;
    p.id = json::str_of(t, "id");
    p.category = json::str_of(t, "category");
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
    p.duration = o->if_contains("duration");
    p.elements = typed<json::Array>(*o, "elements");
    return p;
}

}  // namespace kavro_core::library::registry
