// Spans of time cut out of every track at once, the tracks closing up behind them.
#pragma once

#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/effects.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <optional>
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

/// The spans with ends that are not finite dropped, each end at least 0 and snapped to the frame grid of `fps`,
/// spans under a frame dropped, sorted by start and merged where they meet or overlap.
[[nodiscard]] std::vector<Span> frame_spans(const std::vector<Span>& spans, double fps);

/// The tracks with [start, end] cut out: every clip split at both ends (second pieces take ids from `new_id`:
/// "ov", "music" or "fx"), the pieces inside removed, the main track closed up, and every later clip and marker
/// moved earlier by the span's length. None when the span is empty, nothing changes, or a layer, music clip or
/// effect clip across an end of the span cannot be split there (a piece too short, a full list): closing up would
/// lay it over its neighbours.
[[nodiscard]] std::optional<Tracks> cut_span(const Tracks& tracks, const side::IdMaker& new_id, double start,
                                             double end, double fps);

/// Every span (cleaned with `frame_spans`) cut out, the last first. None when nothing changes.
[[nodiscard]] std::optional<Tracks> cut_spans(const Tracks& tracks, const std::vector<Span>& spans,
                                              const side::IdMaker& new_id, double fps);

}  // namespace kavro_core::edits::span_cut
