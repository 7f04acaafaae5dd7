/*
 * Two effects built on cascades of biquad filters. Mastering works through the sound in chunks: it
 * equalises in place, feeds a copy of the result to a reverb, then goes frame by frame through
 * reverb send, exciter, stereo width, loudness limiter and output gain. VocalEnhancer runs four
 * filters picked by its mode and, in two of its three modes, evens out the level with a gain that
 * follows the filtered peak. In both, apply_params turns settings into coefficients and targets,
 * while reset clears the running state and leaves the coefficients alone.
 */
#include "vellumrig_audio_dsp/effects/mastering.h"

#include "detail/land.h"

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::special {

namespace {

constexpr double SQRT_HALF = 0.7071067811865476;
constexpr std::array<std::string_view, 3> EXCITER_MODES{"Retro", "Tape", "Tube"};
constexpr std::array<ParamSpec, 10> MASTERING_TABLE{{
    {"eq_low", "Low Shelf Gain", {}, -12, 12, 0, Unit::Db, false},
    {"eq_mid_freq", "Peak Frequency", {}, 100, 10000, 1000, Unit::Hz, true},
    {"eq_mid", "Peak Gain", {}, -12, 12, 0, Unit::Db, false},
    {"eq_high", "High Shelf Gain", {}, -12, 12, 0, Unit::Db, false},
    {"reverb", "Reverb Amount", {}, 0, 100, 0, Unit::Percent, false},
    {"exciter", "Exciter Amount", {}, 0, 100, 0, Unit::Percent, false},
    {"exciter_mode", "Exciter Mode", EXCITER_MODES, 0, 2, 1, Unit::Choice, false},
    {"widener", "Widener", {}, 0, 200, 100, Unit::Percent, false},
    {"loudness", "Loudness Maximizer", {}, 0, 100, 0, Unit::Percent, false},
    {"output", "Output Gain", {}, -24, 12, 0, Unit::Db, false},
}};
constexpr std::array<std::string_view, 3> VOICE_MODES{"Male", "Female", "Music"};
constexpr std::array<ParamSpec, 1> VOCAL_TABLE{{{"mode", "Mode", VOICE_MODES, 0, 2, 0, Unit::Choice, false}}};

using detail::land;

// Shapes the exciter's high band: a hard clip for mode 0, a symmetric tanh for mode 1, and an
// offset tanh otherwise. The offset makes the two polarities bend differently, and the subtracted
// constant is tanh(0.2), so silence still maps to zero.
float excite(int mode, float u) {
    if (mode <= 0) return std::clamp(u, -1.0f, 1.0f);
    if (mode == 1) return std::tanh(u);
    return std::tanh(u + 0.2f) - 0.19737533f;
}

float soft_clip(float v) {
    constexpr float K = 0.48302543f;
    const float m = std::fabs(v);
    if (m <= K) return v;
    // The divisor is twice K, so s runs from 0 at K to 1 at three times K, about 1.449. The curve
    // leaves the straight part with slope 1 and flattens out at 2K, about 0.966. An input of 0.966
    // gives s = 0.5 and an output near 0.845.
    const float s = std::min((m - K) / 0.96605086f, 1.0f);
    return std::copysign(K + (2 * s - s * s) * K, v);
}

}  // namespace

// ---- Mastering

ParamTable Mastering::table() { return MASTERING_TABLE; }

Mastering::Mastering(std::size_t channels, float sample_rate)
    : Effect(MASTERING_TABLE),
      eq_states_(std::max<std::size_t>(channels, 1)),
      reverb_(2, sample_rate),
      exciter_(std::max<std::size_t>(channels, 1), 0.0),
      reverb_amount_(0.0, ramp_ticks(sample_rate, 20)),
      exciter_amount_(0.0, ramp_ticks(sample_rate, 20)),
      widener_(1.0, ramp_ticks(sample_rate, 20)),
      loudness_gain_(1.0, ramp_ticks(sample_rate, 20)),
      output_gain_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    // The reverb is set fully wet because chunk adds its output to the dry signal itself, scaled
    // by reverb_amount_.
    reverb_.set_param("mix", 100);
    reverb_.set_param("decay", 1.4f);
    reverb_.set_param("size", 40);
    reverb_.reset();
    apply_params(true);
}

void Mastering::apply_params(bool snap) {
    // The filters change at once, whatever snap says; the amounts below go through land, which
    // receives it.
    eq_[0] = biquad::Coeffs::design(biquad::LOW_SHELF, sample_rate_, 100, SQRT_HALF, values.get("eq_low"));
    eq_[1] =
        biquad::Coeffs::design(biquad::PEAKING, sample_rate_, values.get("eq_mid_freq"), 1.0, values.get("eq_mid"));
    eq_[2] = biquad::Coeffs::design(biquad::HIGH_SHELF, sample_rate_, 8000, SQRT_HALF, values.get("eq_high"));
    land(reverb_amount_, values.get("reverb") * 0.4f / 100, snap);
    land(exciter_amount_, values.get("exciter") * 0.6f / 100, snap);
    land(widener_, values.get("widener") / 100, snap);
    // Full loudness is 12 dB, a gain of about 3.98; a setting of 50 gives 6 dB, about 2.
    land(loudness_gain_, std::pow(10.0f, (values.get("loudness") * 12 / 100) / 20), snap);
    land(output_gain_, db_to_gain(values.get("output")), snap);
}

void Mastering::reset() {
    for (auto& s : eq_states_) s.fill(biquad::Biquad{});
    std::fill(exciter_.begin(), exciter_.end(), 0.0);
    reverb_.reset();
    limiter_db_ = 0;
    for (auto* s : {&reverb_amount_, &exciter_amount_, &widener_, &loudness_gain_, &output_gain_}) s->snap();
}

void Mastering::process(Channels channels) {
    const std::size_t n = frames(channels);
    // chunk reads channels[0] without checking, so an empty set has to stop here.
    if (channels.empty()) return;
    // These switches follow the settings and not the ramps, so a reverb amount of 0 skips the
    // reverb outright.
    const bool reverb_on = values.get("reverb") > 0, maximize = values.get("loudness") > 0;
    const int mode = static_cast<int>(values.get("exciter_mode"));
    for (std::size_t from = 0; from < n; from += CHUNK)
        chunk(channels, from, std::min(CHUNK, n - from), reverb_on, maximize, mode);
}

void Mastering::chunk(Channels channels, std::size_t from, std::size_t len, bool reverb_on, bool maximize, int mode) {
    const std::size_t used = std::min(channels.size(), eq_states_.size());
    for (std::size_t c = 0; c < used; ++c) {
        for (std::size_t i = from; i < from + len; ++i) {
            double y = channels[c][i];
            for (std::size_t k = 0; k < 3; ++k) y = eq_states_[c][k].step(eq_[k], y);
            channels[c][i] = static_cast<float>(y);
        }
    }
    // A mono signal feeds both inputs of the two-channel reverb.
    const std::size_t right_source = channels.size() > 1 ? 1 : 0;
    if (reverb_on) {
        std::copy_n(channels[0].begin() + static_cast<std::ptrdiff_t>(from), len, reverb_in_[0].begin());
        std::copy_n(channels[right_source].begin() + static_cast<std::ptrdiff_t>(from), len, reverb_in_[1].begin());
        const std::array<std::span<float>, 2> runs{std::span<float>(reverb_in_[0]).first(len),
                                                   std::span<float>(reverb_in_[1]).first(len)};
        reverb_.process(runs);
    }
    // Coefficient of a one-pole low-pass at 3 kHz, or just under half the sample rate when that is
    // lower. At 48 kHz it is about 0.675.
    const double fc = std::min(3000.0, 0.49 * sample_rate_);
    const double a = std::exp(-2 * std::numbers::pi * fc / sample_rate_);
    const float cr = std::exp(-1 / (sample_rate_ * 0.06f));
    // The stages below handle at most two channels; further ones are equalised only and do not get
    // the output gain.
    const std::size_t p = std::min<std::size_t>(used, 2);
    for (std::size_t i = 0; i < len; ++i) {
        // The ramps tick in each frame even when their stage is off, so they keep moving with
        // time.
        const auto send = static_cast<float>(reverb_amount_.tick()), ex = static_cast<float>(exciter_amount_.tick());
        const auto widen = static_cast<float>(widener_.tick()), loud = static_cast<float>(loudness_gain_.tick());
        const auto og = static_cast<float>(output_gain_.tick());
        std::array<float, 2> t{};
        for (std::size_t c = 0; c < p; ++c) {
            float x = channels[c][from + i];
            if (reverb_on) x += reverb_in_[c][i] * send;
            if (ex > 0) {
                double& lp = exciter_[c];
                lp = lp + (1 - a) * (x - lp);
                if (std::fabs(lp) < 1e-30) lp = 0;
                // What the low-pass leaves over is the high band, the only part that gets shaped.
                const auto h = static_cast<float>(x - lp);
                // In mode 0 a quiet h of 0.1 gives 0.1 - 0.05, so the sum adds ex * 0.1. At h = 1
                // the clip holds the first term to 0.333, the bracket turns negative, and loud
                // highs are reduced.
                x += 2 * ex * (excite(mode, 3 * h) / 3 - 0.5f * h);
            }
            t[c] = x;
        }
        if (p == 2) {
            // Only the side signal is scaled: 0 gives mono and 1 changes nothing. With left 1,
            // right 0 and widen 2, m is 0.5 and s is 1, so the outputs are 1.5 and -0.5.
            const float m = (t[0] + t[1]) * 0.5f, s = (t[0] - t[1]) * 0.5f * widen;
            t[0] = m + s;
            t[1] = m - s;
        }
        if (maximize) {
            float peak = 0;
            for (std::size_t c = 0; c < p; ++c) {
                t[c] *= loud;
                peak = std::max(peak, std::fabs(t[c]));
            }
            const float r = std::min(-0.30000013f - gain_to_db(peak), 0.0f);
            // Reduction deepens at once and recovers with a 60 ms time constant. Recovery moves
            // towards r without passing it, so the scaled peak stays at or below about -0.3 dB
            // before the soft clip.
            limiter_db_ = r < limiter_db_ ? r : limiter_db_ * cr + r * (1 - cr);
            const float k = db_to_gain(limiter_db_);
            for (std::size_t c = 0; c < p; ++c) t[c] = soft_clip(t[c] * k);
        }
        for (std::size_t c = 0; c < p; ++c) channels[c][from + i] = t[c] * og;
    }
}

// Decibels add, so the curve is the output gain plus the three filters. The reverb, exciter, width
// and loudness stages are left out.
std::optional<double> Mastering::response_db(double f) const {
    double sum = values.get("output");
    for (const auto& c : eq_) sum += c.magnitude_db(f, sample_rate_);
    return sum;
}

// ---- VocalEnhancer

ParamTable VocalEnhancer::table() { return VOCAL_TABLE; }

VocalEnhancer::VocalEnhancer(std::size_t channels, float sample_rate)
    : Effect(VOCAL_TABLE), states_(std::max<std::size_t>(channels, 1)), sample_rate_(sample_rate) {
    apply_params(true);
}

// Ignores the snap flag because nothing here is ramped: a new mode replaces the coefficients
// immediately.
void VocalEnhancer::apply_params(bool) {
    const int mode = static_cast<int>(values.get("mode"));
    const double r = sample_rate_;
    using biquad::Coeffs;
    if (mode == 1) {
        voice_ = {Coeffs::design(biquad::HIGH_PASS, r, 120, 0.707, 0), Coeffs::design(biquad::PEAKING, r, 400, 1, -2),
                  Coeffs::design(biquad::PEAKING, r, 5000, 1, 3),
                  Coeffs::design(biquad::HIGH_SHELF, r, 10000, 0.707, 2)};
    } else if (mode == 2) {
        // The empty last entry fills the fourth slot, since process and response_db go through
        // four filters in any mode.
        voice_ = {Coeffs::design(biquad::HIGH_PASS, r, 40, 0.707, 0), Coeffs::design(biquad::PEAKING, r, 1500, 0.7, -4),
                  Coeffs::design(biquad::PEAKING, r, 3500, 1, -2), Coeffs{}};
    } else {
        voice_ = {Coeffs::design(biquad::HIGH_PASS, r, 80, 0.707, 0), Coeffs::design(biquad::PEAKING, r, 250, 1, -3),
                  Coeffs::design(biquad::PEAKING, r, 3000, 1, 3),
                  Coeffs::design(biquad::HIGH_SHELF, r, 10000, 0.707, 1.5)};
    }
    leveller_ = mode != 2;
}

void VocalEnhancer::reset() {
    for (auto& s : states_) s.fill(biquad::Biquad{});
    envelope_db_ = 0;
}

void VocalEnhancer::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), states_.size());
    // Time constants of 5 ms for more reduction and 150 ms for recovery.
    const float ca = std::exp(-1 / (sample_rate_ * 0.005f)), cr = std::exp(-1 / (sample_rate_ * 0.15f));
    for (std::size_t i = 0; i < n; ++i) {
        float peak = 0;
        for (std::size_t c = 0; c < used; ++c) {
            double y = channels[c][i];
            for (std::size_t k = 0; k < 4; ++k) y = states_[c][k].step(voice_[k], y);
            channels[c][i] = static_cast<float>(y);
            peak = std::max(peak, std::fabs(channels[c][i]));
        }
        if (!leveller_) continue;
        const float l = gain_to_db(peak);
        // Above -18 dB the level rises half as fast. A peak of -6 dB is 12 over, its target is -12
        // dB, and t is -6.
        const float t = used > 0 && l > -18 ? (l + 18) * 0.5f - 18 - l : 0.0f;
        const float c = t < envelope_db_ ? ca : cr;
        envelope_db_ = envelope_db_ * c + t * (1 - c);
        if (std::fabs(envelope_db_) < 1e-7f) envelope_db_ = 0;
        const float g = db_to_gain(envelope_db_);
        // The same gain goes to all processed channels, so the balance between them does not
        // shift.
        for (std::size_t ch = 0; ch < used; ++ch) channels[ch][i] *= g;
    }
}

// Covers the filters only; the leveller depends on the signal and has no fixed curve.
std::optional<double> VocalEnhancer::response_db(double f) const {
    double sum = 0;
    for (const auto& c : voice_) sum += c.magnitude_db(f, sample_rate_);
    return sum;
}

}  // namespace vellumrig_audio_dsp::effects::special
