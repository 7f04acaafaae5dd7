// A drag on the timeline: every frame the live preview is rebuilt from the present project with the core edit
// the drop would make; the drop commits it through the editor's own action, as one undo step.
#include <algorithm>
#include <cmath>
#include <map>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "editor/timeline/rules.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/snap.h"
#include "kavro_core/edits/timed.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/lines.h"
#include "kavro_core/music.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/menu_actions.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline::drag {

namespace {

namespace snap = kavro_core::edits::snap;
using geometry::LaneHit;
using Kind = Target::Kind;

using rules::CLIP_EDGE;
constexpr std::uint8_t BEAT = 3;
constexpr std::uint8_t MARKER = 5;

using kavro_core::edit_rules::MainTrack;
using kavro_core::edit_rules::SnapKey;
using kavro_editor::editor::timeline::rules::own;

double fps_of(const Session& s) { return s.doc.frame_rate(); }

std::vector<snap::SnapTarget> snap_points(const Parts& s, const Target& t) {
    std::vector<snap::SnapTarget> points;
    const bool cut = t.kind == Kind::Cut || t.kind == Kind::CutEnd || t.kind == Kind::CutStart;
    const auto& items = s.session.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!(cut && i == t.index)) {
            points.push_back({items[i].start, CLIP_EDGE});
            points.push_back({items[i].end, CLIP_EDGE});
        }
    }
    auto clips = [&](const auto& list, Kind kind) {
        for (const auto& clip : list) {
            if (!(t.kind == kind && clip.id == t.id)) {
                points.push_back({clip.start, CLIP_EDGE});
                points.push_back({clip.end, CLIP_EDGE});
            }
        }
    };
    clips(s.session.doc.overlays, Kind::Layer);
    clips(s.session.doc.music, Kind::Music);
    clips(s.session.doc.effects, Kind::Effect);
    for (const auto& m : s.session.doc.markers) {
        points.push_back({m.time, MARKER});
    }
    for (const auto& m : s.session.doc.music) {
        if (!m.off) {
            for (const double b : kavro_core::music::shown_beats(m)) {
                points.push_back({b, BEAT});
            }
        }
    }
    return points;
}

struct Snapper {
    std::vector<snap::SnapTarget> points;
    snap::Snapping on;
    double zoom;
    double playhead;

    [[nodiscard]] snap::Snapped at(double t) const {
        return snap::snap_time(points, snap::Playhead::Included, on, t, zoom, playhead);
    }
    /// The body rule: the start snaps first, then the end.
    [[nodiscard]] std::pair<double, std::optional<double>> body(double s0, double length) const {
        if (const auto a = at(s0); a.target) {
            return {a.time, a.time};
        }
        if (const auto b = at(s0 + length); b.target) {
            return {b.time - length, b.time};
        }
        return {s0, std::nullopt};
    }
};

/// The time a dragged edge takes in one step, worked out once: the pointer's time snapped to a target in reach,
/// then to the project's frame grid. The step's limits, its preview, the label and the drop all take it from here.
struct EdgeStep {
    double time = 0;        ///< on the frame grid
    snap::Snapped snapped;  ///< the pointer's time snapped to a target, before the frame grid
};

EdgeStep edge_step(const Parts& s, const Snapper& snapper, double t) {
    const snap::Snapped snapped = snapper.at(t);
    return {kavro_core::frame_grid::snap(snapped.time, fps_of(s.session)), snapped};
}

// The dragged edge shown at `x`, and the snap line where the edge still sits on the target it snapped to (the
// frame grid or a limit may have moved it off).
void show_edge(TlDrag& d, double x, const snap::Snapped& snapped) {
    d.shown = x;
    d.snap = snapped.target && std::abs(x - snapped.time) <= 1e-9 ? std::optional<double>(snapped.time) : std::nullopt;
}

/// The lane just above every layer lane in use: where a lifted layer opens a new track.
std::uint64_t top_lane(const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers) {
    std::uint64_t top = 0;
    for (const auto& o : layers) {
        top = std::max(top, o.lane + 1);
    }
    return top;
}

double clamp_into(double x, double lo, double hi) { return std::max(lo, std::min(x, hi)); }

// The dragged body of `length` seconds follows the pointer at `t` by the body rule: the start it is shown at
// (returned) and the snap mark.
double follow_body(TlDrag& d, const Snapper& snapper, double t, double length) {
    const auto [start, snapped] = snapper.body(t - d.grab, length);
    d.snap = snapped;
    d.shown = start;
    return start;
}

// The kind of clip a layer, music or effect target drags.
ClipKind clip_kind(Kind kind) {
    return kind == Kind::Music ? ClipKind::Music : kind == Kind::Effect ? ClipKind::Effect : ClipKind::Overlay;
}

// The preview of the dragged clip moved (or copied) to `start` on `wanted`, or onto the new lane the drag opens.
template <class Clip>
void preview_move(kavro_core::lists::List<Clip>& clips, const TlDrag& d, std::optional<std::uint64_t> wanted,
                  double start, double latest) {
    namespace timed = kavro_core::edits::timed;
    const std::string draft = std::string(actions::detail::ClipTexts<Clip>::ID_PREFIX) + "draft";
    const Copy copy = d.copy ? Copy::Yes : Copy::No;
    const auto moved = d.new_lane ? clip_into_new_lane(clips, d.target.id, *d.new_lane, copy, draft, start, latest)
                       : d.copy   ? timed::copy(clips, d.target.id, wanted, draft, start, latest)
                                  : timed::move(clips, d.target.id, wanted, start, latest);
    if (moved) {
        clips = *moved;
    }
}

// Every picked layer and music clip moved with the dragged one, by the body rule.
void update_many(const Parts& s, TlDrag& d, const Snapper& snapper, double t, edit::Snapshot& p) {
    const auto [start0, end0] = start_of(s.session, d.target);
    const double start = follow_body(d, snapper, t, end0 - start0);
    d.lifted = false;
    d.lane.reset();
    if (auto moved = menu_actions::moved_picked(p, s.session.editing.pick.overlays(), s.session.editing.pick.musics(),
                                                start - start0, s.session.rules().latest_end())) {
        p = std::move(*moved);
    }
}

// A cut dragged up onto the ruler, an effect lane or a layer lifts off the main track as an overlay.
void lift_cut_above(const Parts& s, TlDrag& d, LaneHit lane, const Snapper& snapper, double t, double length,
                    edit::Snapshot& p) {
    const std::size_t i = d.target.index;
    const double start = follow_body(d, snapper, t, length);
    d.landing.reset();
    d.lifted = lane.kind != LaneHit::Kind::Layer;
    d.lane = lane.kind == LaneHit::Kind::Layer ? std::optional<std::uint64_t>(lane.lane) : std::nullopt;
    if (auto lifted =
            actions::lift_cut(p, i, d.lane, d.copy ? Copy::Yes : Copy::No, s.session.rules(), "ov-draft", start)) {
        p = std::move(*lifted);
    }
}

// The cut a magnetic own track drops onto at `t`: past the last real cut it goes to the end, otherwise to the cut
// under the pointer; none when it would land on itself.
std::optional<std::size_t> magnet_cut_landing(const kavro_core::lists::List<kavro_core::model::Item>& items,
                                              std::size_t i, double t) {
    std::size_t j = items.size();
    for (std::size_t k = items.size(); k-- > 0;) {
        if (!kavro_core::model::is_gap(items[k])) {
            j = k;
            break;
        }
    }
    std::optional<std::size_t> to;
    if (j < items.size() && t >= items[j].end) {
        if (i != j) {
            to = j;
        }
    } else if (const auto at = kavro_core::lines::cut_index_at(items, t); at && *at <= j && *at != i) {
        to = *at;
    }
    return to;
}

void move_cut_magnetic(const Parts& s, TlDrag& d, double t, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    d.shown = t;
    d.snap.reset();
    const std::optional<std::size_t> to = magnet_cut_landing(items, i, t);
    d.landing = to ? std::optional<Landing>(Landing{*to, t}) : std::nullopt;
    if (!to) {
        return;
    }
    const auto picked = s.session.editing.pick.cuts();
    if (d.copy) {
        p.items = kavro_core::own_track::copy_own_cut(p.items, i, *to);
    } else if (picked.size() >= 2 && std::find(picked.begin(), picked.end(), i) != picked.end()) {
        p.items =
            kavro_core::own_track::move_own_cuts(p.items, std::vector<std::size_t>(picked.begin(), picked.end()), *to);
    } else {
        p.items = kavro_core::own_track::move_own_cut(p.items, i, *to);
    }
}

void place_cut_freely(const Parts& s, TlDrag& d, const Snapper& snapper, double t, double length, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    const auto [start0, snapped] = snapper.body(t - d.grab, length);
    const double start = std::max(start0, 0.0);
    d.snap = snapped;
    d.shown = start;
    d.landing = Landing{i, start};
    const auto picked = s.session.editing.pick.cuts();
    if (!d.copy && picked.size() > 1 && std::find(picked.begin(), picked.end(), i) != picked.end()) {
        p.items = kavro_core::own_track::place_own_cuts(p.items, std::vector<std::size_t>(picked.begin(), picked.end()),
                                                        start - items[i].start);
    } else {
        p.items = kavro_core::own_track::place_own_cut(
            p.items, i, d.copy ? kavro_core::own_track::Placing::Copy : kavro_core::own_track::Placing::Move, start);
    }
}

// On the main track a dropped cut swaps content with the cut under the pointer, or fills the gap there.
void swap_cut_on_main(const Parts& s, TlDrag& d, double t, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    std::size_t landing = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].start <= t) {
            landing = k;
        }
    }
    d.shown = t;
    d.landing = Landing{landing, t};
    if (landing == i) {
        return;
    }
    if (kavro_core::model::is_gap(items[landing])) {
        if (auto moved = kavro_core::edits::gaps::move_cut_to_gap(p.items, i, landing, t)) {
            p.items = std::move(*moved);
        }
    } else {
        p.items = kavro_core::edits::cuts::swap_cut_content(p.items, i, landing);
    }
}

void update_cut_body(const Parts& s, TlDrag& d, LaneHit lane, const Snapper& snapper, double t, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    if (i >= items.size()) {
        return;
    }
    const double length = items[i].end - items[i].start;
    const bool above =
        lane.kind == LaneHit::Kind::Ruler || lane.kind == LaneHit::Kind::Effect || lane.kind == LaneHit::Kind::Layer;
    if (above) {
        lift_cut_above(s, d, lane, snapper, t, length, p);
        return;
    }
    d.lifted = false;
    d.lane.reset();
    switch (s.session.rules().main_track()) {
        case MainTrack::Ripple:
            move_cut_magnetic(s, d, t, p);
            break;
        case MainTrack::Free:
            place_cut_freely(s, d, snapper, t, length, p);
            break;
        case MainTrack::Script:
            swap_cut_on_main(s, d, t, p);
            break;
    }
}

void update_cut_end(const Parts& s, TlDrag& d, const Snapper& snapper, double t, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    if (i >= items.size()) {
        return;
    }
    const EdgeStep step = edge_step(s, snapper, t);
    double x = step.time;
    switch (s.session.rules().main_track()) {
        case MainTrack::Ripple: {
            const double lo = items[i].start + kavro_core::own_track::MIN_CUT_SECONDS;
            const double hi =
                kavro_core::own_track::source_end(items[i]).value_or(std::numeric_limits<double>::infinity());
            x = clamp_into(x, lo, std::max(lo, hi));
            p.items = kavro_core::own_track::trim_own_end(p.items, i, x);
            break;
        }
        case MainTrack::Free:
            if (const auto range = kavro_core::own_track::own_end_range_free(items, i)) {
                x = clamp_into(x, range->earliest, range->latest);
            }
            p.items = kavro_core::own_track::trim_own_end_free(p.items, i, x);
            break;
        case MainTrack::Script:
            p.items = kavro_core::edits::cuts::roll_cut(p.items, i, x);
            break;
    }
    show_edge(d, x, step.snapped);
}

void update_cut_start(const Parts& s, TlDrag& d, const Snapper& snapper, double t, edit::Snapshot& p) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    if (i >= items.size() || kavro_core::model::is_gap(items[i])) {
        return;
    }
    const EdgeStep step = edge_step(s, snapper, t);
    const auto& cut = items[i];
    const double hi = cut.end - kavro_core::own_track::MIN_CUT_SECONDS;
    double lo = -std::numeric_limits<double>::infinity();
    if (cut.shot().visual && cut.shot().visual->kind == "video") {
        lo = cut.start -
             cut.shot().video_offset / std::max(kavro_core::speed::rate_of(kavro_core::model::shown(cut)), 0.000001);
    }
    if (s.session.rules().trim() == kavro_core::own_track::Trim::Ripple) {
        lo = std::max(lo, cut.start - kavro_core::own_track::MAX_START_REACH);
    } else {
        double previous = 0;
        for (std::size_t k = i; k-- > 0;) {
            if (!kavro_core::model::is_gap(items[k])) {
                previous = items[k].end;
                break;
            }
        }
        lo = std::max({lo, previous, 0.0});
    }
    lo = std::min(lo, hi);
    const double x = clamp_into(step.time, lo, hi);
    show_edge(d, x, step.snapped);
    p.items = kavro_core::own_track::trim_own_start(p.items, i, s.session.rules().trim(), x);
}

void update_layer(const Parts& s, TlDrag& d, LaneHit lane, const Snapper& snapper, double t, bool option,
                  edit::Snapshot& p) {
    if (lane.kind == LaneHit::Kind::Main && own(s.session) && !d.new_lane) {
        if (auto lowered = actions::lower_layer(p, d.target.id, d.copy ? Copy::Yes : Copy::No, t)) {
            p = std::move(lowered->first);
            d.shown = t;
            d.snap.reset();
            d.lane.reset();
            d.lifted = false;
            d.landing = Landing{lowered->second, t};
            return;
        }
    }
    d.landing.reset();
    const auto [start0, end0] = start_of(s.session, d.target);
    const double start = follow_body(d, snapper, t, end0 - start0);
    if (!option && picked_many(s, d.target)) {
        update_many(s, d, snapper, t, p);
        return;
    }
    std::uint64_t current = 0;
    for (const auto& o : s.session.doc.overlays) {
        if (o.id == d.target.id) {
            current = o.lane;
        }
    }
    if (lane.kind == LaneHit::Kind::Effect || lane.kind == LaneHit::Kind::Ruler) {
        d.lane.reset();
        d.lifted = true;
    } else if (lane.kind == LaneHit::Kind::Layer) {
        d.lane = lane.lane;
        d.lifted = false;
    } else {
        d.lane = current;
        d.lifted = false;
    }
    if (d.new_lane) {
        d.lifted = false;
        d.lane = *d.new_lane;
    }
    const std::optional<std::uint64_t> wanted = d.lifted ? std::optional<std::uint64_t>(top_lane(p.overlays)) : d.lane;
    preview_move(p.overlays, d, wanted, start, s.session.rules().latest_end());
}

// The dragged edge of a picked layer or music clip, which the other picked clips' edges at the same time follow:
// its time now and which edge it is; none when the dragged clip is not picked.
std::optional<std::pair<double, kavro_core::edits::trim_together::Edge>> picked_edge(const Session& s,
                                                                                     const Target& target) {
    const auto& pick = s.editing.pick;
    const auto ids = target.kind == Kind::Layer ? pick.overlays() : pick.musics();
    if ((target.kind != Kind::Layer && target.kind != Kind::Music) || !target.edge ||
        std::find(ids.begin(), ids.end(), target.id) == ids.end()) {
        return std::nullopt;
    }
    const auto [start, end] = start_of(s, target);
    if (*target.edge == Edge::End) {
        return std::pair{end, kavro_core::edits::trim_together::Edge::End};
    }
    return std::pair{start, kavro_core::edits::trim_together::Edge::Start};
}

// The picked layers and music clips trimmed together at the dragged clip's edge as one undo step; false when the
// dragged clip is not picked or that trims fewer than two clips (the dragged clip is then trimmed alone).
bool trim_picked(Session& s, const Target& target, double t) {
    const auto edge = picked_edge(s, target);
    return edge && clip_tools::trim_picked_together(s, edge->first, t, edge->second);
}

// The preview of an edge drag of a layer, music or effect clip: the picked clips trimmed together when the drop
// trims them so, else the dragged clip alone.
void update_clip_edge(const Parts& s, TlDrag& d, const Snapper& snapper, double t, edit::Snapshot& p) {
    namespace timed = kavro_core::edits::timed;
    const EdgeStep step = edge_step(s, snapper, t);
    show_edge(d, step.time, step.snapped);
    if (const auto edge = picked_edge(s.session, d.target)) {
        if (auto together = clip_tools::picked_trim(s.session, edge->first, d.shown, edge->second)) {
            p.overlays = std::move(together->lists.overlays);
            p.music = std::move(together->lists.music);
            return;
        }
    }
    const double latest = s.session.rules().latest_end();
    const timed::Edge edge = *d.target.edge == Edge::End ? timed::Edge::End : timed::Edge::Start;
    actions::detail::with_clip_kind(clip_kind(d.target.kind), [&]<class Texts>(Texts) {
        actions::detail::change_list(Texts::Lists::of(p), [&](const auto& clips) {
            return timed::trim(clips, d.target.id, edge, d.shown, latest);
        });
    });
}

void update_music(const Parts& s, TlDrag& d, LaneHit lane, const Snapper& snapper, double t, bool option,
                  edit::Snapshot& p) {
    if (!option && picked_many(s, d.target)) {
        update_many(s, d, snapper, t, p);
        return;
    }
    const auto [start0, end0] = start_of(s.session, d.target);
    const double start = follow_body(d, snapper, t, end0 - start0);
    const double latest = s.session.rules().latest_end();
    std::uint64_t lanes = 1;
    for (const auto& m : s.session.doc.music) {
        lanes = std::max(lanes, m.lane + 1);
    }
    if (lane.kind == LaneHit::Kind::Music) {
        d.lane = lane.lane;
    } else if (lane.kind == LaneHit::Kind::Nothing) {
        // Below every lane: the last lane there may be.
        d.lane = std::min<std::uint64_t>(lanes, kavro_core::music::MUSIC_LANES - 1);
    } else {
        d.lane.reset();
    }
    preview_move(p.music, d, d.lane, start, latest);
}

void update_effect(const Parts& s, TlDrag& d, LaneHit lane, const Snapper& snapper, double t, edit::Snapshot& p) {
    const auto [start0, end0] = start_of(s.session, d.target);
    const double start = follow_body(d, snapper, t, end0 - start0);
    const double latest = s.session.rules().latest_end();
    std::uint64_t lanes = 0;
    for (const auto& e : s.session.doc.effects) {
        lanes = std::max(lanes, e.lane + 1);
    }
    if (lane.kind == LaneHit::Kind::Effect) {
        d.lane = lane.lane;
    } else if (lane.kind == LaneHit::Kind::Ruler) {
        // Above every lane: the top lane there may be.
        d.lane = std::min<std::uint64_t>(lanes, EFFECT_LANES - 1);
    } else {
        d.lane.reset();
    }
    preview_move(p.effects, d, d.lane, start, latest);
}

}  // namespace

double transition_length_at(const Session& s, std::size_t cut, double t) {
    const auto& items = s.doc.project.items;
    if (cut == 0 || cut >= items.size() || !std::isfinite(t)) {
        return 0.2;
    }
    const double limit = kavro_core::transitions::length_limit(items, cut, fps_of(s), s.length());
    // The mark is centred on the boundary, so the handle sits half a length from it.
    const double raw = 2 * std::abs(t - items[cut].start);
    const double tenths = std::floor(raw / 0.1 + 0.000001 + 0.5) * 0.1;
    return std::floor(std::min(std::max(tenths, 0.2), limit) * 10 + 0.5) / 10;
}

std::optional<double> follow_time(const Parts& s, const TlDrag& d) {
    if (!d.moved || !d.target.is_edge() || d.target.kind == Kind::TransitionEdge || s.playback.playing ||
        !s.follow_trim) {
        return std::nullopt;
    }
    const bool end = d.target.kind == Kind::CutEnd || (d.target.edge && *d.target.edge == Edge::End);
    return end ? std::max(d.shown - 1 / fps_of(s.session), 0.0) : d.shown;
}

std::optional<TrimmedClip> trimmed_clip(const Session& s, const TlDrag& d) {
    if (!d.moved || !d.preview || !d.target.is_edge()) {
        return std::nullopt;
    }
    const edit::Snapshot& p = *d.preview;
    auto by_id = [&](const auto& clips) -> std::optional<TrimmedClip> {
        for (const auto& c : clips) {
            if (c.id == d.target.id) {
                return TrimmedClip{c.start, c.end, c.lane};
            }
        }
        return std::nullopt;
    };
    switch (d.target.kind) {
        case Kind::Layer:
            return by_id(p.overlays);
        case Kind::Music:
            return by_id(p.music);
        case Kind::Effect:
            return by_id(p.effects);
        case Kind::CutEnd:
        case Kind::CutStart: {
            namespace detail = actions::detail;
            const auto row = detail::clip_row(p.items, detail::clips_before(s.doc.project.items, d.target.index));
            if (!row) {
                return std::nullopt;
            }
            return TrimmedClip{p.items[*row].start, p.items[*row].end, 0};
        }
        default:
            return std::nullopt;
    }
}

void update(const Parts& s, TlDrag& d, LaneHit lane, const geometry::LaneLayout&, bool command, bool option, double t) {
    d.moved = true;
    d.copy = option;
    if (!std::isfinite(t)) {
        return;
    }
    // The playhead a dragged time snaps to is the one the press found. Following a trim puts the playhead a frame
    // before the dragged edge: an edge snapping to its own follower would creep back a frame in every frame drawn
    // while the pointer rests, and the drop would leave another length than the one read during the drag.
    const Snapper snapper{snap_points(s, d.target), s.session.rules().snapping(command ? SnapKey::Held : SnapKey::Up),
                          s.zoom, s.view.playhead_at_press};
    edit::Snapshot p = s.session.snapshot();
    switch (d.target.kind) {
        case Kind::Marker: {
            const auto snapped = snapper.at(t);
            d.shown = snapped.time;
            d.snap = snapped.target ? std::optional<double>(snapped.time) : std::nullopt;
            p.markers =
                kavro_core::edits::markers::move_marker(p.markers, d.target.id, snapped.time, s.session.length());
            break;
        }
        case Kind::Layer:
        case Kind::Music:
        case Kind::Effect:
            if (d.target.edge) {
                update_clip_edge(s, d, snapper, t, p);
            } else if (d.target.kind == Kind::Layer) {
                update_layer(s, d, lane, snapper, t, option, p);
            } else if (d.target.kind == Kind::Music) {
                update_music(s, d, lane, snapper, t, option, p);
            } else {
                update_effect(s, d, lane, snapper, t, p);
            }
            break;
        case Kind::Cut:
            update_cut_body(s, d, lane, snapper, t, p);
            break;
        case Kind::CutEnd:
            update_cut_end(s, d, snapper, t, p);
            break;
        case Kind::CutStart:
            update_cut_start(s, d, snapper, t, p);
            break;
        case Kind::TransitionEdge: {
            const std::size_t i = d.target.index;
            d.shown = transition_length_at(s.session, i, t);
            d.snap.reset();
            if (auto changed = kavro_core::edits::transitions::set_length(p.items, i, d.shown)) {
                p.items = std::move(*changed);
            }
            break;
        }
        case Kind::Caption:
        case Kind::Transition:
        case Kind::Voiceover:
            return;
    }
    d.preview = std::move(p);
}

namespace {

void finish_cut_drop(const Parts& s, const TlDrag& d, double t, Copy copy) {
    const auto& items = s.session.doc.project.items;
    const std::size_t i = d.target.index;
    if (i >= items.size()) {
        return;
    }
    const auto picked = s.session.editing.pick.cuts();
    const bool among = std::find(picked.begin(), picked.end(), i) != picked.end();
    if (d.lifted || d.lane) {
        (void)s.session.lift_cut_to(i, d.lifted ? std::nullopt : d.lane, copy, t);
        return;
    }
    switch (s.session.rules().main_track()) {
        case MainTrack::Free:
            if (!d.copy && picked.size() > 1 && among) {
                s.session.place_own_many(std::vector<std::size_t>(picked.begin(), picked.end()), t - items[i].start);
            } else {
                s.session.place_own(i, copy, t);
            }
            break;
        case MainTrack::Ripple:
            if (!d.landing) {
                if (std::abs(t - (d.grab + d.start)) > 0.3) {
                    s.session.say(
                        "The main track's magnet keeps clips together. Turn it off (P, or the magnet button) to "
                        "place clips anywhere.");
                }
            } else if (!d.copy && picked.size() >= 2 && among) {
                s.session.move_own_many(std::vector<std::size_t>(picked.begin(), picked.end()), d.landing->cut);
            } else {
                s.session.move_own(i, d.landing->cut, copy);
            }
            break;
        case MainTrack::Script:
            if (d.landing) {
                s.session.drop_cut_on(i, d.landing->cut, d.landing->time);
            }
            break;
    }
}

// A grouped layer takes its group along, also when it was let go on a lane border: the drag moves them in time only.
void move_group_along(const Parts& s, const TlDrag& d, double t, Copy copy) {
    const auto& layers = s.session.doc.overlays;
    const auto found = std::find_if(layers.begin(), layers.end(), [&](const auto& o) { return o.id == d.target.id; });
    const double offset = found != layers.end() ? t - found->start : 0;
    if (copy == Copy::Yes) {
        s.session.copy_group_by(d.target.id, offset);
    } else {
        s.session.move_group_by(d.target.id, offset);
    }
}

void finish_clip_drop(const Parts& s, const TlDrag& d, double t, Copy copy) {
    const ClipKind kind = clip_kind(d.target.kind);
    const bool layer = kind == ClipKind::Overlay;
    // A refused drop leaves the project as it was; the session said why.
    if (d.target.edge) {
        // Only layers and music clips are trimmed together with the other picked clips.
        if (!trim_picked(s.session, d.target, t)) {
            (void)s.session.trim_clip_edge(kind, d.target.id, *d.target.edge == Edge::End, t);
        }
    } else if (layer && d.landing) {
        (void)s.session.lower_layer_to(d.target.id, d.landing->time, copy);
    } else if (!d.copy && picked_many(s, d.target)) {
        (void)s.session.move_picked_by(t - d.start);
    } else if (layer && kavro_core::edits::groups::group_members(s.session.doc.overlays, d.target.id).size() > 1) {
        move_group_along(s, d, t, copy);
    } else if (d.new_lane) {
        (void)s.session.move_clip_to_new_lane(kind, d.target.id, *d.new_lane, copy, t);
    } else {
        const bool lifted = layer && d.lifted;
        (void)s.session.move_clip_to(kind, d.target.id,
                                     lifted ? std::optional<std::uint64_t>(top_lane(s.session.doc.overlays)) : d.lane,
                                     copy, t);
    }
}

}  // namespace

void finish(const Parts& s, TlDrag d) {
    if (!d.moved) {
        return;
    }
    const double t = d.shown;
    const Copy copy = d.copy ? Copy::Yes : Copy::No;
    switch (d.target.kind) {
        case Kind::Cut:
            finish_cut_drop(s, d, t, copy);
            break;
        case Kind::CutEnd:
            s.session.trim_cut_edge(d.target.index, t);
            s.session.editing.pick = pick_of(Target{Kind::Cut, d.target.index, {}, {}});
            break;
        case Kind::CutStart:
            s.session.trim_cut_start(d.target.index, t);
            break;
        case Kind::Layer:
        case Kind::Music:
        case Kind::Effect:
            finish_clip_drop(s, d, t, copy);
            break;
        case Kind::Marker:
            s.session.move_marker_to(d.target.id, t);
            break;
        case Kind::TransitionEdge:
            s.session.change_transition_length(t, d.target.index);
            s.session.editing.pick = pick_of(Target{Kind::Transition, d.target.index, {}, {}});
            break;
        case Kind::Caption:
        case Kind::Transition:
        case Kind::Voiceover:
            break;
    }
}

}  // namespace kavro_editor::editor::timeline::drag
