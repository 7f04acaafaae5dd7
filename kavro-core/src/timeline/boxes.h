// Box rules shared by the layer boxes and the main track of the timeline scene.
#pragma once

#include "kavro_core/timeline/scene.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kavro_core::timeline::scene::detail {

/// x of a time, content pixels.
[[nodiscard]] inline double x_of(double t, double scale) { return LEFT_PX + t * scale; }

/// Width of a clip box: max(length × scale - 1, 1).
[[nodiscard]] inline double box_width(double length, double scale) { return std::max(length * scale - 1, 1.0); }

/// Width of a script line or caption box: max(length × scale - 2, 3).
[[nodiscard]] inline double line_width(double length, double scale) { return std::max(length * scale - 2, 3.0); }

/// Boxes narrower than this are drawn as slivers.
inline constexpr double NARROW_PX = 6;

/// "{length to one decimal}s" on boxes at least 38 pixels wide.
[[nodiscard]] std::optional<std::string> length_text(double length, double width);

/// The length as "hh:mm:ss:ff", counting whole frames at the rounded frame rate.
[[nodiscard]] std::string timecode(double length, double fps);

/// The visual's "thumbnailUrl" text.
[[nodiscard]] std::optional<std::string> thumb_of(const model::Visual* visual);

/// 24 samples of the clip's speed curve, on footage boxes at least 24 pixels wide with a curve.
[[nodiscard]] std::optional<std::vector<double>> speed_samples(const model::Shown& clip, double width);

/// The waveform of the clip's own sound, unless the clip is not footage, is off, has no sound settings, sits
/// on a muted row or is silent.
[[nodiscard]] std::optional<WaveDraw> wave_of(const SceneInput& input, const model::Shown& clip, TrackId row);

/// The boxes and joins of the visible cuts [first, last) of the main track, closed compound clips folded.
void add_main_track(Scene& scene, const SceneInput& input, double scale, std::size_t first, std::size_t last);

}  // namespace kavro_core::timeline::scene::detail
