// Where a media item dragged in from the media bin lands on the timeline: onto a main-track cut, at a cut point or
// the end of an own project's main track, or as a layer whose place is found by placing a ghost layer into a copy of
// the layers. Where a dragged sound lands: a time snapped to the edges around it and a music lane (or any free one).
#include <algorithm>
#include <cmath>

#include "editor/timeline/rules.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/snap.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/lines.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline::drag {

namespace {

using geometry::LaneHit;
namespace layers = kavro_core::edits::layers;
namespace model = kavro_core::model;
namespace snap = kavro_core::edits::snap;

using kavro_editor::editor::timeline::rules::MIN_SCALE;

// How near a cut point, in points either side, a clip dragged onto the main track is inserted there.
constexpr double INSERT_REACH = 10;

// The time under window x on the lanes, on the project's frame grid as every edit lands; none when it is not finite.
std::optional<double> time_at(const Parts& parts, const View::Last& last, float x) {
    const double t = std::max((x - last.origin.first - 16) / std::max(parts.zoom, MIN_SCALE), 0.0);
    if (!std::isfinite(t)) {
        return std::nullopt;
    }
    return kavro_core::frame_grid::snap(t, parts.session.doc.frame_rate());
}

std::optional<MediaLanding> onto_cut(const Parts& parts, double t) {
    if (const auto i = kavro_core::lines::cut_index_at(parts.session.doc.project.items, t)) {
        return MediaLanding{.kind = MediaLanding::Kind::OntoCut, .cut = *i};
    }
    return std::nullopt;
}

// The cut point within reach of time `t` on the main track, as the position a clip inserted there takes: the
// reach is a few points either side, and never more than a third of either cut beside it, so that every cut keeps
// a middle that replaces its picture.
std::optional<std::size_t> cut_point_near(const Parts& parts, double t) {
    const auto& items = parts.session.doc.project.items;
    const double zoom = std::max(parts.zoom, MIN_SCALE);
    for (std::size_t i = 1; i < items.size(); ++i) {
        const double at = items[i].start;
        const double shorter = std::min(items[i - 1].end - items[i - 1].start, items[i].end - items[i].start);
        const double reach = std::min(INSERT_REACH / zoom, shorter / 3);
        if (std::abs(t - at) <= reach) return i;
        if (at > t + reach) break;
    }
    return std::nullopt;
}

// Over an own project's main track: after the last cut that is not a gap it appends, at a cut point it inserts,
// over the rest of a cut it replaces its picture.
std::optional<MediaLanding> own_main(const Parts& parts, double t) {
    const auto& items = parts.session.doc.project.items;
    const auto last =
        std::find_if(items.rbegin(), items.rend(), [](const model::Item& c) { return !model::is_gap(c); });
    if (last == items.rend() || t >= last->end) {
        const auto position = static_cast<std::size_t>(items.rend() - last);
        return MediaLanding{.kind = MediaLanding::Kind::MainEnd, .cut = position};
    }
    if (const auto point = cut_point_near(parts, t)) {
        return MediaLanding{.kind = MediaLanding::Kind::MainEnd, .cut = *point};
    }
    return onto_cut(parts, t);
}

std::optional<MediaLanding> as_layer(const Parts& parts, const model::Visual& visual, LaneHit lane, double t) {
    MediaLanding landing{.kind = MediaLanding::Kind::Layer};
    switch (lane.kind) {
        case LaneHit::Kind::Effect:
        case LaneHit::Kind::Ruler:
            break;  // a new lane above all layers
        case LaneHit::Kind::Captions:
        case LaneHit::Kind::Lines:
            landing.existing = true;
            break;
        case LaneHit::Kind::Layer:
            landing.existing = true;
            landing.wanted = lane.lane;
            break;
        default:
            return std::nullopt;
    }
    double limit = parts.session.doc.project.duration;
    if (kavro_core::model::is_own(parts.session.doc.project) && !(limit > 0)) {
        limit = layers::own_length(visual);  // an empty own project makes room for the media
    }
    const auto& overlays = parts.session.doc.overlays;
    const auto wanted = landing.existing ? std::optional(landing.wanted) : std::nullopt;
    const auto placed = layers::place_drop(overlays, visual, wanted, t, limit, "__ghost");
    if (!placed) {
        return std::nullopt;
    }
    const auto& list = placed->first;
    const auto ghost = std::find_if(list.begin(), list.end(),
                                    [](const kavro_core::overlays::Overlay& o) { return o.id == "__ghost"; });
    if (ghost == list.end()) {
        return std::nullopt;
    }
    std::uint64_t above = 0;  // one more than the highest lane in use
    for (const auto& o : overlays) {
        above = std::max(above, o.lane + 1);
    }
    landing.lane = ghost->lane;
    landing.start = ghost->start;
    landing.end = ghost->end;
    landing.new_lane = ghost->lane >= above;
    return landing;
}

}  // namespace

std::optional<MediaLanding> media_drop_at(const Parts& parts, const model::Visual& visual, float x, float y) {
    const auto& last = parts.view.last;
    if (!last || !last->lanes.contains(x, y)) {
        return std::nullopt;
    }
    const auto at = time_at(parts, *last, x);
    if (!at) {
        return std::nullopt;
    }
    const double t = *at;
    const LaneHit lane = geometry::hit_lane(last->layout, y - last->origin.second);
    // The sound rows take sounds only, whatever the project holds.
    if (lane.kind == LaneHit::Kind::Music || lane.kind == LaneHit::Kind::Voice) {
        return std::nullopt;
    }
    const bool main = lane.kind == LaneHit::Kind::Main;
    if (kavro_core::model::is_own(parts.session.doc.project)) {
        if (parts.session.doc.project.items.empty()) {
            return MediaLanding{.kind = MediaLanding::Kind::MainEnd, .cut = 0};
        }
        return main ? own_main(parts, t) : as_layer(parts, visual, lane, t);
    }
    if (main) {
        return onto_cut(parts, t);
    }
    if (!(parts.session.doc.project.duration > 0)) {
        return std::nullopt;
    }
    return as_layer(parts, visual, lane, t);
}

std::optional<MediaLanding> media_drop_at_playhead(const Parts& parts, const model::Visual& visual) {
    const auto& project = parts.session.doc.project;
    if (kavro_core::model::is_own(project) && project.items.empty()) {
        return MediaLanding{.kind = MediaLanding::Kind::MainEnd, .cut = 0};
    }
    if (!kavro_core::model::is_own(project) && !(project.duration > 0)) {
        return std::nullopt;
    }
    // The frame on screen, as whatever is added at the playhead.
    return as_layer(parts, visual, LaneHit{LaneHit::Kind::Ruler, 0}, parts.session.playhead_frame_start());
}

std::string_view no_landing_why(const Parts& parts, float x, float y) {
    const auto& last = parts.view.last;
    if (!last || !last->lanes.contains(x, y)) {
        return {};
    }
    switch (geometry::hit_lane(last->layout, y - last->origin.second).kind) {
        case LaneHit::Kind::Music:
            return "A music track takes only sounds";
        case LaneHit::Kind::Voice:
            return "The voiceover track takes only recordings";
        default:
            return "There is no room for it here";
    }
}

std::optional<audio::Landing> sound_drop_at(const Parts& parts, float x, float y, bool command) {
    const auto& last = parts.view.last;
    if (!last || !last->lanes.contains(x, y)) {
        return std::nullopt;
    }
    if (!(parts.session.doc.project.duration > 0) && !kavro_core::model::is_own(parts.session.doc.project)) {
        return std::nullopt;
    }
    const auto t = time_at(parts, *last, x);
    if (!t) {
        return std::nullopt;
    }
    // Cut and music clip edges and the playhead pull the drop within reach, unless snapping is off or held off.
    std::vector<snap::SnapTarget> points;
    for (const auto& cut : parts.session.doc.project.items) {
        points.push_back({cut.start, rules::CLIP_EDGE});
        points.push_back({cut.end, rules::CLIP_EDGE});
    }
    for (const auto& m : parts.session.doc.music) {
        points.push_back({m.start, rules::CLIP_EDGE});
        points.push_back({m.end, rules::CLIP_EDGE});
    }
    const auto on = parts.session.rules().snapping(command ? kavro_core::edit_rules::SnapKey::Held
                                                           : kavro_core::edit_rules::SnapKey::Up);
    const double at =
        snap::snap_time(points, snap::Playhead::Included, on, *t, parts.zoom, parts.session.playhead).time;

    // Above the music rows (the video lanes, the main track) any free lane takes it; on a row, that row; below the
    // last, a new one while there are fewer than four.
    const auto& layout = last->layout;
    const double ly = y - last->origin.second;
    const double first_top = layout.music.empty() ? layout.bottom : layout.music.front().top;
    if (ly < first_top - 1) {
        return std::pair{std::nullopt, at};
    }
    std::uint64_t lane = layout.music.size();
    for (std::size_t i = 0; i < layout.music.size(); ++i) {
        if (ly < layout.music[i].top + layout.music[i].height + 1) {
            lane = i;
            break;
        }
    }
    lane = std::min<std::uint64_t>({lane, layout.music_lanes, kavro_core::music::MUSIC_LANES - 1});
    return std::pair{std::optional(lane), at};
}

media_actions::DropTarget drop_target_of(const MediaLanding& landing) {
    switch (landing.kind) {
        case MediaLanding::Kind::OntoCut:
            return media_actions::OntoCut{landing.cut};
        case MediaLanding::Kind::MainEnd:
            return media_actions::MainAt{landing.cut};
        case MediaLanding::Kind::Layer:
            break;
    }
    if (landing.existing) {
        return media_actions::OnTrack{landing.wanted, landing.start};
    }
    return media_actions::NewTrack{landing.start};
}

}  // namespace kavro_editor::editor::timeline::drag
