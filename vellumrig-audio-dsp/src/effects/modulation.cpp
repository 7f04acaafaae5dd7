/*
 * Three effects that mix a signal with a copy of itself altered by a slow oscillator.
 * ChorusFlanger and Flanger read the copy from delay lines whose read point sweeps back and forth,
 * while Phaser passes it through a chain of all-pass stages with a sweeping frequency. In each
 * process, the channels of a frame share one oscillator phase, with offsets between them for
 * width, and the phase advances only after all of them are done. Part of the altered signal is fed
 * back, with its gain held below 1. Channels beyond the number given to the constructor pass
 * through untouched.
 */
#include "vellumrig_audio_dsp/effects/modulation.h"

#include "detail/land.h"

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::modulation {

namespace {

constexpr std::array<std::string_view, 2> MODES{"Chorus", "Flanger"};
constexpr std::array<ParamSpec, 6> CHORUS_TABLE{{
    {"mode", "Mode", MODES, 0, 1, 0, Unit::Choice, false},
    {"speed", "Speed", {}, 0.05f, 10, 0.8f, Unit::Hz, true},
    {"width", "Width", {}, 0, 100, 50, Unit::Percent, false},
    {"intensity", "Intensity", {}, 0, 100, 30, Unit::Percent, false},
    {"transience", "Transience", {}, 0, 100, 0, Unit::Percent, false},
    {"mix", "Mix", {}, 0, 100, 50, Unit::Percent, false},
}};
constexpr std::array<ParamSpec, 9> FLANGER_TABLE{{
    {"initial_delay", "Initial Delay", {}, 0.1f, 20, 1, Unit::Ms, true},
    {"final_delay", "Final Delay", {}, 0.1f, 20, 5, Unit::Ms, true},
    {"stereo_phasing", "Stereo Phasing", {}, 0, 180, 90, Unit::None, false},
    {"feedback", "Feedback", {}, -100, 100, 50, Unit::Percent, false},
    {"rate", "Modulation Rate", {}, 0.01f, 10, 0.5f, Unit::Hz, true},
    {"inverted", "Inverted", {}, 0, 1, 0, Unit::Toggle, false},
    {"special", "Special Effects", {}, 0, 1, 0, Unit::Toggle, false},
    {"sinusoidal", "Sinusoidal", {}, 0, 1, 1, Unit::Toggle, false},
    {"mix", "Mix", {}, 0, 100, 50, Unit::Percent, false},
}};
constexpr std::array<ParamSpec, 9> PHASER_TABLE{{
    {"stages", "Stages", {}, 2, 12, 4, Unit::None, false},
    {"intensity", "Intensity", {}, 0, 100, 100, Unit::Percent, false},
    {"depth", "Depth", {}, 0, 100, 70, Unit::Percent, false},
    {"rate", "Modulation Rate", {}, 0.01f, 10, 0.5f, Unit::Hz, true},
    {"phase_diff", "Phase Difference", {}, 0, 180, 90, Unit::None, false},
    {"upper_freq", "Upper Frequency", {}, 100, 20000, 2500, Unit::Hz, true},
    {"feedback", "Feedback", {}, -100, 100, 0, Unit::Percent, false},
    {"mix", "Mix", {}, 0, 100, 50, Unit::Percent, false},
    {"output", "Output Gain", {}, -24, 24, 0, Unit::Db, false},
}};

// Wraps a phase into one cycle. trunc rounds towards zero, so a negative phase leaves a negative
// rest that needs the extra 1: -0.25 becomes 0.75.
double frac(double y) {
    const double f = y - std::trunc(y);
    return f < 0 ? f + 1 : f;
}
// tri and rc both climb from 0 to 1 at half a cycle and fall back, so they are interchangeable as
// sweeps. They differ in between: at 0.125 tri gives 0.25 and rc about 0.146.
double tri(double p) { return p < 0.5 ? 2 * p : 2 - 2 * p; }
double rc(double p) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * p); }

smooth::Smoothed ramp(double v, float rate) { return smooth::Smoothed(v, ramp_ticks(rate, 20)); }

using detail::land;

// 0.05 seconds at 48 kHz gives 2400 + 3 samples. A negative rate counts as 0, and the cap keeps
// the cast in range.
std::size_t line_length(double seconds, float rate) {
    return static_cast<std::size_t>(std::min(std::floor(seconds * std::max(rate, 0.0f)), 1e8)) + 3;
}

}  // namespace

// ---- ChorusFlanger

ParamTable ChorusFlanger::table() { return CHORUS_TABLE; }

ChorusFlanger::ChorusFlanger(std::size_t channels, float sample_rate)
    : Effect(CHORUS_TABLE),
      lines_(std::max<std::size_t>(channels, 1), util::DelayLine(line_length(0.05, sample_rate))),
      fast_env_(std::max<std::size_t>(channels, 1), 0.0f),
      slow_env_(std::max<std::size_t>(channels, 1), 0.0f),
      mix_(ramp(0, sample_rate)),
      width_(ramp(0, sample_rate)),
      intensity_(ramp(0, sample_rate)),
      sample_rate_(sample_rate) {
    // The ramps start at 0 above; this call moves them straight to the current settings.
    apply_params(true);
}

void ChorusFlanger::apply_params(bool snap) {
    land(mix_, values.get("mix") / 100, snap);
    land(width_, values.get("width") / 100, snap);
    land(intensity_, values.get("intensity") / 100, snap);
    speed_ = values.get("speed");
}

// Empties the sound held in the lines and followers and restarts the oscillator, without touching
// the settings.
void ChorusFlanger::reset() {
    for (auto& l : lines_) l.clear();
    std::fill(fast_env_.begin(), fast_env_.end(), 0.0f);
    std::fill(slow_env_.begin(), slow_env_.end(), 0.0f);
    lfo_ = {};
    mix_.snap();
    width_.snap();
    intensity_.snap();
}

void ChorusFlanger::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size());
    const bool flanger = static_cast<int>(values.get("mode")) == 1;
    const float tr = values.get("transience") / 100;
    // Decay factor per sample for a time constant of t seconds: after that time about 37 percent
    // of a difference is left.
    const auto c = [&](double t) { return static_cast<float>(std::exp(-1 / (sample_rate_ * t))); };
    const float c05 = c(0.0005), c20 = c(0.02), c30 = c(0.03), c200 = c(0.2);
    const double increment = speed_ / static_cast<double>(sample_rate_);
    const double e = sample_rate_ * 0.001;
    for (std::size_t i = 0; i < n; ++i) {
        const auto mix = static_cast<float>(mix_.tick());
        const double width = width_.tick();
        const double intensity = intensity_.tick();
        for (std::size_t j = 0; j < used; ++j) {
            const float x = channels[j][i];
            // Neighbouring channels sit a quarter of a cycle apart.
            const double p = frac(lfo_.phase + 0.25 * static_cast<double>(j));
            float w;
            float k;
            if (flanger) {
                // Sweeps from 0.3 ms up to 5 ms at full width. At 48 kHz e is 48, so the far end
                // is 240 samples.
                w = lines_[j].read(static_cast<float>(e * (tri(p) * width * 4.7 + 0.3)));
                k = static_cast<float>(intensity * 0.95);
            } else {
                float sum = 0;
                // Three voices a third of a cycle apart, each between 15 and 35 ms at full width,
                // averaged so that adding voices does not add level.
                for (double v : {p, frac(p + 1.0 / 3), frac(p + 2.0 / 3)}) {
                    sum += lines_[j].read(static_cast<float>(e * (rc(v) * width * 20 + 15)));
                }
                w = sum / 3;
                k = static_cast<float>(intensity * 0.6);
            }
            // Stored before the transient boost below, so the boost reaches the output but not the
            // feedback. k stays at or below 0.95, which makes repeats die away.
            lines_[j].write(x + k * w);
            if (tr > 0) {
                const float a = std::fabs(x);
                float& fe = fast_env_[j];
                float& se = slow_env_[j];
                // Both followers rise faster than they fall, but one reacts in 0.5 ms and the
                // other in 30 ms, so an onset shows up as a gap between them.
                const float cf = a > fe ? c05 : c20, cs = a > se ? c30 : c200;
                fe = fe * cf + a * (1 - cf);
                se = se * cs + a * (1 - cs);
                if (fe < 1e-20f) fe = 0;
                if (se < 1e-20f) se = 0;
                // The gap relative to the slow follower, with the floor on se avoiding a division
                // by zero in silence. With fe 0.3 and se 0.2, r is 0.5; at half transience the wet
                // signal is multiplied by 1.25. The clamp limits the boost to 3.
                const float r = se > 1e-9f ? std::clamp((fe - se) / se, 0.0f, 2.0f) : 0.0f;
                w *= 1 + tr * r;
            }
            channels[j][i] = x + (w - x) * mix;
        }
        lfo_.advance(increment);
    }
}

// ---- Flanger

ParamTable Flanger::table() { return FLANGER_TABLE; }

Flanger::Flanger(std::size_t channels, float sample_rate)
    : Effect(FLANGER_TABLE),
      lines_(std::max<std::size_t>(channels, 1), util::DelayLine(line_length(0.025, sample_rate))),
      initial_(ramp(0, sample_rate)),
      final_(ramp(0, sample_rate)),
      feedback_(ramp(0, sample_rate)),
      mix_(ramp(0, sample_rate)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void Flanger::apply_params(bool snap) {
    // The delays are ramped in samples, not milliseconds, so process can hand them to the delay
    // line directly.
    land(initial_, sample_rate_ * 0.001f * values.get("initial_delay"), snap);
    land(final_, sample_rate_ * 0.001f * values.get("final_delay"), snap);
    // The factor 0.95 keeps the feedback below 1 in size even at a setting of 100 or -100.
    land(feedback_, values.get("feedback") * 0.95f / 100, snap);
    land(mix_, values.get("mix") / 100, snap);
}

void Flanger::reset() {
    for (auto& l : lines_) l.clear();
    lfo_ = {};
    initial_.snap();
    final_.snap();
    feedback_.snap();
    mix_.snap();
}

void Flanger::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size());
    const bool sinusoidal = values.get("sinusoidal") >= 0.5f, inverted = values.get("inverted") >= 0.5f;
    const bool special = values.get("special") >= 0.5f;
    // Degrees to a fraction of a cycle: 90 becomes 0.25. Only the second channel gets the offset.
    const double offset = values.get("stereo_phasing") / 360.0;
    const double increment = values.get("rate") / static_cast<double>(sample_rate_);
    for (std::size_t i = 0; i < n; ++i) {
        const double d0 = initial_.tick(), d1 = final_.tick();
        const auto fb = static_cast<float>(feedback_.tick());
        const auto mix = static_cast<float>(mix_.tick());
        for (std::size_t j = 0; j < used; ++j) {
            const float x = channels[j][i];
            const double phase = frac(lfo_.phase + (j == 1 ? offset : 0.0));
            const auto tap = [&](double p) {
                const double k = sinusoidal ? rc(p) : tri(p);
                // Moves between the two delays as k goes from 0 to 1. With 48 and 240 samples, k =
                // 0.5 reads at 144. A final delay shorter than the initial one just sweeps the
                // other way.
                return lines_[j].read(static_cast<float>(d0 + (d1 - d0) * k));
            };
            const float q = tap(phase);
            // Works out to q minus half of a second tap that is half a cycle away on the same
            // sweep.
            const float r = special ? 0.5f * q + 0.5f * (q - tap(frac(phase + 0.5))) : q;
            // The plain tap is fed back, so the special and inverted options alter the output
            // without changing what circulates.
            lines_[j].write(x + q * fb);
            channels[j][i] = x + ((inverted ? -r : r) - x) * mix;
        }
        lfo_.advance(increment);
    }
}

// ---- Phaser

ParamTable Phaser::table() { return PHASER_TABLE; }

Phaser::Phaser(std::size_t channels, float sample_rate)
    : Effect(PHASER_TABLE),
      stages_(std::max<std::size_t>(channels, 1)),
      coef_(std::max<std::size_t>(channels, 1), 0.0),
      feedback_state_(std::max<std::size_t>(channels, 1), 0.0),
      intensity_(ramp(0, sample_rate)),
      mix_(ramp(0, sample_rate)),
      feedback_(ramp(0, sample_rate)),
      output_gain_(ramp(1, sample_rate)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void Phaser::apply_params(bool snap) {
    land(intensity_, values.get("intensity") / 100, snap);
    land(mix_, values.get("mix") / 100, snap);
    land(feedback_, values.get("feedback") * 0.9f / 100, snap);
    land(output_gain_, db_to_gain(values.get("output")), snap);
}

void Phaser::reset() {
    for (auto& s : stages_) s.fill(Stage{});
    std::fill(feedback_state_.begin(), feedback_state_.end(), 0.0);
    lfo_ = {};
    // Forces new coefficients at the next frame, which is why coef_ itself need not be cleared.
    coef_count_ = 0;
    intensity_.snap();
    mix_.snap();
    feedback_.snap();
    output_gain_.snap();
}

void Phaser::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), stages_.size());
    const auto rounded = static_cast<int>(std::round(values.get("stages")));
    // Clearing the lowest bit makes the count even, since it takes two first-order stages to form
    // one notch against the dry signal. A setting of 5 runs 4 stages.
    const auto count = static_cast<std::size_t>(std::clamp(rounded & ~1, 2, 12));
    const double depth = values.get("depth"), upper = values.get("upper_freq");
    const double offset = values.get("phase_diff") / 360.0;
    const double increment = values.get("rate") / static_cast<double>(sample_rate_);
    for (std::size_t i = 0; i < n; ++i) {
        // The exponential and tangent are costly, so the coefficients are renewed once in eight
        // frames and held in between.
        if (coef_count_ == 0) {
            for (std::size_t j = 0; j < used; ++j) {
                const double p = frac(lfo_.phase + (j == 1 ? offset : 0.0));
                // Lowers the upper frequency by as much as six octaves. From 2500 Hz at full depth
                // the sweep bottoms out near 39 Hz, and at a depth of 70 near 136 Hz.
                const double m = std::exp2(-6 * depth / 100 * rc(p));
                // Staying below half the sample rate keeps the tangent finite and positive.
                const double fc = std::min(std::max(upper * m, 1.0), 0.49 * sample_rate_);
                const double t = std::tan(std::numbers::pi * fc / sample_rate_);
                // Coefficient of a first-order all-pass that turns the phase by 90 degrees at fc.
                coef_[j] = (t - 1) / (t + 1);
            }
        }
        coef_count_ = (coef_count_ + 1) % 8;
        const double intensity = intensity_.tick(), mix = mix_.tick(), fb = feedback_.tick();
        const double og = output_gain_.tick();
        for (std::size_t j = 0; j < used; ++j) {
            const double x = channels[j][i];
            // Feeds back the last stage's output from the previous frame. The stages do not change
            // the level of a steady tone, so the 0.9 limit on fb keeps the loop decaying.
            double v = feedback_state_[j] * fb + x;
            const double a = coef_[j];
            for (std::size_t s = 0; s < count; ++s) {
                Stage& st = stages_[j][s];
                double y = a * v + st.x1 - a * st.y1;
                // Cuts off a fading tail before it reaches subnormal numbers, which can be slow to
                // compute.
                if (std::fabs(y) < 1e-30) y = 0;
                st.x1 = v;
                st.y1 = y;
                v = y;
            }
            feedback_state_[j] = v;
            const double wet = x + (v - x) * intensity;
            // Intensity and mix multiply, so 0.5 for both leaves a quarter of the way from dry to
            // shifted. The output gain scales the dry part too.
            channels[j][i] = static_cast<float>((x + (wet - x) * mix) * og);
        }
        lfo_.advance(increment);
    }
}

}  // namespace vellumrig_audio_dsp::effects::modulation
