// The equaliser engine (a cascade of gliding biquad bands) and the parametric and simple equalisers.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"
#include "vellumrig_audio_dsp/lib.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vellumrig_audio_dsp::effects::eq {

inline constexpr std::size_t MAX_BANDS = 40;

/// One band: frequency (as log2 Hz), gain, Q and on-amount glide over 30 ms.
struct EqBand {
    smooth::Smoothed log_freq, gain_db, q, on;
    biquad::Coeffs coeffs;
    std::uint8_t kind = 0;
    bool dirty = true;

    [[nodiscard]] bool shape_gliding() const { return log_freq.gliding() || gain_db.gliding() || q.gliding(); }
};

/// A serial cascade of up to 40 bands with per-channel state; coefficients follow glides every 16 samples.
class BandBank {
  public:
    /// More than `MAX_BANDS` bands stops the program.
    BandBank(std::size_t channels, std::size_t bands, float sample_rate);

    /// Sets the targets of one band; with `snap` the band lands on them at once.
    void set_band(std::size_t index, bool on, std::uint8_t kind, bool snap, float frequency_hz, float gain_db, float q);
    /// Filters the runs in place and applies the owner's output gain, ticking every glide once per sample.
    void process(Channels channels, smooth::Smoothed& output_gain);
    /// Ends every glide, clears the filter memory and designs every band at its target.
    void reset();
    /// Designs every band from its current values and marks it clean unless still gliding (after a snap).
    void settle();
    /// Response in dB of the switched-on bands' target settings at `frequency_hz`.
    [[nodiscard]] double response_db(double frequency_hz) const;

    [[nodiscard]] float sample_rate() const { return static_cast<float>(sample_rate_); }
    [[nodiscard]] std::uint32_t ramp() const { return ramp_; }

  private:
    void design(EqBand& b) const;
    void run_cascade(float* x, std::size_t n, std::vector<biquad::Biquad>& states, float g);
    /// Channel `c` (and `c + 1` when `r` is set) through bands at rest, the block known to be finite.
    void run_steady(float* l, float* r, std::size_t n, std::size_t c, float g);
    [[nodiscard]] bool gliding(const smooth::Smoothed& output_gain) const;

    std::vector<EqBand> bands_;
    std::vector<std::vector<biquad::Biquad>> states_;
    double sample_rate_;
    std::uint32_t ramp_;
    std::uint32_t refresh_phase_ = 0;
};

/// An equaliser effect: a parameter table, the bank and an output gain; `Layout::apply` maps parameters to bands.
template <class Layout>
class Equalizer : public AudioEffect {
  public:
    Equalizer(std::size_t channels, float sample_rate)
        : values(Layout::table()),
          bank_(channels, Layout::BANDS, sample_rate),
          output_gain_(1.0, ramp_ticks(sample_rate, 30)) {
        apply_params(true);
    }

    [[nodiscard]] std::string_view id() const override { return Layout::ID; }
    [[nodiscard]] ParamTable params() const override { return Layout::table(); }
    bool set_param(std::string_view key, float value) override {
        if (!values.set(key, value)) return false;
        apply_params(false);
        return true;
    }
    [[nodiscard]] std::optional<float> param(std::string_view key) const override { return values.find(key); }
    void reset() override {
        output_gain_.snap();
        bank_.reset();
    }
    void process(Channels channels) override { bank_.process(channels, output_gain_); }
    [[nodiscard]] std::optional<double> response_db(double frequency_hz) const override {
        return bank_.response_db(frequency_hz) + values.get(Layout::OUTPUT);
    }

    void apply_params(bool snap) {
        Layout::apply(values, bank_, snap);
        output_gain_.set_target(static_cast<double>(std::pow(10.0f, values.get(Layout::OUTPUT) / 20.0f)));
        if (snap) {
            output_gain_.snap();
            bank_.settle();
        }
    }

    ParamValues values;

  private:
    BandBank bank_;
    smooth::Smoothed output_gain_;
};

/// "parametric_eq": eight bands of any type.
struct ParametricLayout {
    static constexpr std::string_view ID = "parametric_eq";
    static constexpr std::string_view OUTPUT = "output";
    static constexpr std::size_t BANDS = 8;
    static ParamTable table();
    static void apply(const ParamValues& v, BandBank& bank, bool snap);
};

/// "simple_eq": low shelf, peaking mid and high shelf.
struct SimpleLayout {
    static constexpr std::string_view ID = "simple_eq";
    static constexpr std::string_view OUTPUT = "output";
    static constexpr std::size_t BANDS = 3;
    static ParamTable table();
    static void apply(const ParamValues& v, BandBank& bank, bool snap);
};

using ParametricEq = Equalizer<ParametricLayout>;
using SimpleEq = Equalizer<SimpleLayout>;

}  // namespace vellumrig_audio_dsp::effects::eq
