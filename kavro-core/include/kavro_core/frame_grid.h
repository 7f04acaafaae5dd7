// The frame grid of a project: where times snap to at a frame rate, and the "at least one frame" test every split
// makes. One home for both, so that the editor's buttons and the edits they run always agree.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavro_core::frame_grid {

/// Tolerance of the "at least one frame" test: a nanosecond below a whole frame, so that a length of exactly
/// one frame that the grid's rounding left a hair short still counts.
inline constexpr double FRAME_TOLERANCE = 0.000000001;

/// The frame rate a project without a usable one (zero, negative, not a number or infinite) is shown and edited at.
inline constexpr double DEFAULT_RATE = 30;

/// `fps` when it is a usable frame rate (finite and above zero), otherwise `DEFAULT_RATE`.
[[nodiscard]] inline double usable_rate(double fps) { return fps > 0 && std::isfinite(fps) ? fps : DEFAULT_RATE; }

/// The number of whole frames nearest to `t` seconds at `fps`: floor(t·fps + 0.5).
[[nodiscard]] inline double frames(double t, double fps) { return std::floor(t * fps + 0.5); }

/// The time on the frame grid nearest to `t`: floor(t·fps + 0.5) / fps.
[[nodiscard]] inline double snap(double t, double fps) { return frames(t, fps) / fps; }

/// The number of the frame on screen at `t` seconds at `fps`: the last frame starting at or before `t` (a
/// microframe of slack keeps a time stored from n / fps on frame n), floor(t·fps + 0.000001).
[[nodiscard]] inline double shown(double t, double fps) { return std::floor(t * fps + 0.000001); }

/// The start of the frame on screen at `t`: `shown(t, fps) / fps`. Something added "at the playhead" starts here,
/// so that it covers the frame the person sees.
[[nodiscard]] inline double shown_start(double t, double fps) { return shown(t, fps) / fps; }

/// Frame numbers are kept well inside the 64-bit range so that differences and sums of them cannot overflow, even
/// for absurd stored times.
inline constexpr double FRAME_LIMIT = 2305843009213693952.0;  // 2^61

/// `frames` as a frame number, saturated at ±FRAME_LIMIT; NaN counts as frame 0.
[[nodiscard]] inline std::int64_t frame_index(double t, double fps) {
    const double f = frames(t, fps);
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::clamp(f, -FRAME_LIMIT, FRAME_LIMIT));
}

/// The number of frames of a project `duration` seconds long: ceil(duration·fps − 0.000001), and 0 when that is
/// negative (or not a number).
[[nodiscard]] inline std::int64_t frame_count(double duration, double fps) {
    const double f = std::ceil(fps * duration - 0.000001);
    if (!(f > 0)) return 0;
    return static_cast<std::int64_t>(std::min(f, FRAME_LIMIT));
}

/// At least one frame at `fps` lies from `from` to `to`. False when any argument is not a number.
[[nodiscard]] inline bool at_least_a_frame(double from, double to, double fps) {
    return to - from >= 1 / fps - FRAME_TOLERANCE;
}

/// A split of the span [start, end] at the grid time `t` leaves at least a frame on each side. False when any
/// argument is not a number.
[[nodiscard]] inline bool frame_each_side(double start, double end, double t, double fps) {
    return at_least_a_frame(start, t, fps) && at_least_a_frame(t, end, fps);
}

}  // namespace kavro_core::frame_grid
