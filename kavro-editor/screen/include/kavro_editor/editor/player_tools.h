#pragma once
// The video scopes over the player: the small copy of the preview picture every scope is worked out from, the
// 256 × 150 pictures of the waveform, the vectorscope and the histogram, and the floating panel that shows them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::player_tools {

enum class ScopeKind : std::uint8_t { Waveform = 0, Vectorscope = 1, Histogram = 2 };
/// Tab and menu labels, and the preference texts, in kind order.
inline constexpr std::array<std::string_view, 3> SCOPE_LABELS = {"Waveform", "Vectorscope", "Histogram"};
inline constexpr std::array<std::string_view, 3> SCOPE_PREFS = {"waveform", "vectorscope", "histogram"};

/// The preview picture reduced to at most 256 columns (the aspect kept), RGBA rows top to bottom.
struct ScopeSample {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool operator==(const ScopeSample&) const = default;
};

/// Box-averages a `width` × `height` RGBA picture into its scope sample; reads no further than `pixels` holds.
[[nodiscard]] ScopeSample sample(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

/// The size of a scope picture: straight RGBA, rows top to bottom, transparent where nothing is drawn.
inline constexpr std::uint32_t PICTURE_W = 256;
inline constexpr std::uint32_t PICTURE_H = 150;

[[nodiscard]] std::vector<std::uint8_t> waveform_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> vectorscope_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> histogram_picture(const ScopeSample& s);
[[nodiscard]] std::vector<std::uint8_t> scope_picture(ScopeKind kind, const ScopeSample& s);

/// The red, green, blue and luma counts of a sample and the histogram's scale (the largest colour count at values
/// 1 to 254, at least 1).
struct HistogramCounts {
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::uint32_t max = 1;
};
[[nodiscard]] HistogramCounts histogram_counts(const ScopeSample& s);

/// The panel's rectangle over a player of `player` (the top ruler pushes it down when shown).
[[nodiscard]] ui::Rect panel_rect(const ui::Rect& player, bool rulers);

/// The scopes panel in the top right corner of the player: tabs, close button and the plot of the shown kind.
void scope_panel(const ui::Ui& ui, const ui::Rect& player, EditorState& state);

/// Where the picture is drawn: `fit` (its place at 100 %) scaled `zoom` times about its centre and moved by `pan`
/// points.
[[nodiscard]] ui::Rect zoomed_rect(const ui::Rect& fit, double zoom, std::pair<double, double> pan);

/// Zooms the player (Ctrl + wheel, about the pointer) and pans the zoomed picture (the wheel, a drag with the
/// middle button, or with the primary button above 100 %) while the pointer is in `area`. Runs after the picture's
/// own handles, so a press that starts one of theirs does not also pan.
void pan_and_zoom(const ui::Ui& ui, const ui::Rect& area, EditorState& state);

/// The "150%" chip of a zoomed player, its right edge 6 points left of `right` and centred on `centre_y`; a click
/// fits the picture again. Returns the chip's left edge, or `right` when the zoom is 100 %.
float zoom_chip(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, float right, float centre_y);

}  // namespace kavro_editor::editor::player_tools
