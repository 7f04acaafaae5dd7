#pragma once
// The mascot's moods and acts, and the account clock's "never", shared by the face and the account state.

#include <cstdint>

namespace kavro_editor::account {

/// The mascot's mood.
enum class Mood : std::uint8_t { Happy = 0, Neutral, Puzzled, Surprised, Sad };
/// Timed face changes: 0–4 set the mood, `LookAhead` and `LookAtHint` move the gaze.
enum class Reaction : std::uint8_t { Happy = 0, Neutral, Puzzled, Surprised, Sad, LookAhead, LookAtHint };
/// What the mascot does.
enum class Act : std::uint8_t { Idle, LookAround, Asleep, Dizzy };

/// Seconds of "never" on the account clock.
inline constexpr double NEVER = -1.7976931348623157e308;

}  // namespace kavro_editor::account
