// Spans of time cut out of every track at once, the tracks closing up behind them.
#pragma once

#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/effects.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kavro_core::edits::span_cut {

/// The five timed lists of a project.
struct Tracks {
    lists::List<model::Item> cuts;
    lists::List<kavro_core::overlays::Overlay> overlays;
    lists::List<kavro_core::music::MusicClip> music;
    lists::List<kavro_core::effects::EffectClip> effects;
    lists::List<markers::Marker> markers;

    bool operator==(const Tracks&) const = default;
};

/// A stretch of time, in seconds.
struct Span {
    double start = 0;
    double end = 0;

    bool operator==(const Span&) const = default;
};

/// Where time `t` lies once `spans` (in order, apart) are cut out of the timeline: earlier by every span that ends
/// by it, and by the part before it of a span it lies in (so never before 0 for a time not before 0). Not rounded.
[[nodiscard]] double time_after(double t, std::span<const Span> spans);

/// The spans with ends that are not finite dropped, each end at least 0 and snapped to the frame grid of `fps`,
/// spans under a frame dropped, sorted by start and merged where they meet or overlap.
[[nodiscard]] std::vector<Span> frame_spans(const std::vector<Span>& spans, double fps);

/// The tracks with [start, end] cut out: every clip split at both ends (second pieces take ids from `new_id`:
/// "ov", "music" or "fx") — a layer or sound with only its head or tail in the span is trimmed there instead,
/// keeping its fade and exit (or entrance) —, the pieces inside removed, the main track closed up, and every later clip
/// and marker moved earlier by the span's length. Times the tracks store and the span's frame times are compared
/// within `frame_grid::TIME_TOLERANCE`. None when the span is empty, nothing changes, or a layer, music clip or effect
/// clip across an end of the span cannot be split there (a piece too short, a full list): closing up would lay it
/// over its neighbours.
[[nodiscard]] std::optional<Tracks> cut_span(const Tracks& tracks, const side::IdMaker& new_id, double start,
                                             double end, double fps);

/// A clip that keeps a span from being cut: the track it is on, its id (for the main track, the cut's position as
/// text), the end of the span it lies across, and which of its pieces there would be too short to keep.
struct Holder {
    /// `Pictures`: the main track could not be cut by the span as the other tracks would be (a cut across an
    /// end not split there, or no cut across one and still the track would lose another length).
    enum class Track : std::uint8_t { Layer, Music, Effect, Pictures };
    /// `Before`: it starts too close before `at`; `After`: it ends too close after `at`; `Neither`: both pieces
    /// are long enough, but its list has no room for another clip.
    enum class Piece : std::uint8_t { Before, After, Neither };
    Track track = Track::Layer;
    std::string id;
    double at = 0;
    Piece piece = Piece::Before;

    bool operator==(const Holder&) const = default;
};

/// What keeps `cut_span` from cutting [start, end]: the first layer, music clip or effect clip left across an end
/// of the span once the clips there are trimmed or split. None when nothing does.
[[nodiscard]] std::optional<Holder> holder(const Tracks& tracks, const side::IdMaker& new_id, double start, double end,
                                           double fps);

/// What cutting several spans made: the tracks with every span cut out, or what holds the first span that could not
/// be cut (and then nothing is cut); neither when nothing changes.
struct Cut {
    std::optional<Tracks> tracks;
    std::optional<Holder> held;
};

/// Every span (cleaned with `frame_spans`, then each end that lies within a frame of an edge of a cut of the main
/// track moved to that edge) cut out, the last first; nothing when one of them can't be cut. The main track loses
/// each span as every other track does, or nothing is cut.
[[nodiscard]] Cut cut_spans(const Tracks& tracks, const std::vector<Span>& spans, const side::IdMaker& new_id,
                            double fps);

}  // namespace kavro_core::edits::span_cut
