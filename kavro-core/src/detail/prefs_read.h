// The preferences' shared reading step: an object member of an object.
#pragma once

#include "kavro_core/preferences.h"

namespace kavro_core::preferences {

inline const json::Object* prefs_object_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

}  // namespace kavro_core::preferences
