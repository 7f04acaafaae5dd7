/*
 * Places a stereo pair in space and measures its loudness. The binauralizer crossfeeds each
 * channel to the opposite ear through a delay and shelving filters, while the panner folds two
 * rotated virtual speakers into a 2x2 gain matrix. Both work out targets in apply_params and move
 * towards them in process, so their ramps must tick exactly once per frame. The meter only reads
 * its input and leaves the samples unchanged.
 */
#include "vellumrig_audio_dsp/effects/spatial.h"

#include "detail/land.h"

#include <cmath>

namespace vellumrig_audio_dsp::effects::special {

namespace {

constexpr std::array<ParamSpec, 3> BINAURAL_TABLE{{
    {"angle", "Speaker Angle", {}, 0, 90, 30, Unit::None, false},
    {"head_size", "Head Size", {}, 12, 24, 17.5f, Unit::None, false},
    {"mix", "Mix", {}, 0, 100, 100, Unit::Percent, false},
}};
constexpr std::array<ParamSpec, 3> PANNER_TABLE{{
    {"pan", "Pan", {}, -180, 180, 0, Unit::None, false},
    {"tilt", "Tilt", {}, -90, 90, 0, Unit::None, false},
    {"roll", "Roll", {}, -180, 180, 0, Unit::None, false},
}};
constexpr std::array<ParamSpec, 1> METER_TABLE{{{"target", "Target Loudness", {}, -36, -5, -23, Unit::None, false}}};

constexpr float DEG = 0.017453292f;

using detail::land;

// Removes the rounding error that trigonometry leaves next to 0 and 1, so that neutral angles give
// an exact identity matrix: the cosine of the float 1.5707964 is about -4e-8, not 0.
float tidy(float g) {
    if (std::fabs(g) < 1e-6f) return 0;
    if (std::fabs(g - 1) < 1e-6f) return 1;
    return g;
}

}  // namespace

// ---- Binauralizer

ParamTable Binauralizer::table() { return BINAURAL_TABLE; }

// The lines hold 2 ms plus 7 spare slots, 103 at 48 kHz, and the longest delay (24 cm head, 90
// degrees) needs about 43. right_ takes its size from left_, so left_ has to be declared first in
// the class.
Binauralizer::Binauralizer(std::size_t, float sample_rate)
    : Effect(BINAURAL_TABLE),
      left_(static_cast<std::size_t>(std::min(std::trunc(std::max(sample_rate, 0.0f) * 0.002f), 1e8f)) + 7),
      right_(left_.buffer.size()),
      itd_(0.0, ramp_ticks(sample_rate, 20)),
      mix_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    apply_params(true);
}

void Binauralizer::apply_params(bool snap) {
    const float theta = values.get("angle");
    // Centimetres across become a radius in metres: 17.5 gives 0.0875.
    const float r = values.get("head_size") * 0.01f * 0.5f;
    const float k = 2 * sample_rate_ / (2 * 343 / r);
    // Treble gain by angle between ear and speaker. At 30 degrees the near ear gets phi 60 and
    // gain 1.34, the far ear phi 120 and gain 0.28.
    const auto alpha = [](float phi) { return 1.05f + 0.95f * std::cos(phi / 150 * 3.1415927f); };
    const auto set = [&](Section& s, float a) {
        // A first-order shelf: (b0 + b1) / (1 + a1) is 1, so lows pass unchanged, and the gain
        // tends to a towards the Nyquist frequency.
        s.b0 = (1 + a * k) / (1 + k);
        s.b1 = (1 - a * k) / (1 + k);
        s.a1 = (1 - k) / (1 + k);
    };
    set(ears_[0], alpha(90 - theta));
    set(ears_[1], alpha(90 + theta));
    set(ears_[2], alpha(90 - theta));
    set(ears_[3], alpha(90 + theta));
    const float rad = theta * DEG;
    // Extra path around the head, in samples: 30 degrees with the default head at 48 kHz gives
    // 12.245 * (0.5236 + 0.5), about 12.5.
    land(itd_, sample_rate_ * (r / 343) * (rad + std::sin(rad)), snap);
    land(mix_, values.get("mix") / 100, snap);
}

void Binauralizer::reset() {
    left_.clear();
    right_.clear();
    for (auto& s : ears_) s.x_prev = s.y_prev = 0;
    itd_.snap();
    mix_.snap();
}

void Binauralizer::process(Channels channels) {
    if (channels.size() < 2) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const auto d = static_cast<float>(itd_.tick());
        const auto mix = static_cast<float>(mix_.tick());
        const float l = channels[0][i], r = channels[1][i];
        // Writing comes before reading so that a delay of 0, at angle 0, yields the current
        // sample.
        left_.write(l);
        right_.write(r);
        const float ld = left_.read(d), rd = right_.read(d);
        const float y1 = ears_[0].step(l), y2 = ears_[1].step(ld), y3 = ears_[2].step(r), y4 = ears_[3].step(rd);
        // Each ear averages its own direct path with the other channel's delayed one, so the
        // sections must stay paired as 0 with 3 and 2 with 1.
        channels[0][i] = l + (0.5f * (y1 + y4) - l) * mix;
        channels[1][i] = r + (0.5f * (y3 + y2) - r) * mix;
    }
}

// ---- AmbisonicsPanner

ParamTable AmbisonicsPanner::table() { return PANNER_TABLE; }

AmbisonicsPanner::AmbisonicsPanner(std::size_t, float sample_rate) : Effect(PANNER_TABLE) {
    for (auto& m : matrix_) m = smooth::Smoothed(0.0, ramp_ticks(sample_rate, 20));
    apply_params(true);
}

void AmbisonicsPanner::apply_params(bool snap) {
    const float p = values.get("pan") * DEG, t = values.get("tilt") * DEG, r = values.get("roll") * DEG;
    struct Gains {
        float left, right;
    };
    // Rotates a speaker direction by roll, then tilt, then pan, and turns the result into a left
    // and right gain. The order matters, as rotations don't commute.
    const auto fold = [&](float x, float y, float z) {
        const float y1 = y * std::cos(r) - z * std::sin(r), z1 = y * std::sin(r) + z * std::cos(r);
        const float x2 = x * std::cos(t) + z1 * std::sin(t), z2 = z1 * std::cos(t) - x * std::sin(t);
        const float x3 = x2 * std::cos(p) - y1 * std::sin(p), y3 = y1 * std::cos(p) + x2 * std::sin(p);
        // A speaker 30 degrees to the side has y 0.5, which already reaches q = 1 and full left;
        // anything further out is clamped there.
        const float q = std::clamp(2 * y3, -1.0f, 1.0f);
        const float psi = (1 - q) / 2 * 1.5707964f;
        // Directions off the horizontal plane or behind the listener are quieter. Pan 180 puts
        // both speakers at x -0.866, so they swap sides at a gain of about 0.74.
        const float a = (1 - 0.2f * std::fabs(z2)) * (1 - 0.3f * std::max(-x3, 0.0f));
        return Gains{a * std::cos(psi), a * std::sin(psi)};
    };
    const Gains l = fold(0.8660254f, 0.5f, 0), rr = fold(0.8660254f, -0.5f, 0);
    land(matrix_[0], tidy(l.left), snap);
    land(matrix_[1], tidy(rr.left), snap);
    land(matrix_[2], tidy(l.right), snap);
    land(matrix_[3], tidy(rr.right), snap);
}

void AmbisonicsPanner::reset() {
    for (auto& m : matrix_) m.snap();
}

void AmbisonicsPanner::process(Channels channels) {
    if (channels.size() < 2) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const auto ll = static_cast<float>(matrix_[0].tick()), lr = static_cast<float>(matrix_[1].tick());
        const auto rl = static_cast<float>(matrix_[2].tick()), rr = static_cast<float>(matrix_[3].tick());
        const float l = channels[0][i], r = channels[1][i];
        channels[0][i] = l * ll + r * lr;
        channels[1][i] = l * rl + r * rr;
    }
}

// ---- LoudnessMeterFx

ParamTable LoudnessMeterFx::table() { return METER_TABLE; }

LoudnessMeterFx::LoudnessMeterFx(std::size_t channels, float sample_rate)
    : Effect(METER_TABLE), meter_(std::clamp<std::size_t>(channels, 1, 2), sample_rate) {}

void LoudnessMeterFx::process(Channels channels) {
    const std::size_t n = frames(channels);
    if (n == 0) return;
    // The meter was built for one or two channels, so further channels are left out of the
    // measurement.
    const std::size_t count = channels.size() == 1 ? 1 : std::min<std::size_t>(2, channels.size());
    std::array<std::span<const float>, 2> runs{};
    for (std::size_t c = 0; c < count; ++c) runs[c] = channels[c].first(n);
    meter_.process(std::span<const std::span<const float>>(runs.data(), count));
}

}  // namespace vellumrig_audio_dsp::effects::special
