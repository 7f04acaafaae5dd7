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

/// Asks the processor for the first lines of an object's members, where its table starts; nothing is read.
[[gnu::always_inline]] inline void fetch_table(const Value& v) {
    if (const Object* o = v.if_object()) {
        // The members begin just past the table's counts: the first lines hold the members of a record.
        const char* at = reinterpret_cast<const char*>(o->begin());
        for (int line = -1; line < 6; ++line) __builtin_prefetch(at + line * 64);
    }
}

/// Once an object's table has arrived: asks for its keys and for the tables of the objects it holds.
[[gnu::always_inline]] inline void fetch_inside(const Value& v) {
    const Object* o = v.if_object();
    if (o == nullptr) return;
    for (const auto& kv : *o) {
        __builtin_prefetch(kv.key().data());
        fetch_table(kv.value());
    }
}

/// Before the entry at `i` of a long list of records is read: asks for the entries a few places on (their tables,
/// then, once those have arrived, their keys and inner tables). A list of records beyond the processor's caches is
/// otherwise read one wait for memory after another.
[[gnu::always_inline]] inline void fetch_ahead(const Array& a, std::size_t i) {
    constexpr std::size_t AHEAD = 8;
    if (i + AHEAD < a.size()) fetch_table(a[i + AHEAD]);
    if (i + AHEAD / 2 < a.size()) fetch_inside(a[i + AHEAD / 2]);
}

/// The object at `key` in `o`, or null when the key is absent or holds another kind of value.
[[nodiscard]] inline const Object* object_at(const Object& o, std::string_view key) {
    const Value* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

}  // namespace kavro_core::json::detail
