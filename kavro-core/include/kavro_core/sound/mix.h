// The soundtrack mix: every sound clip placed on the prepared voiceover with its speed, speed curve, channel
// fill, sound chain, fades, volume and pan keys, music lowered under speech, and the sum soft-clipped.
#pragma once

#include "kavro_core/lines.h"
#include "kavro_core/sound/chain.h"
#include "kavro_core/sound/dsp.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kavro_core::sound::mix {

/// One short piece of a clip that plays along a speed curve; the mix resamples the clip's sound piece by piece.
struct CurvePiece {
    double start = 0;          ///< seconds since the clip's timeline start
    double end = 0;            ///< seconds since the clip's timeline start
    double source_offset = 0;  ///< source seconds played by `start`, counted from the clip's video offset
    double rate = 1;           ///< mean source seconds per timeline second over the piece

    bool operator==(const CurvePiece&) const = default;
};

/// A key of a volume or pan curve: (time in seconds of the mix timeline, value).
using Key = std::pair<double, double>;

/// Easing of the segment after a key: 0 linear, 1 ease in, 2 ease out, 3 ease in-out; others linear.
[[nodiscard]] double eased(std::uint8_t ease, double u);
/// The keys' value at `t`, eased per segment.
[[nodiscard]] double key_value(std::span<const Key> keys, std::span<const std::uint8_t> eases, double t);

/// One prepared clip of the soundtrack.
struct ClipMix {
    Channels samples;              ///< the clip's source sound from the start of the source, at the mix rate
    std::vector<Key> volume_keys;  ///< (time, dB), ascending
    std::vector<std::uint8_t> volume_eases;
    std::vector<CurvePiece> pieces;  ///< empty without a speed curve
    chain::Chain chain;
    std::vector<Key> pan_keys;  ///< (time, -1 ... 1), ascending
    std::vector<std::uint8_t> pan_eases;
    double start = 0, end = 0;  ///< timeline seconds
    double offset = 0;          ///< source seconds heard at `start`
    double volume_db = 0;
    double fade_in = 0, fade_out = 0;  ///< seconds; 0 or less is no fade
    double duck_db = 0;                ///< ducking depth; 0 or less means 10 dB
    double speed = 0;                  ///< constant speed; not above 0, or exactly 1, means none
    double pan = 0;                    ///< -1 full left ... +1 full right
    bool duck = false;                 ///< lowered while speech is heard
    bool heard = false;                ///< its own sound counts as speech for the ducking of others
    bool heard_if_speech = false;      ///< with `heard`: only where it sounds like speech (a video clip's sound)
    bool keep_pitch = false;           ///< a speed change keeps the pitch
    std::uint8_t fill = 2;             ///< 0 every channel the first, 1 every channel the second, 2 none
};

/// A span of speech in seconds.
using Range = std::pair<double, double>;

/// The spans where the words that are not cut are spoken, words under 0.35 s apart joined.
[[nodiscard]] std::vector<Range> speech_ranges(std::span<const lines::TimedWord> words);

/// A clip as the mix places it: its sound with speed, speed curve, channel fill and chain played in when it needs
/// that (else the clip's own sound), and the timeline time its prepared samples begin at. Borrows the clip.
struct PlacedClip {
    const ClipMix* original = nullptr;
    std::optional<ClipMix> prepared;
    double sample_start = 0;

    [[nodiscard]] const ClipMix& sound() const { return prepared ? *prepared : *original; }
    /// Whether it sounds anywhere in the mix.
    [[nodiscard]] bool audible() const;
};

/// Prepares a clip for a mix of `n` samples at `rate` Hz.
[[nodiscard]] PlacedClip place(const ClipMix& clip, std::uint32_t rate, std::size_t n);

/// What every sample of a mix depends on beyond the clips sounding there: the ducking curve (one value per 10 ms,
/// 1 away from speech) and whether the sum is soft-clipped (when any clip sounds).
struct Ducking {
    std::vector<double> curve;
    bool soft_clip = false;
    std::size_t first_step = 0;  ///< the 10 ms step of `curve`'s first value (0 for a whole mix)
};
/// The ducking of a mix of `n` samples: the speech plus, when some clip ducks, the sound of the clips heard.
[[nodiscard]] Ducking ducking(std::size_t n, std::uint32_t rate, std::span<const Range> speech,
                              std::span<const PlacedClip> placed);

/// Seconds of heard sound before and after a window that its ducking listens to: the activity detection's
/// envelope and hangover settle well within them.
inline constexpr double HEARD_LEAD = 2.0;

/// The ducking of samples [from, to) of a mix of `n` samples, its curve covering only the steps of that window.
/// `ducks`: some clip of the whole mix is lowered under heard sound and some clip is heard (clips outside the
/// window count); the heard sound comes from `placed` over `HEARD_LEAD` seconds around the window, so `placed` must
/// hold every clip sounding there. `soft_clip`: some clip of the whole mix sounds.
[[nodiscard]] Ducking ducking_window(std::size_t from, std::size_t to, std::size_t n, std::uint32_t rate,
                                     std::span<const Range> speech, std::span<const PlacedClip> placed, bool ducks,
                                     bool soft_clip);

/// The sound the ducking listens to, sample 0 first: the clips heard wherever they sound, and those heard only
/// where they sound like speech (`heard_if_speech`). Each stays empty until a clip of its kind adds to it.
struct Heard {
    std::vector<float> anywhere;
    std::vector<float> if_speech;
};

/// Adds the sound the ducking listens to — the clips heard and not lowered, each sample's clips in their order —
/// over samples [from, to) of a mix of `n` samples into `heard` (each part made as long as the mix when a clip
/// first adds to it). Clips that do not reach the span may be left out.
void add_heard(Heard& heard, std::size_t from, std::size_t to, std::size_t n, std::uint32_t rate,
               std::span<const PlacedClip> placed);
/// The ducking of a mix of `n` samples whose heard sound `add_heard` gathered over every sample: what `ducking`
/// gives when some clip ducks and some clip is heard. `soft_clip`: some clip of the mix sounds.
[[nodiscard]] Ducking ducking_of_heard(const Heard& heard, std::size_t n, std::uint32_t rate,
                                       std::span<const Range> speech, bool soft_clip);

/// The first sample of the 10 ms gain step sample `i` lies in. A span mixed by `mix_span` starts there.
[[nodiscard]] std::size_t step_start(std::size_t i, std::uint32_t rate);

/// Mixes samples [from, to) of `out` again: the base's samples (silence past its end) plus every audible placed
/// clip, in order, then soft-clipped, giving exactly the samples `mix_soundtrack` gives there. `from` must be a
/// `step_start`; clips that do not reach the span may be left out. Samples outside the span are not touched.
void mix_span(Channels& out, const Channels& base, std::uint32_t rate, const Ducking& ducking,
              std::span<const PlacedClip> placed, std::size_t from, std::size_t to);

/// Samples [origin, origin + length of `out`) of a mix of `n` samples into `out` (silence from `n` on): the
/// base's samples (the whole base; a mono base in every channel) plus every audible placed clip, in order, then
/// soft-clipped — what `mix_soundtrack` gives there when `ducking` covers the window. Clips that do not reach it may be
/// left out.
void mix_window(Channels& out, std::size_t origin, std::size_t n, const Channels& base, std::uint32_t rate,
                const Ducking& ducking, std::span<const PlacedClip> placed);

/// Mixes the clips onto the base at `rate` Hz; the result has the base's channel count and length.
[[nodiscard]] Channels mix_soundtrack(const Channels& base, std::uint32_t rate, std::span<const Range> speech,
                                      std::span<const ClipMix> clips);

/// The clip with its speed curve played into its samples (no pieces afterwards).
[[nodiscard]] ClipMix curved(ClipMix clip, double rate);
/// The clip with its constant speed played into its samples, resampled or time-stretched.
[[nodiscard]] ClipMix paced(ClipMix clip, double rate);
/// The clip with its channel fill and sound chain applied to its samples.
[[nodiscard]] ClipMix voiced(ClipMix clip, std::uint32_t rate);

}  // namespace kavro_core::sound::mix
