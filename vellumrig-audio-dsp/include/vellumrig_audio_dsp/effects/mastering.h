// The mastering chain (EQ, reverb send, exciter, widener, loudness maximiser) and the vocal enhancer.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/time.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::special {

/// "mastering": three-band EQ, a reverb send, a harmonic exciter, a widener and a look-free maximiser with a soft
/// clip at -0.3 dBFS.
class Mastering : public Effect<Mastering> {
  public:
    static constexpr std::string_view ID = "mastering";
    static ParamTable table();
    static constexpr std::size_t CHUNK = 256;
    Mastering(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<double> response_db(double frequency_hz) const override;

  private:
    void chunk(Channels channels, std::size_t from, std::size_t len, bool reverb_on, bool maximize, int mode);

    std::vector<std::array<biquad::Biquad, 3>> eq_states_;
    time::Reverb reverb_;
    std::vector<double> exciter_;
    std::array<biquad::Coeffs, 3> eq_{};
    std::array<std::array<float, CHUNK>, 2> reverb_in_{};
    smooth::Smoothed reverb_amount_, exciter_amount_, widener_, loudness_gain_, output_gain_;
    float sample_rate_;
    float limiter_db_ = 0;
};

/// "vocal_enhancer": a voicing of four sections for male, female or sung voices, with a 2:1 leveller for speech.
class VocalEnhancer : public Effect<VocalEnhancer> {
  public:
    static constexpr std::string_view ID = "vocal_enhancer";
    static ParamTable table();
    VocalEnhancer(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<double> response_db(double frequency_hz) const override;

  private:
    std::vector<std::array<biquad::Biquad, 4>> states_;
    std::array<biquad::Coeffs, 4> voice_{};
    float sample_rate_;
    float envelope_db_ = 0;
    bool leveller_ = true;
};

}  // namespace vellumrig_audio_dsp::effects::special
