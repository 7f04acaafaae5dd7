// The automatic click remover: clicks found as outliers of a linear-prediction residual, rebuilt by forward and
// backward prediction.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::declick {

/// "click_remover": frames of 1152 samples every 512, a fixed latency of 640 samples at every rate.
class ClickRemover : public Effect<ClickRemover> {
  public:
    static constexpr std::string_view ID = "click_remover";
    static ParamTable table();
    static constexpr std::size_t FRAME = 1152, HOP = 512, LATENCY = 640;

    ClickRemover(std::size_t channels, float sample_rate);
    void apply_params(bool) {}
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return LATENCY; }

  private:
    struct Chan {
        std::array<float, FRAME> input{};
        std::array<float, HOP> output{};
        std::size_t position = 0;
    };
    void analyse(std::array<float, FRAME>& s);

    std::vector<Chan> channels_;
    std::array<float, FRAME> window_{};
    std::array<double, FRAME> frame_{};
    std::array<float, FRAME> residual_{}, magnitudes_{};
};

}  // namespace vellumrig_audio_dsp::effects::declick
