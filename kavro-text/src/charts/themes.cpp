/*
 * Holds fixed rows of eight colours and picks from them by theme name and position. Theme names
 * are matched exactly, and an unknown or empty one gets the default row, so a lookup cannot fail.
 */
#include "kavro_text/charts/themes.h"

namespace kavro_text::charts::themes {

namespace {

using Row = std::array<std::string_view, 8>;
constexpr Row KAVRO = {"#f15c29", "#ffb020", "#3d7bff", "#22c55e", "#d63adf", "#22d3ee", "#ef4444", "#a3e635"};
constexpr Row OCEAN = {"#0ea5e9", "#2563eb", "#14b8a6", "#6366f1", "#38bdf8", "#0d9488", "#818cf8", "#67e8f9"};
constexpr Row SUNSET = {"#f97316", "#ef4444", "#f59e0b", "#ec4899", "#fb7185", "#facc15", "#c026d3", "#fdba74"};
constexpr Row FOREST = {"#16a34a", "#65a30d", "#15803d", "#84cc16", "#0f766e", "#a16207", "#4ade80", "#bef264"};
constexpr Row MONO = {"#f5f5f5", "#a3a3a3", "#d4d4d4", "#737373", "#e5e5e5", "#8a8a8a", "#bdbdbd", "#5c5c5c"};

}  // namespace

const std::array<std::string_view, 8>& theme_colours(std::string_view theme) {
    if (theme == "ocean") return OCEAN;
    if (theme == "sunset") return SUNSET;
    if (theme == "forest") return FOREST;
    if (theme == "mono") return MONO;
    return KAVRO;
}

// Positions wrap: 9 gives the colour of 1, so a chart with more than eight rows repeats its
// colours.
std::string_view colour_of(std::string_view theme, std::size_t i) { return theme_colours(theme)[i % 8]; }

}  // namespace kavro_text::charts::themes
