#pragma once
// The layout rules of the Text tab's shelves (Add text, Text template, Effects, Styles, Yours, Charts): the side
// navigation's keys, the tile grid and the category chips. Pure functions, so the tab and its tests share them.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::editor::text::shelves {

/// The shelves in the side navigation's order; a shelf's position is its view number.
enum class Shelf : std::size_t { AddText = 0, Templates = 1, Effects = 2, Styles = 3, Yours = 4, Charts = 5 };
inline constexpr std::size_t COUNT = 6;
inline constexpr std::array<std::string_view, COUNT> LABELS = {"Add text", "Text template", "Effects",
                                                               "Styles",   "Yours",         "Charts"};
/// The side navigation's key of the find and replace bar.
inline constexpr std::string_view FIND_KEY = "find";

/// The shelf a side-navigation key names: an optional "+" and then only digits, read as a decimal number below
/// `COUNT`; none for anything else (an empty key, a lone sign, other characters, a number past the last shelf).
[[nodiscard]] std::optional<std::size_t> view_of_key(std::string_view key);

/// The tile grid of a content area `width` points wide: at least two columns of 84-point pitch inside 10-point
/// margins, tiles 8 points apart. A tile is `tile` wide and `tile + 20` tall (a square picture over its name).
struct Grid {
    std::size_t columns = 2;
    float tile = 0;
    float left = 0;  ///< the content's left edge
    /// The top-left corner of item `i` of a grid whose top is `top`.
    [[nodiscard]] std::array<float, 2> at(std::size_t i, float top) const;
    /// The height `n` items take.
    [[nodiscard]] float height(std::size_t n) const;
};
[[nodiscard]] Grid grid_of(float left, float width);

/// The place of one category chip.
struct ChipPlace {
    float x = 0, y = 0, width = 0;
};
/// Chips of the given label widths (plus 18 points each) from (`left`, `top` + 36), 6 points apart, wrapping to a
/// new line 28 points lower when a chip would pass `right`.
[[nodiscard]] std::vector<ChipPlace> chip_places(std::span<const float> label_widths, float left, float top,
                                                 float right);
/// The height the search box and these chips take from `top`: the last chip line's top + 30 − `top` (66 with one
/// line or no chips).
[[nodiscard]] float chips_height(std::span<const ChipPlace> places, float top);

/// A chart kind of the Charts shelf.
struct ChartKind {
    std::string_view kind, icon, label;
};
inline constexpr std::array<ChartKind, 4> CHARTS = {
    ChartKind{"bar", "chart-column", "Bar chart"}, ChartKind{"donut", "donut", "Donut chart"},
    ChartKind{"pie", "chart-pie", "Pie chart"}, ChartKind{"race", "chart-bar-big", "Bar race"}};

/// Most looks the Text tab keeps starred.
inline constexpr std::size_t FAVOURITES_KEPT = 200;

}  // namespace kavro_editor::editor::text::shelves
