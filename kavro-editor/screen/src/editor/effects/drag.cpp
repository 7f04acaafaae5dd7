#include "kavro_editor/editor/effects/drag.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/library/chips.h"

namespace kavro_editor::editor::effects {

using namespace std::chrono_literals;

std::optional<DropPlace> drop_place(const EditorState& state, float x, float y) {
    const auto& last = state.timeline_view.last;
    if (!last || x < last->lanes.min_x || x > last->lanes.max_x || y < last->lanes.min_y || y > last->lanes.max_y) {
        return std::nullopt;
    }
    // The timeline's own reading of a pointer: 16 points of margin before time 0.
    DropPlace place;
    place.time = std::max((x - last->origin.first - 16) / std::max(state.zoom, 1e-6), 0.0);
    const auto lane = kavro_core::timeline::geometry::hit_lane(last->layout, y - last->origin.second);
    if (lane.kind == kavro_core::timeline::geometry::LaneHit::Kind::Effect) {
        place.lane = lane.lane;
    }
    return place;
}

std::string drag_name(const LayerDrag& drag) {
    if (!drag.layer) return effect_name(drag.effect);
    return *drag.layer == kavro_core::effects::LayerKind::Filter ? drag.name : std::string("Adjustment");
}

bool effect_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state) {
    if (!state.layer_drag || (state.layer_drag->effect.empty() && !state.layer_drag->layer)) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseReleased[0] || !io.MouseDown[0]) {
        LayerDrag drag = std::move(*state.layer_drag);
        const std::string effect = std::move(drag.effect);
        state.layer_drag.reset();
        const auto place = drop_place(state, io.MousePos.x, io.MousePos.y);
        if (place && drag.layer) {
            // An adjustment or filter layer from the Adjustment or Filters tab lands where it is dropped.
            colour::add_layer_with(state, *drag.layer, std::move(drag.entry), drag.name, place->lane, place->time);
        } else if (place) {
            const std::size_t before = state.doc.effects.size();
            drop_effect(state, EffectDrop{effect}, place->lane, place->time);
            if (state.doc.effects.size() > before) {
                added(state, effect);
                library::chips::record_use(state.library, "effect", effect);
            }
        }
        return true;
    }
    ui::pointing_hand();
    if (const auto p = ui::pointer()) {
        const ui::Ui top = ui.child("ed-effect-drag", ui::Layer::Tooltip);
        const ui::Rect pill{p->first - 40, p->second - 6 - 18, p->first + 40, p->second - 6 + 18};
        ui::push_clip(top, screen);
        ui::fill_rect(top, pill, ed.control.times(0.92f), 5);
        view::text(top, widgets::CENTER, view::short_text(drag_name(*state.layer_drag), 14), 590, ed.text,
                   pill.center_x(), pill.center_y(), 10.5f);
        ui::pop_clip(top);
    }
    ui.gui().window().repaint_after(0ms);
    return true;
}

}  // namespace kavro_editor::editor::effects
