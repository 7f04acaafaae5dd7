// What every effect of the library shares: stored parameters behind the effect interface, block length,
// one-pole time constants and level conversions.
#pragma once

#include "vellumrig_audio_dsp/lib.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vellumrig_audio_dsp::effects {

/// The parameter half of the effect interface for an effect `Self` with a static `ID`, a `values` field and an
/// `apply_params(bool snap)` that derives its working fields from the stored values.
template <class Self>
class Effect : public AudioEffect {
  public:
    explicit Effect(ParamTable table) : values(table) {}

    [[nodiscard]] std::string_view id() const override { return Self::ID; }
    [[nodiscard]] ParamTable params() const override { return values.specs; }
    bool set_param(std::string_view key, float value) override {
        if (!values.set(key, value)) return false;
        static_cast<Self*>(this)->apply_params(false);
        return true;
    }
    [[nodiscard]] std::optional<float> param(std::string_view key) const override { return values.find(key); }

    ParamValues values;
};

/// Frames of a block: the length of the shortest run, 0 with no runs.
[[nodiscard]] inline std::size_t frames(Channels channels) {
    if (channels.empty()) return 0;
    std::size_t n = channels.front().size();
    for (const std::span<float>& c : channels) n = std::min(n, c.size());
    return n;
}

/// The one-pole coefficient of a time constant in ms: exp(-1 / (t * 0.001 * rate)), 0 for t <= 0.
[[nodiscard]] inline float one_pole(float ms, float sample_rate) {
    if (!(ms > 0) || !(sample_rate > 0)) return 0.0f;
    return std::exp(-1.0f / ((ms * 0.001f) * sample_rate));
}

/// The same for a time constant in seconds, in double precision.
[[nodiscard]] inline double one_pole_s(double seconds, double sample_rate) {
    if (!(seconds > 0) || !(sample_rate > 0)) return 0.0;
    return std::exp(-1 / (sample_rate * seconds));
}

/// 10^(db / 20), through exp2: the detectors call it every sample, and exp2 costs a fraction of pow.
[[nodiscard]] inline float db_to_gain(float db) { return std::exp2(db * 0.166096404744368f); }
/// 20 log10 of a peak, floored at -200 dB (through log2, for the same reason).
[[nodiscard]] inline float gain_to_db(float peak) { return 6.02059991327962f * std::log2(std::max(peak, 1e-10f)); }

/// Replaces NaN, infinite and denormal samples of the block by 0 (infinities by full scale with their sign), so
/// detectors, filter states and delay lines never hold them.
void sanitize(Channels channels);

}  // namespace vellumrig_audio_dsp::effects
