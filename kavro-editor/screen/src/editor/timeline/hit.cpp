// What lies under the pointer on the timeline: the clip, edge, mark or row at a point, where a drag of it starts,
// and the slot a drop goes to.
#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "editor/timeline/rules.h"
#include "kavro_core/compound.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/lines.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline::drag {

namespace {

using geometry::LaneHit;
using Kind = Target::Kind;

// Reach of a grip in points, to either side of an edge, a join or a marker.
constexpr double GRIP = 6;
using kavro_editor::editor::timeline::rules::MIN_SCALE;

using kavro_editor::editor::timeline::rules::own;
// The x of time `t`: time zero lies 16 points in, so at a zoom of 50 two seconds land at 116.
// Scroll is not subtracted, so every x compared with this must be in the same unscrolled
// coordinates.
double px(const Parts& s, double t) { return 16 + t * s.zoom; }

/// The edge of a clip drawn from l to r that x falls on: quarters of a narrow clip, 6-point grips of a wide one.
std::optional<Edge> edge_at(double x, double l, double r) {
    const double w = r - l;
    // A clip 12 points wide has quarters of 3, which leaves 6 points in the middle to grab the
    // body. From 18 points on, two full grips of 6 leave at least as much. Points outside the clip
    // also count as the nearer edge when they are within reach.
    if (w < 18) {
        const double q = w * 0.25;
        if (x < l + q) {
            return Edge::Start;
        }
        if (x > r - q) {
            return Edge::End;
        }
        return std::nullopt;
    }
    if (std::abs(x - l) <= GRIP) {
        return Edge::Start;
    }
    if (std::abs(x - r) <= GRIP) {
        return Edge::End;
    }
    return std::nullopt;
}

template <class List>
std::optional<Target> hit_clips(const Parts& s, const List& clips, Kind kind, std::uint64_t lane, double x) {
    for (const auto& clip : clips) {
        if (clip.lane != lane) {
            continue;
        }
        const double l = px(s, clip.start);
        const double r = px(s, clip.end);
        // The reach goes 6 points beyond both ends, so a very short clip can still be caught. The
        // first match in list order wins, even where a later clip's edge is nearer. The target
        // names the clip by id; its index stays 0.
        if ((l <= x && x <= r) || std::abs(x - l) <= GRIP || std::abs(x - r) <= GRIP) {
            return Target{kind, 0, clip.id, edge_at(x, l, r)};
        }
    }
    return std::nullopt;
}

double mark_half_of(const Parts& s, std::size_t cut) { return rules::picked_mark_half(s.session, s.zoom, cut); }

/// Whether cut `i` lies inside a closed compound run and is not its last cut.
bool inside_closed_run(const std::vector<kavro_core::compound::CompoundRun>& runs, const Parts& s, std::size_t i) {
    // For a closed run from cut 2 to cut 4 this is true for 2 and 3. Cut 4 is left out because its
    // end is the outer edge of the run, which can still be grabbed. Opening the run makes its
    // inner cuts reachable again.
    for (const auto& run : runs) {
        if (i >= run.first && i < run.last && s.view.open_compound != run.id) {
            return true;
        }
    }
    return false;
}

// A picked transition's edges, then a transition's mark or the button that adds one between two cuts.
std::optional<Target> hit_transition(const Parts& s, const geometry::LaneLayout& layout, double x, double y) {
    const auto& cuts = s.session.doc.project.items;
    const std::size_t n = cuts.size();
    const double top = layout.main.top;
    const double height = layout.main.height;
    // With a main lane 60 points high, marks answer from 22 to 38 below its top and the add
    // buttons from 38 to 56.
    const double icon_top = top + 1 + (height - 18) * 0.5;
    const bool in_icons = y >= icon_top && y <= icon_top + 16;
    const bool in_buttons = y >= top + height - 22 && y <= top + height - 4;
    const auto& pick = s.session.editing.pick;
    // Transition `j` sits at the start of cut `j`, so index 0 has no join. The pick is checked
    // against the present cuts before it is used as an index.
    if (pick.transition && *pick.transition > 0 && *pick.transition < n &&
        rules::has_transition(s.session, *pick.transition)) {
        const std::size_t j = *pick.transition;
        const double b = px(s, cuts[j].start);
        const double h = mark_half_of(s, j);
        // Two bands 8 points wide, 7 outside the mark and 1 inside it. With a half width of 20
        // they run from 27 to 19 points left of the join, and the same on the right. Height is not
        // checked, so they answer over the whole lane.
        if ((x >= b - h - 7 && x <= b - h + 1) || (x >= b + h - 1 && x <= b + h + 7)) {
            return Target{Kind::TransitionEdge, j, {}, {}};
        }
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double b = px(s, cuts[i].start);
        if (rules::has_transition(s.session, i)) {
            const double half = pick.transition == i ? mark_half_of(s, i) : 8;
            // Beside a picked cut the join gives way to the cut's own edges: with cut 3 picked,
            // joins 3 and 4 are skipped within 6 points. Without this the mark would cover the
            // grips used for trimming.
            if (!pick.transition && pick.cut && (i == *pick.cut || i == *pick.cut + 1) && std::abs(x - b) <= GRIP) {
                continue;
            }
            if (std::abs(x - b) <= half && in_icons) {
                return Target{Kind::Transition, i, {}, {}};
            }
        } else if (x >= b - 9 && x <= b + 9 && in_buttons &&
                   s.session.doc.project.kind != kavro_core::model::Kind::Lyric) {
            // A join without a transition gives the same kind of target as a mark, so a caller
            // that must tell them apart has to look for the transition itself.
            return Target{Kind::Transition, i, {}, {}};
        }
    }
    return std::nullopt;
}

// On the own track, the edge nearest the pointer, one inside its cut before one outside it.
std::optional<Target> nearest_own_edge(const Parts& s, const std::vector<kavro_core::compound::CompoundRun>& runs,
                                       double x) {
    const auto& cuts = s.session.doc.project.items;
    const std::size_t n = cuts.size();
    std::optional<Target> best;
    bool best_inside = false;
    double best_distance = 0;
    auto consider = [&](Kind kind, std::size_t i, double edge, bool inside) {
        const double d = std::abs(x - edge);
        // Where two cuts touch at 100 and the pointer is at 103, both edges are 3 away, but the
        // right cut's start wins because the pointer is inside that cut. At exactly 100 both count
        // as inside, and the left cut's end, considered first, stays.
        if (!best || (inside && !best_inside) || (inside == best_inside && d < best_distance)) {
            best = Target{kind, i, {}, {}};
            best_inside = inside;
            best_distance = d;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (kavro_core::model::is_gap(cuts[i])) {
            continue;
        }
        const double l = px(s, cuts[i].start);
        const double r = px(s, cuts[i].end);
        // A quarter of the cut, between 1 and 6 points: a cut 16 wide gets 4, one 40 wide gets 6,
        // and one 2 wide still gets 1.
        const double zone = std::max(std::min((r - l) * 0.25, GRIP), 1.0);
        if (std::abs(x - r) <= zone && !inside_closed_run(runs, s, i)) {
            consider(Kind::CutEnd, i, r, x <= r);
        }
        // The start of a cut is hidden when the cut before it lies inside a closed run, as that
        // join is then within the run.
        if (std::abs(x - l) <= zone && !(i > 0 && inside_closed_run(runs, s, i - 1))) {
            consider(Kind::CutStart, i, l, x >= l);
        }
    }
    return best;
}

std::optional<Target> hit_main(const Parts& s, const geometry::LaneLayout& layout, double x, double y) {
    // Order decides what wins where areas overlap: transitions first, then edges, then the bodies
    // of the cuts.
    if (auto transition = hit_transition(s, layout, x, y)) {
        return transition;
    }
    const auto& cuts = s.session.doc.project.items;
    const std::size_t n = cuts.size();
    const auto runs = kavro_core::compound::compound_runs(cuts);
    if (own(s.session)) {
        if (auto edge = nearest_own_edge(s, runs, x)) {
            return edge;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(x - px(s, cuts[i].end)) > GRIP || inside_closed_run(runs, s, i)) {
            continue;
        }
        // On an own track this catches ends that the narrower zones above missed. Elsewhere the
        // last cut's end is not offered: of three cuts, the ends of 0 and 1 can be dragged.
        if (own(s.session) ? !kavro_core::model::is_gap(cuts[i]) : i + 1 < n) {
            return Target{Kind::CutEnd, i, {}, {}};
        }
    }
    // An own track of gaps only is drawn as the empty track's hint, with no gap to pick.
    const bool hint = own(s.session) && std::all_of(cuts.begin(), cuts.end(), [](const kavro_core::model::Item& c) {
                          return kavro_core::model::is_gap(c);
                      });
    const std::size_t limit = hint ? 0 : n;
    for (std::size_t i = 0; i < limit; ++i) {
        // Both ends are inclusive, so a point exactly on a join belongs to the earlier cut.
        if (px(s, cuts[i].start) <= x && x <= px(s, cuts[i].end)) {
            return Target{Kind::Cut, i, {}, {}};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Target> hit(const Parts& s, const geometry::LaneLayout& layout, bool in_marker_row, double x, double y) {
    // The voice lane answers without looking at x, so a NaN or infinite x has to be turned away
    // before the lanes are asked.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    if (in_marker_row) {
        for (const auto& marker : s.session.doc.markers) {
            // The first marker within reach is taken, in list order and not by distance. A miss
            // ends the search here and does not go on to the lanes.
            if (std::abs(px(s, marker.time) - x) <= GRIP) {
                return Target{Kind::Marker, 0, marker.id, {}};
            }
        }
        return std::nullopt;
    }
    const LaneHit lane = geometry::hit_lane(layout, y);
    switch (lane.kind) {
        case LaneHit::Kind::Effect:
            return hit_clips(s, s.session.doc.effects, Kind::Effect, lane.lane, x);
        case LaneHit::Kind::Layer:
            return hit_clips(s, s.session.doc.overlays, Kind::Layer, lane.lane, x);
        case LaneHit::Kind::Music:
            return hit_clips(s, s.session.doc.music, Kind::Music, lane.lane, x);
        case LaneHit::Kind::Voice:
            // A video that plays no voiceover (own footage, or one whose file is gone) has nothing here to pick.
            if (!s.session.has_voice()) {
                return std::nullopt;
            }
            return Target{Kind::Voiceover, 0, {}, {}};
        case LaneHit::Kind::Main:
            return hit_main(s, layout, x, y);
        case LaneHit::Kind::Captions:
            // The caption rows as the captions panel last made them for the timeline.
            if (const auto& spans = s.captions.rows.spans) {
                for (std::size_t k = 0; k < spans->size(); ++k) {
                    const auto& span = (*spans)[k];
                    // The end is exclusive here, unlike for clips: where one row ends and the next
                    // begins at the same time, the later row is hit. The index counts in this list
                    // of spans, so it holds only as long as the list does.
                    if (px(s, span.start) <= x && x < px(s, span.end)) {
                        return Target{Kind::Caption, k, {}, {}};
                    }
                }
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Gives the start and end of the target. A target whose clip, cut or marker is no longer in the
// document gives 0 and 0, which a caller cannot tell from a real pair of zeros.
std::pair<double, double> start_of(const Session& s, const Target& t) {
    const auto& cuts = s.doc.project.items;
    auto by_id = [&t](const auto& list) -> std::pair<double, double> {
        for (const auto& clip : list) {
            if (clip.id == t.id) {
                return {clip.start, clip.end};
            }
        }
        return {0, 0};
    };
    switch (t.kind) {
        case Kind::Cut:
        case Kind::CutEnd:
        case Kind::CutStart:
            return t.index < cuts.size() ? std::pair{cuts[t.index].start, cuts[t.index].end} : std::pair{0.0, 0.0};
        case Kind::Transition:
        case Kind::TransitionEdge:
            // A transition counts as a moment, the join at the start of its cut, so both values
            // are the same.
            return t.index < cuts.size() ? std::pair{cuts[t.index].start, cuts[t.index].start} : std::pair{0.0, 0.0};
        case Kind::Layer:
            return by_id(s.doc.overlays);
        case Kind::Music:
            return by_id(s.doc.music);
        case Kind::Effect:
            return by_id(s.doc.effects);
        case Kind::Marker:
            for (const auto& m : s.doc.markers) {
                if (m.id == t.id) {
                    return {m.time, m.time};
                }
            }
            return {0, 0};
        case Kind::Caption:
            return {0, 0};
        case Kind::Voiceover:
            return {0, s.length()};
    }
    return {0, 0};
}

std::optional<std::uint64_t> insert_at(const geometry::LaneLayout& layout, double y) {
    for (std::size_t i = 0; i < layout.overlays.size(); ++i) {
        const auto& box = layout.overlays[i];
        // The slot lies 1 point below the lane: a lane at 40 with height 30 has it at 71, and y
        // from 67 to 75 gives that lane's index.
        if (std::abs(box.top + box.height + 1 - y) <= 4) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> effect_slot_at(const geometry::LaneLayout& layout, double y) {
    for (std::size_t i = 0; i < layout.effects.size(); ++i) {
        const auto& box = layout.effects[i];
        // An effect lane without a height is taken as 24 high, so one at 10 has its slot at 35.
        const double height = box.height > 0 ? box.height : 24;
        if (std::abs(box.top + height + 1 - y) <= 4) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> music_slot_at(const geometry::LaneLayout& layout, double y) {
    for (std::size_t i = 0; i < layout.music.size(); ++i) {
        // Music slots lie above their lane, not below: a lane at 200 answers from 195 to 203.
        // There is no slot under the last one.
        if (std::abs(layout.music[i].top - 1 - y) <= 4) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::timeline::drag
