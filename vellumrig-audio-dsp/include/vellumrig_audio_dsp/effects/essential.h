// Voice effects: the de-esser (a dynamic high shelf), the speech enhancer (a fixed voice chain) and the
// spectral de-reverb.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/stft.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::essential {

/// "deesser": lowers a high shelf while the share of power above its frequency exceeds the threshold.
class DeEsser : public Effect<DeEsser> {
  public:
    static constexpr std::string_view ID = "deesser";
    static ParamTable table();

    DeEsser(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    void design_filters();

    std::vector<biquad::Biquad> detector_states_, shelf_states_;
    double sample_rate_;
    smooth::Smoothed frequency_;
    biquad::Coeffs detector_, shelf_;
    double shelf_db_ = 0, band_power_ = 0, full_power_ = 0, reduction_db_ = 0;
    double power_coefficient_, attack_, release_;
    double threshold_ = 0, max_reduction_ = 0;
};

/// "speech_enhance": high pass, low-mid cut, presence and air, then a fixed expander and compressor with 3 dB of
/// make-up, mixed with the dry signal.
class SpeechEnhance : public Effect<SpeechEnhance> {
  public:
    static constexpr std::string_view ID = "speech_enhance";
    static ParamTable table();
    static constexpr std::size_t MAX_CHANNELS = 8;

    SpeechEnhance(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<std::array<biquad::Biquad, 4>> states_;
    double sample_rate_;
    std::array<biquad::Coeffs, 4> sections_{};
    smooth::Smoothed mix_;
    double power_ = 0, expander_db_ = 0, compressor_db_ = 0;
    double detector_coefficient_, fast_, medium_, slow_;
};

/// "dereverb": subtracts a decayed copy of the power spectrum of about 50 ms ago, bin by bin with a floor;
/// latency of one frame.
class DeReverb : public Effect<DeReverb> {
  public:
    static constexpr std::string_view ID = "dereverb";
    static ParamTable table();

    DeReverb(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return static_cast<std::uint32_t>(n_); }

  private:
    struct ReverbState {
        std::vector<float> power, history, gains;
        std::size_t slot = 0, frames = 0;
        void clear(std::size_t bins, std::size_t delay);
    };
    void analyse(ReverbState& s, std::span<float> re, std::span<float> im);

    std::size_t n_, hop_, bins_, delay_;
    stft::Spectral spectral_;
    std::vector<stft::StftChannel> channels_;
    std::vector<ReverbState> states_;
    std::vector<float> smoothed_;
    float sample_rate_;
    float decay_ = 0, over_ = 1, floor_ = 1, smooth_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::essential
