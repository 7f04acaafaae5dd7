#pragma once
// The timeline's small menus and the linkage settings window. `pop_rows` draws a card of titled sections of rows
// (each may be checked or disabled); the toolbar's preview-axis and linkage menus are built on it. The caller keeps
// a popup open from frame to frame and closes it on a chosen row or when it is dismissed.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::tracks_view {

/// One row of a popup.
struct Row {
    std::string label;
    bool checked = false;
    bool enabled = true;
};

/// A titled list of rows.
struct Section {
    std::string title;
    std::vector<Row> rows;
};

/// What the user did with a popup in this frame: the chosen (section, row), counted from 0, or a dismissal (a press
/// beside the card, or Escape).
struct PopOutcome {
    std::optional<std::pair<std::size_t, std::size_t>> chosen;
    bool dismissed = false;
};

/// Width of a popup, points.
inline constexpr float POP_WIDTH = 210;

/// The popup's rectangle for an anchor inside `content`: 210 wide, 12 + 28 × (rows + sections) + 9 × (sections − 1)
/// tall; moved up, then left, to stay 4 points inside the bottom and right edges (never moved down or right).
[[nodiscard]] ui::Rect pop_rect(const ui::Rect& content, std::span<const Section> sections, float x, float y);

/// Whether Escape was pressed in this frame.
[[nodiscard]] bool escape_pressed(const ui::Ui& ui);

/// Draws the popup `id` at its anchor for one frame on a floating area of its own.
PopOutcome pop_rows(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::span<const Section> sections,
                    float x, float y);

/// The toolbar's preview-axis menu ("Preview video only" / "Preview video and audio") and linkage menu ("Linkage
/// settings…", own projects only) while they are open in the timeline's `view`; runs the chosen row.
void toolbar_menus(const ui::Ui& ui, const tokens::Ed& ed, Session& state, timeline::View& view);

/// A confirmation card of the editor: its area's id, its width, title and body, and the ids of its two buttons.
struct Confirm {
    std::string_view id;
    float width = 380;
    std::string_view title;
    std::string_view body;
    std::string_view no_id;
    std::string_view yes_id;
    std::string_view yes_label = "Delete";
    bool yes_primary = false;  ///< the yes button in the accent colour
};
/// The person's answer to a confirmation in this frame: none yet, "Cancel" (or Escape), or the yes button.
enum class Answer : std::uint8_t { None, No, Yes };
/// Draws a confirmation card 150 points high centred in `screen` over its dimmed backdrop, for one frame.
Answer confirm(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Confirm& card);

/// "Delete this track?" over `screen` while a row's deletion waits; "Delete" deletes the row with its clips (one
/// step), and the lane sizes of the lanes above move down with them. The row waiting is `view`'s; `caption_track`
/// the caption track shown.
void delete_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, timeline::View& view,
                std::size_t caption_track, std::map<std::string, std::string>& lane_sizes);

/// The labels of the eight link switches, in the order of `LinkKinds`.
[[nodiscard]] std::span<const std::string_view> link_labels();
/// The switch at `position` (0–7) of the link kinds.
[[nodiscard]] bool& link_flag(kavro_core::linkage::LinkKinds& kinds, std::size_t position);

/// The linkage settings window over `screen` while it is open: eight switches of what follows the main track.
/// A flipped switch applies at once (not an edit: no undo step); "Done" or Escape closes the window.
void link_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, timeline::View& view);

}  // namespace kavro_editor::editor::tracks_view
