// The beats of a music clip as the clip tools see them: the tempo of a list of beat times, whether the playhead
// sits on a beat or a mark, and toggling a mark set by hand.
#pragma once

#include <optional>
#include <span>

#include "kavro_core/music.h"

namespace kavro_core::sound::beats {

/// How near (seconds) the playhead must be to a beat or mark to sit on it: one frame at 30 fps.
inline constexpr double NEAR = 1.0 / 30 + 1e-9;
/// Marks a clip holds at most.
inline constexpr std::size_t MAX_MARKS = 4000;

/// The beat or mark the playhead sits on, at its time in the track's own time.
struct NearBeat {
    enum class Kind { Mark, Beat };
    Kind kind = Kind::Mark;
    double at = 0;
    bool operator==(const NearBeat&) const = default;
};

/// The tempo, beats per minute as a whole number, from the median (upper for an even count) of the intervals
/// between neighbouring times; none for fewer than two times or a median that is not above 0.
[[nodiscard]] std::optional<double> bpm_of(std::span<const double> times);

/// The mark (first) or counted detected beat within NEAR of timeline time `t` on `clip`, the nearest of each
/// (the first on a tie).
[[nodiscard]] std::optional<NearBeat> beat_near(const music::MusicClip& clip, double t);

/// `clip` with the beat at timeline time `t` toggled: the mark or beat the playhead sits on taken away (a list left
/// empty goes), else a mark added there (rounded to 1 µs, kept sorted). None outside the clip, or for a mark to add
/// while MAX_MARKS are held.
[[nodiscard]] std::optional<music::MusicClip> mark_beat_at(const music::MusicClip& clip, double t);

}  // namespace kavro_core::sound::beats
