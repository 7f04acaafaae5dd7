// The data of the content library's text items: a look preset's definition ({"kind", "family", "tags", "trending",
// "description", "typography", "look", "sample", "preview"}), a motion entry ({"motion": {"id", "phase", "name",
// "period", "props", "duration", "keyframes", "category", "target", "tags", "description", and how it plays: "targets",
// "stagger", "easing", "reveal", "origin", "order", "mask", "cursor", "base"}}) and a title template ({"template":
// {"id", "category", "scene", "name", "tags", "description", "preview"}}). Each member is viewed in place, so the
// item outlives what is read from it; the text library's registry and engine apply each member's own rules.
// Library items are never rewritten here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>
#include <vector>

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

/// What a motion plays when it has not said otherwise: the whole object moves, an entrance or exit lasts 0.6 s.
inline constexpr std::string_view WHOLE_TARGET = "object";
inline constexpr double PLAYED_DURATION = 0.6;

/// An entrance's or exit's units moving one after another: "stagger" as an object whose "amount" is a number.
struct MotionStagger {
    std::optional<std::string_view> order;  ///< "order" when a string
    double amount = 0;
    bool operator==(const MotionStagger&) const = default;
};

struct MotionParts {
    /// "motion" when it is an object; null otherwise, and then nothing else is read.
    const json::Value* motion = nullptr;
    std::optional<std::string_view> id, phase, name, category, target, description;
    const json::Value* period = nullptr;
    const json::Value* duration = nullptr;
    const json::Object* props = nullptr;
    const json::Array* keyframes = nullptr;
    const json::Value* tags = nullptr;

    /// "id" as stored, of any type: a slot made from the motion copies it.
    const json::Value* id_as_stored = nullptr;

    // How it plays. Numbers are finite JSON numbers of any kind; a flag is set only by the JSON value true.
    std::string_view moves = WHOLE_TARGET;     ///< "target" when a string
    double played_duration = PLAYED_DURATION;  ///< "duration" when a number
    std::optional<double> played_period;       ///< "period" when a number
    /// "targets" when an array: its strings, in order.
    std::optional<std::vector<std::string_view>> targets;
    /// "stagger" as stored, of any type (a slot made from the motion takes it as it is), and its parts.
    const json::Value* stagger = nullptr;
    std::optional<MotionStagger> staggered;
    const json::Value* easing = nullptr;  ///< as stored: the text engine reads the easing's forms
    std::optional<std::string_view> reveal, origin, order;
    bool mask = false, cursor = false;
    const json::Object* base = nullptr;  ///< a loop's resting values, by property
};

/// The members of a motion entry's definition.
[[nodiscard]] MotionParts motion_parts_of(const json::Object& definition);

/// The members of a motion itself (the entry's "motion"); a motion that is not an object has none.
[[nodiscard]] MotionParts motion_of(const json::Value& motion);

/// One of an entrance's or exit's "keyframes": its "pose" (the values of the properties it sets) when an object,
/// its place "at" (a share of the time) and its own "ease" as stored.
struct KeyframeParts {
    const json::Object* pose = nullptr;
    std::optional<double> at;
    const json::Value* ease = nullptr;
};

/// The members of a keyframe; one that is not an object has none.
[[nodiscard]] KeyframeParts keyframe_of(const json::Value& keyframe);

/// One wave of a loop's property: its "amp" as stored (a number or a random range), its "wave" shape, "cycles",
/// "phase" and "unitPhase", and "randomPhase".
struct OscillatorParts {
    const json::Value* amp = nullptr;
    std::optional<std::string_view> wave;
    std::optional<double> cycles, phase, unit_phase;
    bool random_phase = false;
};

/// The members of an oscillator; one that is not an object has none.
[[nodiscard]] OscillatorParts oscillator_of(const json::Value& oscillator);

/// A property's value drawn between two numbers: {"rand": [low, high]}, extra elements ignored.
struct RandomRange {
    double low = 0, high = 0;
    bool operator==(const RandomRange&) const = default;
};

/// The range a value gives, or none when it is not such an object.
[[nodiscard]] std::optional<RandomRange> random_range_of(const json::Value& value);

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
