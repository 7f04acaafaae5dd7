/*
 * Carries a picked-up transition to a cut point on the timeline: a pill follows the pointer while
 * the button is held, and letting go over a cut applies the transition there and plays around it.
 * The result is true whenever a drag was live on entry, the frame that drops it included.
 */
#include "kavro_editor/editor/transition_drag.h"

#include <imgui.h>

#include <chrono>

#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/view.h"

namespace kavro_editor::editor {

using namespace std::chrono_literals;

bool transition_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, Playback& playback,
                     std::optional<TransitionDrag>& drag, timeline::View& view, LibraryPrefs& prefs) {
    if (!drag) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // The second test ends a drag even if no frame reported the release itself.
    if (io.MouseReleased[0] || !io.MouseDown[0]) {
        // Moved out before the reset, which destroys the drag and the string in it.
        const std::string id = std::move(drag->id);
        drag.reset();
        // The cut point nearest the pointer over the main track, as the timeline found it this frame.
        const auto join = view.hover_join;
        view.hover_join.reset();
        // Cut n lies between items n - 1 and n, so the timeline's two ends don't count: with 3
        // items only 1 and 2 pass. A drop elsewhere just ends the drag.
        if (join && *join > 0 && *join < state.doc.project.items.size()) {
            (void)state.apply_transition_tile(*join, id);
            note_recent(prefs, id);
            playback.play_around(*join);
        }
        return true;
    }
    ui::pointing_hand();
    if (const auto p = ui::pointer()) {
        const ui::Ui top = ui.child("ed-transition-drag", ui::Layer::Tooltip);
        const ui::Rect pill{p->first - 32, p->second - 6 - 18, p->first + 32, p->second - 6 + 18};
        ui::push_clip(top, screen);
        ui::fill_rect(top, pill, ed.control.times(0.92f), 5);
        view::text(top, widgets::CENTER, view::short_text(transitions::name_of(drag->id), 12), 590, ed.text,
                   pill.center_x(), pill.center_y(), 10.5f);
        ui::pop_clip(top);
    }
    ui.gui().window().repaint_after(0ms);
    return true;
}

}  // namespace kavro_editor::editor
