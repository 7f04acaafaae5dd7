// The four-band compressor on a Linkwitz-Riley crossover network, with an output peak limiter.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::multiband {

/// "multiband_compressor": bands split at three crossovers (fourth-order Linkwitz-Riley with all-pass phase
/// matching, so the bands sum flat), each compressed and weighted on its own.
class MultibandCompressor : public Effect<MultibandCompressor> {
  public:
    static constexpr std::string_view ID = "multiband_compressor";
    static ParamTable table();
    static constexpr std::size_t BANDS = 4, MAX_CHANNELS = 8;

    MultibandCompressor(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<float> transfer_db(std::uint32_t band, float input_db) const override;

    /// The crossover frequencies in use (Hz): ordered at least 1.25 apart where room allows, the top one at most
    /// 0.45 of the rate.
    [[nodiscard]] std::array<float, 3> crossovers() const;

  private:
    using BandSamples = std::array<std::array<double, BANDS>, MAX_CHANNELS>;
    using BandGains = std::array<std::array<float, BANDS>, MAX_CHANNELS>;

    void update_xo();
    void compress_bands(const BandSamples& bands, BandGains& gain, std::size_t used, bool link,
                        const std::array<float, BANDS>& threshold, const std::array<float, BANDS>& ratio,
                        const std::array<bool, BANDS>& bypass);
    void limit_output(std::array<float, MAX_CHANNELS>& out, std::size_t used, float peak, float threshold_db,
                      float ceiling);
    void split(std::array<biquad::Biquad, 15>& st, double x, std::array<double, BANDS>& bands) const;

    std::vector<std::array<biquad::Biquad, 15>> filters_;
    std::vector<std::array<float, BANDS>> envelopes_;
    std::array<smooth::Smoothed, 3> crossover_;
    std::array<biquad::Coeffs, 3> lowpass_{}, highpass_{};
    std::array<biquad::Coeffs, 2> allpass_{};
    std::array<smooth::Smoothed, BANDS> band_gain_;
    smooth::Smoothed output_gain_;
    std::array<float, BANDS> attack_{}, release_{};
    float sample_rate_;
    float limiter_db_ = 0, limiter_release_ = 0;
    std::uint32_t refresh_phase_ = 0;
    bool crossovers_pending_ = false;
};

}  // namespace vellumrig_audio_dsp::effects::multiband
