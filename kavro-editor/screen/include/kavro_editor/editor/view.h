#pragma once
// The editor screen and the small drawing and wording helpers its panels share.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor {
class EditorState;
class Session;
struct Services;
namespace export_window {
struct ExportWin;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::view {

// ---- The screen ---------------------------------------------------------------------------------

/// The six regions of the editor screen.
struct Regions {
    ui::Rect top;
    ui::Rect rail;
    ui::Rect left;
    ui::Rect player;
    ui::Rect right;
    ui::Rect timeline;
    bool operator==(const Regions&) const = default;
};

/// Height of the editor's top bar in points.
inline constexpr float TOP_BAR = 40;

/// Lays out the regions in the screen rectangle with the state's panel sizes and layout. Pure.
[[nodiscard]] Regions frame(const ui::Rect& screen, const EditorState& state);

/// Draws the editor screen of the open project and applies the user's actions; with no project open it paints
/// only the background.
void editor(const Services& host, const ui::Ui& ui, const ui::Rect& screen);
/// Files from the desktop: hovering, the bin's and the timeline's drop zones; dropped over the timeline they go onto
/// the main track as well, anywhere else into the media bin only.
void file_drop(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Regions& g);
/// A sound or a picture, tile or sticker carried from a panel: its name follows the pointer, where it can't land the
/// pointer and a line say so, and let go it lands where the timeline or the picture shows.
void media_drag(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen,
                EditorState& state);

/// The left panel tabs: rail icon and label.
struct Tab {
    std::string_view icon;
    std::string_view label;
};
inline constexpr std::size_t TAB_COUNT = 11;
[[nodiscard]] const Tab& tab(std::size_t index);

/// The top bar in region `top`: back, mark, title, save time, theme and layout buttons. True when the way back was
/// taken (the project is closed then and nothing more of the editor may be drawn in this frame).
/// What the top bar works with of an editor: the project named in the title, the shortcuts sheet and the layout
/// menu its buttons open, and the export said beside its button.
struct TopBarParts {
    const Session& session;
    bool& shortcuts_open;
    std::optional<ui::Rect>& layout_menu_at;
    const std::optional<export_window::ExportWin>& export_win;
};
bool top_bar(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& top,
             const TopBarParts& parts);
/// The rail of the left panel's eleven tabs: nine from the top, History and Templates at the foot; a click sets
/// `left_tab`.
void rail(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::uint8_t& left_tab);

// ---- Drawing helpers ----------------------------------------------------------------------------

/// A plain editor button with an optional icon. Key ("ed-btn", name); accessible label = the label, or the name
/// when the label is empty.
ui::Response btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                 std::optional<std::string_view> icon, std::string_view name);
/// The accent-filled button, white icon and label. Key ("ed-btn", name).
ui::Response btn_primary_named(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                               std::string_view accessible, std::optional<std::string_view> icon,
                               std::string_view name);
/// An icon button with a tooltip. Key ("ed-icon", tooltip); clickable only when enabled.
ui::Response icon_btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view icon,
                      std::string_view tooltip, ui::Color colour, float icon_size, bool enabled);
/// The "+" badge in the bottom right corner of a tile's picture `square`, which adds the tile's item; there only while
/// the pointer is over the square. Registered (key `id`, read as `label`) before the tile under it so that it takes
/// the pointer first, and painted by `paint_plus` after the tile.
std::optional<ui::Response> plus_hit(const ui::Ui& ui, const ui::Rect& square, std::uint32_t id,
                                     std::string_view label);
void paint_plus(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& square, const ui::Response& hit);
/// A two-column detail row: the label muted at x, the value at x + 124, both centred on y.
void row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, std::string_view value, float x, float y);
/// Paints text in the editor face of `weight` (sf400 up to 450, sf510 up to 550, else sf590).
struct Painted {
    float width = 0;
    float left = 0;
};
Painted text(const ui::Ui& ui, widgets::Anchor anchor, std::string_view text, std::uint16_t weight, ui::Color colour,
             float x, float y, float size);

// ---- Wording ------------------------------------------------------------------------------------

/// The text cut in the middle to at most `n` characters (at least 5): head, "…", tail.
[[nodiscard]] std::string short_text(std::string_view text, std::size_t n);
/// The icon name and title of a saved version made of these edit steps.
[[nodiscard]] std::pair<std::string_view, std::string> step_words(const std::vector<std::string>& names);
/// Every step of a saved version in full, one a line (repeats side by side as one, "×n"): what its row's title may
/// shorten. Empty for a version of no steps.
[[nodiscard]] std::string step_list(const std::vector<std::string>& names);
/// The local time of an RFC 3339 text as "3:04:05 PM"; empty when unreadable.
[[nodiscard]] std::string time_words(std::string_view rfc3339);
/// The local time of an RFC 3339 text on the 24-hour clock, "15:04:05"; empty when unreadable.
[[nodiscard]] std::string clock_words(std::string_view rfc3339);
/// "Today", "Yesterday" or "4 Mar 2025" for an RFC 3339 text, compared with the local date now; empty when
/// unreadable.
[[nodiscard]] std::string day_words(std::string_view rfc3339);
/// `day_words` compared with the local date of `now`.
[[nodiscard]] std::string day_words_at(std::string_view rfc3339, std::chrono::system_clock::time_point now);
/// When a file was saved, as the editor's header gives it: "15:04:05" on the local date of `now`, else with its day
/// before it, "Yesterday, 15:04:05" or "4 Mar 2025, 15:04:05"; empty when unreadable.
[[nodiscard]] std::string saved_words_at(std::string_view rfc3339, std::chrono::system_clock::time_point now);

/// Serves the player's request to save the current frame as a picture: asks where with the PNG save dialog and
/// writes it; a failure is said in the editor.
void save_snapshot(const Services& host);
/// Serves the requests panels left in the editor state this frame (a clip's media to replace), taking each.
void serve_requests(const Services& host);

}  // namespace kavro_editor::editor::view
