/*
 * Two delay effects built on delay lines and smoothed parameters. AnalogDelay keeps one line per
 * channel and sends the echo through a low-pass and a saturator on its way back, so repeats get
 * darker while the first echo is unaltered. MultitapDelay gives each channel a separate line per
 * tap, with linear feedback, and sums the taps. In both, apply_params sets targets, process
 * advances the smoothers once per frame so that the channels share the same values, and a line is
 * read before it is written.
 */
#include "vellumrig_audio_dsp/effects/delays.h"

#include "detail/land.h"

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::time {

namespace {

constexpr std::array<std::string_view, 3> MODES{"Tape", "Tape/Tube", "Analog"};
constexpr std::array<ParamSpec, 7> ANALOG_TABLE{{
    {"mode", "Mode", MODES, 0, 2, 0, Unit::Choice, false},
    {"dry", "Dry Out", {}, 0, 100, 100, Unit::Percent, false},
    {"wet", "Wet Out", {}, 0, 100, 40, Unit::Percent, false},
    {"delay", "Delay", {}, 5, 8000, 250, Unit::Ms, true},
    {"feedback", "Feedback", {}, 0, 200, 40, Unit::Percent, false},
    {"trash", "Trash", {}, 0, 200, 0, Unit::Percent, false},
    {"spread", "Spread", {}, 0, 200, 0, Unit::Percent, false},
}};
// Indexed by the mode parameter, so the order must match MODES.
constexpr std::array<float, 3> MODE_CUTOFFS{6500, 5000, 3200};

// MultitapDelay reads this table by position: tap k takes entries 3k to 3k + 2 as delay, feedback
// and level. Reordering or inserting entries would mix up the taps.
constexpr std::array<ParamSpec, 13> MULTITAP_TABLE{{
    {"delay1", "Delay 1", {}, 1, 4000, 250, Unit::Ms, true},
    {"feedback1", "Feedback 1", {}, 0, 95, 0, Unit::Percent, false},
    {"level1", "Level 1", {}, -96, 0, -6, Unit::Db, false},
    {"delay2", "Delay 2", {}, 1, 4000, 500, Unit::Ms, true},
    {"feedback2", "Feedback 2", {}, 0, 95, 0, Unit::Percent, false},
    {"level2", "Level 2", {}, -96, 0, -9, Unit::Db, false},
    {"delay3", "Delay 3", {}, 1, 4000, 750, Unit::Ms, true},
    {"feedback3", "Feedback 3", {}, 0, 95, 0, Unit::Percent, false},
    {"level3", "Level 3", {}, -96, 0, -12, Unit::Db, false},
    {"delay4", "Delay 4", {}, 1, 4000, 1000, Unit::Ms, true},
    {"feedback4", "Feedback 4", {}, 0, 95, 0, Unit::Percent, false},
    {"level4", "Level 4", {}, -96, 0, -15, Unit::Db, false},
    {"mix", "Mix", {}, 0, 100, 50, Unit::Percent, false},
}};

// Seconds to samples plus a few spare: 4 s at 48000 Hz gives 192007. A negative rate counts as
// zero, and the cap is applied before the conversion to an integer.
std::size_t length_of(double seconds, float rate) {
    return static_cast<std::size_t>(std::min(std::floor(seconds * std::max(rate, 0.0f)), 1e9)) + 7;
}

using detail::land;

}  // namespace

// ---- AnalogDelay

ParamTable AnalogDelay::table() { return ANALOG_TABLE; }

AnalogDelay::AnalogDelay(std::size_t channels, float sample_rate)
    : Effect(ANALOG_TABLE),
      lines_(std::max<std::size_t>(channels, 1), util::DelayLine(length_of(12.000001, sample_rate))),
      lp_state_(std::max<std::size_t>(channels, 1), 0.0),
      delay_samples_(1.0, ramp_ticks(sample_rate, 100)),
      dry_(1.0, ramp_ticks(sample_rate, 20)),
      wet_(0.0, ramp_ticks(sample_rate, 20)),
      feedback_(0.0, ramp_ticks(sample_rate, 20)),
      trash_(1.0, ramp_ticks(sample_rate, 20)),
      spread_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    // Runs last because it needs sample_rate_ and the smoothers in place.
    apply_params(true);
}

void AnalogDelay::apply_params(bool snap) {
    land(delay_samples_, values.get("delay") * 0.001f * sample_rate_, snap);
    land(dry_, values.get("dry") / 100, snap);
    land(wet_, values.get("wet") / 100, snap);
    land(feedback_, values.get("feedback") / 100, snap);
    // Trash 0 to 200 becomes a drive of 1 to 9. The drive starts at 1, not 0, because process
    // divides by it.
    land(trash_, 1 + values.get("trash") * 4 / 100, snap);
    land(spread_, values.get("spread") / 100, snap);
}

void AnalogDelay::reset() {
    for (auto& l : lines_) l.clear();
    std::fill(lp_state_.begin(), lp_state_.end(), 0.0);
    for (auto* s : {&delay_samples_, &dry_, &wet_, &feedback_, &trash_, &spread_}) s->snap();
}

void AnalogDelay::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size());
    const auto mode = std::min<std::size_t>(static_cast<std::size_t>(std::max(values.get("mode"), 0.0f)), 2);
    // The cutoff is held below half the sample rate: at 8000 Hz the 6500 Hz of mode 0 becomes
    // 3920.
    const double fc = std::min(std::max(static_cast<double>(MODE_CUTOFFS[mode]), 1.0), 0.49 * sample_rate_);
    // One-pole coefficient; 3200 Hz at 48000 Hz gives about 0.658, so the state moves about 34 %
    // towards its input per sample.
    const double a = std::exp(-2 * std::numbers::pi * fc / sample_rate_);
    // Spread pulls the first channel earlier and the others later; with a single channel it has no
    // effect.
    const float s0 = used > 1 ? -0.25f : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const auto d = static_cast<float>(delay_samples_.tick());
        const auto dry = static_cast<float>(dry_.tick()), wet = static_cast<float>(wet_.tick());
        const auto fb = static_cast<float>(feedback_.tick()), trash = static_cast<float>(trash_.tick());
        const auto spread = static_cast<float>(spread_.tick());
        for (std::size_t c = 0; c < used; ++c) {
            const float x = channels[c][i];
            const float s = c == 0 ? s0 : 0.25f;
            // One sample is taken off because the read comes before this frame's write. For d =
            // 1000 and spread 1, two channels read at 749 and 1249.
            const float big = d * (1 + s * spread) - 1;
            const float at = std::clamp(big, 0.0f, static_cast<float>(lines_[c].buffer.size() - 3));
            const float echo = lines_[c].read(at);
            double& lp = lp_state_[c];
            lp = lp + (1 - a) * (echo - lp);
            // Ends a decaying tail at exact zero instead of letting it shrink into ever smaller
            // numbers.
            if (std::fabs(lp) < 1e-30) lp = 0;
            const auto p = static_cast<float>(trash * lp);
            // The constant is tanh(0.2), the output of the offset curve at rest, so silence stays
            // silence in mode 1.
            const float sat = mode == 0   ? std::tanh(p)
                              : mode == 1 ? std::tanh(p + 0.2f) - 0.19737533f
                                          : p / (std::fabs(p) + 1);
            // Dividing by trash undoes the drive for quiet signals and lowers the ceiling for loud
            // ones: in mode 0 with trash 5, an lp of 1 comes back as about 0.2. Since the three
            // curves are bounded, feedback above 100 % builds up to a limit instead of growing
            // without end.
            lines_[c].write(x + fb * (sat / trash));
            channels[c][i] = echo * wet + x * dry;
        }
    }
}

// ---- MultitapDelay

ParamTable MultitapDelay::table() { return MULTITAP_TABLE; }

MultitapDelay::MultitapDelay(std::size_t channels, float sample_rate)
    : Effect(MULTITAP_TABLE),
      lines_(TAPS * std::max<std::size_t>(channels, 1), util::DelayLine(length_of(4, sample_rate))),
      mix_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    // Must come before apply_params, since these assignments replace the smoothers and would
    // discard its targets.
    for (std::size_t k = 0; k < TAPS; ++k) {
        delay_[k] = smooth::Smoothed(1.0, ramp_ticks(sample_rate, 100));
        feedback_[k] = smooth::Smoothed(0.0, ramp_ticks(sample_rate, 20));
        level_[k] = smooth::Smoothed(0.0, ramp_ticks(sample_rate, 20));
    }
    apply_params(true);
}

void MultitapDelay::apply_params(bool snap) {
    for (std::size_t k = 0; k < TAPS; ++k) {
        land(delay_[k], values.values[3 * k] * 0.001f * sample_rate_, snap);
        land(feedback_[k], values.values[3 * k + 1] / 100, snap);
        const float level = values.values[3 * k + 2];
        // The bottom of the range means off: -96 dB would still leave a gain of about 0.000016.
        land(level_[k], level <= -96 ? 0.0f : db_to_gain(level), snap);
    }
    land(mix_, values.get("mix") / 100, snap);
}

void MultitapDelay::reset() {
    for (auto& l : lines_) l.clear();
    for (std::size_t k = 0; k < TAPS; ++k) {
        delay_[k].snap();
        feedback_[k].snap();
        level_[k].snap();
    }
    mix_.snap();
}

void MultitapDelay::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size() / TAPS);
    std::array<float, TAPS> d{}, fb{}, lv{};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < TAPS; ++k) {
            d[k] = std::max(static_cast<float>(delay_[k].tick()) - 1, 0.0f);
            fb[k] = static_cast<float>(feedback_[k].tick());
            lv[k] = static_cast<float>(level_[k].tick());
        }
        const auto mix = static_cast<float>(mix_.tick());
        for (std::size_t c = 0; c < used; ++c) {
            const float x = channels[c][i];
            float sum = 0;
            for (std::size_t k = 0; k < TAPS; ++k) {
                util::DelayLine& line = lines_[TAPS * c + k];
                const float u = line.read(d[k]);
                // The tap level is not part of the loop, so turning a tap down does not shorten
                // its repeats.
                line.write(x + u * fb[k]);
                sum += u * lv[k];
            }
            // Mix 0 leaves the input as it is, mix 1 gives only the taps.
            channels[c][i] = x + (sum - x) * mix;
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::time
