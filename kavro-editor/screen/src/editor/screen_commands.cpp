// The screen's rows of the command table: what needs the player, the timeline view or the panels.
#include "kavro_editor/editor/screen_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/player_tools.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details/crop_window.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/details/speed_page.h"
#include "kavro_editor/editor/details/trim_window.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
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
void shuttle_back(const Parts& p) {
    double speed = 1;
    if (p.shuttle < 0) {
        const double size = -p.shuttle;
        speed = size < 1 ? 1 : size < 2 ? 2 : size < 4 ? 4 : size < 8 ? 8 : 16;
    }
    if (p.playback.playing) {
        p.playback.stop();
    }
    p.shuttle = -speed;
    p.reverse_clock = p.session.clock();
}

/// Escape leaves the innermost state, one per press.
void escape(const Parts& p) {
    if (p.stickers.draw) {
        p.stickers.draw.reset();  // the pen stops; nothing is added
    } else if (demos::shown(p.demos)) {
        demos::end_all(p.demos);
    } else if (p.details.colour.pick) {
        p.details.colour.pick.reset();  // a pending pipette ends first, leaving the selection
    } else if (p.timeline_drag || p.timeline_view.press || p.media_drag || p.sound_drag || p.transition_drag ||
               p.layer_drag || p.bin.drag) {
        // A drag under way ends where it is, with nothing changed: the press it began with goes too, so that the
        // button still held starts no new one and its release drops nothing.
        p.timeline_drag.reset();
        p.timeline_view.press.reset();
        p.media_drag.reset();
        p.sound_drag.reset();
        p.transition_drag.reset();
        p.layer_drag.reset();
        p.bin.drag.reset();
    } else if (p.timeline_view.open_compound) {
        (void)clip_tools::close_compound(p.session, p.timeline_view.open_compound);
    } else {
        p.session.editing.pick = Pick{};
    }
}

/// The table's rows over `parts`; each always does its work.
struct Rows {
    commands::Table& table;
    std::shared_ptr<const Parts> parts;

    /// Adds row `id` labelled as the key table labels it, else `fallback` (rows only the context menus have).
    void add(std::string_view id, std::function<void(const Parts&, const Args&)> step, std::string_view fallback = {}) {
        const keymap::Def* def = keymap::def(id);
        table.add({std::string(id),
                   std::string(def != nullptr ? def->label : fallback),
                   {},
                   [parts = parts, step = std::move(step)](Session&, const Args& a) -> commands::Result {
                       step(*parts, a);
                       return Done{};
                   }});
    }
};

void add_playing(Rows& r) {
    r.add("playPause", [](const Parts& p, const Args&) { p.services.play_pause(); });
    r.add("shuttleBack", [](const Parts& p, const Args&) { shuttle_back(p); });
    r.add("shuttleStop", [](const Parts& p, const Args&) {
        if (p.playback.playing) {
            p.playback.stop();
        }
        p.shuttle = 0;
        p.reverse_clock.reset();
    });
    r.add("shuttleForward", [](const Parts& p, const Args&) { p.services.shuttle_forward(); });
    for (const auto& [id, sign] : {std::pair{"manyBack", -1}, std::pair{"manyForward", 1}}) {
        r.add(id, [sign](const Parts& p, const Args&) {
            p.session.step_frames(sign * static_cast<std::int64_t>(p.many_frames));
        });
    }
    r.add("loop", [](const Parts& p, const Args&) { p.looping = !p.looping; });
}

// The Speed page of the picked clip, in either mode.
void add_clip_pages(commands::Table& table, const std::shared_ptr<const Parts>& parts) {
    for (const auto& [id, mode] :
         {std::pair{"speedPanel", details::SpeedMode::Standard}, std::pair{"curvePanel", details::SpeedMode::Curve}}) {
        const keymap::Def* def = keymap::def(id);
        const std::string label(def != nullptr ? def->label : "Speed");
        table.add({id, label, {}, [parts, mode, label](Session& s, const Args&) -> commands::Result {
                       const std::size_t before = s.messages.size();
                       return commands::checked(s, before, label,
                                                details::open_speed(parts->session, parts->details, mode));
                   }});
    }
    // The crop window of the menu's clip, else of the picked one.
    table.add({"crop", "Crop", {}, [parts](Session& s, const Args& a) -> commands::Result {
                   const std::size_t before = s.messages.size();
                   auto target =
                       a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(parts->session);
                   return commands::checked(s, before, "Crop",
                                            target && details::open_crop(parts->session, parts->details.crop, *target));
               }});
    // The trim window of the menu's clip, else of the picked one.
    table.add({"trim", "Trim clip", {}, [parts](Session& s, const Args& a) -> commands::Result {
                   const std::size_t before = s.messages.size();
                   auto target =
                       a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(parts->session);
                   return commands::checked(s, before, "Trim clip",
                                            target && details::open_trim(parts->session, parts->details.trim, *target));
               }});
}

void add_view(Rows& r) {
    // The Text tab; its find-and-replace box comes with the text panel.
    r.add("find", [](const Parts& p, const Args&) { p.left_tab = 2; });
    r.add("escape", [](const Parts& p, const Args&) { escape(p); });
    // The "Clip from a link" card, with an empty link field.
    r.add(
        "link", [](const Parts& p, const Args&) { p.services.open_link({}); }, "Clip from a link");
    r.add("contextMenu", [](const Parts& p, const Args& a) {
        // At the middle of the timeline's lanes as last drawn; before the timeline was ever drawn, at (400, 400).
        const auto& last = p.timeline_view.last;
        const auto at = last ? std::pair{last->lanes.center_x(), last->lanes.center_y()} : std::pair{400.0f, 400.0f};
        p.services.open_menu(at.first, at.second, a.now);
    });
    r.add("zoomIn", [](const Parts& p, const Args&) { p.services.zoom_to(p.zoom * 2); });
    r.add("zoomOut", [](const Parts& p, const Args&) { p.services.zoom_to(p.zoom * 0.5); });
    r.add("zoomFit", [](const Parts& p, const Args&) { (void)p.services.fit(); });
    r.add("previewAxis", [](const Parts& p, const Args&) {
        p.session.editing.preview_axis = !p.session.editing.preview_axis;
        p.layer_drag.reset();
    });
    r.add("keyLanes", [](const Parts& p, const Args&) { p.key_lanes = !p.key_lanes; });
    r.add(
        "newTimeline",
        [](const Parts& p, const Args&) { (void)timelines::add(p.session, p.timelines, timelines::Copy::No); },
        "New timeline");
    r.add("playerZoomIn", [](const Parts& p, const Args&) { zoom_player(p.tools, 1); });
    r.add("playerZoomOut", [](const Parts& p, const Args&) { zoom_player(p.tools, -1); });
    r.add("playerFit", [](const Parts& p, const Args&) {
        p.tools.player_zoom = 1;
        p.tools.player_pan = {0, 0};
    });
    r.add("rulers", [](const Parts& p, const Args&) { p.tools.rulers_on = !p.tools.rulers_on; });
    r.add("rulerGuides", [](const Parts& p, const Args&) { p.tools.ruler_guides_on = !p.tools.ruler_guides_on; });
    static constexpr std::array<std::string_view, 9> TABS = {"tabMedia",    "tabAudio",   "tabText",
                                                             "tabStickers", "tabEffects", "tabTransitions",
                                                             "tabCaptions", "tabFilters", "tabAdjustment"};
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        r.add(TABS[i], [i](const Parts& p, const Args&) { p.left_tab = static_cast<std::uint8_t>(i); });
    }
}

// Asks the desktop to show the own media file of the menu's clip in its folder.
void reveal(const Parts& p, const menus::MenuTarget& target) {
    std::optional<std::filesystem::path> file;
    if (target.kind == menus::MenuTarget::Kind::Music) {
        file = p.session.own_music_file_of(target.id);
    } else if (const auto clip = menus::clip_of(target)) {
        file = p.session.own_file_of(*clip);
    }
    if (file) {
        p.reveal_request = std::move(*file);
    }
}

// The context menus' rows that need the player or the desktop.
void add_menu_only(Rows& r) {
    // The marker menu opens on a picked marker; its name field in the details takes the keyboard.
    r.add(
        "renameMarker",
        [](const Parts& p, const Args&) { p.details.rename_marker = p.session.editing.pick.marker.has_value(); },
        "Rename");
    r.add(
        "playAround",
        [](const Parts& p, const Args& a) {
            if (const auto n = commands::whole_arg(a.tail)) {
                p.playback.play_around(*n);
            }
        },
        "Play around it");
    for (const std::string_view id : {"revealFile", "revealMusic"}) {
        r.add(
            id,
            [](const Parts& p, const Args& a) {
                if (a.target != nullptr) {
                    reveal(p, *a.target);
                }
            },
            "Open file location");
    }
}

// Whether the Delete key would take the picked zoom: it is picked on the selection's own clip.
bool zoom_to_delete(const Session& s) {
    const auto selected = s.picked_zoom ? s.selected_key_target() : std::nullopt;
    return selected && *selected == s.picked_zoom->first;
}

// The Delete key takes the key picked in the key lanes first, then the picked zoom of a screen recording, then
// the words picked on the transcript; with none picked it deletes as the session does.
void add_key_delete(commands::Table& table, const std::shared_ptr<const Parts>& parts) {
    const commands::Command* plain = table.find("delete");
    if (plain == nullptr || !std::holds_alternative<commands::SessionRun>(plain->run)) {
        return;
    }
    commands::Command row = *plain;
    row.run = [parts, run = std::get<commands::SessionRun>(plain->run)](Session& s, const Args& a) -> commands::Result {
        const Parts& p = *parts;
        if (timeline::keyframes::delete_picked_key(p.session, p.key_lanes, p.timeline_view.keys) ||
            screen_look::delete_picked_zoom(p.session) ||
            captions::tab::delete_transcript_pick(p.session, p.captions, p.left_tab)) {
            return commands::Done{};
        }
        return run(s, a);
    };
    row.enabled = [parts, enabled = plain->enabled](const Session& s) {
        const Parts& p = *parts;
        return (p.key_lanes && p.timeline_view.keys.picked) || zoom_to_delete(s) ||
               captions::tab::transcript_pick_shown(p.captions, p.left_tab) || !enabled || enabled(s);
    };
    table.add(std::move(row));
}

}  // namespace

void add(commands::Table& table, const Parts& parts) {
    const auto shared = std::make_shared<const Parts>(parts);
    add_key_delete(table, shared);
    Rows rows{table, shared};
    add_playing(rows);
    add_view(rows);
    add_menu_only(rows);
    add_clip_pages(table, shared);
    details::add_sound_commands(table, parts.session, parts.details);
    captions::tab::add_commands(table, parts.session, parts.captions);
    clip_tools::add_commands(table, parts.clip_tools);
}

}  // namespace kavro_editor::editor::screen_commands
