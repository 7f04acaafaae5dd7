#include "kavro_core/edits/span_cut.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/frame_grid.h"

#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/timed.h"
#include "kavro_core/overlays.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kavro_core::edits::span_cut {

namespace {

// Stored times and the span's frame times closer than this are the same time.
constexpr double SAME = frame_grid::TIME_TOLERANCE;

double snapped(double x, double fps) { return frame_grid::snap(x, fps); }

// Whether a cut splits the main track too, or leaves it to the caller (a gap's edges are the edges of its cuts).
enum class Main : std::uint8_t { Split, Leave };

// Whether a clip runs past `t` on both sides.
template <class Clip>
bool lies_across(const Clip& c, double t) {
    return c.start < t - SAME && t + SAME < c.end;
}

// The clip `id` split at `t` exactly where `t` is off the frame grid (a stretch edge moved to a cut's edge): split
// on the grid, then the two pieces' meeting moved to `t`, the piece that shrinks first so the other has room to grow.
// None when a piece would be shorter than a frame.
template <class Clip>
std::optional<lists::List<Clip>> split_exactly(const lists::List<Clip>& clips, std::string_view id,
                                               const std::string& second, double t, double fps) {
    lists::List<Clip> copy = clips;
    auto split = timed::split(std::move(copy), id, second, t, fps);
    if (!split) return std::nullopt;
    const auto first = std::find_if(split->begin(), split->end(), [&](const Clip& c) { return c.id == id; });
    if (std::abs(first->end - t) <= SAME) return split;
    const bool later = first->end < t;
    const std::pair<std::string_view, timed::Edge> order[] = {
        later ? std::pair{std::string_view(second), timed::Edge::Start} : std::pair{id, timed::Edge::End},
        later ? std::pair{id, timed::Edge::End} : std::pair{std::string_view(second), timed::Edge::Start}};
    for (const auto& [who, edge] : order) {
        auto trimmed = timed::trim(*split, who, edge, t, std::numeric_limits<double>::max());
        if (!trimmed) return std::nullopt;
        const auto c = std::find_if(trimmed->begin(), trimmed->end(), [&](const Clip& k) { return k.id == who; });
        if (std::abs((edge == timed::Edge::End ? c->end : c->start) - t) > SAME ||
            !frame_grid::at_least_a_frame(c->start, c->end, fps)) {
            return std::nullopt;
        }
        split = std::move(*trimmed);
    }
    return split;
}

// Splits every layer, sound and effect clip across `t` at `t` itself, which lies off the frame grid: only a cut's
// edge does, so no cut of the main track lies across it.
void split_off_grid(Tracks& tracks, const side::IdMaker& new_id, double t, double fps) {
    std::vector<std::string> ids;
    for (const auto& o : tracks.overlays) {
        if (lies_across(o, t)) ids.push_back(o.id);
    }
    for (const std::string& id : ids) {
        if (auto split = split_exactly(tracks.overlays, id, new_id("ov"), t, fps)) tracks.overlays = std::move(*split);
    }
    ids.clear();
    for (const auto& m : tracks.music) {
        if (lies_across(m, t)) ids.push_back(m.id);
    }
    for (const std::string& id : ids) {
        if (auto split = music::split_clip(tracks.music, id, new_id("music"), t)) tracks.music = std::move(*split);
    }
    ids.clear();
    for (const auto& e : tracks.effects) {
        if (lies_across(e, t)) ids.push_back(e.id);
    }
    for (const std::string& id : ids) {
        if (auto split = split_exactly(tracks.effects, id, new_id("fx"), t, fps)) tracks.effects = std::move(*split);
    }
}

// Splits every track at `t`: the main track (unless left), layers and music through the all-track split, effect
// clips on their own.
void split_at(Tracks& tracks, const side::IdMaker& new_id, double t, double fps, Main main) {
    if (std::abs(snapped(t, fps) - t) > SAME) {
        split_off_grid(tracks, new_id, t, fps);
        return;
    }
    lists::List<model::Item> cuts = main == Main::Split ? std::move(tracks.cuts) : lists::List<model::Item>{};
    if (auto split = side::split_all_at(std::move(cuts), std::move(tracks.overlays), std::move(tracks.music),
                                        side::Locks{}, new_id, t, fps)) {
        cuts = std::move(split->cuts);
        tracks.overlays = std::move(split->layers);
        tracks.music = std::move(split->music);
    }
    if (main == Main::Split) tracks.cuts = std::move(cuts);
    std::vector<std::string> across;
    for (const auto& e : tracks.effects) {
        if (lies_across(e, t)) across.push_back(e.id);
    }
    for (const std::string& id : across) {
        if (auto split = effects::split_effect_at(std::move(tracks.effects), id, new_id("fx"), t, fps)) {
            tracks.effects = std::move(*split);
        }
    }
}

// A layer or sound whose tail (or head) lies in [start, end] ends (or starts) at the span the way trimming that
// edge would: a sound keeps its fade-out (or fade-in), a layer its exit (or entrance), moved to the new edge, where
// a split would leave the piece without it. A clip across the whole span, or one a trim can't bring to the edge (a
// piece shorter than a trim leaves), is split as the other tracks are.
template <class Clip>
void trim_into(lists::List<Clip>& clips, double start, double end, double limit) {
    std::vector<std::pair<std::string, timed::Edge>> edges;
    for (const Clip& c : clips) {
        const bool from_before = c.start < start - SAME && start + SAME < c.end;
        const bool past_end = end + SAME < c.end;
        if (from_before && !past_end) {
            edges.emplace_back(c.id, timed::Edge::End);
        } else if (!from_before && past_end && c.start < end - SAME) {
            edges.emplace_back(c.id, timed::Edge::Start);
        }
    }
    for (const auto& [id, edge] : edges) {
        const double to = edge == timed::Edge::End ? start : end;
        auto trimmed = timed::trim(clips, id, edge, to, limit);
        if (!trimmed) continue;
        const auto c = std::find_if(trimmed->begin(), trimmed->end(), [&](const Clip& t) { return t.id == id; });
        const double reached = edge == timed::Edge::End ? c->end : c->start;
        if (std::abs(reached - to) <= SAME) clips = std::move(*trimmed);
    }
}

// Removes the clips inside [start, end] and moves the later ones earlier by the span's length. The pieces that end
// at the span's start (a split leaves the frame time there as it is) and those that come to start there meet at the
// one stored time: a layer overlapping the one before by a fraction of a microsecond is dropped when the project is
// opened again.
template <class Clip>
void close_up(lists::List<Clip>& clips, double start, double end) {
    const double length = end - start;
    const double meeting = json::round_us(start);
    clips.erase_if([&](const Clip& c) { return c.start >= start - SAME && c.end <= end + SAME; });
    clips.edit_if([&](const Clip& c) { return std::abs(c.end - start) <= SAME && c.end != meeting; },
                  [&](Clip& c) { c.end = meeting; });
    clips.edit_if([&](const Clip& c) { return c.start >= end - SAME; },
                  [&](Clip& c) {
                      c.start = std::abs(c.start - end) <= SAME ? meeting : json::round_us(c.start - length);
                      c.end = json::round_us(c.end - length);
                  });
}

// The first clip still lying across `t` after the trims and splits (one they refused: a piece too short, a full
// list), with the piece there that is too short to keep: a sound keeps half a second, a layer or effect clip a frame.
template <class Clip>
std::optional<Holder> across(const lists::List<Clip>& clips, Holder::Track track, double t, double fps) {
    const auto c =
        std::find_if(clips.begin(), clips.end(), [&](const Clip& k) { return k.start < t - SAME && t + SAME < k.end; });
    if (c == clips.end()) return std::nullopt;
    const auto kept = [&](double from, double to) {
        return track == Holder::Track::Music ? edit_rules::sound_kept(to - from)
                                             : frame_grid::at_least_a_frame(from, to, fps);
    };
    const Holder::Piece piece = !kept(c->start, t) ? Holder::Piece::Before
                                : !kept(t, c->end) ? Holder::Piece::After
                                                   : Holder::Piece::Neither;
    return Holder{track, c->id, t, piece};
}

// The tracks with every clip across an end of [start, end] trimmed or split there; the first clip left across one,
// when any is.
std::optional<Holder> prepare(Tracks& out, const side::IdMaker& new_id, double start, double end, double fps,
                              Main main) {
    trim_into(out.overlays, start, end, std::numeric_limits<double>::max());
    trim_into(out.music, start, end, kavro_core::music::MAX_CLIP_TIME);
    // Each end is looked at right after its split, before the other end makes new pieces: what holds it is named
    // by the id the project knows it by.
    for (double t : {end, start}) {
        split_at(out, new_id, t, fps, main);
        if (auto held = across(out.overlays, Holder::Track::Layer, t, fps)) return held;
        if (auto held = across(out.music, Holder::Track::Music, t, fps)) return held;
        if (auto held = across(out.effects, Holder::Track::Effect, t, fps)) return held;
    }
    return std::nullopt;
}

// Every track but the main one closed up behind [start, end], and the markers with it.
void close_beside(Tracks& out, double start, double end) {
    const double length = end - start;
    const std::size_t layers = out.overlays.size();
    close_up(out.overlays, start, end);
    // A lane emptied here is packed as every other step that removes layers packs it: left empty, it would be the
    // one the next opening packs, and the project reopened would differ from the one saved.
    if (out.overlays.size() != layers) out.overlays = overlays::compact_lanes(std::move(out.overlays));
    close_up(out.music, start, end);
    close_up(out.effects, start, end);
    out.markers = markers::remove_markers_in(out.markers, start - SAME, end + SAME);
    out.markers.edit_if([&](const markers::Marker& m) { return m.time >= end - SAME; },
                        [&](markers::Marker& m) { m.time = json::round_us(m.time - length); });
}

// Where the main track ends: the latest end of its cuts.
double track_end(const lists::List<model::Item>& cuts) {
    double end = 0;
    for (const auto& c : cuts) end = std::max(end, c.end);
    return end;
}

// A gap lying across an edge of [start, end] loses its part inside, as a split cut would: a gap is never split.
bool shorten_gaps(lists::List<model::Item>& cuts, double start, double end) {
    return 0 !=
           cuts.edit_if(
               [&](const model::Item& c) { return model::is_gap(c) && (lies_across(c, start) || lies_across(c, end)); },
               [&](model::Item& c) {
                   c.end = json::round_us(c.end - (std::min(c.end, end) - std::max(c.start, start)));
               });
}

// The first cut still lying across an edge of [start, end] once the track was split there, as what holds the span.
std::optional<Holder> picture_holder(const lists::List<model::Item>& cuts, double start, double end, double fps) {
    for (double t : {start, end}) {
        const auto c = std::find_if(cuts.begin(), cuts.end(), [&](const model::Item& k) { return lies_across(k, t); });
        if (c == cuts.end()) continue;
        const Holder::Piece piece = !frame_grid::at_least_a_frame(c->start, t, fps) ? Holder::Piece::Before
                                    : !frame_grid::at_least_a_frame(t, c->end, fps) ? Holder::Piece::After
                                                                                    : Holder::Piece::Neither;
        return Holder{Holder::Track::Pictures, std::to_string(c - cuts.begin()), t, piece};
    }
    return Holder{Holder::Track::Pictures, "", start, Holder::Piece::Neither};
}

// [start, end] cut out of `out`. What holds it when it can't be cut; `out` is then half made, to be dropped.
std::optional<Holder> cut_into(Tracks& out, const side::IdMaker& new_id, double start, double end, double fps) {
    // Closing up behind a clip that still lies across an end of the span would lay it over its neighbours, and a
    // project opened again drops overlapping clips: such a span is not cut at all.
    if (auto held = prepare(out, new_id, start, end, fps, Main::Split)) return held;
    const double pictures_end = track_end(out.cuts);
    // The pictures lose what every other track loses, or the tracks would come out of step.
    const double expected = std::max(0.0, std::min(end, pictures_end) - start);
    if (pictures_end > start + SAME) {
        std::vector<std::size_t> inside;
        for (std::size_t k = 0; k < out.cuts.size(); ++k) {
            if (out.cuts[k].start >= start - SAME && out.cuts[k].end <= end + SAME) inside.push_back(k);
        }
        const bool shortened = shorten_gaps(out.cuts, start, end);
        out.cuts = own_track::ripple_delete(out.cuts, inside);
        if (shortened && inside.empty()) own_track::lay_out(out.cuts);
        // The cuts taken out from between two gaps leave them side by side: the track holds them as one, as it is
        // saved and opened again.
        out.cuts = edits::gaps::tidy_gaps(std::move(out.cuts));
    }
    if (std::abs(pictures_end - track_end(out.cuts) - expected) > 2 * SAME) {
        return picture_holder(out.cuts, start, end, fps);
    }
    close_beside(out, start, end);
    return std::nullopt;
}

// The spans with every edge that lies within a frame of an edge of a cut (a gap's too) moved to that edge, so no
// piece too short to keep is left of it on any track; merged again where they come to meet.
std::vector<Span> to_cut_edges(std::vector<Span> spans, const lists::List<model::Item>& cuts, double fps) {
    const auto nearest = [&](double t) {
        double best = t;
        double distance = std::numeric_limits<double>::infinity();
        for (const auto& c : cuts) {
            for (double edge : {c.start, c.end}) {
                const double d = std::abs(edge - t);
                if (d < distance && !frame_grid::at_least_a_frame(0, d, fps)) {
                    best = edge;
                    distance = d;
                }
            }
        }
        return best;
    };
    std::vector<Span> out;
    for (Span s : spans) {
        s = {nearest(s.start), nearest(s.end)};
        if (!(s.end - s.start > SAME)) continue;
        if (!out.empty() && s.start <= out.back().end + SAME) {
            out.back().end = std::max(out.back().end, s.end);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace

double time_after(double t, std::span<const Span> spans) {
    double out = t;
    for (const Span& s : spans) {
        if (t >= s.end) {
            out -= s.end - s.start;
        } else if (t > s.start) {
            out -= t - s.start;
        }
    }
    return out;
}

std::vector<Span> frame_spans(const std::vector<Span>& spans, double fps) {
    std::vector<Span> clean;
    for (const Span& s : spans) {
        if (!std::isfinite(s.start) || !std::isfinite(s.end)) continue;
        Span f{snapped(std::max(s.start, 0.0), fps), snapped(std::max(s.end, 0.0), fps)};
        if (frame_grid::at_least_a_frame(f.start, f.end, fps)) clean.push_back(f);
    }
    std::stable_sort(clean.begin(), clean.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& s : clean) {
        if (!merged.empty() && s.start <= merged.back().end + SAME) {
            merged.back().end = std::max(merged.back().end, s.end);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

std::optional<Tracks> cut_span(const Tracks& tracks, const side::IdMaker& new_id, double start, double end,
                               double fps) {
    if (!(end - start > SAME)) return std::nullopt;
    Tracks out = tracks;
    if (cut_into(out, new_id, start, end, fps)) return std::nullopt;
    if (out == tracks) return std::nullopt;
    return out;
}

Cut cut_spans(const Tracks& tracks, const std::vector<Span>& spans, const side::IdMaker& new_id, double fps) {
    const std::vector<Span> clean = to_cut_edges(frame_spans(spans, fps), tracks.cuts, fps);
    Tracks out = tracks;
    for (auto s = clean.rbegin(); s != clean.rend(); ++s) {
        if (auto held = cut_into(out, new_id, s->start, s->end, fps)) return Cut{std::nullopt, std::move(held)};
    }
    if (out == tracks) return {};
    return Cut{std::move(out), std::nullopt};
}

std::optional<Holder> holder(const Tracks& tracks, const side::IdMaker& new_id, double start, double end, double fps) {
    if (!(end - start > SAME)) return std::nullopt;
    Tracks out = tracks;
    return prepare(out, new_id, start, end, fps, Main::Split);
}

}  // namespace kavro_core::edits::span_cut
