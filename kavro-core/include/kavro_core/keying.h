// The keys that make part of a clip's picture transparent: the chroma key ("chroma", one colour removed) and the
// luma key ("luma", the darker or the lighter parts removed). Reading never fails: a key with a part missing,
// mistyped or malformed is no key; numbers are clamped and rounded by fixed rules.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::keying {

/// The keys of the two keys in a clip's JSON object.
inline constexpr std::string_view CHROMA = "chroma";
inline constexpr std::string_view LUMA = "luma";

struct ChromaKey {
    std::string color;     ///< "#RRGGBB", upper case
    double intensity = 0;  ///< 0..100 whole: how far around the colour is removed
    double shadow = 0;     ///< 0..100 whole: how far the remaining colour cast is taken out
    double feather = 0;    ///< 0..100 whole: edge softness
    bool off = false;      ///< kept but not applied
    bool operator==(const ChromaKey&) const = default;
};

struct LumaKey {
    double level = 0;    ///< 0..100 whole: where on the brightness scale the removed part ends
    double soft = 0;     ///< 0..100 whole: edge softness
    bool light = false;  ///< true removes the lighter parts ("light"), false the darker ("dark")
    bool off = false;
    bool operator==(const LumaKey&) const = default;
};

/// "#" and six hexadecimal digits, either case.
[[nodiscard]] bool is_hex(std::string_view text);

/// The item's chroma key: a hex "color" and finite "intensity", "shadow" and "feather" (each clamped to 0..100
/// and rounded, halves up); "off" only by the JSON value true. None when any part is missing or malformed.
[[nodiscard]] std::optional<ChromaKey> chroma_of(const json::Object& item);
[[nodiscard]] json::Object chroma_json(const ChromaKey& key);
/// Stores the key under "chroma" or removes it (swap removal).
void set_chroma(json::Object& item, const std::optional<ChromaKey>& key);

/// The item's luma key: "mode" "light" or "dark" and finite "level" and "soft" (0..100 whole); none otherwise.
[[nodiscard]] std::optional<LumaKey> luma_of(const json::Object& item);
[[nodiscard]] json::Object luma_json(const LumaKey& key);
/// Stores the key under "luma" or removes it (swap removal).
void set_luma(json::Object& item, const std::optional<LumaKey>& key);

}  // namespace kavro_core::keying
