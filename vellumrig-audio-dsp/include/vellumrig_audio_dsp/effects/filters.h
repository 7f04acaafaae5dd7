// The graphic equalisers (10, 20 and 30 fixed bands) and the full parametric equaliser with slope filters.
#pragma once

#include "vellumrig_audio_dsp/effects/eq.h"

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

template <std::size_t N>
using GraphicEq = eq::Equalizer<GraphicLayout<N>>;
using FullParametricEq = eq::Equalizer<FullParametricLayout>;

}  // namespace vellumrig_audio_dsp::effects::filters
