// Allocation-free lookups into the raw project JSON used by the feature detectors: a missing key, a value of
// another type or a non-object step along a path all read as "absent".
#pragma once

#include "detail/member.h"
#include "kavro_core/json.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace kavro_core::requires_::walk {

using json::Array;
using json::Object;
using json::Value;

inline const Object* obj(const Value* v) { return v != nullptr && v->is_object() ? &v->get_object() : nullptr; }

inline const Value* get(const Object* o, std::string_view key) {
    return o == nullptr ? nullptr : json::detail::member(*o, key);
}
inline const Value* get(const Object& o, std::string_view key) { return get(&o, key); }

/// Follows the keys one by one; every step but the last must be an object that has the key.
inline const Value* path(const Object* o, std::initializer_list<std::string_view> keys) {
    const Value* v = nullptr;
    for (std::string_view k : keys) {
        if (v != nullptr) o = obj(v);
        v = get(o, k);
        if (v == nullptr) return nullptr;
    }
    return v;
}
inline const Value* path(const Object& o, std::initializer_list<std::string_view> keys) { return path(&o, keys); }

inline bool has(const Object* o, std::string_view key) { return get(o, key) != nullptr; }
inline bool has(const Object& o, std::string_view key) { return get(&o, key) != nullptr; }

inline bool is_true(const Value* v) { return v != nullptr && v->is_bool() && v->get_bool(); }

inline bool is_str(const Value* v, std::string_view s) {
    return v != nullptr && v->is_string() && std::string_view(v->get_string()) == s;
}

inline std::optional<std::string_view> str(const Value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

inline std::optional<double> number(const Value* v) { return v != nullptr ? json::as_number(*v) : std::nullopt; }

inline const Array* arr(const Value* v) { return v != nullptr && v->is_array() ? &v->get_array() : nullptr; }

inline bool non_empty_array(const Value* v) {
    const Array* a = arr(v);
    return a != nullptr && !a->empty();
}

/// Calls `f` on each object element of the list under `key` until it answers yes; a missing list or one that
/// is not an array is empty.
template <class F>
bool any_in(const Object& p, std::string_view key, F&& f) {
    const Array* a = arr(get(p, key));
    if (a == nullptr) return false;
    for (const Value& e : *a) {
        if (e.is_object() && f(e.get_object())) return true;
    }
    return false;
}

}  // namespace kavro_core::requires_::walk
