// The analog-style delay (darkening, saturating repeats) and the four-tap delay.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::time {

/// "analog_delay": tape, tape/tube or analog repeats up to 8 s, spread between the channels.
class AnalogDelay : public Effect<AnalogDelay> {
  public:
    static constexpr std::string_view ID = "analog_delay";
    static ParamTable table();
    AnalogDelay(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<util::DelayLine> lines_;
    std::vector<double> lp_state_;
    smooth::Smoothed delay_samples_, dry_, wet_, feedback_, trash_, spread_;
    float sample_rate_;
};

/// "multitap_delay": four independent taps, each with its own feedback and level.
class MultitapDelay : public Effect<MultitapDelay> {
  public:
    static constexpr std::string_view ID = "multitap_delay";
    static ParamTable table();
    static constexpr std::size_t TAPS = 4;
    MultitapDelay(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<util::DelayLine> lines_;  // tap k of channel c at 4c + k
    std::array<smooth::Smoothed, TAPS> delay_, feedback_, level_;
    smooth::Smoothed mix_;
    float sample_rate_;
};

}  // namespace vellumrig_audio_dsp::effects::time
