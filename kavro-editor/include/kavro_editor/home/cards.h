#pragma once
// The two large cards of the home page: "New project" with its shape chips, and "Last opened".

#include <vector>

#include "kavro_editor/home/view.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::editor {
class Preferences;
}

namespace kavro_editor::theme {
struct Palette;
}

namespace kavro_editor::home::cards {

/// One shape offered for a new project.
struct Shape {
    std::string_view label;
    std::string_view id;  ///< the saved "nextShape"
    std::string_view note;
};
inline constexpr Shape SHAPES[] = {{"Original", "original", "first clip"},
                                   {"9:16", "9:16", "Reels \xC2\xB7 Shorts \xC2\xB7 TikTok"},
                                   {"16:9", "16:9", "YouTube"},
                                   {"1:1", "1:1", "Square"},
                                   {"4:5", "4:5", "Feed"}};

/// A chip of a row: the shape's index and the chip's width.
struct Chip {
    std::size_t shape = 0;
    float width = 0;
};
using ChipRow = std::vector<Chip>;

/// The shape chips laid into rows no wider than `width` (rows 36 high, 8 apart).
[[nodiscard]] std::vector<ChipRow> chip_rows(const ui::Ui& ui, float width);
/// Draws the chips in rows inside `rect` (centred rows with `centred`) in the colours of `p`; a click stores the
/// shape in `prefs` and saves them.
void shape_chips(editor::Preferences& prefs, const theme::Palette& p, const ui::Ui& ui, const ui::Rect& rect,
                 bool centred);
/// The height the new-project card needs at `width`.
[[nodiscard]] float new_card_height(const ui::Ui& ui, float width);
/// The "New project" card.
void new_card(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);
/// What the "Last opened" card says of a project the last run ended in (`PageServices::left_open`), whose button
/// then opens it ("Open") rather than resuming it.
inline constexpr std::string_view LEFT_OPEN_WORDS = "Kavro closed unexpectedly while this project was open.";
/// The "Last opened" card of a project.
void last_card(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect, const view::HomeProject& project);
/// The largest rectangle of a `width` × `height` picture's shape centred inside `box` (the box itself for a picture
/// without a size).
[[nodiscard]] ui::Rect fitted_inside(const ui::Rect& box, int width, int height);

/// The facts line of the last-opened card: "{shape} · {length} · {n} cut{s} · edited {when}".
[[nodiscard]] std::string facts_line(const view::HomeProject& project, view::Instant now);
/// The shape text of a project: "Original" while it follows a first clip it does not have yet, else its frame.
[[nodiscard]] std::string shape_text(const view::HomeProject& project);

}  // namespace kavro_editor::home::cards
