/*
 * A reverb with distinct early reflections, adjustable centre input and stereo width, built around
 * an inner reverb that supplies the late tail. Input is split into mid and side to scale the
 * centre, copied into scratch buffers and run through the inner reverb in chunks. Tapped
 * reflections of the untouched input are added to that tail, and the sum is filtered, widened and
 * blended with the dry signal. The dry samples stay in the caller's buffers until the last step,
 * which is why the tail needs its own storage.
 */
#include "vellumrig_audio_dsp/effects/reverbs.h"

#include "effects/reverb_steps.h"

#include <cmath>

namespace vellumrig_audio_dsp::effects::reverbs {

namespace {

constexpr std::array<ParamSpec, 11> SURROUND_TABLE{{
    {"center_input", "Center Input", {}, 0, 100, 100, Unit::Percent, false},
    {"room_size", "Room Size", {}, 0, 100, 50, Unit::Percent, false},
    {"decay", "Decay", {}, 0.1f, 20, 1.5f, Unit::Seconds, true},
    {"predelay", "Pre-Delay", {}, 0, 200, 20, Unit::Ms, false},
    {"damping", "Damping", {}, 0, 100, 40, Unit::Percent, false},
    {"early", "Early Reflections", {}, 0, 100, 40, Unit::Percent, false},
    {"low_cut", "Low Frequency Cut", {}, 20, 1000, 20, Unit::Hz, true},
    {"high_cut", "High Frequency Cut", {}, 1000, 20000, 12000, Unit::Hz, true},
    {"width", "Width", {}, 0, 100, 100, Unit::Percent, false},
    {"dry", "Dry", {}, 0, 100, 80, Unit::Percent, false},
    {"wet", "Wet", {}, 0, 100, 30, Unit::Percent, false},
}};

// Delay in ms at a room size of 50, gain, and the side it feeds.
struct Tap {
    float ms, gain;
    bool left;
};
// The left and right taps interleave in time and have opposite signs, so the two sides don't
// repeat each other's reflections.
constexpr std::array<Tap, 8> EARLY_TAPS{{{7.1f, 0.8f, true},
                                         {11.3f, -0.7f, false},
                                         {15.7f, 0.62f, true},
                                         {19.9f, -0.55f, false},
                                         {24.2f, 0.47f, true},
                                         {31.7f, -0.4f, false},
                                         {38.3f, 0.33f, true},
                                         {47.9f, -0.27f, false}}};

}  // namespace

// ---- SurroundReverb

ParamTable SurroundReverb::table() { return SURROUND_TABLE; }

// The largest room scales the last tap to 1.5 * 47.9, about 72 ms, which fits the 0.1 s line.
SurroundReverb::SurroundReverb(std::size_t, float sample_rate)
    : Effect(SURROUND_TABLE),
      reverb_(2, sample_rate),
      early_line_(samples(0.1, sample_rate) + 3),
      dry_(0.0, ramp_ticks(sample_rate, 20)),
      wet_(0.0, ramp_ticks(sample_rate, 20)),
      early_(0.0, ramp_ticks(sample_rate, 20)),
      width_(0.0, ramp_ticks(sample_rate, 20)),
      center_(0.0, ramp_ticks(sample_rate, 20)),
      early_size_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    // The inner reverb must return wet signal only, since dry and wet are blended here.
    // apply_params doesn't forward a mix, so this setting stays in force.
    reverb_.set_param("mix", 100);
    apply_params(true);
}

void SurroundReverb::apply_params(bool snap) {
    reverb_.values.set("size", values.get("room_size"));
    reverb_.values.set("decay", values.get("decay"));
    reverb_.values.set("predelay", values.get("predelay"));
    reverb_.values.set("damping", values.get("damping"));
    reverb_.apply_params(false);
    land(dry_, values.get("dry") / 100, false);
    land(wet_, values.get("wet") / 100, false);
    land(early_, values.get("early") / 100, false);
    land(width_, values.get("width") / 100, false);
    land(center_, values.get("center_input") / 100, false);
    // Maps 0 to 100 percent onto a tap scale of 0.5 to 1.5.
    land(early_size_, values.get("room_size") / 100 + 0.5f, false);
    if (snap) {
        // Targets are all set by now, so the ramps jump to the new values. Snapping also resets
        // the inner reverb, which makes it unsuitable for ordinary parameter changes during
        // playback.
        reverb_.reset();
        for (auto* s : {&dry_, &wet_, &early_, &width_, &center_, &early_size_}) s->snap();
    }
}

// The inner reverb and the ramps are handled by the snapping apply_params call; just the state
// owned here needs clearing first.
void SurroundReverb::reset() {
    early_line_.clear();
    low_state_ = {};
    high_state_ = {};
    apply_params(true);
}

void SurroundReverb::process(Channels channels) {
    const std::size_t n = frames(channels);
    if (channels.empty()) return;
    const bool stereo = channels.size() >= 2;
    // With one channel both spans refer to the same samples, so the side signal below becomes 0.
    const std::span<float> left = channels[0], right = stereo ? channels[1] : channels[0];
    const double a_low = pole(values.get("low_cut"), sample_rate_), a_high = pole(values.get("high_cut"), sample_rate_);
    const float length_limit = static_cast<float>(early_line_.buffer.size() - 3);
    // Chunks keep a block of any length within the scratch buffers. Each ramp still ticks once per
    // sample, in one of the two inner loops, so chunk borders don't disturb a glide.
    for (std::size_t from = 0; from < n; from += CHUNK) {
        const std::size_t len = std::min(CHUNK, n - from);
        for (std::size_t i = 0; i < len; ++i) {
            const auto center = static_cast<float>(center_.tick());
            const float l = left[from + i], r = right[from + i];
            // With center at 1, s + m and m - s restore l and r. With center at 0 just the
            // difference is left, so l = r = 1 sends silence to the tail.
            const float s = (l - r) * 0.5f, m = (l + r) * 0.5f * center;
            scratch_[0][i] = s + m;
            scratch_[1][i] = m - s;
        }
        const std::array<std::span<float>, 2> runs{std::span<float>(scratch_[0]).first(len),
                                                   std::span<float>(scratch_[1]).first(len)};
        reverb_.process(runs);
        for (std::size_t i = 0; i < len; ++i) {
            float& l = left[from + i];
            float& r = right[from + i];
            // Reflections come from the full input, before the centre control, which affects the
            // tail alone.
            const float mono = stereo ? (l + r) * 0.5f : l;
            const auto size = static_cast<float>(early_size_.tick());
            early_line_.write(mono);
            std::array<float, 2> e{};
            for (const Tap& t : EARLY_TAPS) {
                // At 48 kHz and size 1 the first tap sits at 340.8 samples. The clamp keeps the
                // read inside the line whatever the sample rate.
                const float d = std::clamp(sample_rate_ * 0.001f * (size * t.ms), 0.0f, length_limit);
                e[t.left ? 0 : 1] += early_line_.read(d) * t.gain;
            }
            const auto early = static_cast<float>(early_.tick()), dry = static_cast<float>(dry_.tick());
            const auto wet = static_cast<float>(wet_.tick()), width = static_cast<float>(width_.tick());
            std::array<float, 2> v{};
            for (std::size_t side = 0; side < 2; ++side) {
                const double x = e[side] * early + scratch_[side][i];
                double& lo = low_state_[side];
                // lo follows the content below low_cut, and subtracting it leaves the highs; hi
                // then smooths that remainder at high_cut. Together they band-limit reflections
                // and tail but not the dry signal.
                lo = lo + (x - lo) * (1 - a_low);
                if (std::fabs(lo) < 1e-30) lo = 0;
                const double h = x - lo;
                double& hi = high_state_[side];
                hi = hi + (h - hi) * (1 - a_high);
                if (std::fabs(hi) < 1e-30) hi = 0;
                v[side] = static_cast<float>(hi);
            }
            const float x = (v[0] + v[1]) * 0.5f;
            if (stereo) {
                // x is the middle of both wet sides: width 0 sends it to both channels, width 1
                // keeps the sides apart. A mono buffer gets x itself, so width has no effect
                // there.
                l = l * dry + (x + (v[0] - x) * width) * wet;
                r = r * dry + (x + (v[1] - x) * width) * wet;
            } else {
                l = l * dry + x * wet;
            }
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::reverbs
