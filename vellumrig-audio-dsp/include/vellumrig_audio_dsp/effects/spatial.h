// Spatial tools: the speaker-to-headphone binauraliser, the rotating stereo panner and the loudness meter effect.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/loudness.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>

namespace vellumrig_audio_dsp::effects::special {

/// "binauralizer": each ear hears its own speaker through a head-shadow shelf and the other one delayed by the
/// interaural time difference.
class Binauralizer : public Effect<Binauralizer> {
  public:
    static constexpr std::string_view ID = "binauralizer";
    static ParamTable table();
    Binauralizer(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    struct Section {
        float b0 = 1, b1 = 0, a1 = 0, x_prev = 0, y_prev = 0;
        float step(float x) {
            const float y = b0 * x + b1 * x_prev - a1 * y_prev;
            x_prev = x;
            y_prev = std::fabs(y) < 1e-25f ? 0.0f : y;
            return y;
        }
    };
    util::DelayLine left_, right_;
    std::array<Section, 4> ears_{};
    smooth::Smoothed itd_, mix_;
    float sample_rate_;
};

/// "ambisonics_panner": turns the stereo pair as two virtual sources by pan, tilt and roll.
class AmbisonicsPanner : public Effect<AmbisonicsPanner> {
  public:
    static constexpr std::string_view ID = "ambisonics_panner";
    static ParamTable table();
    AmbisonicsPanner(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::array<smooth::Smoothed, 4> matrix_;  // l from l, l from r, r from l, r from r
};

/// "loudness_meter": feeds the streaming loudness meter and leaves the sound unchanged.
class LoudnessMeterFx : public Effect<LoudnessMeterFx> {
  public:
    static constexpr std::string_view ID = "loudness_meter";
    static ParamTable table();
    LoudnessMeterFx(std::size_t channels, float sample_rate);
    void apply_params(bool) {}
    void reset() override { meter_.reset(); }
    void process(Channels channels) override;

  private:
    loudness::LoudnessMeter meter_;
};

}  // namespace vellumrig_audio_dsp::effects::special
