// Clip speed and speed curves: how fast a video clip plays its source, read from the clip's kept "speed",
// "curve" and "pitch", and the timing answers built on them.
//
// Only footage plays at another speed: on a clip that is not `is_clip()` (a picture, a graphic, a gap) the
// settings are ignored and the clip runs at speed 1. Nothing here fails: a missing, mistyped or malformed
// setting falls back to normal speed.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/sound/mix.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_core::speed {

// ---- Speed curves -----------------------------------------------------------------------------

/// One point of a speed curve.
struct CurvePoint {
    double position = 0;  ///< fraction of the clip's timeline length, 0 to 1
    double speed = 1;     ///< source seconds per timeline second at that position

    bool operator==(const CurvePoint&) const = default;
};

/// A named speed profile over a clip's length. Every curve handed out here has 2 to 12 points, positions
/// strictly increasing from exactly 0 to exactly 1, and speeds within 0.25 to 4.
struct SpeedCurve {
    std::string name;  ///< the preset it stems from: "montage", "hero", "bullet", "jumpCut", "flashIn", "flashOut"
    std::vector<CurvePoint> points;

    bool operator==(const SpeedCurve&) const = default;
};

inline constexpr std::size_t MIN_CURVE_POINTS = 2;
inline constexpr std::size_t MAX_CURVE_POINTS = 12;
inline constexpr double MIN_CURVE_SPEED = 0.25;
inline constexpr double MAX_CURVE_SPEED = 4;
/// Bounds of a clip's constant "speed".
inline constexpr double MIN_SPEED = 0.1;
inline constexpr double MAX_SPEED = 100;
/// A speed as the program stores and plays it: clamped to `MIN_SPEED` … `MAX_SPEED` and rounded half up to
/// hundredths. Every reader and writer of a clip's "speed" goes through it, so a value mended on opening shows the
/// footage the player then plays.
[[nodiscard]] double stored_speed(double speed);
/// A cut's source span must end this many seconds before the end of its media (`start_room`).
inline constexpr double MEDIA_END_MARGIN = 0.6;
/// Timeline length of one `curve_pieces` piece, about.
inline constexpr double CURVE_PIECE_SECONDS = 0.1;
/// `curve_pieces` gives no pieces for a clip that would need more than this (a corrupt length).
inline constexpr std::size_t MAX_CURVE_PIECES = 1'000'000;

/// The six built-in curves, in index order: "montage", "hero", "bullet", "jumpCut", "flashIn", "flashOut".
/// Built on first use, then never changed; safe from any thread.
[[nodiscard]] const std::array<SpeedCurve, 6>& curve_presets();

/// Reads a stored "curve": accepts only a well-formed curve (a preset's name, 2 to 12 [position, speed]
/// number pairs, positions strictly increasing from exactly 0 to exactly 1) and clamps its speeds to
/// 0.25 to 4. Anything else gives none.
[[nodiscard]] std::optional<SpeedCurve> clean_curve(const json::Value& v);

/// The JSON form {"name": …, "points": [[position, speed], …]}; both numbers of a point are written as
/// floating-point numbers (2.0, not 2).
[[nodiscard]] json::Object write_curve(const SpeedCurve& curve);

/// The curve's speed at a position: the first point's speed at or before 0, linear between points, the last
/// point's speed beyond the last position.
[[nodiscard]] double speed_at(const SpeedCurve& curve, double position);

/// Area under the curve's speed from position 0 to `x`, extended flat beyond both ends (negative for x < 0).
/// For a clip of length L, L × curve_area(t / L) source seconds play in its first t seconds.
[[nodiscard]] double curve_area(const SpeedCurve& curve, double x);

/// The curves of the two halves of a clip split at position `x` (split time / clip length), the earlier half
/// first. Both keep the curve's name.
[[nodiscard]] std::pair<SpeedCurve, SpeedCurve> split_curve(const SpeedCurve& curve, double x);

/// `n` speeds at evenly spaced positions from 0 to 1, relative to the largest, rounded to thousandths; the
/// shape drawn over a clip. n = 0 gives an empty list.
[[nodiscard]] std::vector<double> curve_samples(const SpeedCurve& curve, std::size_t n);

// ---- Timing of a clip -------------------------------------------------------------------------
// Called per frame and per clip: none of these allocates except `curve_of` and `curve_pieces`.
// Any cut or layer is passed as `shown(item)`.

/// Source seconds, counted from the clip's video offset, played `t` seconds after the clip's timeline start.
/// `t` is not clamped: before 0 or past the clip's end the answer extrapolates.
[[nodiscard]] double clip_offset_at(const model::Shown& clip, double t);

/// The inverse of `clip_offset_at` within the clip: the seconds after the clip's timeline start by which `source`
/// seconds from its video offset have played; 0 for none, the clip's length when the whole clip plays no more.
[[nodiscard]] double clip_time_at(const model::Shown& clip, double source);

/// Mean rate over the whole clip: source length = timeline length × rate_of.
[[nodiscard]] double rate_of(const model::Shown& clip);

/// The constant "speed" alone, clamped to 0.1 to 100 and rounded to hundredths; 1 when unset or when the
/// clip is not footage. Ignores any curve.
[[nodiscard]] double speed_of(const model::Shown& clip);

/// The clip's cleaned "curve"; none when the clip is not footage, has none, or it does not clean.
[[nodiscard]] std::optional<SpeedCurve> curve_of(const model::Shown& clip);

/// The "name" text of a clip's kept "curve" object as stored, whether the curve cleans or not; none when there is
/// no such object or name.
[[nodiscard]] std::optional<std::string_view> stored_curve_name(const json::Object& clip_extra);

/// Whether a clip's kept keys ask for a speed other than 1×, cleaned or not: a "curve" other than null, or a
/// numeric "speed" other than 1.
[[nodiscard]] bool asks_other_speed(const json::Object& clip_extra);

/// The largest video offset the cut may take so that its source span still ends `MEDIA_END_MARGIN` seconds
/// before the end of its media; 0 when the media length is unknown.
[[nodiscard]] double start_room(const model::Item& cut);

/// Timeline seconds at the clip's end that run past the end of its source media (its last frame is held).
[[nodiscard]] double hold_seconds(const model::Shown& clip);

/// The clip cut into pieces of about 0.1 s, each with its source offset and mean rate; empty unless the
/// clip is footage with a curve that cleans and a positive length.
[[nodiscard]] std::vector<sound::mix::CurvePiece> curve_pieces(const model::Shown& clip);

/// The clip's "pitch" is the JSON value true: its sound's pitch follows its speed instead of being kept.
[[nodiscard]] bool pitch_flag(const model::Shown& clip);

/// The clip's sound changes pitch with its constant speed: "pitch" is the JSON value true and the speed is
/// not 1 and within 0.25 to 4.
[[nodiscard]] bool changes_pitch(const model::Shown& clip);

}  // namespace kavro_core::speed
