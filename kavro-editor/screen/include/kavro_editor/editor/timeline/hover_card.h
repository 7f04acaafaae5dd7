#pragma once
// The card that shows what a main-track cut or a caption page is when the pointer rests on it: its number, its
// times, its words, a cut's picture, media and what is wrong with it. It shows after a short rest, follows the pointer
// from item to item at once, and goes as soon as the timeline is used otherwise.

#include <string>
#include <utility>
#include <vector>

#include "kavro_core/timeline/geometry.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::timeline {
struct Parts;
}

namespace kavro_editor::editor::timeline::paint {
class PaintSources;
}

namespace kavro_editor::editor::timeline::hover_card {

/// The caption pages the caption row shows, as the card reads them.
using Pages = std::vector<kavro_core::timeline::scene::CaptionSpan>;

/// One line of the card: its text, size in points and colour.
struct Line {
    std::string text;
    float size = 11;
    ui::Color color;

    bool operator==(const Line&) const = default;
};

/// A caption page's time on the card: whole centiseconds as "m:ss.cc", or "h:mm:ss.cc" from an hour on.
[[nodiscard]] std::string page_time(double seconds);

/// The title and subtitle: for a cut "Clip {}" (own projects) or "Cut {} · Line {}", and "{:.1f} s"; for a
/// caption page "Caption {}" and its start and end.
[[nodiscard]] std::pair<std::string, std::string> head(const Session& session, const Hovered& what, const Pages& pages);
/// The card's lines: a cut's words (its script line, else its keyword), its media's name or "⚠ No picture yet", a
/// missing file and why the picture is weak; a caption page's text.
[[nodiscard]] std::vector<Line> card_lines(const Session& session, const Hovered& what, const Pages& pages);

/// Draws the card for this frame (or hides it); `lanes` is the lanes rectangle with the ruler at its top; a cut's
/// picture comes from `sources` (none: no picture).
void show(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, const ui::Rect& lanes,
          const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin,
          const paint::PaintSources* sources);

}  // namespace kavro_editor::editor::timeline::hover_card
