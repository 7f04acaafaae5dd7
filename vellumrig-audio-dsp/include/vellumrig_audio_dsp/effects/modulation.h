// Modulated-delay effects: chorus/flanger, the flanger with its sweep shapes, and the all-pass phaser.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <cmath>
#include <vector>

namespace vellumrig_audio_dsp::effects::modulation {

/// A phase in cycles, 0 <= phase < 1, that grows by a fixed increment per frame.
struct Lfo {
    double phase = 0;
    void advance(double increment) {
        phase += increment;
        if (phase >= 1) phase -= std::floor(phase);
    }
};

/// "chorus_flanger": three-voice chorus or a short flanger, channels a quarter cycle apart, with a transient boost.
class ChorusFlanger : public Effect<ChorusFlanger> {
  public:
    static constexpr std::string_view ID = "chorus_flanger";
    static ParamTable table();
    ChorusFlanger(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<util::DelayLine> lines_;
    std::vector<float> fast_env_, slow_env_;
    Lfo lfo_;
    smooth::Smoothed mix_, width_, intensity_;
    float sample_rate_, speed_ = 0;
};

/// "flanger": a sweep between an initial and a final delay with feedback, stereo phasing and a second tap.
class Flanger : public Effect<Flanger> {
  public:
    static constexpr std::string_view ID = "flanger";
    static ParamTable table();
    Flanger(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<util::DelayLine> lines_;
    Lfo lfo_;
    smooth::Smoothed initial_, final_, feedback_, mix_;
    float sample_rate_;
};

/// "phaser": 2 to 12 first-order all-pass stages swept up to six octaves below the upper frequency.
class Phaser : public Effect<Phaser> {
  public:
    static constexpr std::string_view ID = "phaser";
    static ParamTable table();
    Phaser(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    struct Stage {
        double x1 = 0, y1 = 0;
    };
    std::vector<std::array<Stage, 12>> stages_;
    std::vector<double> coef_, feedback_state_;
    Lfo lfo_;
    smooth::Smoothed intensity_, mix_, feedback_, output_gain_;
    float sample_rate_;
    std::uint32_t coef_count_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::modulation
