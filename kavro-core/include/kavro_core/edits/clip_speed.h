// How fast footage plays: constant speeds, named speed curves and the pitch flag of main-track cuts and clip
// layers, and a cut's source start. Around every change the clip's keyframes stay on the source frames they were
// set on, its length is fitted to the source it plays, and layers keep clear of each other.
//
// Every operation reads the list it is given and returns a new one, equal to it when nothing applies (an index
// or id not found, a clip that is not footage, a speed or start that is not a finite number, no change).
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kavro_core::edits::clip_speed {

/// Shortest clip layer a speed change leaves, in seconds (a cut keeps 1/30 s).
inline constexpr double MIN_LAYER_SECONDS = 0.05;

/// Whether a changed cut takes a new length and the track is laid out again (a packed own-footage track), or
/// keeps its place and length and only its source start is fitted.
enum class Timing { OwnTrack, Fixed };

/// Whether a layer's new end may pass the latest end the caller gives.
enum class End { Bounded, Free };

/// The key is set: present and not null, false, the number 0 or the empty text.
[[nodiscard]] bool has(const json::Kept& kept, std::string_view key);

/// A layer showing footage: a video visual that is no graphic, without "lyricText".
[[nodiscard]] bool is_clip_layer(const kavro_core::overlays::Overlay& layer);

/// The built-in curve of exactly that name, or none.
[[nodiscard]] std::optional<speed::SpeedCurve> curve_preset(std::string_view name);

/// {"name", "points": [[position, speed], …]}, whole numbers written as integers.
[[nodiscard]] json::Object curve_value(const speed::SpeedCurve& curve);

/// The curve's mean speed over the clip (trapezoids), clamped to 0.1 … 100 and rounded to hundredths; 1 when it
/// is not finite.
[[nodiscard]] double average_speed(const speed::SpeedCurve& curve);

/// Sets "curve" and, beside it, "speed" to the curve's mean; none removes both.
void with_curve(json::Kept& kept, const std::optional<speed::SpeedCurve>& curve);

/// The time from the new clip's start that shows the source frame the old clip shows `t` seconds after its start.
[[nodiscard]] double same_frame_at(const model::Shown& old_clip, const model::Shown& new_clip, double t);

/// The old clip's "keys" with every keyframe time moved so it shows the same source frame in the new clip; none
/// when the old clip has no keyframe object.
[[nodiscard]] std::optional<json::Object> keys_on_their_frames(const model::Shown& old_clip,
                                                               const model::Shown& new_clip);

/// A caller's speed as stored (`speed::stored_speed`).
using speed::stored_speed;

/// The cut at `index` at a constant `speed` (1 removes "speed", "curve" and "pitch").
/// On the own track the cut's new length is laid out through `lay` (see `own_track::laid_out_by`).
[[nodiscard]] lists::List<model::Item> set_speed(const lists::List<model::Item>& cuts, std::size_t index, Timing timing,
                                                 double speed, const own_track::LayOut& lay = {});

/// The cut at `index` with the preset `name` (none, or a name that is no preset, removes its curve); laid out as
/// `set_speed` lays it out.
[[nodiscard]] lists::List<model::Item> set_curve(const lists::List<model::Item>& cuts, std::size_t index,
                                                 std::optional<std::string_view> name, Timing timing,
                                                 const own_track::LayOut& lay = {});

/// The cut at `index` with its sound's pitch following its speed, or not.
[[nodiscard]] lists::List<model::Item> set_pitch(const lists::List<model::Item>& cuts, std::size_t index, bool on);

/// The cut at `index` playing its footage from `offset` seconds, kept so the footage lasts the cut with 0.6 s to
/// spare; its place and length stay.
[[nodiscard]] lists::List<model::Item> set_clip_start(const lists::List<model::Item>& cuts, std::size_t index,
                                                      double offset);

/// The cut at `index` fitted after an edit changed it from `old_cut`: the same footage at another rate plays the
/// same source seconds; other footage is kept within its media.
[[nodiscard]] lists::List<model::Item> fit_own_timing(const lists::List<model::Item>& cuts, std::size_t index,
                                                      const model::Item& old_cut);

/// The clip layer `id` at a constant `speed`, placed again: it plays the same source seconds, moves to a free
/// lane when it would run into the next layer, or stops at that layer when no lane is free.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> set_overlay_speed(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, End end, double speed,
    double latest_end);

/// The clip layer `id` with the preset `name` (none, or a name that is no preset, removes its curve), placed
/// again as `set_overlay_speed` places it; a preset turns "pitch" off.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> set_overlay_curve(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, std::optional<std::string_view> name,
    End end, double latest_end);

/// The clip layer `id` with its pitch following its speed, or not; turning it on at speed 1 without a curve
/// changes nothing.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> set_overlay_pitch(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, bool on);

}  // namespace kavro_core::edits::clip_speed
