/*
 * Turns a held tile into a drop on the timeline. While the mouse button is down, effect_drag
 * paints a small pill at the pointer and asks for another frame. Once the button is up, it takes
 * the drag out of the shared slot, and drop_place reads the pointer as a lane and a time, or as
 * nothing outside the lanes. The result goes to a layer or an effect edit.
 */
#include "kavro_editor/editor/effects/drag.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/view.h"

namespace kavro_editor::editor::effects {

using namespace std::chrono_literals;

std::optional<DropPlace> drop_place(const timeline::View& lanes, double zoom, float x, float y) {
    const auto& last = lanes.last;
    if (!last || x < last->lanes.min_x || x > last->lanes.max_x || y < last->lanes.min_y || y > last->lanes.max_y) {
        return std::nullopt;
    }
    // The timeline's own reading of a pointer: 16 points of margin before time 0.
    DropPlace place;
    // With the origin at 100, x at 316 and a zoom of 50, (316 - 100 - 16) / 50 gives 4. The floor
    // on zoom avoids a division by zero, and a pointer in the margin counts as time 0.
    place.time = std::max((x - last->origin.first - 16) / std::max(zoom, 1e-6), 0.0);
    const auto lane = kavro_core::timeline::geometry::hit_lane(last->layout, y - last->origin.second);
    if (lane.kind == kavro_core::timeline::geometry::LaneHit::Kind::Effect) {
        // Without an effect lane under the pointer the lane stays unset, but the drop still
        // counts.
        place.lane = lane.lane;
    }
    return place;
}

std::string drag_name(const LayerDrag& drag) {
    if (!drag.layer) return effect_name(drag.effect);
    return *drag.layer == kavro_core::effects::LayerKind::Filter ? drag.name : std::string("Adjustment");
}

bool effect_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
                 const DragParts& parts) {
    if (!parts.drag || (parts.drag->effect.empty() && !parts.drag->layer)) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // The second test also ends a drag whose release frame was not seen here.
    if (io.MouseReleased[0] || !io.MouseDown[0]) {
        LayerDrag drag = std::move(*parts.drag);
        const std::string effect = std::move(drag.effect);
        // Cleared before the drop is judged, so a release outside the lanes ends the drag too.
        parts.drag.reset();
        const auto place = drop_place(parts.lanes, parts.zoom, io.MousePos.x, io.MousePos.y);
        if (place && drag.layer) {
            // An adjustment or filter layer from the Adjustment or Filters tab lands where it is dropped.
            colour::add_layer_with(session, *drag.layer, std::move(drag.entry), drag.name, place->lane, place->time);
        } else if (place) {
            // A longer effect list is the sign that the drop made a clip; without it added() must
            // not switch the page.
            const std::size_t before = session.doc.effects.size();
            drop_effect(session, EffectDrop{effect}, place->lane, place->time);
            // The edit itself counts the effect's use.
            if (session.doc.effects.size() > before) added(session, parts.added, effect);
        }
        return true;
    }
    ui::pointing_hand();
    if (const auto p = ui::pointer()) {
        const ui::Ui top = ui.child("ed-effect-drag", ui::Layer::Tooltip);
        const ui::Rect pill{p->first - 40, p->second - 6 - 18, p->first + 40, p->second - 6 + 18};
        ui::push_clip(top, screen);
        ui::fill_rect(top, pill, ed.control.times(0.92f), 5);
        view::text(top, widgets::CENTER, view::short_text(drag_name(*parts.drag), 14), 590, ed.text, pill.center_x(),
                   pill.center_y(), 10.5f);
        ui::pop_clip(top);
    }
    ui.gui().window().repaint_after(0ms);
    return true;
}

}  // namespace kavro_editor::editor::effects
