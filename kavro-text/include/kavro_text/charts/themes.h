// The eight-colour themes of charts.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kavro_text::charts::themes {

/// The eight colours of a theme word ("ocean" …); "kavro" and any other word give the house colours.
[[nodiscard]] const std::array<std::string_view, 8>& theme_colours(std::string_view theme);
/// Colour `i` modulo 8 of the theme.
[[nodiscard]] std::string_view colour_of(std::string_view theme, std::size_t i);

}  // namespace kavro_text::charts::themes
