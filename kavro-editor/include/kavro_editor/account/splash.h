#pragma once
// The mascot's short scripted performance on the splash at start-up: timed cues applied to a face on a fixed
// 60 Hz clock, so a late frame catches up tick by tick and every cue fires on the tick where it falls.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavro_editor/account/face.h"

namespace kavro_editor::account::splash {

enum class CueKind : std::uint8_t { SetMood = 0, Sleep = 1, ShutEyes = 2, Peek = 3, Shake = 4, Hop = 5 };

/// One timed change of the face: at `time` seconds of the splash.
struct Cue {
    float time = 0;
    CueKind kind = CueKind::SetMood;
    std::uint8_t value = 0;
    bool operator==(const Cue&) const = default;
};

/// The intro's length and the whole splash's, in seconds.
struct Lengths {
    float intro = 0;
    float total = 0;
    bool operator==(const Lengths&) const = default;
};

struct Timeline {
    std::vector<Cue> cues;
    Lengths lengths;
};

/// The cues and lengths of the first-run reel (`short_` false) or of a short variant: kind 0 a blink, 1 a peek,
/// 2 a hop, 3 and above a puzzled shake.
[[nodiscard]] Timeline timeline(bool short_, std::uint8_t kind);
/// A short variant's kind from the wall clock: the low two bits of its seconds XOR nanoseconds (0 before 1970).
[[nodiscard]] std::uint8_t kind_now();

struct SplashFace {
    std::vector<Cue> cues;
    Lengths lengths;
    face::Face face;
    /// Splash time reached by the last tick, and the 1/60 s ticks taken.
    double clock = 0;
    std::uint64_t ticks = 0;
    /// The next cue to fire.
    std::size_t next = 0;

    /// Advances the splash to `now` (seconds since it started); an earlier time does nothing.
    void play(double now);
};

/// The splash face of a timeline, its face drawn in from splash time 0 over the intro.
[[nodiscard]] SplashFace splash_face(bool short_, std::uint8_t kind);

}  // namespace kavro_editor::account::splash
