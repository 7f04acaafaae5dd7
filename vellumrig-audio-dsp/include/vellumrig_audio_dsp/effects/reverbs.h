// The convolution reverb (synthesised room responses, uniformly partitioned) and the surround reverb (early
// reflections over the algorithmic reverb).
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/time.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/fft.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::reverbs {

/// "convolution_reverb": one of seven synthesised stereo room responses, scaled in time and damped, convolved in
/// 256-sample partitions; latency 256 samples.
class ConvolutionReverb : public Effect<ConvolutionReverb> {
  public:
    static constexpr std::string_view ID = "convolution_reverb";
    static ParamTable table();
    static constexpr std::size_t BLOCK = 256, BINS = 257;
    /// Stored bins per plane: BINS padded with zeros to a multiple of eight.
    static constexpr std::size_t PLANE = 264;

    ConvolutionReverb(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return BLOCK; }

  private:
    void synthesise(std::size_t preset);
    void partition();
    void convolve_block();
    void multiply_add(const float* __restrict fdl, const float* __restrict ir, float* __restrict acc) const;

    fft::Fft fft_;
    std::array<std::vector<float>, 2> ir_;
    std::array<std::vector<float>, 2> ir_spectra_;
    std::vector<float> fdl_;
    std::vector<float> time_buf_, in_block_;
    std::array<std::vector<float>, 2> out_block_;
    std::vector<float> re_, im_;
    util::DelayLine predelay_line_;
    std::vector<util::DelayLine> dry_lines_;
    std::size_t capacity_, parts_, ir_len_ = 0, active_parts_ = 0, fdl_head_ = 0, fill_pos_ = 0;
    struct ShapeKey {
        std::size_t impulse = ~std::size_t{0};
        float room = -1, lf = -1, hf = -1;
    } shape_;
    smooth::Smoothed mix_, gain_, width_, predelay_;
    float sample_rate_;
};

/// "surround_reverb": eight early reflections and the algorithmic reverb, band-limited, with centre, width and
/// dry/wet controls.
class SurroundReverb : public Effect<SurroundReverb> {
  public:
    static constexpr std::string_view ID = "surround_reverb";
    static ParamTable table();
    static constexpr std::size_t CHUNK = 256;

    SurroundReverb(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    time::Reverb reverb_;
    util::DelayLine early_line_;
    std::array<double, 2> low_state_{}, high_state_{};
    std::array<std::array<float, CHUNK>, 2> scratch_{};
    smooth::Smoothed dry_, wet_, early_, width_, center_, early_size_;
    float sample_rate_;
};

}  // namespace vellumrig_audio_dsp::effects::reverbs
