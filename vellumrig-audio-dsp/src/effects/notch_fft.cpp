/*
 * Holds two filters that shape the spectrum: a set of notches and a freely drawn gain curve. The
 * notches only translate parameter values into bands of a filter bank. The curve is sampled at
 * every bin of a Fourier transform when parameters change, and process then multiplies each
 * overlapping frame by those gains, which glide towards the new curve. Both read most values by
 * table position, so the order of the table rows is part of the code's logic.
 */
#include "vellumrig_audio_dsp/effects/filters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vellumrig_audio_dsp::effects::filters {

namespace {

constexpr std::array<std::string_view, 3> WIDTHS{"Narrow", "Very Narrow", "Super Narrow"};
// Runs parallel to WIDTHS: a higher Q makes a narrower notch.
constexpr std::array<float, 3> WIDTH_Q{8, 20, 50};

constexpr ParamSpec notch_on(std::string_view id, std::string_view label) {
    return {id, label, {}, 0, 1, 0, Unit::Toggle, false};
}
constexpr ParamSpec notch_freq(std::string_view id, std::string_view label, float f) {
    return {id, label, {}, 20, 20000, f, Unit::Hz, true};
}
constexpr ParamSpec notch_gain(std::string_view id, std::string_view label) {
    return {id, label, {}, -90, 0, -30, Unit::Db, false};
}

// Three rows per notch, then the shared width in last place; apply depends on this layout. The
// default frequencies are 60 Hz and its multiples up to 360 Hz.
constexpr std::array<ParamSpec, 19> NOTCH_TABLE{{
    notch_on("n1_on", "Notch 1 On"),
    notch_freq("n1_freq", "Notch 1 Frequency", 60),
    notch_gain("n1_gain", "Notch 1 Gain"),
    notch_on("n2_on", "Notch 2 On"),
    notch_freq("n2_freq", "Notch 2 Frequency", 120),
    notch_gain("n2_gain", "Notch 2 Gain"),
    notch_on("n3_on", "Notch 3 On"),
    notch_freq("n3_freq", "Notch 3 Frequency", 180),
    notch_gain("n3_gain", "Notch 3 Gain"),
    notch_on("n4_on", "Notch 4 On"),
    notch_freq("n4_freq", "Notch 4 Frequency", 240),
    notch_gain("n4_gain", "Notch 4 Gain"),
    notch_on("n5_on", "Notch 5 On"),
    notch_freq("n5_freq", "Notch 5 Frequency", 300),
    notch_gain("n5_gain", "Notch 5 Gain"),
    notch_on("n6_on", "Notch 6 On"),
    notch_freq("n6_freq", "Notch 6 Frequency", 360),
    notch_gain("n6_gain", "Notch 6 Gain"),
    {"width", "Notch Width", WIDTHS, 0, 2, 0, Unit::Choice, false},
}};

constexpr ParamSpec point_freq(std::string_view id, std::string_view label, float f) {
    return {id, label, {}, 20, 20000, f, Unit::Hz, true};
}
constexpr ParamSpec point_gain(std::string_view id, std::string_view label) {
    return {id, label, {}, -60, 20, 0, Unit::Db, false};
}
constexpr std::array<std::string_view, 2> INTERPOLATIONS{"Linear", "Smooth"};

// Frequency and gain alternate, so point i sits at positions 2 * i and 2 * i + 1, as curve_db
// expects.
constexpr std::array<ParamSpec, 17> FFT_TABLE{{
    point_freq("p1_freq", "Point 1 Frequency", 40),
    point_gain("p1_gain", "Point 1 Gain"),
    point_freq("p2_freq", "Point 2 Frequency", 100),
    point_gain("p2_gain", "Point 2 Gain"),
    point_freq("p3_freq", "Point 3 Frequency", 250),
    point_gain("p3_gain", "Point 3 Gain"),
    point_freq("p4_freq", "Point 4 Frequency", 600),
    point_gain("p4_gain", "Point 4 Gain"),
    point_freq("p5_freq", "Point 5 Frequency", 1500),
    point_gain("p5_gain", "Point 5 Gain"),
    point_freq("p6_freq", "Point 6 Frequency", 4000),
    point_gain("p6_gain", "Point 6 Gain"),
    point_freq("p7_freq", "Point 7 Frequency", 9000),
    point_gain("p7_gain", "Point 7 Gain"),
    point_freq("p8_freq", "Point 8 Frequency", 16000),
    point_gain("p8_gain", "Point 8 Gain"),
    {"interp", "Interpolation", INTERPOLATIONS, 0, 1, 1, Unit::Choice, false},
}};

}  // namespace

ParamTable NotchLayout::table() { return NOTCH_TABLE; }

void NotchLayout::apply(const ParamValues& v, eq::BandBank& bank, bool snap) {
    // Clamped before the cast so that it stays a valid index into WIDTH_Q. Fractions are cut off:
    // 1.9 selects entry 1, a Q of 20.
    const auto width = static_cast<std::size_t>(std::min(std::max(v.get("width"), 0.0f), 2.0f));
    for (std::size_t i = 0; i < BANDS; ++i) {
        // Table order: on, frequency, gain for each notch.
        bank.set_band(i, v.values[3 * i] >= 0.5f, biquad::BAND_GAIN, snap, v.values[3 * i + 1], v.values[3 * i + 2],
                      WIDTH_Q[width]);
    }
}

ParamTable FftFilter::table() { return FFT_TABLE; }

// A hop of a quarter frame means four frames overlap at each sample. A frame of n_ real samples
// has n_ / 2 + 1 distinct bins, from DC up to and including Nyquist, hence the size of the gain
// tables.
FftFilter::FftFilter(std::size_t channels, float sample_rate)
    : Effect(FFT_TABLE),
      n_(stft::frame_size(sample_rate)),
      hop_(n_ / 4),
      spectral_(n_, true),
      channels_(std::max<std::size_t>(channels, 1), stft::StftChannel(n_)),
      target_gains_(n_ / 2 + 1, 1.0f),
      gains_(n_ / 2 + 1, 1.0f),
      sample_rate_(sample_rate) {
    apply_params(true);
}

float FftFilter::curve_db(float f) const {
    std::array<std::pair<float, float>, POINTS> pts{};
    for (std::size_t i = 0; i < POINTS; ++i) pts[i] = {values.values[2 * i], values.values[2 * i + 1]};
    // Points may be set in any frequency order. The stable sort keeps points of equal frequency in
    // table order, so they form a step: the curve arrives at the first one's gain and leaves from
    // the last one's.
    std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Outside the points the curve is flat. Written as a negation, the test also catches a NaN
    // frequency.
    if (!(f > pts.front().first)) return pts.front().second;
    if (f > pts.back().first) return pts.back().second;
    const bool smooth = static_cast<int>(std::max(values.get("interp"), 0.0f)) == 1;
    for (std::size_t i = 1; i < POINTS; ++i) {
        if (f > pts[i].first) continue;
        const auto [fa, ga] = pts[i - 1];
        const auto [fb, gb] = pts[i];
        // Position is measured in octaves. Between neighbouring points at 100 Hz, 0 dB and 1600
        // Hz, -12 dB, 200 Hz is one octave of four: t = 0.25 gives -3 dB. The smooth setting bends
        // t to 0.15625, giving -1.875 dB, and flattens the slope at both points. The check on den
        // avoids dividing by zero when two points nearly coincide.
        const float den = std::log2(fb / fa);
        float t = den > 0 ? std::log2(f / fa) / den : 1.0f;
        if (smooth) t = t * t * (3 - 2 * t);
        return ga + t * (gb - ga);
    }
    return pts.back().second;
}

void FftFilter::apply_params(bool snap) {
    for (std::size_t k = 0; k < target_gains_.size(); ++k) {
        // The centre frequency of bin k, raised to at least 1 Hz so that the DC bin never brings a
        // zero into the logarithm.
        const float f = std::max(static_cast<float>(k) * sample_rate_ / static_cast<float>(n_), 1.0f);
        target_gains_[k] = db_to_gain(curve_db(f));
    }
    // Without a snap only the targets change, and process moves the gains in use towards them.
    if (snap) gains_ = target_gains_;
}

void FftFilter::reset() {
    for (auto& c : channels_) c.clear();
    gains_ = target_gains_;
}

void FftFilter::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), channels_.size());
    const float scale = 1.0f / (2.0f * static_cast<float>(n_));
    // Refers to gains_ itself and not to a copy, so a glide step below takes effect in the frame
    // that follows it.
    const auto change = [&](std::span<float> re, std::span<float> im) { stft::scale_half_spectrum(gains_, re, im); };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < used; ++c) {
            stft::StftChannel& ch = channels_[c];
            // The gains glide once per hop, before the first channel's frame is filtered.
            if (c == 0 && ch.position + 1 == hop_) {
                // Each hop halves the remaining distance: from 1 towards 0.5 the gain goes 0.75,
                // 0.625 and so on. Doing this only at channel 0 gives all channels the same gains
                // for a frame and keeps the speed independent of the channel count.
                for (std::size_t k = 0; k < gains_.size(); ++k) gains_[k] += (target_gains_[k] - gains_[k]) * 0.5f;
            }
            channels[c][i] = ch.push(spectral_, hop_, scale, channels[c][i], change);
        }
    }
}

// Reports the curve as set by the parameters, not the gains still gliding towards it.
std::optional<double> FftFilter::response_db(double frequency_hz) const {
    return curve_db(static_cast<float>(frequency_hz));
}

}  // namespace vellumrig_audio_dsp::effects::filters
