/*
 * Mixes clips over a base track with fades, pan, volume keys and ducking under speech. A clip
 * first goes through place, which bakes its speed curve, pace and voice effects into sound at
 * timeline speed and leaves plain clips as they are. The duck curve is then built, for the whole
 * mix or a window, from the speech ranges plus the activity of clips marked heard. The mixing
 * functions write the base, add the audible clips and soft-clip last. They look gains up in that
 * curve by 10 ms step, so it has to cover the samples being mixed.
 */
#include "kavro_core/sound/mix.h"

#include "kavro_core/sound/stretch.h"
#include "kavro_core/sound/voice_fx.h"

#include <vellumrig_audio_dsp/ducking.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace kavro_core::sound::mix {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Whole samples of `seconds` at `rate`, rounded half up and kept at or above 0 (and out of overflow).
std::size_t samples_floor(double seconds, double rate) {
    // At 48000, 0.0104 s is 499.2 samples and gives 499. A NaN fails the test below and gives 0.
    const double s = std::floor(rate * seconds + 0.5);
    return s > 0 ? static_cast<std::size_t>(std::min(s, 1e15)) : 0;
}

// Rounds halves away from zero. The clamp keeps the cast within range for huge or infinite times.
long long rounded(double x) {
    if (std::isnan(x)) return 0;
    return static_cast<long long>(std::round(std::clamp(x, -4e18, 4e18)));
}

// Zero, negative and NaN speeds count as natural speed, just like 1.
bool has_speed(double speed) { return speed > 0 && speed != 1; }

// A fill of 2 counts as no work, and voiced leaves that value behind once it has run.
bool needs_preparing(const ClipMix& c) {
    return !c.pieces.empty() || has_speed(c.speed) || !c.chain.empty() || c.fill != 2;
}

float sample_or_zero(const Channel& c, long long i) {
    return i >= 0 && static_cast<std::size_t>(i) < c.size() ? c[static_cast<std::size_t>(i)] : 0.0f;
}

// Expects ranges in order of start, since it looks at the last one alone. A gap under 0.35 s is
// bridged: 1.0–2.0 followed by 2.3–3.0 becomes 1.0–3.0, while a start at 2.4 opens a new range.
// Taking the larger end keeps a range nested in the previous one from shortening it.
void merge_into(std::vector<Range>& out, Range r) {
    if (!out.empty() && r.first - out.back().second < 0.35) {
        out.back().second = std::fmax(out.back().second, r.second);
    } else {
        out.push_back(r);
    }
}

// A total order is needed because a plain less-than on NaN starts would break the sort's ordering
// rule.
void sort_by_start(std::vector<Range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return std::strong_order(a.first, b.first) == std::strong_ordering::less;
    });
}

// Rebases a clip that starts before timeline 0 so that preparing it never computes sound nobody hears, and
// cuts its end to the mix's end. The original times stay with the caller for placement and fades.
ClipMix trimmed_for_preparing(ClipMix c, double mix_seconds) {
    if (c.start < 0 && std::isfinite(c.start)) {
        const double lead = -c.start;
        if (!c.pieces.empty()) {
            std::vector<CurvePiece> kept;
            for (CurvePiece p : c.pieces) {
                // Piece times count from the clip's start, so they move back by the lead. With a
                // lead of 2, a piece at 1–5 with rate 1.5 becomes -1–3; the second before 0 then
                // turns into 1.5 s of extra source offset and the piece runs 0–3.
                p.start -= lead;
                p.end -= lead;
                if (p.end <= 0) continue;
                if (p.start < 0) {
                    p.source_offset += -p.start * p.rate;
                    p.start = 0;
                }
                kept.push_back(p);
            }
            c.pieces = std::move(kept);
        } else {
            // The skipped lead is timeline time, while the offset is source time: 2 s at speed 1.5
            // skips 3 s of source.
            c.offset += lead * (has_speed(c.speed) ? c.speed : 1.0);
        }
        c.start = 0;
    }
    // One second past the mix is kept, and the end never falls before the start.
    if (c.end > mix_seconds + 1) c.end = std::max(mix_seconds + 1, c.start);
    return c;
}

// Gains for the first output channel and for the others.
struct PanGains {
    float first = 1, rest = 1;
};

PanGains pan_gains(double pan, std::size_t out_channels) {
    // Centre, mono output and NaN leave both gains at 1.
    if (pan == 0 || out_channels == 1 || std::isnan(pan)) return {};
    // Panning lowers the far side and never boosts the near one: a pan of 0.5 gives 0.5 for the
    // first channel and 1 for the rest.
    const double p = std::clamp(pan, -1.0, 1.0);
    return {static_cast<float>(std::min(1 - p, 1.0)), static_cast<float>(std::min(1 + p, 1.0))};
}

// The last 10 ms step of a mix of `n` samples.
std::size_t last_step_of(std::size_t n, double rate) {
    // Rounding up covers a partial step at the end: 48100 samples at 48000 last 1.002 s, so the
    // last step is 101.
    return static_cast<std::size_t>(std::ceil(static_cast<double>(n) / rate * 100));
}

// The duck curve over the 10 ms steps k0 … k1: 1 away from speech, 0 from 125 ms inside it.
std::vector<double> duck_steps(std::size_t k0, std::size_t k1, std::span<const Range> speech) {
    // Both ends are included, so k1 must not be below k0.
    std::vector<double> v(k1 + 1 - k0, 1.0);
    if (speech.empty()) return v;
    for (std::size_t k = k0; k <= k1; ++k) {
        const double t = static_cast<double>(k) / 100;
        // Signed distance in seconds to the nearest speech, negative inside a range. The first
        // range that contains t settles it.
        double d = INF;
        bool inside = false;
        for (const Range& r : speech) {
            if (r.first <= t && t <= r.second) {
                d = -std::min(t - r.first, r.second - t);
                inside = true;
                break;
            }
            d = std::min(d, r.first > t ? r.first - t : t - r.second);
        }
        if (!inside && std::isinf(d)) continue;
        // The ramp is 250 ms wide and centred on the speech edge: 125 ms before it gives 1, the
        // edge itself 0.5, and 125 ms inside 0.
        v[k - k0] = std::clamp((d + 0.125) * 4, 0.0, 1.0);
    }
    return v;
}

// The half-open run of mix samples a clip covers, and what to add to a mix sample to get its
// source sample.
struct Placement {
    long long first, last, shift;
};

// With start 2 s, offset 0.5 s and rate 1000, shift is 500 - 2000 = -1500, so mix sample 2000
// reads source sample 500. The bounds keep that index inside the first clip channel and the mix.
// The result is empty when first is not below last. The clip must have a channel, which callers
// check through mixable.
Placement placement(const ClipMix& c, double start, double end, double rate, std::size_t n) {
    const long long s0 = std::max(rounded(start * rate), 0LL);
    const long long e0 = std::min(rounded(end * rate), static_cast<long long>(n));
    const long long so = rounded(c.offset * rate);
    const long long shift = so - rounded(start * rate);
    const long long first = std::max({s0, -shift, 0LL});
    const long long last = std::min(static_cast<long long>(c.samples[0].size()) - shift, e0);
    return {first, last, shift};
}

// Also false when either time is NaN, since the comparison then fails.
bool mixable(const ClipMix& c, double start, double end) {
    return !c.samples.empty() && !c.samples[0].empty() && start < end;
}

// Adds the sound of clips marked heard (and not ducked) over samples [w0, w1) of a mix of `n` samples into
// `heard`, whose parts start at sample `origin` and are made `length` long when a clip first adds to them: each
// sample's clips in their order.
void heard_into(Heard& heard, std::size_t origin, std::size_t length, std::span<const PlacedClip> placed, std::size_t n,
                double rate, std::size_t w0, std::size_t w1) {
    for (const PlacedClip& k : placed) {
        const ClipMix& c = k.sound();
        if (!c.heard || c.duck || !k.audible()) continue;
        std::vector<float>& mono = c.heard_if_speech ? heard.if_speech : heard.anywhere;
        // A part that no clip adds to stays empty, which heard_levels takes as nothing to hear.
        // Later calls on the same Heard add to what is already there.
        if (mono.empty()) mono.assign(length, 0.0f);
        const Placement p = placement(c, k.sample_start, k.original->end, rate, n);
        const double g = std::pow(10.0, c.volume_db / 20);
        // Channels are averaged, so a stereo clip does not count as louder than the same sound in
        // mono.
        const double count = static_cast<double>(c.samples.size());
        const long long last = std::min(p.last, static_cast<long long>(w1));
        for (long long i = std::max(p.first, static_cast<long long>(w0)); i < last; ++i) {
            double s = 0;
            for (const Channel& ch : c.samples) s += sample_or_zero(ch, i + p.shift);
            const double v = s / count * g;
            // The window must not start before origin, or this subtraction would wrap.
            const std::size_t at = static_cast<std::size_t>(i) - origin;
            if (std::isfinite(v) && at < mono.size()) mono[at] += static_cast<float>(v);
        }
    }
}

// The levels the ducking hears, one per 10 ms: those of the sound heard anywhere, and where it is louder, those
// of the sound heard only as speech at the hops that sound like speech.
std::vector<float> heard_levels(std::span<const float> anywhere, std::span<const float> if_speech, float rate) {
    namespace dk = vellumrig_audio_dsp::ducking;
    const auto levels_of = [&](std::span<const float> mono) {
        const std::array<std::span<const float>, 1> one{mono};
        return dk::envelope_db(one, rate, 0.01f, 0.1f);
    };
    std::vector<float> levels = levels_of(anywhere);
    if (if_speech.empty()) return levels;
    // A clip's own sound counts where it is speech: its steady tone, hum or held music lowers nothing.
    const auto spoken = dk::speech_levels(levels_of(if_speech), dk::speech_like(if_speech, rate, 0.01f));
    // With no levels from the first part, the speech-like sound decides alone.
    if (levels.empty()) return spoken;
    // The louder of the two counts at a hop; they are not summed.
    for (std::size_t k = 0; k < std::min(levels.size(), spoken.size()); ++k) levels[k] = std::max(levels[k], spoken[k]);
    return levels;
}

// The speech with the spans where the heard sound (whose first value is sample `w0`) is active.
std::vector<Range> speech_and_heard(std::span<const Range> speech, std::span<const float> anywhere,
                                    std::span<const float> if_speech, double rate, std::size_t w0) {
    auto spans = vellumrig_audio_dsp::ducking::activity(heard_levels(anywhere, if_speech, static_cast<float>(rate)),
                                                        0.01f, -40, 0.2f, 0.35f);
    // The spans count from the first heard sample, so a window starting at sample 96000 at rate
    // 48000 moves them by 2 s to line up with the speech.
    if (w0 > 0) {
        const double shift = static_cast<double>(w0) / rate;
        for (auto& [a, b] : spans) {
            a += shift;
            b += shift;
        }
    }
    std::vector<Range> all(speech.begin(), speech.end());
    all.insert(all.end(), spans.begin(), spans.end());
    // The two lists are joined end to end, and merging needs them in one order of start.
    sort_by_start(all);
    std::vector<Range> out;
    for (const Range& r : all) merge_into(out, r);
    return out;
}

// Adds the sound of clips marked heard (and not ducked) over samples [w0, w1) of a mix of `n` samples to the
// speech, as spans of activity.
std::vector<Range> with_heard_speech(std::span<const Range> speech, std::span<const PlacedClip> placed, std::size_t n,
                                     double rate, std::size_t w0, std::size_t w1) {
    Heard heard;
    // The buffers span just the window, hence w0 as their origin.
    heard_into(heard, w0, w1 - w0, placed, n, rate, w0, w1);
    return speech_and_heard(speech, heard.anywhere, heard.if_speech, rate, w0);
}

// Adds the clip's sound to samples [from, to) of a mix of `n` samples, whose sample `origin` is `out`'s first.
void mix_clip(Channels& out, std::size_t origin, std::size_t n, const PlacedClip& placed, double rate,
              const Ducking& ducking, std::size_t from, std::size_t to) {
    const ClipMix& c = placed.sound();
    // Fades use the original times even when preparing cut the front off: a clip starting at -2 s
    // with a 3 s fade-in is already two thirds up at time 0.
    const double start = placed.original->start, end = placed.original->end;
    Placement p = placement(c, placed.sample_start, end, rate, n);
    p.first = std::max(p.first, static_cast<long long>(from));
    p.last = std::min(p.last, static_cast<long long>(to));
    if (p.first >= p.last) return;
    // A ducked clip with no positive duck_db drops by 10 dB; a clip that is not ducked has depth
    // 0, which cancels the curve.
    const double depth = c.duck ? (c.duck_db <= 0 ? 10.0 : c.duck_db) : 0.0;
    const std::size_t channels = out.size();
    // One source per output channel: the average of a multi-channel clip in a mono mix, else the matching
    // clip channel (a mono clip feeds every channel).
    Channels averaged;
    // These point into the clip or into averaged, so averaged has to live as long as the loop
    // below.
    std::vector<const Channel*> source(channels);
    if (c.samples.size() > 1 && channels == 1) {
        averaged.emplace_back(c.samples[0].size(), 0.0f);
        const auto count = static_cast<float>(c.samples.size());
        for (std::size_t i = 0; i < averaged[0].size(); ++i) {
            float s = 0;
            for (const Channel& ch : c.samples) s += i < ch.size() ? ch[i] : 0.0f;
            averaged[0][i] = s / count;
        }
        source[0] = &averaged[0];
    } else {
        // Output channels beyond the clip's own repeat its last channel.
        for (std::size_t ch = 0; ch < channels; ++ch) source[ch] = &c.samples[std::min(ch, c.samples.size() - 1)];
    }
    PanGains pan = pan_gains(c.pan, channels);
    const std::span<const double> duck = ducking.curve;
    const std::size_t first_step = ducking.first_step;
    // Relies on a curve with at least one step; the callers return early when it is empty.
    const std::size_t last_step = first_step + duck.size() - 1;
    bool have_gain = false;
    long long gain_step = 0;
    double g = 1;
    for (long long i = p.first; i < p.last; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fi = c.fade_in > 0 ? (t - start) / c.fade_in : 1.0;
        const double fo = c.fade_out > 0 ? (end - t) / c.fade_out : 1.0;
        // The lower of the two fades wins where they overlap, and neither lifts the sound above
        // full level.
        const double f = std::min({fi, fo, 1.0});
        // Written this way round so that a NaN fade is skipped too.
        if (!(f > 0)) continue;
        const auto step = static_cast<long long>(std::floor(t * 100));
        // Gain and keyed pan are worked out at the first sample mixed in a 10 ms step and held for
        // the rest of it, which avoids a power per sample. A span that starts in mid-step would
        // therefore take them at a later time; step_start gives the sample to begin from instead.
        if (!have_gain || step != gain_step) {
            have_gain = true;
            gain_step = step;
            const double volume = c.volume_keys.empty() ? c.volume_db : key_value(c.volume_keys, c.volume_eases, t);
            const auto k = std::clamp(static_cast<std::size_t>(std::max(rounded(t * 100), 0LL)), first_step, last_step);
            // A curve value of 1 leaves the volume alone and 0 takes off the full depth. With
            // volume -6, depth 10 and a curve value of 0.5 the level is -11 dB, a gain of about
            // 0.28.
            g = std::pow(10.0, (volume - depth * (1 - duck[k - first_step])) / 20);
            if (!c.pan_keys.empty()) pan = pan_gains(key_value(c.pan_keys, c.pan_eases, t), channels);
        }
        const auto fg = static_cast<float>(f * g);
        for (std::size_t ch = 0; ch < channels; ++ch) {
            const float x = sample_or_zero(*source[ch], i + p.shift);
            const float pg = ch == 0 ? pan.first : pan.rest;
            // A NaN or infinite source sample is heard as silence rather than poisoning the whole mix.
            const std::size_t at = static_cast<std::size_t>(i) - origin;
            if (at < out[ch].size() && std::isfinite(x)) {
                out[ch][at] += x * fg * pg;
            }
        }
    }
}

// Samples up to 0.9 pass unchanged, and louder ones bend towards 0.98 without a jump: 1.0 becomes
// about 0.968. A second pass would bend loud samples again, so it has to run once on freshly mixed
// sound.
void soft_clip(Channels& out, std::size_t from, std::size_t to) {
    constexpr float KNEE = 0.9f;
    constexpr float ROOM = 0.98f - 0.9f;
    for (Channel& c : out) {
        for (std::size_t i = from; i < std::min(to, c.size()); ++i) {
            float& x = c[i];
            const float a = std::fabs(x);
            if (a > KNEE) x = std::copysign(KNEE + ROOM * std::tanh((a - KNEE) / ROOM), x);
        }
    }
}

}  // namespace

// Maps 0 to 0 and 1 to 1 for any ease. Halfway gives 0.125 for 1, 0.875 for 2 and 0.5 for 3;
// unknown values are linear.
double eased(std::uint8_t ease, double u) {
    switch (ease) {
        case 1:
            return u * u * u;
        case 2:
            return 1 - (1 - u) * (1 - u) * (1 - u);
        case 3:
            return u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2;
        default:
            return u;
    }
}

// Keys must be in order of time. Before the first and after the last, their values are held. With
// keys (0, -10) and (2, 0) and ease 1, time 1 gives -10 + 10 × 0.125 = -8.75.
double key_value(std::span<const Key> keys, std::span<const std::uint8_t> eases, double t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    std::size_t k = 1;
    while (k < keys.size() && keys[k].first < t) ++k;
    const auto& [t0, v0] = keys[k - 1];
    const auto& [t1, v1] = keys[k];
    const double u = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
    // An ease belongs to the stretch after the key of the same index; a missing one means linear.
    const std::uint8_t ease = k - 1 < eases.size() ? eases[k - 1] : 0;
    return v0 + (v1 - v0) * eased(ease, std::isnan(u) ? 1.0 : u);
}

// Leaves out cut words and joins the rest across pauses under 0.35 s, so the ducking does not rise
// between words.
std::vector<Range> speech_ranges(std::span<const lines::TimedWord> words) {
    std::vector<Range> spoken;
    for (const lines::TimedWord& w : words) {
        if (!w.cut) spoken.emplace_back(w.start, w.end);
    }
    sort_by_start(spoken);
    std::vector<Range> out;
    for (const Range& r : spoken) merge_into(out, r);
    return out;
}

// Renders the clip's sound at timeline speed, so its samples start at the clip's start and last as
// long as the clip. A clip at natural speed comes back untouched, with its offset still to be
// applied.
ClipMix paced(ClipMix clip, double rate) {
    if (!has_speed(clip.speed)) return clip;
    const std::size_t len = samples_floor(clip.end - clip.start, rate);
    const std::size_t skip = samples_floor(clip.offset, rate);
    Channels cut;
    for (Channel& c : clip.samples)
        cut.emplace_back(c.begin() + static_cast<std::ptrdiff_t>(std::min(skip, c.size())), c.end());
    if (clip.keep_pitch) {
        clip.samples = stretch::stretched(cut, len, clip.speed, rate);
    } else {
        clip.samples.clear();
        for (const Channel& x : cut) {
            Channel y(len);
            for (std::size_t k = 0; k < len; ++k) {
                // Reads between samples by linear interpolation: at speed 1.5, output sample 3
                // sits at 4.5 and takes half each of samples 4 and 5. Past the end it reads
                // silence.
                const double pos = clip.speed * static_cast<double>(k);
                const double i = std::floor(pos);
                const double fr = pos - i;
                const auto ii = static_cast<long long>(std::min(i, 4e18));
                y[k] = static_cast<float>((1 - fr) * sample_or_zero(x, ii) + fr * sample_or_zero(x, ii + 1));
            }
            clip.samples.push_back(std::move(y));
        }
    }
    // The offset and speed are now in the samples; leaving them set would apply them twice.
    clip.offset = 0;
    clip.speed = 0;
    clip.keep_pitch = false;
    return clip;
}

// Renders each piece at its own rate and adds the pieces into one buffer of the clip's length,
// crossfading for 5 ms at the joins. The clip's own speed is not used when it has pieces.
ClipMix curved(ClipMix clip, double rate) {
    if (clip.pieces.empty()) return clip;
    const std::size_t total = samples_floor(clip.end - clip.start, rate);
    // At least one sample, because the weights divide by it.
    const std::size_t xf = std::max<std::size_t>(samples_floor(0.005, rate), 1);
    Channels out(clip.samples.size(), Channel(total, 0.0f));
    for (std::size_t p = 0; p < clip.pieces.size(); ++p) {
        const CurvePiece& piece = clip.pieces[p];
        const bool first = p == 0, last = p + 1 == clip.pieces.size();
        const std::size_t a = samples_floor(piece.start, rate);
        // Any piece but the last runs on past its end, so it overlaps the start of the next.
        const std::size_t b = std::min(samples_floor(piece.end, rate) + (last ? 0 : xf), total);
        if (a >= b) continue;
        const std::size_t len = b - a;
        ClipMix temp;
        temp.samples = clip.samples;
        temp.end = static_cast<double>(len) / rate;
        temp.offset = clip.offset + piece.source_offset;
        temp.speed = piece.rate;
        temp.keep_pitch = clip.keep_pitch;
        const ClipMix r = paced(std::move(temp), rate);
        // A piece at natural speed comes back with its offset unapplied, so reading starts there;
        // for a paced one this is 0.
        const auto r0 = static_cast<long long>(samples_floor(r.offset, rate));
        for (std::size_t c = 0; c < out.size() && !r.samples.empty(); ++c) {
            const Channel& src = r.samples[std::min(c, r.samples.size() - 1)];
            for (std::size_t k = 0; k < len; ++k) {
                const std::size_t j = len - k;
                double w = 1;
                const double kx = static_cast<double>(k) / static_cast<double>(xf);
                const double jx = static_cast<double>(j) / static_cast<double>(xf);
                // The first piece only fades out, the last only fades in, the middle ones do both
                // and a single piece keeps full weight. In an overlap of 240 samples, sample 60
                // weighs 0.25 in the new piece and 60 from its start leaves 0.75 for the old one,
                // so adjoining pieces sum to 1.
                if (first && !last) {
                    w = std::min(jx, 1.0);
                } else if (last && !first) {
                    w = k < xf ? kx : 1.0;
                } else if (!first && !last) {
                    w = std::min(k < xf ? kx : 1.0, j <= xf ? jx : 1.0);
                }
                const double v = out[c][a + k] + w * sample_or_zero(src, r0 + static_cast<long long>(k));
                out[c][a + k] = static_cast<float>(v);
            }
        }
    }
    // Clearing the speed here makes a following paced call return the clip as it is.
    clip.samples = std::move(out);
    clip.offset = 0;
    clip.speed = 0;
    clip.keep_pitch = false;
    clip.pieces.clear();
    return clip;
}

ClipMix voiced(ClipMix clip, std::uint32_t rate) {
    if (clip.chain.empty() && clip.fill == 2) return clip;
    clip.samples = voice_fx::filled(clip.samples, clip.fill);
    // With no effect on, the filled samples keep their full length and the offset still applies.
    if (chain::any_on(clip.chain)) {
        const double r = rate;
        const std::size_t off = samples_floor(clip.offset, r);
        const std::size_t len = samples_floor(clip.end - clip.start, r);
        Channels cut;
        // The chain gets just the part the clip plays, padded with silence to the clip's length
        // when the source runs out.
        for (const Channel& c : clip.samples) {
            Channel y(len, 0.0f);
            const std::size_t from = std::min(off, c.size());
            const std::size_t to = std::min(off + len, c.size());
            std::copy(c.begin() + static_cast<std::ptrdiff_t>(from), c.begin() + static_cast<std::ptrdiff_t>(to),
                      y.begin());
            cut.push_back(std::move(y));
        }
        clip.samples = chain::apply_chain(cut, rate, clip.chain);
        clip.offset = 0;
    }
    // Marks the work as done, so calling this again changes nothing.
    clip.chain.clear();
    clip.fill = 2;
    return clip;
}

// The result points at the clip, which must outlive it and stay where it is.
PlacedClip place(const ClipMix& clip, std::uint32_t rate_hz, std::size_t n) {
    const double rate = rate_hz;
    const double mix_seconds = static_cast<double>(n) / rate;
    PlacedClip out{&clip, std::nullopt, clip.start};
    // Preparing is costly, so plain clips and those with nothing inside the mix are returned with
    // their own samples.
    if (rate_hz == 0 || !needs_preparing(clip) || !mixable(clip, clip.start, clip.end) || clip.end <= 0 ||
        clip.start >= mix_seconds)
        return out;
    ClipMix prepared = trimmed_for_preparing(clip, mix_seconds);
    // This is 0 for a clip that began before the mix, matching the samples that were trimmed.
    out.sample_start = prepared.start;
    dsp::clean_samples(prepared.samples);
    // The order matters: the curve settles the speed first, pacing then handles clips without
    // pieces, and the effects run on sound already at timeline speed.
    out.prepared = voiced(paced(curved(std::move(prepared), rate), rate), rate_hz);
    return out;
}

bool PlacedClip::audible() const { return mixable(sound(), original->start, original->end); }

// Builds the curve for the whole mix. The rate must not be zero here; mix_soundtrack returns
// before this call when it is.
Ducking ducking(std::size_t n, std::uint32_t rate, std::span<const Range> speech, std::span<const PlacedClip> placed) {
    Ducking out;
    std::vector<Range> ranges(speech.begin(), speech.end());
    const auto is = [&](auto field) {
        return std::any_of(placed.begin(), placed.end(), [&](const PlacedClip& p) { return p.original->*field; });
    };
    // Hearing the clips matters only if one of them ducks and one is heard, so the work is skipped
    // otherwise.
    if (is(&ClipMix::duck) && is(&ClipMix::heard)) ranges = with_heard_speech(speech, placed, n, rate, 0, n);
    out.curve = duck_steps(0, last_step_of(n, rate), ranges);
    // With no audible clip the base passes through unclipped.
    out.soft_clip = std::any_of(placed.begin(), placed.end(), [](const PlacedClip& p) { return p.audible(); });
    return out;
}

// Builds just the steps a window needs. Whether anything ducks or clips is passed in, so it need
// not be judged from the clips given here.
Ducking ducking_window(std::size_t from, std::size_t to, std::size_t n, std::uint32_t rate_hz,
                       std::span<const Range> speech, std::span<const PlacedClip> placed, bool ducks, bool soft_clip) {
    Ducking out;
    out.soft_clip = soft_clip;
    if (rate_hz == 0) return out;
    const double rate = rate_hz;
    const std::size_t last = last_step_of(n, rate);
    const auto step_of = [&](std::size_t i) {
        return static_cast<std::size_t>(std::floor(static_cast<double>(i) / rate * 100));
    };
    out.first_step = std::min(step_of(from), last);
    // One step more than the end, because mix_clip rounds a time to the nearest step, which can be
    // the next one. A window of samples 48000 to 96000 at rate 48000 needs steps 100 to 201.
    const std::size_t k1 = std::min(step_of(to) + 1, last);
    std::vector<Range> ranges(speech.begin(), speech.end());
    if (ducks) {
        // Sound on both sides of the window is heard too, so activity near its edges is judged
        // with what surrounds it.
        const auto lead = static_cast<std::size_t>(HEARD_LEAD * rate);
        ranges = with_heard_speech(speech, placed, n, rate, from > lead ? from - lead : 0, std::min(to + lead, n));
    }
    // Keeps at least one step, since an empty curve makes the mixing functions return without
    // writing.
    out.curve = duck_steps(out.first_step, std::max(k1, out.first_step), ranges);
    return out;
}

// Fills whole-mix buffers bit by bit for ducking_of_heard. Sound is added, so a range passed twice
// would count double.
void add_heard(Heard& heard, std::size_t from, std::size_t to, std::size_t n, std::uint32_t rate,
               std::span<const PlacedClip> placed) {
    if (rate == 0) return;
    to = std::min(to, n);
    if (from >= to) return;
    heard_into(heard, 0, n, placed, n, rate, from, to);
}

Ducking ducking_of_heard(const Heard& heard, std::size_t n, std::uint32_t rate, std::span<const Range> speech,
                         bool soft_clip) {
    Ducking out;
    out.soft_clip = soft_clip;
    if (rate == 0) return out;
    // Samples past the mix's end are left out, and an empty part stays empty.
    const auto first_n = [&](const std::vector<float>& part) {
        return std::span<const float>(part).first(std::min(n, part.size()));
    };
    out.curve = duck_steps(0, last_step_of(n, rate),
                           speech_and_heard(speech, first_n(heard.anywhere), first_n(heard.if_speech), rate, 0));
    return out;
}

// Walks back to the first sample of the 10 ms step that holds i: at 48000, sample 1000 is in step
// 2 and gives 960. It uses the same arithmetic as mix_clip, so both agree on where a step begins.
std::size_t step_start(std::size_t i, std::uint32_t rate) {
    if (rate == 0) return i;
    const auto step = [&](std::size_t k) { return std::floor(static_cast<double>(k) / rate * 100); };
    const double s = step(i);
    while (i > 0 && step(i - 1) == s) --i;
    return i;
}

// Here out holds the whole mix. The span is rewritten from the base before clips are added, so
// mixing it again replaces the old sound instead of piling up. Output channels the base lacks
// start silent.
void mix_span(Channels& out, const Channels& base, std::uint32_t rate, const Ducking& ducking,
              std::span<const PlacedClip> placed, std::size_t from, std::size_t to) {
    if (out.empty() || rate == 0 || ducking.curve.empty()) return;
    to = std::min(to, out[0].size());
    if (from >= to) return;
    for (std::size_t ch = 0; ch < out.size(); ++ch) {
        const Channel* b = ch < base.size() ? &base[ch] : nullptr;
        for (std::size_t i = from; i < std::min(to, out[ch].size()); ++i)
            out[ch][i] = b != nullptr && i < b->size() ? (*b)[i] : 0.0f;
    }
    for (const PlacedClip& p : placed)
        if (p.audible()) mix_clip(out, 0, out[0].size(), p, rate, ducking, from, to);
    if (ducking.soft_clip) soft_clip(out, from, to);
}

// Here out holds the window alone, its first sample being mix sample origin. Samples past the
// mix's end are silent.
void mix_window(Channels& out, std::size_t origin, std::size_t n, const Channels& base, std::uint32_t rate,
                const Ducking& ducking, std::span<const PlacedClip> placed) {
    if (out.empty() || rate == 0 || ducking.curve.empty()) return;
    const std::size_t length = out[0].size();
    for (std::size_t ch = 0; ch < out.size(); ++ch) {
        // A mono base under a stereo mix is in both channels, as the whole mix widens it.
        const Channel* b = base.empty() ? nullptr : &base[std::min(ch, base.size() - 1)];
        for (std::size_t i = 0; i < out[ch].size(); ++i)
            out[ch][i] = b != nullptr && origin + i < b->size() && origin + i < n ? (*b)[origin + i] : 0.0f;
    }
    const std::size_t to = std::min(origin + length, n);
    for (const PlacedClip& p : placed)
        if (p.audible()) mix_clip(out, origin, n, p, rate, ducking, origin, to);
    // The length is 0 when the window begins past the mix, where the subtraction would wrap.
    if (ducking.soft_clip) soft_clip(out, 0, to > origin ? to - origin : 0);
}

Channels mix_soundtrack(const Channels& base, std::uint32_t rate_hz, std::span<const Range> speech,
                        std::span<const ClipMix> clips) {
    Channels out = base;
    if (out.empty() || rate_hz == 0) return out;
    const std::size_t n = out[0].size();
    std::vector<PlacedClip> placed;
    placed.reserve(clips.size());
    // The entries point into clips, and the ducking looks at the whole list, so it is filled
    // before either is used.
    for (const ClipMix& c : clips) placed.push_back(place(c, rate_hz, n));
    mix_span(out, base, rate_hz, ducking(n, rate_hz, speech, placed), placed, 0, n);
    return out;
}

}  // namespace kavro_core::sound::mix
