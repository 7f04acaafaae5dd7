// The five keyable colour properties, which the key catalogue tells apart and the keyed values of a graphic set.
#pragma once

#include <array>
#include <string_view>

namespace kavro_core::key_values {

inline constexpr std::array<std::string_view, 5> COLOUR_NAMES = {"text.color", "text.stroke", "text.background",
                                                                 "shape.fill", "shape.stroke"};

}  // namespace kavro_core::key_values
