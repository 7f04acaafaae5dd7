/*
 * Two waveshaping effects that share a DC blocker setting and a dry/wet mix. Distortion drives the
 * signal into a selectable curve with an optional bias, removes the offset, softens the top with a
 * one-pole low-pass and mixes. GuitarSuite first computes one compressor gain from the loudest
 * channel, then clips, blocks DC and runs five filter sections: four for the amplifier and one for
 * the user's filter. Coefficients are shared by the channels and computed in apply_params, while
 * filter memories are per channel and survive parameter changes.
 */
#include "vellumrig_audio_dsp/effects/distortion.h"

#include "detail/land.h"

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::special {

namespace {

constexpr std::array<std::string_view, 4> CURVES{"Soft Clip", "Hard Clip", "Tube", "Foldback"};
constexpr std::array<ParamSpec, 6> DISTORTION_TABLE{{
    {"drive", "Drive", {}, 0, 48, 12, Unit::Db, false},
    {"curve", "Curve", CURVES, 0, 3, 0, Unit::Choice, false},
    {"symmetry", "Asymmetry", {}, -100, 100, 0, Unit::Percent, false},
    {"tone", "Tone", {}, 500, 20000, 20000, Unit::Hz, true},
    {"output", "Output Gain", {}, -48, 12, 0, Unit::Db, false},
    {"mix", "Mix", {}, 0, 100, 100, Unit::Percent, false},
}};
constexpr std::array<std::string_view, 3> TYPES{"Soft", "Hard", "Fuzz"};
constexpr std::array<std::string_view, 5> AMPS{"None", "Clean Combo", "British Stack", "Tweed", "Modern High Gain"};
constexpr std::array<std::string_view, 4> FILTERS{"None", "Low Pass", "High Pass", "Band Pass"};
constexpr std::array<ParamSpec, 9> GUITAR_TABLE{{
    {"compressor", "Compressor", {}, 0, 100, 30, Unit::Percent, false},
    {"distortion", "Distortion", {}, 0, 100, 40, Unit::Percent, false},
    {"dist_type", "Distortion Type", TYPES, 0, 2, 0, Unit::Choice, false},
    {"amp", "Amplifier", AMPS, 0, 4, 1, Unit::Choice, false},
    {"filter", "Filter", FILTERS, 0, 3, 0, Unit::Choice, false},
    {"filter_freq", "Filter Frequency", {}, 100, 10000, 2000, Unit::Hz, true},
    {"filter_res", "Filter Resonance", {}, 0, 100, 20, Unit::Percent, false},
    {"mix", "Mix", {}, 0, 100, 100, Unit::Percent, false},
    {"output", "Output Gain", {}, -24, 12, 0, Unit::Db, false},
}};

// The settings of four filters in series: a high-pass, a band of type kind1, a peaking band and a
// low-pass.
struct Voicing {
    double hp_hz, hp_q;
    std::uint8_t kind1;
    double f1, q1, g1, f2, q2, g2, lp_hz, lp_q;
};
// Amp 1 uses the first row, so the rows follow AMPS without its leading "None".
constexpr std::array<Voicing, 4> VOICINGS{{
    {70, 0.7, biquad::PEAKING, 400, 0.8, -2, 2500, 1.0, 3, 6000, 0.8},
    {90, 0.7, biquad::PEAKING, 800, 0.7, 4, 3000, 1.2, 2, 4500, 0.9},
    {60, 0.7, biquad::LOW_SHELF, 200, 0.7, 3, 1200, 0.8, 2, 4000, 0.7},
    {100, 0.8, biquad::PEAKING, 500, 1.0, -5, 2000, 0.8, 5, 5000, 1.0},
}};

float shape(int curve, float v) {
    switch (curve) {
        case 0:
            return std::tanh(v);
        case 1:
            return std::clamp(v, -1.0f, 1.0f);
        case 2:
            // The negative half saturates at -0.625 and the positive half at 1, which adds even
            // harmonics. Both have slope 1 at zero, so they join without a kink.
            return std::signbit(v) ? std::tanh(1.6f * v) / 1.6f : std::tanh(v);
        default:
            // The sine folds back: past pi / 2 a larger input gives a smaller output, and at pi it
            // is back to zero.
            return std::sin(v);
    }
}

using detail::land;

// Pole position for a corner near 20 Hz, by the first-order approximation of the exponential;
// 48000 Hz gives about 0.9974.
double dc_coefficient(float rate) { return 1 - 2 * std::numbers::pi * 20 / rate; }

}  // namespace

// ---- Distortion

ParamTable Distortion::table() { return DISTORTION_TABLE; }

Distortion::Distortion(std::size_t channels, float sample_rate)
    : Effect(DISTORTION_TABLE),
      dc_(std::max<std::size_t>(channels, 1)),
      tone_(std::max<std::size_t>(channels, 1), 0.0),
      drive_(1.0, ramp_ticks(sample_rate, 20)),
      bias_(0.0, ramp_ticks(sample_rate, 20)),
      output_gain_(1.0, ramp_ticks(sample_rate, 20)),
      mix_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void Distortion::apply_params(bool snap) {
    // Decibels to a linear factor: the default 12 dB is about 3.98, the maximum 48 dB about 251.
    land(drive_, std::pow(10.0f, values.get("drive") / 20), snap);
    // Full asymmetry shifts the curve's input by 0.5 in either direction.
    land(bias_, values.get("symmetry") * 0.5f / 100, snap);
    land(output_gain_, db_to_gain(values.get("output")), snap);
    land(mix_, values.get("mix") / 100, snap);
}

void Distortion::reset() {
    std::fill(dc_.begin(), dc_.end(), DcBlocker{});
    std::fill(tone_.begin(), tone_.end(), 0.0);
    for (auto* s : {&drive_, &bias_, &output_gain_, &mix_}) s->snap();
}

void Distortion::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), dc_.size());
    const int curve = static_cast<int>(std::max(values.get("curve"), 0.0f));
    const float tone = values.get("tone");
    // The top of the tone range switches the low-pass off altogether instead of filtering at 20000
    // Hz.
    const bool tone_on = tone < 19999;
    const double a = std::exp(-2 * std::numbers::pi * std::clamp(static_cast<double>(tone), 1.0, 0.49 * sample_rate_) /
                              sample_rate_);
    const double r = dc_coefficient(sample_rate_);
    for (std::size_t i = 0; i < n; ++i) {
        const auto drive = static_cast<float>(drive_.tick()), bias = static_cast<float>(bias_.tick());
        const auto og = static_cast<float>(output_gain_.tick()), mix = static_cast<float>(mix_.tick());
        // The curve's output for silence under the present bias. Subtracting it keeps silence at
        // zero; with the hard curve and bias 0.5, an input of 0.25 after drive gives 0.75 - 0.5 =
        // 0.25, and the limits become 0.5 and -1.5. It is recomputed per frame because the bias
        // may be gliding.
        const float rest = shape(curve, bias);
        for (std::size_t c = 0; c < used; ++c) {
            const float x = channels[c][i];
            const float y = shape(curve, x * drive + bias) - rest;
            // An asymmetric curve gives a signal an average other than zero, which subtracting the
            // resting value alone does not remove.
            float d = dc_[c].step(y, r);
            if (tone_on) {
                double& lp = tone_[c];
                lp = lp + (d - lp) * (1 - a);
                if (std::fabs(lp) < 1e-30) lp = 0;
                d = static_cast<float>(lp);
            }
            // The output gain acts on the wet part only.
            channels[c][i] = x + (d * og - x) * mix;
        }
    }
}

// ---- GuitarSuite

ParamTable GuitarSuite::table() { return GUITAR_TABLE; }

GuitarSuite::GuitarSuite(std::size_t channels, float sample_rate)
    : Effect(GUITAR_TABLE),
      sections_(std::max<std::size_t>(channels, 1)),
      dc_(std::max<std::size_t>(channels, 1)),
      mix_(1.0, ramp_ticks(sample_rate, 20)),
      output_gain_(1.0, ramp_ticks(sample_rate, 20)),
      drive_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void GuitarSuite::apply_params(bool snap) {
    const auto amp = static_cast<std::size_t>(std::max(values.get("amp"), 0.0f));
    // Without an amplifier the four sections get default coefficients, and process still runs
    // through them.
    if (amp == 0 || amp > 4) {
        coeffs_[0] = coeffs_[1] = coeffs_[2] = coeffs_[3] = biquad::Coeffs{};
    } else {
        const Voicing& v = VOICINGS[amp - 1];
        coeffs_[0] = biquad::Coeffs::design(biquad::HIGH_PASS, sample_rate_, v.hp_hz, v.hp_q, 0);
        coeffs_[1] = biquad::Coeffs::design(v.kind1, sample_rate_, v.f1, v.q1, v.g1);
        coeffs_[2] = biquad::Coeffs::design(biquad::PEAKING, sample_rate_, v.f2, v.q2, v.g2);
        coeffs_[3] = biquad::Coeffs::design(biquad::LOW_PASS, sample_rate_, v.lp_hz, v.lp_q, 0);
    }
    // Resonance 0 to 100 % maps to a Q of 0.5 to 8; the default 20 % gives 2.
    const double q = 0.5 + values.get("filter_res") * 7.5 / 100;
    const int filter = static_cast<int>(values.get("filter"));
    // Entry 0 only fills the place of "None"; the range check below keeps it from being used.
    const std::uint8_t kinds[] = {0, biquad::LOW_PASS, biquad::HIGH_PASS, biquad::BAND_PASS};
    coeffs_[4] = filter >= 1 && filter <= 3
                     ? biquad::Coeffs::design(kinds[filter], sample_rate_, values.get("filter_freq"), q, 0)
                     : biquad::Coeffs{};
    land(mix_, values.get("mix") / 100, snap);
    land(output_gain_, db_to_gain(values.get("output")), snap);
    // Full distortion is 36 dB of drive; the default 40 gives 14.4 dB, a factor of about 5.25.
    land(drive_, std::pow(10.0f, values.get("distortion") * 0.36f / 20), snap);
}

void GuitarSuite::reset() {
    for (auto& s : sections_) s.fill(biquad::Biquad{});
    std::fill(dc_.begin(), dc_.end(), DcBlocker{});
    for (auto* s : {&mix_, &output_gain_, &drive_}) s->snap();
    // The compressor has a single envelope for the whole effect, so it is cleared once and not per
    // channel.
    envelope_db_ = 0;
}

void GuitarSuite::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), dc_.size());
    const float g = values.get("compressor") / 100;
    // One control sets both threshold and ratio: 30 % gives -15 dB and 3.1 to 1.
    const float t = -6 - 30 * g, ratio = 1 + 7 * g;
    // Smoothing factors for time constants of 5 ms when the gain falls and 120 ms when it
    // recovers.
    const float ca = std::exp(-1 / (sample_rate_ * 0.005f)), cr = std::exp(-1 / (sample_rate_ * 0.12f));
    const int type = static_cast<int>(values.get("dist_type"));
    const double r = dc_coefficient(sample_rate_);
    for (std::size_t i = 0; i < n; ++i) {
        const auto mix = static_cast<float>(mix_.tick()), og = static_cast<float>(output_gain_.tick());
        const auto drive = static_cast<float>(drive_.tick());
        float p = 0;
        // Taking the loudest channel and applying one gain to the used channels keeps the balance
        // between them.
        for (std::size_t c = 0; c < used; ++c) p = std::max(p, std::fabs(channels[c][i]));
        const float level = used == 0 ? -200.0f : gain_to_db(p);
        // The wanted gain change in decibels, zero or negative. At level -5 with threshold -15 and
        // ratio 3.1 the output would be about -11.8, so w is about -6.8.
        const float w = g > 0 && level > t ? t + (level - t) / ratio - level : 0.0f;
        const float c = w < envelope_db_ ? ca : cr;
        envelope_db_ = envelope_db_ * c + w * (1 - c);
        if (std::fabs(envelope_db_) < 1e-7f) envelope_db_ = 0;
        const float gain = db_to_gain(envelope_db_);
        // Takes back half of the drive in decibels: 14.4 dB in is followed by -7.2 dB, so more
        // distortion does not simply mean more volume.
        const float compensate = 1 / std::sqrt(drive);
        for (std::size_t ch = 0; ch < used; ++ch) {
            const float x = channels[ch][i];
            const float u = x * gain * drive;
            float s;
            if (type == 0) {
                s = std::tanh(u);
            } else if (type == 1) {
                s = std::clamp(u, -1.0f, 1.0f);
            } else {
                // The constant is tanh(0.3), so zero in gives zero out; the second term adds a
                // steeper, symmetric curve on top.
                s = std::tanh(u + 0.3f) - 0.29131263f + 0.5f * std::tanh(2 * u);
            }
            double y = dc_[ch].step(s * compensate, r);
            // The sections run in series, amplifier first and the user's filter last.
            for (std::size_t k = 0; k < 5; ++k) y = sections_[ch][k].step(coeffs_[k], y);
            channels[ch][i] = x + (static_cast<float>(y) * og - x) * mix;
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::special
