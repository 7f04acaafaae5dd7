// The graphic equalisers (10, 20 and 30 fixed bands) and the full parametric equaliser with slope filters.
#pragma once

#include "vellumrig_audio_dsp/design.h"
#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/eq.h"
#include "vellumrig_audio_dsp/effects/stft.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::filters {

/// Band layout of a graphic equaliser of 10, 20 or 30 peaking bands at fixed centres.
template <std::size_t N>
struct GraphicLayout {
    static_assert(N == 10 || N == 20 || N == 30);
    static constexpr std::string_view ID = N == 10 ? "graphic_eq_10" : N == 20 ? "graphic_eq_20" : "graphic_eq_30";
    static constexpr std::string_view OUTPUT = "gain";
    static constexpr std::size_t BANDS = N;
    static ParamTable table();
    static void apply(const ParamValues& v, eq::BandBank& bank, bool snap);
};

/// "parametric_eq_full": Butterworth high-pass and low-pass of 12 to 48 dB/oct around two shelves and five
/// peaking bands.
struct FullParametricLayout {
    static constexpr std::string_view ID = "parametric_eq_full";
    static constexpr std::string_view OUTPUT = "master_gain";
    static constexpr std::size_t BANDS = 15;
    static ParamTable table();
    static void apply(const ParamValues& v, eq::BandBank& bank, bool snap);
};

/// "notch_filter": six narrow cuts of their own depth sharing one width; its output gain is fixed at unity (no
/// table row is named "output").
struct NotchLayout {
    static constexpr std::string_view ID = "notch_filter";
    static constexpr std::string_view OUTPUT = "";
    static constexpr std::size_t BANDS = 6;
    static ParamTable table();
    static void apply(const ParamValues& v, eq::BandBank& bank, bool snap);
};

template <std::size_t N>
using GraphicEq = eq::Equalizer<GraphicLayout<N>>;
using FullParametricEq = eq::Equalizer<FullParametricLayout>;
using NotchFilter = eq::Equalizer<NotchLayout>;

/// "fft_filter": a curve through eight (frequency, gain) points applied bin by bin; latency of one frame.
class FftFilter : public Effect<FftFilter> {
  public:
    static constexpr std::string_view ID = "fft_filter";
    static ParamTable table();
    static constexpr std::size_t POINTS = 8;

    FftFilter(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return static_cast<std::uint32_t>(n_); }
    [[nodiscard]] std::optional<double> response_db(double frequency_hz) const override;

    /// The drawn curve in dB at `frequency_hz`.
    [[nodiscard]] float curve_db(float frequency_hz) const;

  private:
    std::size_t n_, hop_;
    stft::Spectral spectral_;
    std::vector<stft::StftChannel> channels_;
    std::vector<float> target_gains_, gains_;
    float sample_rate_;
};

/// "scientific_filter": a Bessel, Butterworth, Chebyshev or elliptic low pass, high pass, band pass or band stop
/// of order 1 to 12 whose cutoffs glide over 30 ms in log frequency.
class ScientificFilter : public Effect<ScientificFilter> {
  public:
    static constexpr std::string_view ID = "scientific_filter";
    static ParamTable table();

    ScientificFilter(std::size_t channels, float sample_rate);

    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<double> response_db(double frequency_hz) const override;

  private:
    struct DesignKey {
        std::uint64_t family = ~std::uint64_t{0};
        std::uint64_t order = 0;
        float ripple = 0;
        float attenuation = 0;
        bool operator==(const DesignKey&) const = default;
    };

    void realize_current();

    std::vector<std::array<biquad::Biquad, design::MAX_SECTIONS>> states_;
    DesignKey key_;
    design::Prototype prototype_;
    smooth::Smoothed cutoff_, high_cutoff_, output_gain_;
    design::SectionList sections_;
    float sample_rate_;
    std::uint32_t refresh_phase_ = 0;
    bool dirty_ = false;
    std::uint8_t mode_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::filters
