// The phase-vocoder pitch shifter: peaks and their regions of influence are moved to the shifted bins with
// phases kept coherent from frame to frame.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/stft.h"

#include <vector>

namespace vellumrig_audio_dsp::effects::pitch {

/// "pitch_shifter": -12 to +12 semitones; latency of one frame.
class PitchShifter : public Effect<PitchShifter> {
  public:
    static constexpr std::string_view ID = "pitch_shifter";
    static ParamTable table();

    PitchShifter(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return static_cast<std::uint32_t>(n_); }

  private:
    struct PvState {
        std::vector<float> prev_re, prev_im, prev_rotation, rotation;  ///< the last frame's spectrum and rotations
    };
    void frame(PvState& st, std::span<float> re, std::span<float> im);

    std::size_t n_, hop_, bins_;
    stft::Spectral spectral_;
    std::vector<stft::StftChannel> channels_;
    std::vector<PvState> states_;
    std::vector<float> magnitudes_, out_re_, out_im_;  // magnitudes squared
    std::vector<std::size_t> peaks_;
    float target_ratio_ = 1, ratio_ = 1;
};

}  // namespace vellumrig_audio_dsp::effects::pitch
