// What the attribute sources share about the clip attributes were copied from.
#pragma once

#include "kavro_core/attributes.h"

#include <variant>

namespace kavro_core::attributes::detail {

/// The kept keys of the copied clip, whichever kind it is.
[[nodiscard]] inline const json::Kept& kept_of(const Copied& c) {
    return std::visit([](const auto& clip) -> const json::Kept& { return clip.extra; }, c);
}

}  // namespace kavro_core::attributes::detail
