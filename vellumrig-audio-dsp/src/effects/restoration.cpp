#include "vellumrig_audio_dsp/effects/restoration.h"

#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::effects::restoration {

namespace {

constexpr std::array<ParamSpec, 3> DENOISE_TABLE{{
    {"reduction", "Reduction", {}, 0, 40, 12, Unit::Db, false},
    {"threshold", "Threshold", {}, 0, 20, 6, Unit::Db, false},
    {"smoothing", "Smoothing", {}, 0, 100, 50, Unit::Percent, false},
}};

constexpr std::array<std::string_view, 2> MAINS{"50 Hz", "60 Hz"};
constexpr std::array<ParamSpec, 4> DEHUM_TABLE{{
    {"frequency", "Frequency", MAINS, 0, 1, 0, Unit::Choice, false},
    {"harmonics", "Harmonics", {}, 1, 10, 5, Unit::None, false},
    {"q", "Notch Q", {}, 1, 100, 30, Unit::Q, true},
    {"amount", "Amount", {}, 0, 100, 100, Unit::Percent, false},
}};

constexpr float INF = std::numeric_limits<float>::infinity();

}  // namespace

void apply_bin_gains(std::span<const float> gains, std::span<float> smoothed, std::span<float> re,
                     std::span<float> im) {
    const std::size_t bins = gains.size();
    for (std::size_t k = 0; k < bins; ++k) {
        const float left = gains[k == 0 ? 0 : k - 1];
        const float right = gains[k + 1 < bins ? k + 1 : bins - 1];
        smoothed[k] = (0.25f * left + 0.5f * gains[k]) + 0.25f * right;
    }
    stft::scale_half_spectrum(smoothed, re, im);
}

// ---- DeNoise

ParamTable DeNoise::table() { return DENOISE_TABLE; }

void DeNoise::NoiseState::clear(std::size_t bins) {
    power.assign(bins, 0.0f);
    current_min.assign(bins, INF);
    history.assign(8 * bins, INF);
    history_min.assign(bins, INF);
    gains.assign(bins, 1.0f);
    slot = frames = 0;
    primed = false;
}

DeNoise::DeNoise(std::size_t channels, float sample_rate)
    : Effect(DENOISE_TABLE),
      n_(stft::frame_size(sample_rate)),
      hop_(n_ / 4),
      bins_(n_ / 2 + 1),
      spectral_(n_, true),
      channels_(std::max<std::size_t>(channels, 1), stft::StftChannel(n_)),
      states_(std::max<std::size_t>(channels, 1)),
      smoothed_(bins_, 1.0f) {
    for (auto& s : states_) s.clear(bins_);
    const float slots = std::round(sample_rate * 1.5f / static_cast<float>(hop_) * 0.125f);
    slot_frames_ = slots > 1 ? static_cast<std::size_t>(std::min(slots, 1e9f)) : 1;
    apply_params(true);
}

void DeNoise::apply_params(bool) {
    floor_ = std::pow(10.0f, -values.get("reduction") / 20);
    threshold_ratio_ = std::pow(10.0f, values.get("threshold") / 10);
    fall_ = 0.6f - 0.57f * values.get("smoothing") / 100;
}

void DeNoise::reset() {
    for (auto& c : channels_) c.clear();
    for (auto& s : states_) s.clear(bins_);
}

void DeNoise::analyse(NoiseState& s, std::span<float> re, std::span<float> im) {
    for (std::size_t k = 0; k < bins_; ++k) {
        float p = re[k] * re[k] + im[k] * im[k];
        if (s.primed) p = 0.19999999f * p + 0.8f * s.power[k];
        s.power[k] = p;
        s.current_min[k] = std::min(s.current_min[k], p);
    }
    s.primed = true;
    ++s.frames;
    const bool slot_done = s.frames == slot_frames_;
    for (std::size_t k = 0; k < bins_; ++k) {
        const float noise = std::min(s.current_min[k], s.history_min[k]);
        const float target = s.power[k] > threshold_ratio_ * (2.5f * noise) ? 1.0f : floor_;
        const float c = target > s.gains[k] ? 0.7f : fall_;
        s.gains[k] += (target - s.gains[k]) * c;
    }
    if (slot_done) {
        // The history changes once a slot, so its per-bin minimum is kept rather than searched every hop.
        std::copy(s.current_min.begin(), s.current_min.end(),
                  s.history.begin() + static_cast<std::ptrdiff_t>(s.slot * bins_));
        std::fill(s.current_min.begin(), s.current_min.end(), INF);
        std::fill(s.history_min.begin(), s.history_min.end(), INF);
        for (std::size_t h = 0; h < 8; ++h) {
            for (std::size_t k = 0; k < bins_; ++k)
                s.history_min[k] = std::min(s.history_min[k], s.history[h * bins_ + k]);
        }
        s.slot = (s.slot + 1) % 8;
        s.frames = 0;
    }
    apply_bin_gains(s.gains, smoothed_, re, im);
}

void DeNoise::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), channels_.size());
    const float scale = 1.0f / (2.0f * static_cast<float>(n_));
    // Channels go through the transforms in pairs; an odd one alone.
    for (std::size_t c = 0; c < used; c += 2) {
        if (c + 1 < used) {
            for (std::size_t i = 0; i < n; ++i) {
                channels_[c].push_pair(spectral_, channels_[c + 1], hop_, scale, channels[c][i], channels[c + 1][i],
                                       [&](std::size_t which, std::span<float> re, std::span<float> im) {
                                           analyse(states_[c + which], re, im);
                                       });
            }
            continue;
        }
        NoiseState& st = states_[c];
        for (std::size_t i = 0; i < n; ++i) {
            channels[c][i] = channels_[c].push(spectral_, hop_, scale, channels[c][i],
                                               [&](std::span<float> re, std::span<float> im) { analyse(st, re, im); });
        }
    }
}

// ---- DeHum

ParamTable DeHum::table() { return DEHUM_TABLE; }

DeHum::DeHum(std::size_t channels, float sample_rate)
    : Effect(DEHUM_TABLE),
      states_(std::max<std::size_t>(channels, 1)),
      amount_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    for (auto& w : weights_) w = smooth::Smoothed(0.0, ramp_ticks(sample_rate, 20));
    apply_params(true);
}

void DeHum::apply_params(bool snap) {
    const double base = static_cast<int>(std::max(values.get("frequency"), 0.0f)) == 1 ? 60 : 50;
    const int harmonics = static_cast<int>(values.get("harmonics"));
    const double q = values.get("q");
    for (std::size_t i = 1; i <= HARMONICS; ++i) {
        const double f = base * static_cast<double>(i);
        coeffs_[i - 1] = biquad::Coeffs::design(biquad::NOTCH, sample_rate_, f, q, 0);
        const bool on = f < 0.45 * sample_rate_ && static_cast<int>(i) <= harmonics;
        weights_[i - 1].set_target(on ? 1.0 : 0.0);
        if (snap) weights_[i - 1].snap();
    }
    amount_.set_target(static_cast<double>(values.get("amount") / 100));
    if (snap) amount_.snap();
}

void DeHum::reset() {
    for (auto& s : states_) s.fill(biquad::Biquad{});
    for (auto& w : weights_) w.snap();
    amount_.snap();
}

void DeHum::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), states_.size());
    std::array<float, HARMONICS> w{};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < HARMONICS; ++j) w[j] = static_cast<float>(weights_[j].tick());
        const auto amount = static_cast<float>(amount_.tick());
        for (std::size_t c = 0; c < used; ++c) {
            const double x = channels[c][i];
            double m = x;
            auto& st = states_[c];
            for (std::size_t j = 0; j < HARMONICS; ++j) {
                if (w[j] > 0) {
                    const double y = st[j].step(coeffs_[j], m);
                    m = m + (y - m) * w[j];
                } else {
                    st[j] = biquad::Biquad{};
                }
            }
            channels[c][i] = static_cast<float>((m - x) * amount + x);
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::restoration
