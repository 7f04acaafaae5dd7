/*
 * Dynamics processing with one gain shared by all channels, which keeps the stereo image still.
 * Both effects detect a level in dB, smooth a gain change in dB, and convert it to a linear factor
 * just before multiplying. Smoothing coefficients are cached by apply_params, whereas thresholds,
 * ratios and switches are read at the start of each process call. The transfer_db methods repeat
 * the static curves without the time behaviour, so a change to a curve in process has to be made
 * there too.
 */
#include "vellumrig_audio_dsp/effects/strip.h"

#include <array>
#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::effects::multiband {

namespace {

constexpr std::array<ParamSpec, 5> TUBE_TABLE{{
    {"threshold", "Threshold", {}, -60, 0, -20, Unit::Db, false},
    {"ratio", "Ratio", {}, 1, 30, 4, Unit::Ratio, false},
    {"attack", "Attack", {}, 0.1f, 500, 10, Unit::Ms, true},
    {"release", "Release", {}, 1, 5000, 100, Unit::Ms, true},
    {"output", "Output Gain", {}, -30, 30, 0, Unit::Db, false},
}};

constexpr std::array<ParamSpec, 20> RACK_TABLE{{
    {"gate_on", "Auto Gate", {}, 0, 1, 0, Unit::Toggle, false},
    {"gate_threshold", "Gate Threshold", {}, -80, 0, -50, Unit::Db, false},
    {"gate_attack", "Gate Attack", {}, 0.1f, 100, 2, Unit::Ms, true},
    {"gate_release", "Gate Release", {}, 1, 3000, 100, Unit::Ms, true},
    {"gate_hold", "Gate Hold", {}, 0, 1000, 50, Unit::Ms, false},
    {"comp_on", "Compressor", {}, 0, 1, 1, Unit::Toggle, false},
    {"comp_threshold", "Compressor Threshold", {}, -60, 0, -20, Unit::Db, false},
    {"comp_ratio", "Compressor Ratio", {}, 1, 30, 2, Unit::Ratio, false},
    {"comp_attack", "Compressor Attack", {}, 0.1f, 300, 10, Unit::Ms, true},
    {"comp_release", "Compressor Release", {}, 1, 3000, 100, Unit::Ms, true},
    {"comp_auto", "Auto Makeup", {}, 0, 1, 0, Unit::Toggle, false},
    {"comp_makeup", "Compressor Makeup", {}, 0, 30, 0, Unit::Db, false},
    {"exp_on", "Expander", {}, 0, 1, 0, Unit::Toggle, false},
    {"exp_threshold", "Expander Threshold", {}, -80, 0, -60, Unit::Db, false},
    {"exp_ratio", "Expander Ratio", {}, 1, 30, 2, Unit::Ratio, false},
    {"lim_on", "Limiter", {}, 0, 1, 0, Unit::Toggle, false},
    {"lim_threshold", "Limiter Threshold", {}, -30, 0, -1, Unit::Db, false},
    {"lim_release", "Limiter Release", {}, 1, 1000, 50, Unit::Ms, true},
    {"soft_clip", "Soft Clip", {}, 0, 1, 0, Unit::Toggle, false},
    {"output", "Output Gain", {}, -30, 30, 0, Unit::Db, false},
}};

float largest_magnitude(Channels channels, std::size_t i) {
    float p = 0;
    for (const std::span<float>& c : channels) p = std::max(p, std::fabs(c[i]));
    return p;
}

// Ends exponential decays at exactly 0, which they would otherwise approach through ever smaller
// values.
float flush7(float x) { return std::fabs(x) < 1e-7f ? 0.0f : x; }

// Output level for input level k, threshold t and ratio r, with a 10 dB soft knee centred on the
// threshold. At the threshold with ratio 4 the reduction is 0.75 * 25 / 20, about 0.94 dB. At d =
// 5 the knee gives t + 1.25, which equals t + d / r, so the pieces join without a step.
float tube_curve(float k, float t, float r) {
    const float d = k - t;
    if (2 * std::fabs(d) <= 10) return k + (1 / r - 1) * (d + 5) * (d + 5) / 20;
    return d > 0 ? t + d / r : k;
}

// The limiter's ceiling: a hard clip at ±v, or with soft clipping a curve from half of it up to v.
float ceiling_clip(float z, float v, bool soft) {
    if (!soft) return std::clamp(z, -v, v);
    const float a = std::fabs(z);
    // The negated test also returns NaN unchanged.
    if (!(a > v / 2)) return z;
    // The curve leaves v / 2 with slope 1 and flattens at v once the input reaches 1.5 v. An input
    // of exactly v gives u = 0.5 and an output of 0.875 v.
    const float u = std::min((a - v / 2) / v, 1.0f);
    return std::copysign(v / 2 + (v / 2) * (2 * u - u * u), z);
}

}  // namespace

// ---- TubeCompressor

ParamTable TubeCompressor::table() { return TUBE_TABLE; }

// The channel count is ignored because detector and gain state are shared between channels.
TubeCompressor::TubeCompressor(std::size_t, float sample_rate)
    : Effect(TUBE_TABLE),
      output_gain_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate),
      rms_coefficient_(one_pole(5, sample_rate)),
      slow_(one_pole(1500, sample_rate)) {
    apply_params(true);
}

void TubeCompressor::apply_params(bool snap) {
    attack_ = one_pole(values.get("attack"), sample_rate_);
    release_ = one_pole(values.get("release"), sample_rate_);
    output_gain_.set_target(db_to_gain(values.get("output")));
    if (snap) output_gain_.snap();
}

// A gain state of 0 dB means no reduction, so the first loud sample after a reset starts a fresh
// attack.
void TubeCompressor::reset() {
    rms_state_ = gain_db_ = average_db_ = 0;
    output_gain_.snap();
}

void TubeCompressor::process(Channels channels) {
    const std::size_t n = frames(channels);
    const float t = values.get("threshold"), r = values.get("ratio");
    for (std::size_t i = 0; i < n; ++i) {
        float s = 0;
        // Squares are compared here and the loudest channel drives the detector, hence 10 * log10
        // below rather than 20.
        for (const std::span<float>& c : channels) s = std::max(s, c[i] * c[i]);
        rms_state_ = rms_coefficient_ * rms_state_ + (1 - rms_coefficient_) * s;
        if (rms_state_ < 1e-30f) rms_state_ = 0;
        // The floor of 1e-20 limits silence to -200 dB and keeps log10 away from 0.
        const float k_db = 10 * std::log10(std::max(rms_state_, 1e-20f));
        const float g = tube_curve(k_db, t, r) - k_db;
        // Updated before gain_db_ changes, so the slow average follows the reduction of the
        // previous sample.
        average_db_ = flush7(slow_ * average_db_ + (1 - slow_) * gain_db_);
        float c;
        if (g < gain_db_) {
            c = attack_;
        } else {
            // The release slows down after sustained compression. An average of -10 dB gives a =
            // 0.5, which moves the coefficient a quarter of the way from release_ to 1; -20 dB or
            // more moves it halfway. The cap below 1 keeps the gain from freezing.
            const float a = std::clamp(average_db_ / -20, 0.0f, 1.0f);
            c = std::min(release_ + 0.5f * (1 - release_) * a, 0.999999f);
        }
        gain_db_ = flush7(c * gain_db_ + (1 - c) * g);
        const float k = db_to_gain(gain_db_);
        const auto o = static_cast<float>(output_gain_.tick());
        // For small signals 2 * tanh(x / 2) is close to x, and peaks saturate towards 2. The
        // output gain comes after the saturation and so doesn't change its colour.
        for (const std::span<float>& ch : channels) ch[i] = o * 2 * std::tanh(0.5f * k * ch[i]);
    }
}

// Covers the curve and output gain only; the tanh stage isn't part of the answer. There is a
// single band, so other indices give nullopt.
std::optional<float> TubeCompressor::transfer_db(std::uint32_t band, float x) const {
    if (band != 0) return std::nullopt;
    return tube_curve(x, values.get("threshold"), values.get("ratio")) + values.get("output");
}

// ---- DynamicsRack

ParamTable DynamicsRack::table() { return RACK_TABLE; }

DynamicsRack::DynamicsRack(std::size_t, float sample_rate)
    : Effect(RACK_TABLE),
      output_gain_(1.0, ramp_ticks(sample_rate, 20)),
      expander_close_(one_pole(1, sample_rate)),
      expander_open_(one_pole(80, sample_rate)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

// Auto makeup adds half the reduction that the compressor would apply at 0 dB: threshold -20 and
// ratio 2 add 5 dB to the manual value.
float DynamicsRack::makeup_db() const {
    if (values.get("comp_on") < 0.5f) return 0;
    float m = values.get("comp_makeup");
    if (values.get("comp_auto") >= 0.5f)
        m += (values.get("comp_threshold") * -0.5f) * (1 - 1 / values.get("comp_ratio"));
    return m;
}

void DynamicsRack::apply_params(bool snap) {
    gate_attack_ = one_pole(values.get("gate_attack"), sample_rate_);
    gate_release_ = one_pole(values.get("gate_release"), sample_rate_);
    comp_attack_ = one_pole(values.get("comp_attack"), sample_rate_);
    comp_release_ = one_pole(values.get("comp_release"), sample_rate_);
    limiter_release_ = one_pole(values.get("lim_release"), sample_rate_);
    const float hold = std::trunc(sample_rate_ * (values.get("gate_hold") * 0.001f));
    // The cap fits into 32 bits, and a zero or negative product means no hold. 50 ms at 48 kHz
    // gives 2400 samples.
    hold_samples_ = hold > 0 ? static_cast<std::uint32_t>(std::min(hold, 4e9f)) : 0;
    // Makeup is folded into the output gain, which process applies after the limiter. The limiter
    // threshold therefore bounds the level before makeup and output gain, not the final level.
    output_gain_.set_target(db_to_gain(values.get("output") + makeup_db()));
    if (snap) output_gain_.snap();
}

void DynamicsRack::reset() {
    gate_db_ = expander_db_ = compressor_db_ = limiter_db_ = 0;
    hold_left_ = 0;
    output_gain_.snap();
}

void DynamicsRack::process(Channels channels) {
    const std::size_t n = frames(channels);
    const bool gate = values.get("gate_on") >= 0.5f, expander = values.get("exp_on") >= 0.5f;
    const bool comp = values.get("comp_on") >= 0.5f, limiter = values.get("lim_on") >= 0.5f;
    const bool soft = values.get("soft_clip") >= 0.5f;
    const float tg = values.get("gate_threshold"), te = values.get("exp_threshold"), tc = values.get("comp_threshold");
    const float tl = values.get("lim_threshold"), re = values.get("exp_ratio"), rc = values.get("comp_ratio");
    const float v = db_to_gain(tl);
    for (std::size_t i = 0; i < n; ++i) {
        // x is the running level and y the total gain, both in dB. Each enabled stage adds its
        // gain to y, and all but the limiter add it to x too, so a later stage reacts to what the
        // earlier ones left. A disabled stage keeps its old state until it is enabled again or
        // reset.
        float x = gain_to_db(largest_magnitude(channels, i));
        float y = 0;
        if (gate) {
            if (x >= tg) {
                // Reloaded on each sample above the threshold, so the hold counts from the last
                // loud one. While it runs down, the gate gain stays where it is, even if the
                // attack hadn't finished.
                hold_left_ = hold_samples_;
                gate_db_ = gate_attack_ * gate_db_;
            } else if (hold_left_ > 0) {
                --hold_left_;
            } else {
                gate_db_ = gate_release_ * gate_db_ + (1 - gate_release_) * -80.0f;
            }
            gate_db_ = flush7(gate_db_);
            x += gate_db_;
            y = gate_db_;
        }
        if (expander) {
            // Threshold -60, ratio 2 and level -70 give -10 dB. The extra attenuation stops at 60
            // dB.
            const float e = x < te ? (x + std::max((x - te) * (re - 1), -60.0f)) - x : 0.0f;
            const float c = e < expander_db_ ? expander_close_ : expander_open_;
            expander_db_ = flush7(c * expander_db_ + (1 - c) * e);
            x += expander_db_;
            y += expander_db_;
        }
        if (comp) {
            // Threshold -20, ratio 2 and level 0 give a target of -10 dB.
            const float ct = x > tc ? (tc + (x - tc) / rc) - x : 0.0f;
            const float c = ct < compressor_db_ ? comp_attack_ : comp_release_;
            compressor_db_ = flush7(c * compressor_db_ + (1 - c) * ct);
            x += compressor_db_;
            y += compressor_db_;
        }
        if (limiter) {
            const float t = std::min(tl - x, 0.0f);
            // Reduction takes hold at once and only the release is smoothed, so the detected peak
            // stays at or below the threshold, rounding aside.
            if (t < limiter_db_) {
                limiter_db_ = t;
            } else {
                limiter_db_ = flush7(limiter_release_ * limiter_db_ + (1 - limiter_release_) * t);
            }
            y += limiter_db_;
        }
        const float gain = db_to_gain(y);
        const auto o = static_cast<float>(output_gain_.tick());
        for (const std::span<float>& ch : channels) {
            const float z = gain * ch[i];
            ch[i] = (limiter ? ceiling_clip(z, v, soft) : z) * o;
        }
    }
}

std::optional<float> DynamicsRack::transfer_db(std::uint32_t band, float x) const {
    if (band != 0) return std::nullopt;
    float s = x;
    // The gate is shown fully closed below its threshold; hold and release have no place in a
    // static curve.
    if (values.get("gate_on") >= 0.5f && x < values.get("gate_threshold")) s = x - 80;
    const float te = values.get("exp_threshold");
    if (values.get("exp_on") >= 0.5f && s < te) s += std::max((s - te) * (values.get("exp_ratio") - 1), -60.0f);
    const float tc = values.get("comp_threshold");
    if (values.get("comp_on") >= 0.5f && s > tc) s = tc + (s - tc) / values.get("comp_ratio");
    if (values.get("lim_on") >= 0.5f) s = std::min(s, values.get("lim_threshold"));
    return s + values.get("output") + makeup_db();
}

}  // namespace vellumrig_audio_dsp::effects::multiband
