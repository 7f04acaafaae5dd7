// The screen's rows of the command table: what needs the player, the timeline view or the panels.
#include "kavro_editor/editor/screen_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/player_tools.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/details/speed_page.h"
#include "kavro_editor/editor/details/trim_window.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/editor/timelines.h"

namespace kavro_editor::editor::screen_commands {
namespace {

using commands::Args;
using commands::Done;

/// Steps the player zoom one place up or down the ladder (from wherever it is).
void zoom_player(ToolsUi& tools, int direction) {
    namespace pt = kavro_core::player_tools;
    const auto next = pt::zoom_step({tools.player_zoom, tools.player_pan.first, tools.player_pan.second}, direction);
    tools.player_zoom = next.zoom;
    tools.player_pan = {next.pan_x, next.pan_y};
}

/// The backwards shuttle: 1×, then 2, 4, 8 and 16× on each further press while it runs backwards.
void shuttle_back(EditorState& state) {
    double speed = 1;
    if (state.shuttle < 0) {
        const double size = -state.shuttle;
        speed = size < 1 ? 1 : size < 2 ? 2 : size < 4 ? 4 : size < 8 ? 8 : 16;
    }
    if (state.playing) {
        state.stop();
    }
    state.shuttle = -speed;
    state.reverse_clock = state.clock();
}

/// Escape leaves the innermost state, one per press.
void escape(EditorState& state) {
    if (state.stickers_ui.draw) {
        state.stickers_ui.draw.reset();  // the pen stops; nothing is added
    } else if (demos::shown(state.demo_parts())) {
        demos::end_all(state.demo_parts());
    } else if (state.details_ui.colour.pick) {
        state.details_ui.colour.pick.reset();  // a pending pipette ends first, leaving the selection
    } else if (state.timeline_drag) {
        state.timeline_drag.reset();
    } else if (state.timeline_view.open_compound) {
        (void)clip_tools::close_compound(state, state.timeline_view.open_compound);
    } else {
        state.editing.pick = Pick{};
    }
}

/// The table's rows for `state`; each always does its work.
struct Rows {
    commands::Table& table;
    EditorState& state;

    /// Adds row `id` labelled as the key table labels it, else `fallback` (rows only the context menus have).
    void add(std::string_view id, std::function<void(EditorState&, const Args&)> step, std::string_view fallback = {}) {
        const keymap::Def* def = keymap::def(id);
        table.add({std::string(id),
                   std::string(def != nullptr ? def->label : fallback),
                   {},
                   [&state = state, step = std::move(step)](Session&, const Args& a) -> commands::Result {
                       step(state, a);
                       return Done{};
                   }});
    }
};

void add_playing(Rows& r) {
    r.add("playPause", [](EditorState& s, const Args&) { s.play_pause(); });
    r.add("shuttleBack", [](EditorState& s, const Args&) { shuttle_back(s); });
    r.add("shuttleStop", [](EditorState& s, const Args&) {
        if (s.playing) {
            s.stop();
        }
        s.shuttle = 0;
        s.reverse_clock.reset();
    });
    r.add("shuttleForward", [](EditorState& s, const Args&) { s.shuttle_forward(); });
    for (const auto& [id, sign] : {std::pair{"manyBack", -1.0}, std::pair{"manyForward", 1.0}}) {
        r.add(id, [sign](EditorState& s, const Args&) {
            const double step = 1 / s.doc.frame_rate() * static_cast<double>(s.many_frames);
            s.seek(s.playhead + sign * step);
        });
    }
    r.add("loop", [](EditorState& s, const Args&) { s.looping = !s.looping; });
}

// The Speed page of the picked clip, in either mode.
void add_clip_pages(commands::Table& table, EditorState& state) {
    for (const auto& [id, mode] :
         {std::pair{"speedPanel", details::SpeedMode::Standard}, std::pair{"curvePanel", details::SpeedMode::Curve}}) {
        const keymap::Def* def = keymap::def(id);
        const std::string label(def != nullptr ? def->label : "Speed");
        table.add({id, label, {}, [&state, mode, label](Session& s, const Args&) -> commands::Result {
                       const std::size_t before = s.messages.size();
                       return commands::checked(s, before, label, details::open_speed(state, state.details_ui, mode));
                   }});
    }
    // The crop window of the menu's clip, else of the picked one.
    table.add({"crop", "Crop", {}, [&state](Session& s, const Args& a) -> commands::Result {
                   const std::size_t before = s.messages.size();
                   auto target = a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(state);
                   return commands::checked(s, before, "Crop",
                                            target && details::open_crop(state, state.details_ui.crop, *target));
               }});
    // The trim window of the menu's clip, else of the picked one.
    table.add({"trim", "Trim clip", {}, [&state](Session& s, const Args& a) -> commands::Result {
                   const std::size_t before = s.messages.size();
                   auto target = a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(state);
                   return commands::checked(s, before, "Trim clip",
                                            target && details::open_trim(state, state.details_ui.trim, *target));
               }});
}

void add_view(Rows& r) {
    // The Text tab; its find-and-replace box comes with the text panel.
    r.add("find", [](EditorState& s, const Args&) { s.left_tab = 2; });
    r.add("escape", [](EditorState& s, const Args&) { escape(s); });
    r.add("contextMenu", [](EditorState& s, const Args& a) {
        // At the middle of the timeline's lanes as last drawn; before the timeline was ever drawn, at (400, 400).
        const auto at = s.timeline_view.last
                            ? std::pair{s.timeline_view.last->lanes.center_x(), s.timeline_view.last->lanes.center_y()}
                            : std::pair{400.0f, 400.0f};
        menus::open_for_pick(s.menu_parts(), at.first, at.second, a.now);
    });
    r.add("zoomIn", [](EditorState& s, const Args&) { s.zoom_to(s.zoom * 2); });
    r.add("zoomOut", [](EditorState& s, const Args&) { s.zoom_to(s.zoom * 0.5); });
    r.add("zoomFit", [](EditorState& s, const Args&) { (void)s.fit(); });
    r.add("previewAxis", [](EditorState& s, const Args&) {
        s.editing.preview_axis = !s.editing.preview_axis;
        s.layer_drag.reset();
    });
    r.add("keyLanes", [](EditorState& s, const Args&) { s.key_lanes = !s.key_lanes; });
    r.add(
        "newTimeline",
        [](EditorState& s, const Args&) { (void)timelines::add(s, s.timelines_parts(), timelines::Copy::No); },
        "New timeline");
    r.add("playerZoomIn", [](EditorState& s, const Args&) { zoom_player(s.tools_ui, 1); });
    r.add("playerZoomOut", [](EditorState& s, const Args&) { zoom_player(s.tools_ui, -1); });
    r.add("playerFit", [](EditorState& s, const Args&) {
        s.tools_ui.player_zoom = 1;
        s.tools_ui.player_pan = {0, 0};
    });
    r.add("rulers", [](EditorState& s, const Args&) { s.tools_ui.rulers_on = !s.tools_ui.rulers_on; });
    r.add("rulerGuides", [](EditorState& s, const Args&) { s.tools_ui.ruler_guides_on = !s.tools_ui.ruler_guides_on; });
    static constexpr std::array<std::string_view, 9> TABS = {"tabMedia",    "tabAudio",   "tabText",
                                                             "tabStickers", "tabEffects", "tabTransitions",
                                                             "tabCaptions", "tabFilters", "tabAdjustment"};
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        r.add(TABS[i], [i](EditorState& s, const Args&) { s.left_tab = static_cast<std::uint8_t>(i); });
    }
}

// Asks the desktop to show the own media file of the menu's clip in its folder.
void reveal(EditorState& state, const menus::MenuTarget& target) {
    std::optional<std::filesystem::path> file;
    if (target.kind == menus::MenuTarget::Kind::Music) {
        file = state.own_music_file_of(target.id);
    } else if (const auto clip = menus::clip_of(target)) {
        file = state.own_file_of(*clip);
    }
    if (file) {
        state.reveal_request = std::move(*file);
    }
}

// The context menus' rows that need the player or the desktop.
void add_menu_only(Rows& r) {
    // The marker menu opens on a picked marker; its name field in the details takes the keyboard.
    r.add(
        "renameMarker",
        [](EditorState& s, const Args&) { s.details_ui.rename_marker = s.editing.pick.marker.has_value(); }, "Rename");
    r.add(
        "playAround",
        [](EditorState& s, const Args& a) {
            if (const auto n = commands::whole_arg(a.tail)) {
                s.play_around(*n);
            }
        },
        "Play around it");
    for (const std::string_view id : {"revealFile", "revealMusic"}) {
        r.add(
            id,
            [](EditorState& s, const Args& a) {
                if (a.target != nullptr) {
                    reveal(s, *a.target);
                }
            },
            "Open file location");
    }
}

}  // namespace

// The Delete key takes the key picked in the key lanes first, then the words picked on the transcript; with none
// picked it deletes as the session does.
void add_key_delete(commands::Table& table, EditorState& state) {
    const commands::Command* plain = table.find("delete");
    if (plain == nullptr || !std::holds_alternative<commands::SessionRun>(plain->run)) {
        return;
    }
    commands::Command row = *plain;
    row.run = [&state, run = std::get<commands::SessionRun>(plain->run)](Session& s,
                                                                         const Args& a) -> commands::Result {
        if (timeline::keyframes::delete_picked_key(state, state.key_lanes, state.timeline_view.keys) ||
            captions::tab::delete_transcript_pick(state, state.captions_ui, state.left_tab)) {
            return commands::Done{};
        }
        return run(s, a);
    };
    row.enabled = [&state, enabled = plain->enabled](const Session& s) {
        return (state.key_lanes && state.timeline_view.keys.picked) ||
               captions::tab::transcript_pick_shown(state.captions_ui, state.left_tab) || !enabled || enabled(s);
    };
    table.add(std::move(row));
}

void add(commands::Table& table, EditorState& state) {
    add_key_delete(table, state);
    Rows rows{table, state};
    add_playing(rows);
    add_view(rows);
    add_menu_only(rows);
    add_clip_pages(table, state);
    details::add_sound_commands(table, state, state.details_ui);
    captions::tab::add_commands(table, state, state.captions_ui);
    clip_tools::add_commands(table, state.clip_tool_parts());
}

}  // namespace kavro_editor::editor::screen_commands

namespace kavro_editor::editor {

// The editor state is made here, with the screen's commands beside the session's: the state itself does not know
// the list of commands, so the modules the commands reach (menus, pages, tools) do not lead back into it.
EditorState::EditorState(std::string project_id, kavro_core::editor_doc::EditorDoc opened, bool no_audio,
                         std::optional<std::pair<media::Files, media::Files>> files)
    : Session(std::move(project_id), std::move(opened)), sound(no_audio), silent(no_audio) {
    if (files) {
        media.take_files(doc.folder, std::move(*files));
    } else {
        media.refresh(doc);
    }
    SessionCore::listen(this);
    commands::add_editing(command_table);
    screen_commands::add(command_table, *this);
}

}  // namespace kavro_editor::editor
