/*
 * Splits each sample into four bands with a tree of crossover filters, lowers the level of each
 * band by its own compressor, sums the bands and may pass the sum through a limiter. Parameter
 * values reach the audio by two routes: apply_params turns crossovers, gains and times into
 * smoothing targets and coefficients, while process reads thresholds, ratios and switches straight
 * from the values once a block. The filter states, envelopes, limiter level and refresh counter
 * carry over from block to block, so consecutive blocks sound like one stream until reset clears
 * them.
 */
#include "vellumrig_audio_dsp/effects/multiband.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "detail/pair.h"

namespace vellumrig_audio_dsp::effects::multiband {

namespace {

using Coeffs3 = std::array<biquad::Coeffs, 3>;
using Bands = std::array<double, MultibandCompressor::BANDS>;

// `MultibandCompressor::split` of a stereo pair, both channels' sections side by side.
void split_pair(std::array<detail::PairState, 15>& st, const Coeffs3& lowpass, const Coeffs3& highpass,
                const std::array<biquad::Coeffs, 2>& allpass, double l, double r, Bands& left, Bands& right) {
    // The section numbers must match those in MultibandCompressor::split: process loads these
    // states from the one-channel filters and stores them back, so a different numbering would
    // hand a section another filter's history.
    const detail::Two x{l, r};
    const detail::Two low = st[1].step(lowpass[0], st[0].step(lowpass[0], x));
    const detail::Two rest1 = st[3].step(highpass[0], st[2].step(highpass[0], x));
    const detail::Two rest2 = st[7].step(highpass[1], st[6].step(highpass[1], rest1));
    // The two low bands skip the higher crossovers, so they get all-passes at those frequencies
    // instead. Without them their phase would differ from that of the upper bands, and the sum
    // would dip or peak around the crossovers.
    const detail::Two b0 = st[13].step(allpass[1], st[12].step(allpass[0], low));
    const detail::Two b1 = st[14].step(allpass[1], st[5].step(lowpass[1], st[4].step(lowpass[1], rest1)));
    const detail::Two b2 = st[9].step(lowpass[2], st[8].step(lowpass[2], rest2));
    const detail::Two b3 = st[11].step(highpass[2], st[10].step(highpass[2], rest2));
    left = {b0[0], b1[0], b2[0], b3[0]};
    right = {b0[1], b1[1], b2[1], b3[1]};
}

// The Q of a Butterworth section. Two such sections in a row make a Linkwitz-Riley slope: both
// sides are 6 dB down at the crossover and add up to an all-pass of this same Q, which is what
// lets one all-pass section stand in for a whole crossover.
constexpr double SQRT_HALF = 0.7071067811865476;

// Seven rows for one band, with ids built by joining literals: BAND_ROWS(1) starts with
// "b1_threshold". The ids must stay equal to the ones spelled out in BAND_IDS, which are used to
// look the values up.
#define BAND_ROWS(n)                                                                                 \
    ParamSpec{"b" #n "_threshold", "Band " #n " Threshold", {}, -60, 0, -18, Unit::Db, false},       \
        ParamSpec{"b" #n "_ratio", "Band " #n " Ratio", {}, 1, 30, 3, Unit::Ratio, false},           \
        ParamSpec{"b" #n "_attack", "Band " #n " Attack", {}, 0.1f, 500, 10, Unit::Ms, true},        \
        ParamSpec{"b" #n "_release", "Band " #n " Release", {}, 1, 5000, 100, Unit::Ms, true},       \
        ParamSpec{"b" #n "_gain", "Band " #n " Gain", {}, -18, 18, 0, Unit::Db, false},              \
        ParamSpec{"b" #n "_solo", "Band " #n " Solo", {}, 0, 1, 0, Unit::Toggle, false}, ParamSpec { \
        "b" #n "_bypass", "Band " #n " Bypass", {}, 0, 1, 0, Unit::Toggle, false                     \
    }

// The size is 3 crossovers + 4 * 7 band rows + 5 global rows = 36, and has to change along with
// the rows.
constexpr std::array<ParamSpec, 36> TABLE{{
    {"xo1", "Low Crossover", {}, 20, 1000, 120, Unit::Hz, true},
    {"xo2", "Mid Crossover", {}, 100, 8000, 2000, Unit::Hz, true},
    {"xo3", "High Crossover", {}, 1000, 20000, 10000, Unit::Hz, true},
    BAND_ROWS(1),
    BAND_ROWS(2),
    BAND_ROWS(3),
    BAND_ROWS(4),
    {"output", "Output Gain", {}, -18, 18, 0, Unit::Db, false},
    {"lim_on", "Limiter", {}, 0, 1, 0, Unit::Toggle, false},
    {"lim_threshold", "Limiter Threshold", {}, -30, 0, -0.1f, Unit::Db, false},
    {"lim_release", "Limiter Release", {}, 1, 1000, 50, Unit::Ms, true},
    {"link", "Link Channels", {}, 0, 1, 1, Unit::Toggle, false},
}};
#undef BAND_ROWS

// The parameter ids of a band, in table order: threshold, ratio, attack, release, gain, solo, bypass.
struct BandIds {
    std::array<std::string_view, 7> ids;
    [[nodiscard]] std::string_view threshold() const { return ids[0]; }
    [[nodiscard]] std::string_view ratio() const { return ids[1]; }
    [[nodiscard]] std::string_view attack() const { return ids[2]; }
    [[nodiscard]] std::string_view release() const { return ids[3]; }
    [[nodiscard]] std::string_view gain() const { return ids[4]; }
    [[nodiscard]] std::string_view solo() const { return ids[5]; }
    [[nodiscard]] std::string_view bypass() const { return ids[6]; }
};

// Indexed from 0, so band b1 is entry 0. Spelling the ids out as constants avoids building strings
// in process, which looks them up every block.
constexpr std::array<BandIds, 4> BAND_IDS{{
    {{"b1_threshold", "b1_ratio", "b1_attack", "b1_release", "b1_gain", "b1_solo", "b1_bypass"}},
    {{"b2_threshold", "b2_ratio", "b2_attack", "b2_release", "b2_gain", "b2_solo", "b2_bypass"}},
    {{"b3_threshold", "b3_ratio", "b3_attack", "b3_release", "b3_gain", "b3_solo", "b3_bypass"}},
    {{"b4_threshold", "b4_ratio", "b4_attack", "b4_release", "b4_gain", "b4_solo", "b4_bypass"}},
}};

// The change in dB rather than the new level, zero at or below the threshold and otherwise
// negative for ratios above 1. With v = -6, threshold = -18 and ratio = 3 the output level is -18
// + 12 / 3 = -14, so the result is -8.
float hard_knee_gain(float v, float threshold, float ratio) {
    return v > threshold ? (threshold + (v - threshold) / ratio) - v : 0.0f;
}

constexpr std::size_t N_BANDS = MultibandCompressor::BANDS, N_CHANNELS = MultibandCompressor::MAX_CHANNELS;

// Each channel's bands summed at their gains and levels, then the output gain; the loudest result.
float sum_bands(const std::array<std::array<double, N_BANDS>, N_CHANNELS>& bands,
                const std::array<std::array<float, N_BANDS>, N_CHANNELS>& gain, const std::array<float, N_BANDS>& w,
                float og, std::size_t used, std::array<float, N_CHANNELS>& out) {
    float peak = 0;
    for (std::size_t j = 0; j < used; ++j) {
        double s = 0;
        for (std::size_t b = 0; b < N_BANDS; ++b) s += bands[j][b] * static_cast<double>(gain[j][b] * w[b]);
        out[j] = static_cast<float>(s) * og;
        // Measured after the output gain, so the limiter reacts to the level that would really
        // leave the effect.
        peak = std::max(peak, std::fabs(out[j]));
    }
    return peak;
}

// Tiny states are flushed once a block rather than each sample: a decaying tail never comes out denormal.
void flush_tiny(Channels channels, std::size_t n) {
    for (std::size_t j = 0; j < 2; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::fabs(channels[j][i]) < std::numeric_limits<float>::min()) channels[j][i] = 0;
        }
    }
}

}  // namespace

ParamTable MultibandCompressor::table() { return TABLE; }

// The smoothers start from placeholder values. The closing apply_params(true) snaps them to the
// parameters and designs the filters, so no sample is processed with a crossover at exp2(0) = 1
// Hz. A channel count of 0 still gets one set of states.
MultibandCompressor::MultibandCompressor(std::size_t channels, float sample_rate)
    : Effect(TABLE),
      filters_(std::max<std::size_t>(channels, 1)),
      envelopes_(std::max<std::size_t>(channels, 1)),
      output_gain_(1.0, ramp_ticks(sample_rate, 30)),
      sample_rate_(sample_rate) {
    const std::uint32_t ramp = ramp_ticks(sample_rate, 30);
    for (auto& c : crossover_) c = smooth::Smoothed(0.0, ramp);
    for (auto& g : band_gain_) g = smooth::Smoothed(1.0, ramp);
    apply_params(true);
}

// Keeps neighbouring crossovers a ratio of 1.25 apart and the highest at or below 0.45 of the
// sample rate, under Nyquist. Settings of 1000, 100 and 1000 Hz become 1000, 1250 and 1562.5 Hz.
// The second is worked out twice: first pushed up from below, then pulled down again if the sample
// rate limit has lowered the third.
std::array<float, 3> MultibandCompressor::crossovers() const {
    const float c1 = values.get("xo1");
    const float c2p = std::max(values.get("xo2"), 1.25f * c1);
    const float c3 = std::min(std::max(values.get("xo3"), 1.25f * c2p), 0.45f * sample_rate_);
    const float c2 = std::min(c2p, c3 / 1.25f);
    return {c1, c2, c3};
}

void MultibandCompressor::apply_params(bool snap) {
    const auto xo = crossovers();
    // Crossovers glide in octaves (log2 of Hz), so a sweep covers equal musical intervals rather
    // than equal numbers of Hz; update_xo converts back.
    for (std::size_t k = 0; k < 3; ++k) crossover_[k].set_target(static_cast<double>(std::log2(xo[k])));
    bool any_solo = false;
    for (const BandIds& b : BAND_IDS) any_solo = any_solo || values.get(b.solo()) >= 0.5f;
    for (std::size_t b = 0; b < BANDS; ++b) {
        const BandIds& ids = BAND_IDS[b];
        attack_[b] = one_pole(values.get(ids.attack()), sample_rate_);
        release_[b] = one_pole(values.get(ids.release()), sample_rate_);
        double w;
        // Solo is tested before bypass: while some band is soloed, the others are silent even if
        // bypassed. A bypassed band that may sound gets weight 1, so its gain setting is ignored
        // along with its compression.
        if (any_solo && values.get(ids.solo()) < 0.5f) {
            w = 0;
        } else if (values.get(ids.bypass()) >= 0.5f) {
            w = 1;
        } else {
            w = db_to_gain(values.get(ids.gain()));
        }
        band_gain_[b].set_target(w);
    }
    limiter_release_ = one_pole(values.get("lim_release"), sample_rate_);
    output_gain_.set_target(db_to_gain(values.get("output")));
    if (snap) {
        for (auto& c : crossover_) c.snap();
        for (auto& g : band_gain_) g.snap();
        output_gain_.snap();
        // Must follow the snaps, since the design reads the smoothers' current values and not
        // their targets.
        update_xo();
    }
}

// Redesigns the filters at the present point of the glide and leaves their states alone, so the
// sound carries on through a sweep. The first crossover needs no all-pass because no band branches
// off below it.
void MultibandCompressor::update_xo() {
    for (std::size_t k = 0; k < 3; ++k) {
        const double f = std::exp2(static_cast<double>(static_cast<float>(crossover_[k].current)));
        lowpass_[k] = biquad::Coeffs::design(biquad::LOW_PASS, sample_rate_, f, SQRT_HALF, 0);
        highpass_[k] = biquad::Coeffs::design(biquad::HIGH_PASS, sample_rate_, f, SQRT_HALF, 0);
        if (k > 0) allpass_[k - 1] = biquad::Coeffs::design(biquad::ALL_PASS, sample_rate_, f, SQRT_HALF, 0);
    }
    crossovers_pending_ = false;
}

// Ends the glides at their targets before redesigning, then clears all history, so the next block
// starts as if from silence with the current settings.
void MultibandCompressor::reset() {
    for (auto& c : crossover_) c.snap();
    for (auto& g : band_gain_) g.snap();
    output_gain_.snap();
    update_xo();
    for (auto& f : filters_) f.fill(biquad::Biquad{});
    for (auto& e : envelopes_) e.fill(0.0f);
    limiter_db_ = 0;
    refresh_phase_ = 0;
}

// Sections 0-3 split at the first crossover, 4-7 at the second and 8-11 at the third, each as a
// low pair followed by a high pair. Sections 12 and 13 are the all-passes of the lowest band, and
// 14 is that of the second. Each section is stepped exactly once per sample.
void MultibandCompressor::split(std::array<biquad::Biquad, 15>& st, double x, std::array<double, BANDS>& bands) const {
    const double low = st[1].step(lowpass_[0], st[0].step(lowpass_[0], x));
    const double rest1 = st[3].step(highpass_[0], st[2].step(highpass_[0], x));
    bands[0] = st[13].step(allpass_[1], st[12].step(allpass_[0], low));
    bands[1] = st[14].step(allpass_[1], st[5].step(lowpass_[1], st[4].step(lowpass_[1], rest1)));
    const double rest2 = st[7].step(highpass_[1], st[6].step(highpass_[1], rest1));
    bands[2] = st[9].step(lowpass_[2], st[8].step(lowpass_[2], rest2));
    bands[3] = st[11].step(highpass_[2], st[10].step(highpass_[2], rest2));
}

void MultibandCompressor::process(Channels channels) {
    const std::size_t n = frames(channels);
    // Channels beyond the available states or MAX_CHANNELS are left untouched, and an empty block
    // returns before a smoother advances.
    const std::size_t used = std::min({channels.size(), filters_.size(), MAX_CHANNELS});
    if (n == 0 || used == 0) return;
    const bool link = values.get("link") >= 0.5f;
    const bool limit = values.get("lim_on") >= 0.5f;
    const float lim_t = values.get("lim_threshold");
    const float ceiling = db_to_gain(lim_t);
    std::array<float, BANDS> threshold{}, ratio{};
    std::array<bool, BANDS> bypass{};
    for (std::size_t b = 0; b < BANDS; ++b) {
        threshold[b] = values.get(BAND_IDS[b].threshold());
        ratio[b] = values.get(BAND_IDS[b].ratio());
        bypass[b] = values.get(BAND_IDS[b].bypass()) >= 0.5f;
    }
    BandSamples bands{};
    BandGains gain{};
    std::array<float, MAX_CHANNELS> out{};
    // A finite stereo pair's two split networks run side by side (the registry cleans every block first; a block
    // with NaN or infinities takes the one-channel path, which keeps them out of the states).
    const auto finite = [n](const std::span<float>& c) {
        return std::all_of(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n),
                           [](float v) { return std::isfinite(v); });
    };
    const bool pair = used == 2 && finite(channels[0]) && finite(channels[1]);
    std::array<detail::PairState, 15> pair_state;
    if (pair) {
        for (std::size_t k = 0; k < 15; ++k) pair_state[k].load(filters_[0][k], filters_[1][k]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Filter design is costly, so a glide redesigns only on every 16th sample. The counter is
        // a member, which keeps that spacing the same whatever the block size.
        if (refresh_phase_ == 0 &&
            (crossovers_pending_ || crossover_[0].gliding() || crossover_[1].gliding() || crossover_[2].gliding())) {
            update_xo();
        }
        refresh_phase_ = (refresh_phase_ + 1) % 16;
        for (auto& c : crossover_) {
            // Remembers movement since the last redesign. If a glide ends at phase 5, gliding() is
            // already false at the next phase 0, and without this flag the filters would stay
            // short of their target.
            if (c.gliding()) crossovers_pending_ = true;
            c.tick();
        }
        std::array<float, BANDS> w{};
        for (std::size_t b = 0; b < BANDS; ++b) w[b] = static_cast<float>(band_gain_[b].tick());
        const auto og = static_cast<float>(output_gain_.tick());
        if (pair) {
            split_pair(pair_state, lowpass_, highpass_, allpass_, channels[0][i], channels[1][i], bands[0], bands[1]);
        }
        for (std::size_t j = 0; j < used; ++j) {
            if (!pair) split(filters_[j], channels[j][i], bands[j]);
            // compress_bands skips bypassed bands, so their gain has to be 1 beforehand.
            gain[j].fill(1.0f);
        }
        compress_bands(bands, gain, used, link, threshold, ratio, bypass);
        const float peak = sum_bands(bands, gain, w, og, used, out);
        if (limit) limit_output(out, used, peak, lim_t, ceiling);
        for (std::size_t j = 0; j < used; ++j) channels[j][i] = out[j];
    }
    if (pair) {
        // The one-channel states are the lasting copy. Writing back here lets the next block take
        // either path without a jump.
        for (std::size_t k = 0; k < 15; ++k) pair_state[k].store(filters_[0][k], filters_[1][k]);
        flush_tiny(channels, n);
    }
}

void MultibandCompressor::compress_bands(const BandSamples& bands, BandGains& gain, std::size_t used, bool link,
                                         const std::array<float, BANDS>& threshold,
                                         const std::array<float, BANDS>& ratio, const std::array<bool, BANDS>& bypass) {
    for (std::size_t b = 0; b < BANDS; ++b) {
        if (bypass[b]) continue;
        // Smooths the gain change in dB, not the signal level. A falling gain uses the attack
        // coefficient and a recovering one the release; values within 1e-7 of 0 become exactly 0,
        // so a release really ends.
        const auto follow = [&](float& e, float p) {
            const float g = hard_knee_gain(gain_to_db(p), threshold[b], ratio[b]);
            const float c = g < e ? attack_[b] : release_[b];
            e = c * e + (1 - c) * g;
            if (std::fabs(e) < 1e-7f) e = 0;
            return db_to_gain(e);
        };
        if (link) {
            // Linked channels share the loudest channel's level and the first channel's envelope,
            // so they move together and the stereo image stays put. The other envelopes keep their
            // old values meanwhile.
            float p = 0;
            for (std::size_t j = 0; j < used; ++j) p = std::max(p, std::fabs(static_cast<float>(bands[j][b])));
            const float k = follow(envelopes_[0][b], p);
            for (std::size_t j = 0; j < used; ++j) gain[j][b] = k;
        } else {
            for (std::size_t j = 0; j < used; ++j) {
                gain[j][b] = follow(envelopes_[j][b], std::fabs(static_cast<float>(bands[j][b])));
            }
        }
    }
}

// One gain for all channels, with an instant attack and a smoothed release. For a threshold of -1
// dB and a peak of 2 dB the target is -3 dB, taken up on that very sample.
void MultibandCompressor::limit_output(std::array<float, MAX_CHANNELS>& out, std::size_t used, float peak,
                                       float threshold_db, float ceiling) {
    const float t = std::min(threshold_db - gain_to_db(peak), 0.0f);
    if (t < limiter_db_) {
        limiter_db_ = t;
    } else {
        limiter_db_ = limiter_release_ * limiter_db_ + (1 - limiter_release_) * t;
        if (std::fabs(limiter_db_) < 1e-7f) limiter_db_ = 0;
    }
    const float k = db_to_gain(limiter_db_);
    // The clamp makes the ceiling hold exactly, even where rounding in the dB conversions leaves a
    // product slightly above it.
    for (std::size_t j = 0; j < used; ++j) out[j] = std::clamp(k * out[j], -ceiling, ceiling);
}

// The settled curve of one band from input to output level in dB, with its gain but without solo,
// output gain or limiter. At threshold -18, ratio 3 and gain 2, an input of -6 gives -14 + 2 =
// -12. An unknown band gives no value.
std::optional<float> MultibandCompressor::transfer_db(std::uint32_t band, float x) const {
    if (band >= BANDS) return std::nullopt;
    const BandIds& ids = BAND_IDS[band];
    if (values.get(ids.bypass()) >= 0.5f) return x;
    const float t = values.get(ids.threshold()), r = values.get(ids.ratio());
    return (x <= t ? x : t + (x - t) / r) + values.get(ids.gain());
}

}  // namespace vellumrig_audio_dsp::effects::multiband
