// The parts a feature detector is made of: one test of the project itself and one test of a single element for
// each document list the feature can appear in. `requires_of` runs the element tests of every detector in one
// pass per list, so a list is walked once whatever the number of features; a detector on its own runs its parts
// one after the other.
#pragma once

#include "kavro_core/json.h"
#include "requires/walk.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kavro_core::requires_ {

/// A test of one object element of a list (or of the project, for `Parts::whole`).
using ElementTest = bool (*)(const walk::Keyed& element);

/// The lists a detector looks into element by element.
enum class ListOf : std::size_t { Items, Overlays, Effects, Music, Words, Bin, Timelines };

inline constexpr std::size_t LIST_COUNT = 7;

/// The project key of each list, indexed by `ListOf`.
inline constexpr std::array<std::string_view, LIST_COUNT> LIST_KEYS = {"items", "overlays", "effects",  "music",
                                                                       "words", "bin",      "timelines"};

/// A detector fires when `whole` says yes of the project, or when the test of a list says yes of one object
/// element of that list (elements that are not objects are skipped). A null test never fires.
struct Parts {
    ElementTest whole = nullptr;
    ElementTest items = nullptr;
    ElementTest overlays = nullptr;
    ElementTest effects = nullptr;
    ElementTest music = nullptr;
    ElementTest words = nullptr;
    ElementTest bin = nullptr;
    ElementTest timelines = nullptr;
};

[[nodiscard]] constexpr ElementTest element_test(const Parts& p, ListOf list) {
    switch (list) {
        case ListOf::Items:
            return p.items;
        case ListOf::Overlays:
            return p.overlays;
        case ListOf::Effects:
            return p.effects;
        case ListOf::Music:
            return p.music;
        case ListOf::Words:
            return p.words;
        case ListOf::Bin:
            return p.bin;
        case ListOf::Timelines:
            return p.timelines;
    }
    return nullptr;
}

/// A feature with no test at all is kept only while the stored "requires" names it.
[[nodiscard]] constexpr bool is_stored_only(const Parts& p) {
    if (p.whole != nullptr) return false;
    for (std::size_t i = 0; i < LIST_COUNT; ++i) {
        if (element_test(p, static_cast<ListOf>(i)) != nullptr) return false;
    }
    return true;
}

/// The parts of each feature, in the order of `detectors()`.
[[nodiscard]] std::span<const Parts* const> feature_parts();

}  // namespace kavro_core::requires_
