// The frame grid of a project: where times snap to at a frame rate, how many frames a span holds, which sound
// samples a frame carries, how a frame number reads on a clock, and the "at least one frame" test every split
// makes. One home for all of them, so that the editor, the renderer and the export always agree on a frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kavro_core::frame_grid {

/// Tolerance of the "at least one frame" test: a nanosecond below a whole frame, so that a length of exactly
/// one frame that the grid's rounding left a hair short still counts.
inline constexpr double FRAME_TOLERANCE = 0.000000001;

/// Stored times are kept to the microsecond while frame times are exact fractions: a stored time and a frame time,
/// or two stored times, this close are the same time. Each rounding moves a time by half a microsecond at most, and a
/// time worked out from two stored ones by a microsecond; the shortest span the editor makes is a frame.
inline constexpr double TIME_TOLERANCE = 0.000002;

/// The frame rate a project without a usable one (zero, negative, not a number or infinite) is shown and edited at.
inline constexpr double DEFAULT_RATE = 30;

/// `fps` when it is a usable frame rate (finite and above zero), otherwise `DEFAULT_RATE`.
[[nodiscard]] inline double usable_rate(double fps) { return fps > 0 && std::isfinite(fps) ? fps : DEFAULT_RATE; }

/// The number of whole frames nearest to `t` seconds at `fps`: floor(t·fps + 0.5).
[[nodiscard]] inline double frames(double t, double fps) { return std::floor(t * fps + 0.5); }

/// The time on the frame grid nearest to `t`: floor(t·fps + 0.5) / fps.
[[nodiscard]] inline double snap(double t, double fps) { return frames(t, fps) / fps; }

/// The number of the frame on screen at `t` seconds at `fps`: the last frame starting at or before `t`, a time
/// within `TIME_TOLERANCE` before a frame's start (at most a thousandth of a frame) counting as that start. Times are
/// stored to the microsecond, so a time stored from n / fps (181 / 30 kept as 6.033333) is on frame n again.
[[nodiscard]] inline double shown(double t, double fps) {
    return std::floor(t * fps + std::min(TIME_TOLERANCE * fps, 0.001));
}

/// The start of the frame on screen at `t`: `shown(t, fps) / fps`. Something added "at the playhead" starts here,
/// so that it covers the frame the person sees.
[[nodiscard]] inline double shown_start(double t, double fps) { return shown(t, fps) / fps; }

/// The number of the first frame starting at or after `t` at `fps`, a time within `TIME_TOLERANCE` past a frame's
/// start counting as that start: the first frame a clip starting at `t` is on screen in (a cut at 3.18 s at 30 fps,
/// 95.4 frames in, shows first in frame 96; one at 181 / 30 kept as 6.033333, in frame 181).
[[nodiscard]] inline double first_from(double t, double fps) {
    return std::ceil(t * fps - std::min(TIME_TOLERANCE * fps, 0.001));
}

/// The start of `first_from(t, fps)`: where the playhead goes to stand on a cut starting at `t`.
[[nodiscard]] inline double first_start_from(double t, double fps) { return first_from(t, fps) / fps; }

/// Frame numbers are kept well inside the 64-bit range so that differences and sums of them cannot overflow, even
/// for absurd stored times.
inline constexpr double FRAME_LIMIT = 2305843009213693952.0;  // 2^61

/// A frame position as a frame number, saturated at ±FRAME_LIMIT; NaN counts as frame 0.
[[nodiscard]] inline std::int64_t saturated(double f) {
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::clamp(f, -FRAME_LIMIT, FRAME_LIMIT));
}

/// `frames` as a frame number, saturated at ±FRAME_LIMIT; NaN counts as frame 0.
[[nodiscard]] inline std::int64_t frame_index(double t, double fps) { return saturated(frames(t, fps)); }

/// `shown` as a frame number, saturated at ±FRAME_LIMIT; NaN counts as frame 0.
[[nodiscard]] inline std::int64_t shown_index(double t, double fps) { return saturated(shown(t, fps)); }

/// The number of frames of a project `duration` seconds long: the frames before its end, which lies on the frame
/// nearest to it, floor(duration·fps + 0.5), exactly as a clip ending there stops; 0 when that is negative (or not
/// a number). The end is exclusive: a project of 12 s at 30 fps has frames 0 … 359, and a tail shorter than half a
/// frame (a sound or a layer that runs a hair past the last clip) adds no frame that nothing would cover.
[[nodiscard]] inline std::int64_t frame_count(double duration, double fps) {
    const double f = frames(duration, fps);
    if (!(f > 0)) return 0;
    return static_cast<std::int64_t>(std::min(f, FRAME_LIMIT));
}

/// Where a project `duration` seconds long ends on the frame grid: `frame_count / fps`, the length a clock shows.
[[nodiscard]] inline double end_time(double duration, double fps) {
    return static_cast<double>(frame_count(duration, fps)) / fps;
}

/// The last frame of a project `duration` seconds long: `frame_count − 1`, and frame 0 for an empty project.
[[nodiscard]] inline std::int64_t last_frame(double duration, double fps) {
    return std::max<std::int64_t>(frame_count(duration, fps), 1) - 1;
}

/// The number of the frame a player shows at `t` seconds in a project `duration` seconds long at `fps`: the frame on
/// screen (`shown`), never before frame 0 nor past the last frame, so at the project's end its last frame. A rate
/// that is not usable counts as `DEFAULT_RATE`; a time or a length that is not a finite number above 0 counts as 0.
[[nodiscard]] inline std::int64_t player_frame(double t, double fps, double duration) {
    const double rate = usable_rate(fps);
    const double at = std::isfinite(t) && t > 0 ? t : 0;
    const double len = std::isfinite(duration) && duration > 0 ? duration : 0;
    // Both saturate on the grid's limit, so that an absurd rate or length cannot overflow a frame number.
    const std::int64_t last = last_frame(len, rate);
    const double n = shown(at, rate);
    return n >= static_cast<double>(last) ? last : static_cast<std::int64_t>(n);
}

/// The start of `player_frame` in seconds. Whatever is added "at the playhead" starts here, so that it covers the
/// frame the person sees: at the project's end that of its last frame.
[[nodiscard]] inline double player_frame_start(double t, double fps, double duration) {
    return static_cast<double>(player_frame(t, fps, duration)) / usable_rate(fps);
}

/// The start of the frame `count` frames after the one a player shows at `t` (before it for a negative count), kept
/// between frame 0 and the last frame: a key stepping by frames moves the frame on screen by that many, from wherever
/// the playhead is (at the project's end, from its last frame). Rates, times and lengths count as `player_frame`
/// counts them.
[[nodiscard]] inline double player_step(double t, std::int64_t count, double fps, double duration) {
    const double rate = usable_rate(fps);
    const double len = std::isfinite(duration) && duration > 0 ? duration : 0;
    const std::int64_t at = player_frame(t, rate, len);
    // Clamped as a step, so that no count can overflow the frame number.
    const std::int64_t to = at + std::clamp(count, -at, last_frame(len, rate) - at);
    return static_cast<double>(to) / rate;
}

/// The number of frames a copy of a clip `length` seconds long is made of: the whole number nearest to
/// length·fps, at least one (also for a length or rate that is not a number).
[[nodiscard]] inline std::int64_t copy_frames(double length, double fps) {
    return std::max<std::int64_t>(frame_index(length, fps), 1);
}

/// The first sound sample of frame `frame` at `fps`, at `rate` samples a second: round(frame / fps · rate), and 0
/// for frames before the start (or a rate that is not a number). Frame k's sound is samples
/// [first_sample(k), first_sample(k + 1)), so consecutive frames share no sample and miss none.
[[nodiscard]] inline std::size_t first_sample(std::int64_t frame, double fps, double rate) {
    const double s = std::round(static_cast<double>(frame) / fps * rate);
    if (!(s > 0)) return 0;
    return static_cast<std::size_t>(std::min(s, FRAME_LIMIT));
}

/// The whole frames a second a clock counts at: `fps` rounded (halves away from zero), from 1 to FRAME_LIMIT; NaN
/// counts as 1.
[[nodiscard]] inline double whole_rate(double fps) {
    const double r = std::round(fps);
    return r >= 1 ? std::min(r, FRAME_LIMIT) : 1;
}

/// A frame number on a clock: whole seconds and the frame inside the second.
struct Clock {
    std::int64_t seconds = 0;
    std::int64_t frame = 0;  ///< 0 … whole_rate − 1
};

/// Frame number `frame` of a clock counting `whole_rate(fps)` frames a second. Frames before the start count
/// back from the second before (frame −1 at 30 is second −1, frame 29).
[[nodiscard]] inline Clock clock_of(std::int64_t frame, double fps) {
    const auto r = static_cast<std::int64_t>(whole_rate(fps));
    std::int64_t s = frame / r;
    if (frame % r != 0 && frame < 0) --s;
    return {s, frame - s * r};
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
