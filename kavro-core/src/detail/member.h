// The value of one key of a JSON object, looked up without the library's out-of-line search where that is cheaper,
// and the object one key holds.
#pragma once

#include "kavro_core/json.h"

#include <string_view>

namespace kavro_core::json::detail {

/// The value of `key` in `o`, or null when absent. Small objects (every clip, holder, graphic and word) are searched
/// in place: most lookups are for absent keys or among a handful, and a scan that compares lengths and first
/// characters before any bytes answers those in a few instructions, where the library's out-of-line find dominated
/// the walks over a large project.
[[nodiscard]] [[gnu::always_inline]] inline const Value* member(const Object& o, std::string_view key) {
    if (o.size() > 16) {
        auto it = o.find(key);
        return it == o.end() ? nullptr : &it->value();
    }
    for (const auto& kv : o) {
        const std::string_view k = kv.key();
        if (k.size() != key.size() || (!key.empty() && k.front() != key.front())) continue;
        // Keys are a few characters long: comparing them in place costs less than the library's call did (a
        // tenth of validating a large project went to it).
        std::size_t i = 1;
        while (i < key.size() && k[i] == key[i]) ++i;
        if (i >= key.size()) return &kv.value();
    }
    return nullptr;
}

/// The object at `key` in `o`, or null when the key is absent or holds another kind of value.
[[nodiscard]] inline const Object* object_at(const Object& o, std::string_view key) {
    const Value* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

}  // namespace kavro_core::json::detail
