// The data of the content library's caption animation items: {"definition": {"id", "type", "impl", "name",
// "duration", "params", "parameters", "status", "description", ...}}. Texts are viewed in place, so the item
// outlives what is read from it; the text library's definition reader applies the rules of a usable definition.
// Library items are never rewritten here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kavro_core::library::caption_anims {

/// One member of "parameters" that is an object: its texts when they are strings, its numbers when they are JSON
/// numbers (as stored, not checked for being finite).
struct ParameterParts {
    std::optional<std::string_view> key, label;
    std::optional<double> min, max, step, fallback;  ///< "min", "max", "step", "default"
};

struct DefinitionParts {
    /// "definition" when it is an object; null otherwise, and then nothing else is read.
    const json::Object* definition = nullptr;
    /// "id", "type", "impl", "name", "status" and "description" when each is a string.
    std::optional<std::string_view> id, type, impl, name, status, description;
    /// "duration" when it is a JSON number (as stored, not checked for being finite).
    std::optional<double> duration;
    /// "params" when it is an object.
    const json::Object* params = nullptr;
    /// The members of "parameters" that are objects, in order; empty when it is not an array.
    std::vector<ParameterParts> parameters;
};

/// The definition members of a caption animation item; an item that is not an object has none.
[[nodiscard]] DefinitionParts definition_parts_of(const json::Value& item);

}  // namespace kavro_core::library::caption_anims
