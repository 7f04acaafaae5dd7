/*
 * Scripts the face of the splash as a list of timed cues and plays it back against a clock.
 * splash_face builds the script and the face for one of the variants, with kind_now as a source
 * for the variant number. After that, play is called with the current time; it moves the face
 * forward in small steps and fires the cues as they fall due.
 */
#include "kavro_editor/account/splash.h"

#include <chrono>

namespace kavro_editor::account::splash {

namespace {

// Cues carry one byte as their value, so a mood is packed here and cast back in fire.
constexpr std::uint8_t mood(Mood m) { return static_cast<std::uint8_t>(m); }

void fire(face::Face& f, const Cue& cue) {
    switch (cue.kind) {
        case CueKind::SetMood:
            f.set_mood(static_cast<Mood>(cue.value));
            break;
        case CueKind::Sleep:
            if (cue.value != 0) {
                f.act = Act::Asleep;
            } else {
                // Waking also opens the eyes, ends any peek and centres the look, so nothing from
                // before the sleep carries over into the next cue.
                f.act = Act::Idle;
                f.eyes_shut = f.peeking = false;
                f.look_target = {0, 0};
            }
            break;
        case CueKind::ShutEyes:
            f.eyes_shut = cue.value != 0;
            break;
        case CueKind::Peek:
            f.peeking = cue.value != 0;
            break;
        // Gestures start at their cue's own time, not the tick's.
        case CueKind::Shake:
            f.shake_at = cue.time;
            break;
        case CueKind::Hop:
            f.hop_at = cue.time;
            break;
    }
}

}  // namespace

// Cues must be listed in rising time, because play stops at the first one that isn't due. Those
// with equal times fire in list order: at 2.36 the face wakes first and then turns happy. The long
// script ignores `kind`.
Timeline timeline(bool short_, std::uint8_t kind) {
    using K = CueKind;
    if (!short_) {
        return {{{1.25f, K::SetMood, mood(Mood::Surprised)},
                 {1.62f, K::SetMood, mood(Mood::Puzzled)},
                 {1.64f, K::Shake, 0},
                 {2.0f, K::SetMood, mood(Mood::Neutral)},
                 {2.0f, K::Sleep, 1},
                 {2.36f, K::Sleep, 0},
                 {2.36f, K::SetMood, mood(Mood::Happy)},
                 {2.4f, K::Hop, 0}},
                {1.25f, 2.9f}};
    }
    const Lengths lengths{1.3f, 2.1f};
    switch (kind) {
        case 0:
            return {{{1.32f, K::SetMood, mood(Mood::Surprised)},
                     {1.58f, K::ShutEyes, 1},
                     {1.7f, K::ShutEyes, 0},
                     {1.74f, K::SetMood, mood(Mood::Happy)}},
                    lengths};
        case 1:
            return {{{1.34f, K::ShutEyes, 1}, {1.42f, K::Peek, 1}, {1.72f, K::Peek, 0}, {1.72f, K::ShutEyes, 0}},
                    lengths};
        case 2:
            return {{{1.36f, K::Hop, 0}}, lengths};
        // Takes 3 and any higher number, so every `kind` has a script.
        default:
            return {{{1.32f, K::SetMood, mood(Mood::Puzzled)},
                     {1.34f, K::Shake, 0},
                     {1.68f, K::SetMood, mood(Mood::Happy)}},
                    lengths};
    }
}

std::uint8_t kind_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 would give negative counts, so it gets variant 0.
    if (since.count() < 0) return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    // Mixes the low two bits of the seconds and the nanoseconds into 0 to 3: bits 10 and 01 give
    // 3. Where the clock ticks in microseconds, the nanoseconds are a multiple of 1000 and their
    // low two bits are 0, so the second alone decides.
    return static_cast<std::uint8_t>(
        (static_cast<std::uint64_t>(seconds.count()) ^ static_cast<std::uint64_t>(nanos.count())) & 3u);
}

// Steps on every sixtieth of a second up to `now`, then once more at `now` itself if it lies
// between ticks: from 0 to 0.04 it stops at 1/60, 2/60 and 0.04. Tick times come from the count,
// not from repeated adding, so rounding doesn't build up. A `now` at or before the clock does
// nothing.
void SplashFace::play(double now) {
    while (clock < now) {
        const double a = static_cast<double>(ticks + 1) / 60;
        if (now >= a) {
            ++ticks;
            clock = a;
        } else {
            clock = now;
        }
        while (next < cues.size() && cues[next].time <= clock) fire(face, cues[next++]);
        // Runs after the due cues, so the step already sees the moods and gestures they set.
        face.step(clock);
    }
}

SplashFace splash_face(bool short_, std::uint8_t kind) {
    Timeline t = timeline(short_, kind);
    SplashFace s;
    s.cues = std::move(t.cues);
    s.lengths = t.lengths;
    // The face gets the same intro length that the script carries, which keeps the two in step.
    s.face = face::drawn_in(0, t.lengths.intro);
    return s;
}

}  // namespace kavro_editor::account::splash
