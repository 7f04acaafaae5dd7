/*
 * Compressor and gate that work on levels in decibels. For each frame the loudest channel gives a
 * level, a static curve gives the wanted output level, and the difference is a gain that is
 * smoothed over time and applied to the channels alike, so the balance between them stays. The
 * smoothed gain carries over between process calls until reset. transfer_db evaluates the same
 * static curves without smoothing, so a change to a curve shows up there as well.
 */
#include "vellumrig_audio_dsp/effects/dynamics.h"

#include <array>
#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::effects::dynamics {

namespace {

// The position matters: apply_params takes value 1 as RMS.
constexpr std::array<std::string_view, 2> DETECTORS{"Peak", "RMS"};

constexpr std::array<ParamSpec, 7> COMPRESSOR_TABLE{{
    {"threshold", "Threshold", {}, -60, 0, -20, Unit::Db, false},
    {"ratio", "Ratio", {}, 1, 30, 4, Unit::Ratio, false},
    {"knee", "Knee", {}, 0, 24, 6, Unit::Db, false},
    {"attack", "Attack", {}, 0.01f, 300, 10, Unit::Ms, true},
    {"release", "Release", {}, 1, 3000, 100, Unit::Ms, true},
    {"makeup", "Make-up Gain", {}, -40, 40, 0, Unit::Db, false},
    {"detector", "Detector", DETECTORS, 0, 1, 0, Unit::Choice, false},
}};

constexpr std::array<ParamSpec, 6> GATE_TABLE{{
    {"threshold", "Threshold", {}, -90, 0, -40, Unit::Db, false},
    {"ratio", "Ratio", {}, 1, 100, 10, Unit::Ratio, true},
    {"range", "Range", {}, 0, 90, 60, Unit::Db, false},
    {"attack", "Attack", {}, 0.01f, 100, 1, Unit::Ms, true},
    {"hold", "Hold", {}, 0, 2000, 50, Unit::Ms, false},
    {"release", "Release", {}, 1, 3000, 150, Unit::Ms, true},
}};

// The largest magnitude and the largest square over the channels at one frame; NaN samples count as absent.
struct Detect {
    float peak = 0, square = 0;
};

Detect detect(Channels channels, std::size_t i) {
    Detect d;
    for (const std::span<float>& c : channels) {
        const float x = c[i];
        const float a = std::fabs(x);
        // A comparison with NaN is false, so such a sample leaves the maximum as it was.
        if (a > d.peak) d.peak = a;
        if (x * x > d.square) d.square = x * x;
    }
    return d;
}

void scale(Channels channels, std::size_t i, float k) {
    for (const std::span<float>& c : channels) c[i] *= k;
}

// Levels below the threshold are pushed down by ratio - 1 times the distance, but by no more than
// range. With threshold -40, ratio 10 and range 60, -43 becomes -70, while -50 would lose 90 and
// loses 60, giving -110.
float gate_curve(float x, float threshold, float ratio, float range) {
    if (x >= threshold) return x;
    return x + std::max((x - threshold) * (ratio - 1), -range);
}

}  // namespace

float compressor_curve(float v, float threshold, float ratio, float knee) {
    const float d = v - threshold;
    // Within half a knee of the threshold a parabola joins the two straight parts. With threshold
    // -20, ratio 4 and knee 6, an input of -20 gives -20.5625, and at the upper edge -17 gives
    // -19.25, the same as the straight line. The test for a positive knee also prevents a division
    // by zero.
    if (knee > 0 && 2 * std::fabs(d) <= knee) return v + (1 / ratio - 1) * (d + knee / 2) * (d + knee / 2) / (2 * knee);
    if (d > 0) return threshold + d / ratio;
    return v;
}

// ---- Compressor

ParamTable Compressor::table() { return COMPRESSOR_TABLE; }

// The channel count is not needed, because detector and gain state are shared by the channels.
Compressor::Compressor(std::size_t, float sample_rate)
    : Effect(COMPRESSOR_TABLE),
      makeup_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate),
      rms_coefficient_(one_pole(10, sample_rate)) {
    apply_params(true);
}

void Compressor::apply_params(bool snap) {
    threshold_ = values.get("threshold");
    ratio_ = values.get("ratio");
    knee_ = values.get("knee");
    attack_ = one_pole(values.get("attack"), sample_rate_);
    release_ = one_pole(values.get("release"), sample_rate_);
    rms_ = static_cast<int>(values.get("detector")) == 1;
    // Only the make-up gain glides; the other settings take effect at once, with gain_db_
    // smoothing the result.
    makeup_.set_target(db_to_gain(values.get("makeup")));
    if (snap) makeup_.snap();
}

void Compressor::reset() {
    makeup_.snap();
    gain_db_ = 0;
    rms_state_ = 0;
}

void Compressor::process(Channels channels) {
    const std::size_t n = frames(channels);
    // Both loops carry on from the same gain_db_, so consecutive blocks may take different paths.
    // A change to the gain steps must be made in both.
    if (!rms_ && !makeup_.gliding() && channels.size() == 2) {
        // Stereo on the peak detector with a steady make-up gain, the common case: the same steps as below with
        // the two channels read directly (a 600 s file took 0.53-0.65 s against 0.78-0.86 s with the general loop).
        const auto m = static_cast<float>(makeup_.current);
        float* left = channels[0].data();
        float* right = channels[1].data();
        for (std::size_t i = 0; i < n; ++i) {
            float peak = 0;
            if (std::fabs(left[i]) > peak) peak = std::fabs(left[i]);
            if (std::fabs(right[i]) > peak) peak = std::fabs(right[i]);
            const float v = gain_to_db(peak);
            const float g = compressor_curve(v, threshold_, ratio_, knee_) - v;
            // A lower target means more reduction and uses the attack time; a higher one uses the
            // release time.
            const float c = g < gain_db_ ? attack_ : release_;
            // With c = 0.99, a gain of 0 and a target of -6, the next value is -0.06.
            gain_db_ = c * gain_db_ + (1 - c) * g;
            if (std::fabs(gain_db_) < 1e-9f) gain_db_ = 0;
            const float k = db_to_gain(gain_db_) * m;
            left[i] *= k;
            right[i] *= k;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Detect d = detect(channels, i);
        float v;
        if (rms_) {
            // Averages the largest square over the channels, not the sum, so adding a quieter
            // channel does not raise the level.
            rms_state_ = (1 - rms_coefficient_) * d.square + rms_coefficient_ * rms_state_;
            if (rms_state_ < 1e-30f) rms_state_ = 0;
            // The factor is 10 and not 20 because the state is a squared amplitude. The floor
            // keeps the logarithm finite, at -200 dB.
            v = 10 * std::log10(std::max(rms_state_, 1e-20f));
        } else {
            v = gain_to_db(d.peak);
        }
        const float g = compressor_curve(v, threshold_, ratio_, knee_) - v;
        const float c = g < gain_db_ ? attack_ : release_;
        gain_db_ = c * gain_db_ + (1 - c) * g;
        if (std::fabs(gain_db_) < 1e-9f) gain_db_ = 0;
        const auto m = static_cast<float>(makeup_.tick());
        scale(channels, i, db_to_gain(gain_db_) * m);
    }
}

std::optional<float> Compressor::transfer_db(std::uint32_t band, float input_db) const {
    // There is a single band, numbered 0.
    if (band != 0) return std::nullopt;
    // Uses the make-up parameter itself, so the result does not follow a glide in progress.
    return compressor_curve(input_db, threshold_, ratio_, knee_) + values.get("makeup");
}

// ---- Gate

ParamTable Gate::table() { return GATE_TABLE; }

Gate::Gate(std::size_t, float sample_rate) : Effect(GATE_TABLE), sample_rate_(sample_rate) { apply_params(true); }

// The snap flag is ignored because the gate has no gliding parameters.
void Gate::apply_params(bool) {
    threshold_ = values.get("threshold");
    ratio_ = values.get("ratio");
    range_ = values.get("range");
    attack_ = one_pole(values.get("attack"), sample_rate_);
    release_ = one_pole(values.get("release"), sample_rate_);
    const float hold = std::trunc(sample_rate_ * (values.get("hold") * 0.001f));
    // The negated test also sends NaN to 0. Large values are capped before the cast, since
    // converting a float outside the integer's range is undefined. The default 50 ms at 48000 Hz
    // gives 2400 samples.
    hold_samples_ = !(hold > 0) ? 0
                    : hold >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())
                        ? std::numeric_limits<std::uint32_t>::max()
                        : static_cast<std::uint32_t>(hold);
}

void Gate::reset() {
    hold_left_ = 0;
    gain_db_ = 0;
}

void Gate::process(Channels channels) {
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = gain_to_db(detect(channels, i).peak);
        const float g = gate_curve(v, threshold_, ratio_, range_) - v;
        // The target is at or above the present gain, so the gate opens with the attack time.
        if (g >= gain_db_) {
            gain_db_ = attack_ * gain_db_ + (1 - attack_) * g;
            // At or above the threshold the curve returns its input, so g is exactly 0 and the
            // hold counter is refilled. A partial opening below the threshold normally leaves the
            // counter alone.
            if (g >= 0) hold_left_ = hold_samples_;
        } else if (hold_left_ > 0) {
            // While the hold lasts the gain stays where it is; the release starts only once the
            // counter has run out.
            --hold_left_;
        } else {
            gain_db_ = release_ * gain_db_ + (1 - release_) * g;
        }
        scale(channels, i, db_to_gain(gain_db_));
    }
}

std::optional<float> Gate::transfer_db(std::uint32_t band, float input_db) const {
    if (band != 0) return std::nullopt;
    return gate_curve(input_db, threshold_, ratio_, range_);
}

}  // namespace vellumrig_audio_dsp::effects::dynamics
