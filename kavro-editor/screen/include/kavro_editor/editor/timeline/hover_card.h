#pragma once
// The card that shows what a main-track cut is when the pointer rests on it: its number, its length, its words,
// its media and what is wrong with it. It shows after a short rest, follows the pointer from cut to cut at once,
// and goes as soon as the timeline is used otherwise.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/timeline/geometry.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::timeline::hover_card {

/// Seconds of rest before the card shows, and after its hiding within which the next cut shows it at once.
inline constexpr double REST = 0.15;
inline constexpr double AGAIN = 0.3;

/// What the card keeps between frames; times are the toolkit's input clock, seconds.
struct HoverCard {
    std::optional<std::size_t> cut;  ///< the cut the pointer rests on
    double since = 0;
    std::optional<double> hidden_at;
    bool shown = false;
};

/// One line of the card: its text, size in points and colour.
struct Line {
    std::string text;
    float size = 11;
    ui::Color color;

    bool operator==(const Line&) const = default;
};

/// The title and subtitle of cut `index`: "Clip {}" (own projects) or "Cut {} · Line {}", and "{:.1f} s".
[[nodiscard]] std::pair<std::string, std::string> head(const EditorState& state, std::size_t index);
/// The card's lines for cut `index`: its keyword, its media's name or "⚠ No picture yet", and a missing file.
[[nodiscard]] std::vector<Line> card_lines(const EditorState& state, std::size_t index);

/// Draws the card for this frame (or hides it); `lanes` is the lanes rectangle with the ruler at its top.
void show(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const ui::Rect& lanes,
          const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin);

}  // namespace kavro_editor::editor::timeline::hover_card
