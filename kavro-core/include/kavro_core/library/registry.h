// The data of the content library's text items: a look preset's definition ({"kind", "family", "tags", "trending",
// "description", "typography", "look", "sample", "preview"}), a motion entry ({"motion": {"id", "phase", "name",
// "period", "props", "duration", "keyframes", "category", "target", "tags", "description"}}) and a title template
// ({"template": {"id", "category", "scene", "name", "tags", "description", "preview"}}). Each member is viewed in
// place, so the item outlives what is read from it; the text library's registry applies each member's own rules.
// Library items are never rewritten here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::library::registry {

/// Texts are given when they are strings, objects and arrays when they are of that type, and other members as
/// stored, of any type.
struct LookParts {
    std::optional<std::string_view> kind, family, description, sample, preview;
    const json::Value* tags = nullptr;
    /// "trending" when it is true.
    bool trending = false;
    const json::Object* typography = nullptr;
    const json::Value* look = nullptr;
};

/// The members of a look preset's definition.
[[nodiscard]] LookParts look_parts_of(const json::Object& definition);

struct MotionParts {
    /// "motion" when it is an object; null otherwise, and then nothing else is read.
    const json::Value* motion = nullptr;
    std::optional<std::string_view> id, phase, name, category, target, description;
    const json::Value* period = nullptr;
    const json::Value* duration = nullptr;
    const json::Object* props = nullptr;
    const json::Array* keyframes = nullptr;
    const json::Value* tags = nullptr;
};

/// The members of a motion entry's definition.
[[nodiscard]] MotionParts motion_parts_of(const json::Object& definition);

/// The members of a motion itself (the entry's "motion"); a motion that is not an object has none.
[[nodiscard]] MotionParts motion_of(const json::Value& motion);

struct TemplateParts {
    /// "template" when it is an object; null otherwise, and then nothing else is read.
    const json::Object* template_object = nullptr;
    std::optional<std::string_view> id, category, name, description, preview;
    const json::Value* scene = nullptr;
    const json::Value* tags = nullptr;
};

/// The members of a title template's definition.
[[nodiscard]] TemplateParts template_parts_of(const json::Object& definition);

/// A title template's scene: its "duration" as stored, of any type, and its "elements" when they are an array.
struct SceneParts {
    const json::Value* duration = nullptr;
    const json::Array* elements = nullptr;
};

/// The members of a template's scene; a scene that is not an object has none.
[[nodiscard]] SceneParts scene_of(const json::Value& scene);

}  // namespace kavro_core::library::registry
