// The tube-modelled compressor and the dynamics rack (gate, expander, compressor, limiter on one detector).
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <cstdint>

namespace vellumrig_audio_dsp::effects::multiband {

/// "tube_compressor": RMS detection, a 10 dB soft knee, a release that slows under long heavy reduction, and
/// tanh saturation.
class TubeCompressor : public Effect<TubeCompressor> {
  public:
    static constexpr std::string_view ID = "tube_compressor";
    static ParamTable table();

    TubeCompressor(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<float> transfer_db(std::uint32_t band, float input_db) const override;

  private:
    smooth::Smoothed output_gain_;
    float sample_rate_;
    float rms_state_ = 0, gain_db_ = 0, average_db_ = 0;
    float attack_ = 0, release_ = 0, rms_coefficient_, slow_;
};

/// "dynamics_rack": gate, expander, compressor and limiter in that order on one detector, with automatic make-up
/// and a hard or soft output clip.
class DynamicsRack : public Effect<DynamicsRack> {
  public:
    static constexpr std::string_view ID = "dynamics_rack";
    static ParamTable table();

    DynamicsRack(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<float> transfer_db(std::uint32_t band, float input_db) const override;

    /// The compressor's make-up in dB: its own value plus, with automatic make-up, half the reduction at 0 dB.
    [[nodiscard]] float makeup_db() const;

  private:
    smooth::Smoothed output_gain_;
    float gate_attack_ = 0, gate_release_ = 0, expander_close_, expander_open_;
    float comp_attack_ = 0, comp_release_ = 0, limiter_release_ = 0;
    float sample_rate_;
    float gate_db_ = 0, expander_db_ = 0, compressor_db_ = 0, limiter_db_ = 0;
    std::uint32_t hold_left_ = 0, hold_samples_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::multiband
