// A new picture or piece of footage put on a main-track cut: where in the footage the cut starts and which slow
// zoom and pan a still picture gets. The draws come from the mulberry32 generator seeded by the call, so the same
// call always gives the same result.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavro_core::edits::visuals {

/// Zoom of the zoomed end of a still picture's motion.
inline constexpr double ZOOM = 1.12;
/// Largest random footage offset, in seconds.
inline constexpr double MAX_RANDOM_OFFSET = 4;

/// The cut at `index` showing `visual` (none clears it), marked "chosen", without "weakReason", "replaced" and
/// "gap"; the draws are seeded by the index and the whole part of `variation`. Unchanged when the index is out of
/// range or the visual has the same id as the cut's.
[[nodiscard]] lists::List<model::Item> replace_visual(const lists::List<model::Item>& cuts, std::size_t index,
                                                      std::optional<model::Visual> visual, double variation);

/// The cut showing `visual`: footage gets an offset (`clip_offset_for`) and the neutral motion; a still picture a
/// motion aimed at its focus box, the previous picture's motion, or a fresh one.
[[nodiscard]] model::Item place_visual(model::Item cut, std::optional<model::Visual> visual, std::uint32_t& state);

/// The footage offset for a cut of `length` seconds: centred on the picture check's best frame when known, else
/// random within the footage (at most 4 s), keeping 0.6 s to its end.
[[nodiscard]] double clip_offset_for(const model::Visual& visual, std::uint32_t& state, double length);

/// A fresh motion for a still picture: zoom in (60 %) or out, and a random pan.
[[nodiscard]] json::Object pick_image_motion(std::uint32_t& state);

/// The time of frame `frame` (counted from 1) of the picture check's frame times; none when there is no number
/// there.
[[nodiscard]] std::optional<double> best_time_of(const json::Value& times, double frame);

}  // namespace kavro_core::edits::visuals
