/*
 * Changes the level, polarity and routing of channels in place, sample by sample. In the effects
 * with ramps, apply_params turns parameter values into targets for smoothers, and process advances
 * each smoother once per sample frame, so a changed setting glides in. Their constructors call
 * apply_params with snap set, so that they start at their settings. Invert and Route hold no ramp
 * and act at once.
 */
#include "vellumrig_audio_dsp/effects/channel.h"

#include <cmath>
#include <utility>

namespace vellumrig_audio_dsp::effects::channel {

namespace {

// The bottom of the gain range stands for silence, because level_gain turns -96 into 0.
constexpr std::array<ParamSpec, 1> AMPLIFY_TABLE{{{"gain", "Gain", {}, -96, 24, 0, Unit::Db, false}}};
constexpr std::array<ParamSpec, 1> MUTE_TABLE{{{"mute", "Mute", {}, 0, 1, 0, Unit::Toggle, false}}};
// The row order matters: ChannelVolume reads its values by position and applies row k to channel
// k.
constexpr std::array<ParamSpec, 6> VOLUME_TABLE{{
    {"left", "Left", {}, -96, 24, 0, Unit::Db, false},
    {"right", "Right", {}, -96, 24, 0, Unit::Db, false},
    {"center", "Center", {}, -96, 24, 0, Unit::Db, false},
    {"lfe", "LFE", {}, -96, 24, 0, Unit::Db, false},
    {"left_surround", "Left Surround", {}, -96, 24, 0, Unit::Db, false},
    {"right_surround", "Right Surround", {}, -96, 24, 0, Unit::Db, false},
}};
// The position in this list is the parameter's value, and Balance::apply_params tests for 1.
constexpr std::array<std::string_view, 2> BALANCE_MODES{"Balance", "Pan (constant power)"};
constexpr std::array<ParamSpec, 2> BALANCE_TABLE{{
    {"balance", "Balance", {}, -100, 100, 0, Unit::Pan, false},
    {"mode", "Mode", BALANCE_MODES, 0, 1, 0, Unit::Choice, false},
}};
// Position 0 means all channels; any other position is the channel's index plus one, as
// Invert::process decodes it.
constexpr std::array<std::string_view, 3> INVERT_CHANNELS{"All", "Left", "Right"};
constexpr std::array<ParamSpec, 1> INVERT_TABLE{
    {{"channels", "Channels", INVERT_CHANNELS, 0, 2, 0, Unit::Choice, false}}};
constexpr std::array<ParamSpec, 1> WIDTH_TABLE{{{"width", "Width", {}, 0, 200, 100, Unit::Percent, false}}};
// The defaults form the identity matrix, so an untouched mixer passes stereo through unchanged.
constexpr std::array<ParamSpec, 6> MIXER_TABLE{{
    {"l_from_l", "Left - Left", {}, -100, 100, 100, Unit::Percent, false},
    {"l_from_r", "Left - Right", {}, -100, 100, 0, Unit::Percent, false},
    {"r_from_l", "Right - Left", {}, -100, 100, 0, Unit::Percent, false},
    {"r_from_r", "Right - Right", {}, -100, 100, 100, Unit::Percent, false},
    {"invert_l", "Invert Left", {}, 0, 1, 0, Unit::Toggle, false},
    {"invert_r", "Invert Right", {}, 0, 1, 0, Unit::Toggle, false},
}};
constexpr std::array<ParamSpec, 2> EXPANDER_TABLE{{
    {"center_pan", "Center Channel Pan", {}, -100, 100, 0, Unit::Pan, false},
    {"expand", "Stereo Expand", {}, 0, 300, 100, Unit::Percent, false},
}};

// The starting value of 1 is replaced at once when the constructors snap to their real targets.
smooth::Smoothed ramp20(float rate) { return smooth::Smoothed(1.0, ramp_ticks(rate, 20)); }

void settle(smooth::Smoothed& s, double target, bool snap) {
    // The target has to be set before the snap, which jumps to whatever target is current.
    s.set_target(target);
    if (snap) s.snap();
}

// Reading also advances the ramp, so each smoother must be read exactly once per sample frame.
float f32(smooth::Smoothed& s) { return static_cast<float>(s.tick()); }

}  // namespace

// -96 dB and below give true silence instead of a faint 0.000016; -6 dB gives 0.501.
float level_gain(float db) { return db <= -96 ? 0.0f : std::pow(10.0f, db / 20); }

template <bool MUTE>
ParamTable Level<MUTE>::table() {
    if constexpr (MUTE) {
        return MUTE_TABLE;
    } else {
        return AMPLIFY_TABLE;
    }
}

template <bool MUTE>
Level<MUTE>::Level(std::size_t, float rate)
    : Effect<Level<MUTE>>(table()), gain_(1.0, ramp_ticks(rate, MUTE ? 5.0f : 20.0f)) {
    apply_params(true);
}

template <bool MUTE>
void Level<MUTE>::apply_params(bool snap) {
    // The toggle counts as on from 0.5 upwards. Muting is a gain of 0 reached over the ramp, so it
    // fades rather than cuts.
    const float g = MUTE ? (this->values.get("mute") >= 0.5f ? 0.0f : 1.0f) : level_gain(this->values.get("gain"));
    settle(gain_, g, snap);
}

template <bool MUTE>
void Level<MUTE>::process(Channels channels) {
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        // Read outside the channel loop, so all channels of a frame get the same gain and the
        // ramp's length does not depend on their number.
        const float g = f32(gain_);
        for (const std::span<float>& c : channels) c[i] *= g;
    }
}

// The member templates are defined in this source file, so both versions have to be instantiated
// here for other files to link to them.
template class Level<false>;
template class Level<true>;

ParamTable ChannelVolume::table() { return VOLUME_TABLE; }
ChannelVolume::ChannelVolume(std::size_t, float rate) : Effect(VOLUME_TABLE) {
    for (auto& g : gains_) g = ramp20(rate);
    apply_params(true);
}
void ChannelVolume::apply_params(bool snap) {
    for (std::size_t k = 0; k < 6; ++k) settle(gains_[k], level_gain(values.values[k]), snap);
}
void ChannelVolume::reset() {
    for (auto& g : gains_) g.snap();
}
void ChannelVolume::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min<std::size_t>(channels.size(), 6);
    for (std::size_t i = 0; i < n; ++i) {
        // All six ramps advance even when there are fewer channels, which keeps them in step.
        // Channels past the sixth are left alone.
        for (std::size_t k = 0; k < 6; ++k) {
            const float g = f32(gains_[k]);
            if (k < used) channels[k][i] *= g;
        }
    }
}

ParamTable Balance::table() { return BALANCE_TABLE; }
Balance::Balance(std::size_t, float rate)
    : Effect(BALANCE_TABLE), left_(ramp20(rate)), right_(ramp20(rate)), mono_(ramp20(rate)) {
    mono_ = smooth::Smoothed(0.0, ramp_ticks(rate, 20));
    apply_params(true);
}
void Balance::apply_params(bool snap) {
    // From -1 at the far left to 1 at the far right.
    const float b = std::clamp(values.get("balance") / 100, -1.0f, 1.0f);
    const bool pan = static_cast<int>(std::max(values.get("mode"), 0.0f)) == 1;
    if (pan) {
        // Maps the position to an angle from 0 to a quarter turn, so the squares of the two gains
        // always add up to 2. The factor 1.414 makes both gains 1 in the centre; at the far left
        // they are 1.414 and 0.
        const float theta = (b + 1) * 3.1415927f / 4;
        settle(left_, 1.4142135f * std::cos(theta), snap);
        settle(right_, 1.4142135f * std::sin(theta), snap);
        settle(mono_, 1, snap);
    } else {
        // Balance only turns down the side being moved away from: at 50 the left gain is 0.707 and
        // the right stays 1.
        settle(left_, std::cos(std::max(b, 0.0f) * 1.5707964f), snap);
        settle(right_, std::cos(std::max(-b, 0.0f) * 1.5707964f), snap);
        settle(mono_, 0, snap);
    }
}
void Balance::reset() {
    left_.snap();
    right_.snap();
    mono_.snap();
}
void Balance::process(Channels channels) {
    if (channels.size() < 2) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float gl = f32(left_), gr = f32(right_), m = f32(mono_);
        float& l = channels[0][i];
        float& r = channels[1][i];
        // The mean has to be taken before l is overwritten. As mono_ goes from 0 to 1, each
        // channel fades from its own signal to this mean, so a change of mode is gradual.
        const float a = (l + r) * 0.5f;
        l = (l + (a - l) * m) * gl;
        r = (r + (a - r) * m) * gr;
    }
}

ParamTable Invert::table() { return INVERT_TABLE; }
// The choice is read once per call and flips the sign without a ramp. Choosing the right channel
// on a mono signal changes nothing.
void Invert::process(Channels channels) {
    const std::size_t n = frames(channels);
    const int c = static_cast<int>(std::max(values.get("channels"), 0.0f));
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (c != 0 && static_cast<std::size_t>(c - 1) != k) continue;
        for (std::size_t i = 0; i < n; ++i) channels[k][i] = -channels[k][i];
    }
}

template <RouteKind KIND>
void Route<KIND>::process(Channels channels) {
    // With fewer than two channels there is nothing to exchange or copy, so the signal passes
    // unchanged.
    if (channels.size() < 2) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (KIND == RouteKind::Swap) {
            std::swap(channels[0][i], channels[1][i]);
        } else if constexpr (KIND == RouteKind::FillLeft) {
            channels[0][i] = channels[1][i];
        } else {
            channels[1][i] = channels[0][i];
        }
    }
}
template class Route<RouteKind::Swap>;
template class Route<RouteKind::FillLeft>;
template class Route<RouteKind::FillRight>;

ParamTable StereoWidth::table() { return WIDTH_TABLE; }
StereoWidth::StereoWidth(std::size_t, float rate) : Effect(WIDTH_TABLE), width_(ramp20(rate)) { apply_params(true); }
void StereoWidth::apply_params(bool snap) { settle(width_, values.get("width") / 100, snap); }
void StereoWidth::process(Channels channels) {
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float w = f32(width_);
        // The ramp has already advanced at this point, so it also runs its course on mono input,
        // where the samples stay as they are.
        if (channels.size() < 2) continue;
        float& l = channels[0][i];
        float& r = channels[1][i];
        // Only the difference between the channels is scaled. Width 0 gives mono and 1 changes
        // nothing; 2 turns left 1 and right 0 into 1.5 and -0.5.
        const float m = (l + r) * 0.5f, s = (l - r) * 0.5f * w;
        l = m + s;
        r = m - s;
    }
}

ParamTable ChannelMixer::table() { return MIXER_TABLE; }
ChannelMixer::ChannelMixer(std::size_t, float rate) : Effect(MIXER_TABLE) {
    for (auto& m : matrix_) m = ramp20(rate);
    apply_params(true);
}
void ChannelMixer::apply_params(bool snap) {
    // The inversion applies to an output, so its sign multiplies both gains feeding that output.
    // Toggling it ramps them through 0 instead of jumping.
    const float sl = values.get("invert_l") >= 0.5f ? -1.0f : 1.0f;
    const float sr = values.get("invert_r") >= 0.5f ? -1.0f : 1.0f;
    settle(matrix_[0], sl * values.get("l_from_l") / 100, snap);
    settle(matrix_[1], sl * values.get("l_from_r") / 100, snap);
    settle(matrix_[2], sr * values.get("r_from_l") / 100, snap);
    settle(matrix_[3], sr * values.get("r_from_r") / 100, snap);
}
void ChannelMixer::reset() {
    for (auto& m : matrix_) m.snap();
}
void ChannelMixer::process(Channels channels) {
    if (channels.empty()) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float ll = f32(matrix_[0]), lr = f32(matrix_[1]), rl = f32(matrix_[2]), rr = f32(matrix_[3]);
        if (channels.size() >= 2) {
            // Both inputs are copied first, because the second output still needs the left sample
            // that the first one overwrites.
            const float l = channels[0][i], r = channels[1][i];
            channels[0][i] = l * ll + r * lr;
            channels[1][i] = l * rl + r * rr;
        } else {
            // A mono signal stands in for both inputs of the left output; the right output's gains
            // have no effect.
            channels[0][i] *= ll + lr;
        }
    }
}

ParamTable StereoExpander::table() { return EXPANDER_TABLE; }
StereoExpander::StereoExpander(std::size_t, float rate)
    : Effect(EXPANDER_TABLE), left_mid_(ramp20(rate)), right_mid_(ramp20(rate)), expand_(ramp20(rate)) {
    apply_params(true);
}
void StereoExpander::apply_params(bool snap) {
    const float p = values.get("center_pan") / 100;
    // The cap at 1 means panning the centre only lowers the far side: at 50 the left gets half of
    // the middle signal and the right all of it.
    settle(left_mid_, std::min(1 - p, 1.0f), snap);
    settle(right_mid_, std::min(1 + p, 1.0f), snap);
    settle(expand_, values.get("expand") / 100, snap);
}
void StereoExpander::reset() {
    left_mid_.snap();
    right_mid_.snap();
    expand_.snap();
}
void StereoExpander::process(Channels channels) {
    if (channels.size() < 2) return;
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float gl = f32(left_mid_), gr = f32(right_mid_), e = f32(expand_);
        float& l = channels[0][i];
        float& r = channels[1][i];
        // The pan gains act on the middle signal alone and the expansion on the difference alone,
        // so moving the centre leaves the stereo sides where they are.
        const float m = (l + r) / 2, s = (l - r) / 2 * e;
        l = m * gl + s;
        r = m * gr - s;
    }
}

}  // namespace vellumrig_audio_dsp::effects::channel
