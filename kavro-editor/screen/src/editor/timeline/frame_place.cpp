// Where a frame of the timeline puts things before it paints: the join of cuts under the pointer, where dragged
// media would land, the lanes' scroll and on-screen origin, and the painters' arguments.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "editor/timeline/draw.h"
#include "editor/timeline/frame.h"
#include "editor/timeline/rules.h"
#include "kavro_core/lines.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/panels.h"

namespace kavro_editor::editor::timeline {

// The join of main-track cuts nearest the pointer. Hover values read the last frame's layout: this frame's does not
// exist yet.
void Frame::hover_join(const edit::List<kavro_core::model::Item>& items) {
    View& view = p_.view;
    view.hover_join.reset();
    // Media carried over the track shows where it lands, not the join's add button.
    if (!view.last || items.size() < 2 || p_.media_drag) {
        return;
    }
    const auto p = ui::pointer();
    if (!p || !view.last->lanes.contains(p->first, p->second)) {
        return;
    }
    const double y = p->second - view.last->origin.second;
    if (geometry::hit_lane(view.last->layout, y).kind != geometry::LaneHit::Kind::Main) {
        return;
    }
    const double t = std::max((p->first - view.last->origin.first - 16) / std::max(p_.zoom, rules::MIN_SCALE), 0.0);
    const std::size_t n = items.size();
    const std::size_t i = kavro_core::lines::cut_index_at(items, t).value_or(n - 1);
    const std::size_t j = std::max<std::size_t>(i, 1);
    const std::size_t k = std::min(i + 1, n - 1);
    view.hover_join = std::abs(items[k].start - t) < std::abs(items[j].start - t) ? k : j;
}

// Media dragged in from the bin: where it would land, kept for the drop and shown on the lanes.
std::optional<drag::MediaLanding> Frame::media_landing() {
    std::optional<drag::MediaLanding> media;
    if (p_.media_drag) {
        const auto p = ui::pointer();
        if (p) {
            media = drag::media_drop_at(p_, p_.media_drag->visual, p->first, p->second);
        }
        p_.media_drag->target = media ? std::optional(drag::drop_target_of(*media)) : std::nullopt;
        p_.media_drag->why = p && !media ? drag::no_landing_why(p_, p->first, p->second) : std::string_view{};
    }
    if (p_.sound_drag) {
        const auto p = ui::pointer();
        p_.sound_drag->target = p ? drag::sound_drop_at(p_, p->first, p->second, ImGui::GetIO().KeyCtrl) : std::nullopt;
    }
    return media;
}

// The lanes' vertical scroll within the layout, and where the content's origin lies on screen.
void Frame::place_lanes() {
    View& view = p_.view;
    lane_input_ = drawn_->lanes;
    layout_ = drawn_->layout;
    // The key lanes under the picked clip take room of their own: the rows below move down.
    paint::make_room(layout_, p_.key_lanes ? p_.view.keys.room : std::nullopt);
    const double visible = std::max(static_cast<double>(lanes_.height()), 0.0);
    const double most_y = std::max(std::max(layout_.height, visible) - visible, 0.0);
    view.scroll_y = std::clamp(std::isfinite(view.scroll_y) ? view.scroll_y : 0.0, 0.0, most_y);
    origin_ = {static_cast<float>(lanes_.min_x - p_.scroll), static_cast<float>(lanes_.min_y - view.scroll_y)};
    view.last = View::Last{lanes_, origin_, layout_};
}

void Frame::paint_args() {
    args_.left = p_.scroll;
    args_.width = width_;
    sources_.emplace(ui_.gui(), p_.media);
    args_.sources = &*sources_;
    args_.voice_peaks = voice_level(p_.media.voice(), p_.zoom);
    args_.zoom = p_.zoom;
    args_.duration = session_.length();
    args_.origin = origin_;
    args_.time = ImGui::GetTime();
    args_.colors = colors_;
    args_.lanes = lane_input_;
    args_.track_size = static_cast<geometry::TrackSize>(p_.track_size);
    args_.wave_size = lane_input_.wave;
    args_.room = p_.key_lanes ? p_.view.keys.room : std::nullopt;
    args_.voice_gain = session_.editing.muted.contains(TrackId{TrackId::Kind::Voice, 0}) ? 0 : 1;
    args_.cut_strips = &drawn_->cut_strips;
    args_.layer_strips = &drawn_->layer_strips;
}

}  // namespace kavro_editor::editor::timeline
