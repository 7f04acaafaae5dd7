// What the pointer carries over the editor: files from the desktop hovering or dropped, and a picture, tile or sound
// dragged from a panel, with where each would land.
#include <fmt/format.h>
#include <imgui.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <variant>
#include "kavro_core/bin_folders.h"
#include "kavro_core/frames.h"
#include "kavro_core/fsx.h"
#include "kavro_core/media_views.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/editor/all_media.h"
#include "kavro_editor/editor/attr_dialog.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/bin_panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details.h"
#include "kavro_editor/editor/details/canvas_card.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/details/screen_page.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effects/drag.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/handles.h"
#include "kavro_editor/editor/layout_menu.h"
#include "kavro_editor/editor/library_shelves.h"
#include "kavro_editor/editor/player_paint.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/project_settings.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/scope_panel.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/shortcuts.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/stickers/tab.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/text/tiles.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/transition_drag.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_editor/file_count.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"

namespace kavro_editor::editor::view {

using namespace std::chrono_literals;

namespace {

// All four edges count as inside.
bool inside(const ui::Rect& r, ImVec2 at) {
    return at.x >= r.min_x && at.x <= r.max_x && at.y >= r.min_y && at.y <= r.max_y;
}

// One drop zone: a rounded card with a dashed border, a round badge holding the icon, the label and the count.
void drop_zone(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, bool lit, std::string_view label,
               std::string_view icon, std::string_view sub) {
    ui::fill_rect(ui, r, lit ? ed.card : ed.card.times(0.85f), 12);
    // The soft accent is laid over the card colour, so the card has to be filled first.
    if (lit) {
        ui::fill_rect(ui, r, ed.accent_soft, 12);
    }
    widgets::dashed_box(ui, r, 12, 2, lit ? ed.accent : ed.text_soft);
    const float cx = r.center_x();
    const float cy = r.center_y();
    // A 40 by 40 square with a corner radius of 20 comes out as a circle. Its centre is at cy -
    // 26, and so is that of the 20 by 20 icon.
    ui::fill_rect(ui, {cx - 20, cy - 46, cx + 20, cy - 6}, lit ? ed.accent : ed.control, 20);
    icons::paint(ui, ui::Rect::xywh(cx - 10, cy - 36, 20, 20), icon, ui::WHITE, 20);
    text(ui, widgets::CENTER, label, 590, ed.text_strong, cx, cy + 10, 16);
    text(ui, widgets::CENTER, sub, 400, ed.text_soft, cx, cy + 32, 12);
}

}  // namespace

// Files from the desktop: dropped over the timeline they go onto the main track as well, anywhere else into the
// media bin only. While they hover, both zones show.
void file_drop(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Regions& g) {
    auto& window = ui.gui().window();
    const ImVec2 at = ImGui::GetIO().MousePos;
    if (auto dropped = window.dropped_files(); !dropped.empty()) {
        // A dropped folder comes in as its tree, into bin folders named after it; files as they are.
        std::vector<std::filesystem::path> files;
        // Folders are imported one at a time as they are met, while loose files are gathered so
        // that they go in with a single import call.
        for (const auto& d : dropped) {
            std::filesystem::path path(d);
            std::error_code ec;
            // The error_code form doesn't throw: a path that can't be examined counts as no folder
            // and goes on with the files.
            if (std::filesystem::is_directory(path, ec)) {
                host.project.import_tree(path);
            } else {
                files.push_back(std::move(path));
            }
        }
        if (!files.empty()) {
            // The flag tells the import whether the files were let go over the timeline. Folders
            // above are given only their path, so where they are dropped makes no difference to
            // them.
            host.project.import(std::move(files), inside(g.timeline, at));
        }
        // A drop ends the work here, so the zones are not painted in the frame that takes the
        // files.
        return;
    }
    const std::size_t hovering = window.hovering_files();
    if (hovering == 0) {
        return;
    }
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-file-drop", screen, ui::Pointer::PassesThrough);
    ui::fill_rect(area, screen, ed.shade.times(0.55f));
    const std::string count = file_count::label(hovering);
    // The same test as for the drop, so the lit zone shows what letting go would do. Exactly one
    // zone is lit: anywhere outside the timeline lights the media one, even when the pointer is
    // not over that zone itself.
    const bool over_timeline = inside(g.timeline, at);
    // Without a left panel to cover, the media zone spreads over the whole screen.
    const ui::Rect zone = host.project.left_panel().value_or(screen);
    drop_zone(area, ed, {zone.min_x + 6, zone.min_y + 6, zone.max_x - 6, zone.max_y - 6}, !over_timeline,
              "Drop into Media", "upload", count);
    drop_zone(area, ed, {g.timeline.min_x + 4, g.timeline.min_y + 4, g.timeline.max_x - 4, g.timeline.max_y - 4},
              over_timeline, "Drop onto the timeline", "plus", count);
    ui::end_floating();
    // Asks for another frame soon, so that the zones keep up with the pointer and go away once the
    // files leave the window.
    window.repaint_after(100ms);
}

// A media item dragged from the media bin: a thumbnail pill follows the pointer above everything; on release the
// item (with the others picked with it) lands where the timeline found its target, or nowhere.
void media_drag(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen,
                EditorState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    // The second test catches a release that was not seen in its own frame; without it the sound
    // would stay stuck to the pointer.
    if (state.sound_drag && (io.MouseReleased[0] || !io.MouseDown[0])) {
        SoundDrag drag = std::move(*state.sound_drag);
        // The drag is taken out of the state before anything is added, so it is over whatever the
        // calls below do, and they see a state with no sound drag in progress.
        state.sound_drag.reset();
        // A drag that carries a library row is added through that row, any other sound directly.
        // With no target neither branch runs and the sound is simply let go.
        if (drag.target && drag.row) {
            audio::add_library_row(state, state.audio_parts(), drag.row->first, drag.row->second, *drag.target);
        } else if (drag.target) {
            (void)state.add_sound(drag.sound, drag.target->first, drag.target->second);
        }
    } else if (state.sound_drag) {
        // The sound's title follows the pointer, as a picture's thumbnail does.
        ui::pointing_hand();
        // With no pointer position there is nowhere to draw the title, but the drag itself goes
        // on.
        if (const auto p = ui::pointer()) {
            const ui::Ui top = ui.child("ed-sound-drag", ui::Layer::Tooltip);
            const ui::Rect pill{p->first - 60, p->second - 20, p->first + 60, p->second + 8};
            ui::push_clip(top, screen);
            ui::fill_rect(top, pill, ed.control.times(0.92f), 5);
            const std::string_view title = kavro_core::bin_folders::sound_facts_of(state.sound_drag->sound).title;
            text(top, widgets::CENTER, short_text(title, 16), 590, ed.text_strong, pill.center_x(), pill.center_y(),
                 10.5f);
            ui::pop_clip(top);
        }
        // The next frame is wanted at once, so the title moves smoothly with the pointer.
        ui.gui().window().repaint_after(0ms);
    }
    if (!state.media_drag) {
        return;
    }
    const auto at = ui::pointer();
    // Refers into state.media_drag, so it must not be used once that is reset; the release branch
    // below returns for this reason.
    MediaDrag& carried = *state.media_drag;
    // Over the preview picture it lands where the picture shows it: at the playhead, above the other layers.
    const auto& fit = state.tools_ui.fit_rect;
    // Only asked when no target is set yet, so a place found on the timeline wins over the
    // picture.
    if (!carried.target && at && fit && fit->contains(at->first, at->second)) {
        const auto landing = timeline::drag::media_drop_at_playhead(state.timeline_parts(), carried.visual);
        // Target and reason are set as a pair: a landing gives a target and clears the reason,
        // while no landing leaves the target empty and says why.
        carried.target = landing ? std::optional(timeline::drag::drop_target_of(*landing)) : std::nullopt;
        carried.why = landing ? std::string_view{} : std::string_view{"There is no room for it here"};
    }
    // Comes after the picture test, so a release in this very frame still uses the landing just
    // found.
    if (io.MouseReleased[0] || !io.MouseDown[0]) {
        MediaDrag drag = std::move(*state.media_drag);
        state.media_drag.reset();
        if (!drag.target) {
            // The drag has already been cleared, so a release over no target just ends it.
            return;
        }
        const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
        const auto* main = std::get_if<media_actions::MainAt>(&*drag.target);
        // A drag with its own make function handles the drop itself and comes before the other
        // cases. Otherwise several picked items go in together at a cut of the main track, and in
        // the remaining cases the carried visual is dropped alone at the target.
        if (drag.make) {
            (void)drag.make(state, *drag.target);
        } else if (main != nullptr && !drag.more.empty()) {
            std::vector<kavro_core::model::Visual> all;
            // The item under the pointer goes first and the others follow in their own order.
            all.push_back(std::move(drag.visual));
            std::move(drag.more.begin(), drag.more.end(), std::back_inserter(all));
            state.add_to_own_video(std::move(all), main->cut, photo);
        } else {
            state.drop_media(std::move(drag.visual), *drag.target, photo);
        }
        return;
    }
    if (carried.target) {
        ui::pointing_hand();
    } else {
        ui::not_allowed();
    }
    if (const auto p = at) {
        const ui::Ui top = ui.child("ed-media-drag", ui::Layer::Tooltip);
        // The pill is 96 by 54, a 16:9 shape, centred 6 above the pointer: at 200, 100 it spans
        // 152 to 248 across and 67 to 121 down.
        const ui::Rect pill{p->first - 48, p->second - 6 - 27, p->first + 48, p->second - 6 + 27};
        // Everything drawn for the pill is clipped to the screen until the matching pop below, so
        // no path between the two may return early.
        ui::push_clip(top, screen);
        if (!carried.target) {
            // Where it cannot land, a line under it says so, and where it can.
            const std::string_view why = carried.why.empty() ? "Drop it on the timeline or the picture" : carried.why;
            // Half the measured text width plus 8 of margin, so the box fits whichever reason is
            // shown and stays centred on the pointer.
            const float half = widgets::text_width(top, why, fonts::sf(510, 11)) / 2 + 8;
            const ui::Rect line{p->first - half, pill.max_y + 4, p->first + half, pill.max_y + 24};
            ui::fill_rect(top, line, ed.control.times(0.95f), 5);
            text(top, widgets::CENTER, why, 510, ed.text_strong, line.center_x(), line.center_y(), 11);
        }
        ui::fill_rect(top, pill, ed.control.times(0.9f), 5);
        const auto thumb = kavro_core::media_views::thumbnail_of(state.media_drag->visual);
        // The thumbnail may be missing or have no texture yet. The name then stands in for it, and
        // with no name either the plain pill is left.
        const auto texture = thumb ? state.media.thumb(ui.gui(), *thumb) : std::nullopt;
        if (texture) {
            ui::image(top, *texture, pill, 0, 0, 1, 1, ui::Color{217, 217, 217, 217}, 5);
        } else if (!state.media_drag->name.empty()) {
            text(top, widgets::CENTER, short_text(state.media_drag->name, 14), 590, ed.text_strong, pill.center_x(),
                 pill.center_y(), 10.5f);
        }
        ui::pop_clip(top);
    }
    // Asked for on every frame of the drag, also when there is no pointer position, so the pill
    // and the release test stay up to date.
    ui.gui().window().repaint_after(0ms);
}

}  // namespace kavro_editor::editor::view
