#pragma once
// The timeline's context menu: opening it on a secondary click or for the pick, the row builders its contents
// share, the contents for every kind of target, running a chosen row, and drawing the open menu with its submenu.
// Contents are rebuilt whenever the menu is drawn, so labels and reasons follow the state of that frame.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/bake.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/menu_actions.h"
#include "kavro_editor/editor/menu_model.h"
#include "kavro_editor/editor/reverse_job.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace captions {
struct CaptionsUi;
}
namespace commands {
class Table;
}
namespace sound_panels {
class SoundWork;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::menus {

/// What the menu works with beside the session: its own open state, the command table its rows run from, the views
/// and jobs its reasons are worded from, and the requests it leaves for the editor screen.
struct Parts {
    Session& session;
    std::optional<OpenMenu>& open;                          ///< the menu open now; none when closed
    const commands::Table& commands;                        ///< runs every row but replace and export
    const captions::CaptionsUi& captions;                   ///< the caption track shown and its rows
    const std::optional<bake::BakeJob>& bake;               ///< a clip being rendered
    const std::optional<clip_tools::ToolJob>& tool;         ///< a clip tool at work
    const std::optional<speed_tab::ReverseJob>& reverse;    ///< a clip being reversed
    const std::shared_ptr<sound_panels::SoundWork>& sound;  ///< a clip's sound being separated or matched
    const std::optional<std::string>& open_compound;        ///< the compound clip the timeline shows inside
    bool key_lanes = false;                                 ///< keyframe lanes shown in the timeline
    std::optional<details::Target>& replace_request;        ///< a clip whose media the user asked to replace
    bool& export_selection_request;                         ///< an export of the picked clips asked for
};

/// The reason of rows whose action this build does not have.
inline constexpr std::string_view NOT_BUILT = "Not in this build yet";
/// Points: the width of a panel, the height of a row and of a separator, and the free space above and below.
inline constexpr float PANEL_WIDTH = 248;
inline constexpr float ROW_HEIGHT = 30;
inline constexpr float SEPARATOR_HEIGHT = 9;
inline constexpr float PANEL_PAD = 5;

// ---- Opening -------------------------------------------------------------------------------------------------

/// Opens the menu for a secondary click at (x, y) on what the timeline hit (none: nothing), picking it first (a
/// cut, layer or music clip that is part of a bigger pick keeps that pick; a layer takes its group along).
void open_at(const Parts& parts, const std::optional<timeline::drag::Target>& hit, float x, float y, double time);
/// Opens the menu for the current pick, unchanged.
void open_for_pick(const Parts& parts, float x, float y, double time);

// ---- Row builders --------------------------------------------------------------------------------------------

/// A plain row; `combo` is the default key text of its action ("Mod+KeyC", empty for none), shown as the user's
/// current binding when the row's action has one.
[[nodiscard]] Entry row(std::string id, std::string label, std::string_view combo,
                        std::optional<std::string> why = std::nullopt);
/// A submenu row.
[[nodiscard]] Entry sub(std::string id, std::string label, std::vector<Entry> children,
                        std::optional<std::string> why = std::nullopt);
[[nodiscard]] Entry separator();
/// "The {} track is locked." with the track's name when the user locked it.
[[nodiscard]] std::optional<std::string> locked(const Parts& parts, const edit::TrackId& track);
/// The first reason that applies.
[[nodiscard]] std::optional<std::string> first_of(std::initializer_list<std::optional<std::string>> reasons);

[[nodiscard]] Entry attrs_item(const Parts& parts);
[[nodiscard]] Entry range_item(const Parts& parts);
[[nodiscard]] Entry scenes_sub(std::optional<std::string> why);
[[nodiscard]] Entry render_item();
[[nodiscard]] std::vector<Entry> arrange_rows(const Parts& parts);
[[nodiscard]] Entry align_item(const Parts& parts, menu_actions::AlignHow how);
[[nodiscard]] Entry compound_row(const Parts& parts, std::uint64_t index, std::string label,
                                 std::optional<std::string> why);
[[nodiscard]] Entry separate_row(const Parts& parts, const details::Target& target, std::optional<std::string> why);
[[nodiscard]] Entry markers_in_item(const Parts& parts, double start, double end, std::optional<std::string> why);
/// Why "Sync with the voice" waits: a match still running; none otherwise.
[[nodiscard]] std::optional<std::string> sync_why(const Parts& parts);
/// Why "Attach audio to its clip" cannot run for music clip `music_id`; none when it can.
[[nodiscard]] std::optional<std::string> attach_why(const Parts& parts, std::string_view music_id);
[[nodiscard]] std::vector<Entry> file_rows(const Parts& parts, const details::Target& target, bool with_trim,
                                           std::optional<std::string> why, bool with_render);
[[nodiscard]] Entry group_row(const Parts& parts, bool upper_track, std::optional<std::string> why);
/// The text of the clip tool still running, none when none runs.
[[nodiscard]] std::optional<std::string> tool_why(const Parts& parts);

// ---- Contents ------------------------------------------------------------------------------------------------

/// The entries of the open menu, built afresh from its target.
[[nodiscard]] std::vector<Entry> menu_for(const Parts& parts, const OpenMenu& open);
/// One main-track cut (a gap has a short menu of its own); empty for an index past the track.
[[nodiscard]] std::vector<Entry> cut_menu(const Parts& parts, std::uint64_t index);
[[nodiscard]] std::vector<Entry> transition_menu(const Parts& parts, std::uint64_t index);
[[nodiscard]] std::vector<Entry> marker_menu(const Parts& parts);
[[nodiscard]] std::vector<Entry> caption_menu(const Parts& parts, std::uint64_t index);
[[nodiscard]] std::vector<Entry> empty_menu(const Parts& parts);

/// The first row with this id, searched through the submenus too; null when there is none.
[[nodiscard]] const Row* find_row(const std::vector<Entry>& entries, std::string_view id);

// ---- Running and drawing -------------------------------------------------------------------------------------

/// The one clip a cut or layer target names; none for every other target.
[[nodiscard]] std::optional<details::Target> clip_of(const MenuTarget& target);
/// Runs the chosen row `id` for the menu's target (the menu is closed already) through the command table; each
/// change is one undo step. Replacing a clip's media and exporting the picked clips come back as requests for the
/// editor screen.
std::optional<MenuAsk> run(const Parts& parts, const MenuTarget& target, std::string_view id);
/// Draws the open menu and its submenu, closes it on a choice, Escape or a press outside, and runs the chosen
/// row. Does nothing while no menu is open. `time` is this frame's input time in seconds.
std::optional<MenuAsk> menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts, double time);
/// Hands a request to the editor screen: a replace becomes `replace_request`; an export of the picked clips
/// opens the export window.
void serve(const Parts& parts, const MenuAsk& ask);

}  // namespace kavro_editor::editor::menus
