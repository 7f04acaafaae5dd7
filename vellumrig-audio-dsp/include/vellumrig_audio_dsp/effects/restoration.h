// Streaming restoration: the spectral noise gate and the mains-hum notch bank.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/stft.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::restoration {

/// Per-bin gains of a spectral gate, smoothed across neighbouring bins and applied to a half spectrum (the
/// upper half mirrored), shared by the spectral effects that gate bins.
void apply_bin_gains(std::span<const float> gains, std::span<float> smoothed, std::span<float> re, std::span<float> im);

/// "denoise": a spectral gate against a noise floor tracked by minimum statistics over about 1.5 s; latency of
/// one frame.
class DeNoise : public Effect<DeNoise> {
  public:
    static constexpr std::string_view ID = "denoise";
    static ParamTable table();

    DeNoise(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return static_cast<std::uint32_t>(n_); }

  private:
    struct NoiseState {
        std::vector<float> power, current_min, history, gains;
        std::vector<float> history_min;  ///< per bin, the least of the eight history slots
        std::size_t slot = 0, frames = 0;
        bool primed = false;
        void clear(std::size_t bins);
    };
    void analyse(NoiseState& s, std::span<float> re, std::span<float> im);

    std::size_t n_, hop_, bins_;
    stft::Spectral spectral_;
    std::vector<stft::StftChannel> channels_;
    std::vector<NoiseState> states_;
    std::vector<float> smoothed_;
    std::size_t slot_frames_;
    float floor_ = 1, threshold_ratio_ = 1, fall_ = 0.6f;
};

/// "dehum": notches at up to ten harmonics of 50 or 60 Hz, each faded in and out over 20 ms, with a wet share.
class DeHum : public Effect<DeHum> {
  public:
    static constexpr std::string_view ID = "dehum";
    static ParamTable table();
    static constexpr std::size_t HARMONICS = 10;

    DeHum(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<std::array<biquad::Biquad, HARMONICS>> states_;
    std::array<biquad::Coeffs, HARMONICS> coeffs_{};
    std::array<smooth::Smoothed, HARMONICS> weights_{};
    smooth::Smoothed amount_;
    float sample_rate_;
};

}  // namespace vellumrig_audio_dsp::effects::restoration
