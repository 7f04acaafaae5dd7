// Allocation-free lookups into the raw project JSON used by the feature detectors: a missing key, a value of
// another type or a non-object step along a path all read as "absent".
#pragma once

#include "detail/member.h"
#include "kavro_core/json.h"

#include <cstdint>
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

/// An object with its keys summed up in 64 bits (`json::detail::key_bit`), so that the lookup of a key it does not hold
/// is mostly answered without a search. The feature tests look up dozens of keys per clip and find almost none of them:
/// one pass over the clip's keys to make the summary answers them for about the price of one search.
class Keyed {
  public:
    // Implicit, so that a test of an element runs on any object.
    Keyed(const Object& o) : o_(&o), keys_(summary(o)) {}  // NOLINT(google-explicit-constructor)

    /// An object that is searched on every lookup: for one or two lookups a summary costs more than it saves.
    [[nodiscard]] static Keyed unsummed(const Object& o) { return Keyed(o, ~std::uint64_t{0}); }
    /// An object whose summary the caller made already (it may name more keys than the object holds, never fewer).
    [[nodiscard]] static Keyed summed(const Object& o, std::uint64_t keys) { return Keyed(o, keys); }

    [[nodiscard]] const Object& object() const { return *o_; }

    /// The element's "visual" object, found once for all the tests that look into it (a dozen per cut or layer,
    /// each of which searched the element and then its visual, was a fifth of validating a large project); an
    /// object that holds no key when the element's "visual" is absent or not an object. The visual is searched on
    /// each lookup: its few lookups cost less than reading every key of it for a summary.
    [[nodiscard]] Keyed visual() const {
        read_visual();
        return visual_ != nullptr ? unsummed(*visual_) : Keyed(nothing(), 0);
    }
    /// Whether the element holds "visual" at all, of any type.
    [[nodiscard]] bool holds_visual() const {
        read_visual();
        return holds_visual_;
    }
    /// The visual's "graphic" object and its "kind" text, found once for the ten tests of a layer's graphic; null
    /// (and none) when absent or of another type.
    [[nodiscard]] const Object* graphic() const {
        read_graphic();
        return graphic_;
    }
    [[nodiscard]] std::optional<std::string_view> graphic_kind() const {
        read_graphic();
        return graphic_kind_;
    }
    operator const Object&() const { return *o_; }  // NOLINT(google-explicit-constructor)

    // Inlined wherever it is called, so that the bit of a key written in the code is a constant there: the
    // tests ask for some 170 keys of every cut, and working the bits out on each call cost a third of the walk.
    [[nodiscard]] [[gnu::always_inline]] const Value* get(std::string_view key) const {
        return (keys_ & bit(key)) != 0 ? json::detail::member(*o_, key) : nullptr;
    }

    /// The bit a key sets; a constant for a key written in the code.
    [[nodiscard]] [[gnu::always_inline]] static constexpr std::uint64_t bit(std::string_view key) {
        return json::detail::key_bit(key);
    }

  private:
    Keyed(const Object& o, std::uint64_t keys) : o_(&o), keys_(keys) {}

    void read_visual() const {
        if (visual_read_) return;
        const Value* v = get("visual");
        holds_visual_ = v != nullptr;
        visual_ = v != nullptr ? v->if_object() : nullptr;
        visual_read_ = true;
    }
    void read_graphic() const {
        if (graphic_read_) return;
        const Value* g = visual().get("graphic");
        graphic_ = g != nullptr ? g->if_object() : nullptr;
        const Value* kind = graphic_ != nullptr ? json::detail::member(*graphic_, "kind") : nullptr;
        if (kind != nullptr && kind->is_string()) graphic_kind_ = std::string_view(kind->get_string());
        graphic_read_ = true;
    }

    static const Object& nothing() {
        static const Object empty;
        return empty;
    }

    static std::uint64_t summary(const Object& o) {
        std::uint64_t keys = 0;
        for (const auto& kv : o) keys |= bit(kv.key());
        return keys;
    }

    const Object* o_;
    std::uint64_t keys_;
    // The visual, once asked for.
    mutable bool visual_read_ = false;
    mutable bool holds_visual_ = false;
    mutable const Object* visual_ = nullptr;
    // The graphic, once asked for.
    mutable bool graphic_read_ = false;
    mutable const Object* graphic_ = nullptr;
    mutable std::optional<std::string_view> graphic_kind_;
};

[[gnu::always_inline]] inline const Value* get(const Keyed& o, std::string_view key) { return o.get(key); }
[[gnu::always_inline]] inline bool has(const Keyed& o, std::string_view key) { return o.get(key) != nullptr; }
/// Follows the keys, the first looked up through the summary.
[[gnu::always_inline]] inline const Value* path(const Keyed& o, std::initializer_list<std::string_view> keys) {
    auto k = keys.begin();
    if (k == keys.end()) return nullptr;
    const Value* v = o.get(*k);
    for (++k; v != nullptr && k != keys.end(); ++k) v = get(obj(v), *k);
    return v;
}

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
