// Wave-shaping effects: the distortion with four curves and the guitar suite (compressor, drive, amp voicing and
// a filter).
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::special {

/// A 20 Hz DC blocker for one channel.
struct DcBlocker {
    double u_prev = 0, d_prev = 0;
    float step(double u, double r) {
        const double d = u - u_prev + r * d_prev;
        u_prev = u;
        d_prev = std::fabs(d) < 1e-30 ? 0.0 : d;
        return static_cast<float>(d);
    }
};

/// "distortion": soft clip, hard clip, tube or foldback with asymmetry, a tone low-pass and a dry/wet mix.
class Distortion : public Effect<Distortion> {
  public:
    static constexpr std::string_view ID = "distortion";
    static ParamTable table();
    Distortion(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<DcBlocker> dc_;
    std::vector<double> tone_;
    smooth::Smoothed drive_, bias_, output_gain_, mix_;
    float sample_rate_;
};

/// "guitar_suite": a compressor, a drive stage of three types, five amplifier voicings and a resonant filter.
class GuitarSuite : public Effect<GuitarSuite> {
  public:
    static constexpr std::string_view ID = "guitar_suite";
    static ParamTable table();
    GuitarSuite(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<std::array<biquad::Biquad, 5>> sections_;
    std::vector<DcBlocker> dc_;
    std::array<biquad::Coeffs, 5> coeffs_{};  // amp high pass, shaping 1, shaping 2, amp low pass, user filter
    smooth::Smoothed mix_, output_gain_, drive_;
    float sample_rate_;
    float envelope_db_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::special
