#include "kavro_editor/editor/text/shelves.h"

#include <algorithm>
#include <cmath>

namespace kavro_editor::editor::text::shelves {
namespace {

constexpr float MARGIN = 10;
constexpr float GAP = 8;
constexpr float PITCH = 84;
constexpr float NAME_STRIP = 26;  // the name under a tile and the gap to the next row

}  // namespace

std::optional<std::size_t> view_of_key(std::string_view key) {
    if (key.starts_with('+')) key.remove_prefix(1);
    if (key.empty() || key.size() > 3) return std::nullopt;
    std::size_t n = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n >= COUNT) return std::nullopt;
    return n;
}

Grid grid_of(float left, float width) {
    Grid g;
    const float inner = std::max(width - 2 * MARGIN, 0.0f);
    g.columns = std::max<std::size_t>(2, static_cast<std::size_t>(std::max((inner + GAP) / PITCH, 0.0f)));
    g.tile = std::max((inner - GAP * static_cast<float>(g.columns - 1)) / static_cast<float>(g.columns), 1.0f);
    g.left = left + MARGIN;
    return g;
}

std::array<float, 2> Grid::at(std::size_t i, float top) const {
    return {left + (tile + GAP) * static_cast<float>(i % columns),
            top + (tile + NAME_STRIP) * static_cast<float>(i / columns)};
}

float Grid::height(std::size_t n) const {
    return (tile + NAME_STRIP) * static_cast<float>((n + columns - 1) / columns);
}

std::vector<ChipPlace> chip_places(std::span<const float> label_widths, float left, float top, float right) {
    std::vector<ChipPlace> out;
    float x = left, y = top + 36;
    for (const float label : label_widths) {
        const float w = label + 18;
        if (x > left && x + w > right) {
            x = left;
            y += 28;
        }
        out.push_back({x, y, w});
        x += w + 6;
    }
    return out;
}

float chips_height(std::span<const ChipPlace> places, float top) {
    const float last = places.empty() ? top + 36 : places.back().y;
    return last + 30 - top;
}

}  // namespace kavro_editor::editor::text::shelves
