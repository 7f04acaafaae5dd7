#include "vellumrig_audio_dsp/effects/pitch.h"

#include <array>
#include <cmath>

namespace vellumrig_audio_dsp::effects::pitch {

namespace {

constexpr std::array<ParamSpec, 1> TABLE{{{"semitones", "Pitch", {}, -12, 12, 0, Unit::Semitones, false}}};
constexpr float PI = 3.1415927f;

constexpr float INV_TWO_PI = 1 / (2 * PI);

float wrap(float d) { return d - 2 * PI * std::floor((d + PI) * INV_TWO_PI); }

// atan2 within about 1e-5 rad (a minimax odd polynomial on [0, 1] and the octant folds): the phase advance of a
// peak needs no more, and the library's atan2 took a sixth of the effect's time.
float fast_atan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (hi == 0) return 0;
    const float t = lo / hi, t2 = t * t;
    float r =
        t * (0.99997726f +
             t2 * (-0.33262347f + t2 * (0.19354346f + t2 * (-0.11643287f + t2 * (0.05265332f - t2 * 0.01172120f)))));
    if (ay > ax) r = 0.5f * PI - r;
    if (x < 0) r = PI - r;
    return y < 0 ? -r : r;
}

// The spectral peaks: bins above the floor and above the two neighbours on each side (ties go to the lower bin).
void pitch_peaks(std::span<const float> magnitudes, float floor, std::vector<std::size_t>& peaks) {
    const std::size_t k_count = magnitudes.size();
    peaks.clear();
    const float* a = magnitudes.data();
    const auto edge_peak = [&](std::size_t k) {
        const float m = a[k];
        bool peak = m > floor;
        for (std::size_t j = 1; j <= 2; ++j) {
            if (k >= j) peak = peak && m > a[k - j];
            if (k + j < k_count) peak = peak && m >= a[k + j];
        }
        return peak;
    };
    for (std::size_t k = 0; k < std::min<std::size_t>(2, k_count); ++k) {
        if (edge_peak(k)) peaks.push_back(k);
    }
    // Inside the spectrum every neighbour exists: the five comparisons are combined without branches (noise has a
    // peak in about every fifth bin, so the branches would mispredict often).
    // The index is written every time and kept by advancing the count, so the loop has no branch at all.
    std::size_t count = peaks.size();
    peaks.resize(k_count);
    for (std::size_t k = 2; k + 2 < k_count; ++k) {
        const float m = a[k];
        const bool peak = (m > floor) & (m > a[k - 1]) & (m > a[k - 2]) & (m >= a[k + 1]) & (m >= a[k + 2]);
        peaks[count] = k;
        count += peak ? 1 : 0;
    }
    peaks.resize(count);
    for (std::size_t k = std::max<std::size_t>(k_count, 4) - 2; k < k_count; ++k) {
        if (k >= 2 && edge_peak(k)) peaks.push_back(k);
    }
}

// One past the last bin of peak `pi`'s region: the trough before the next peak (the first of equal lows), or the
// spectrum's end after the last peak.
std::size_t pitch_region_end(std::span<const float> magnitudes, std::span<const std::size_t> peaks, std::size_t pi) {
    if (pi + 1 >= peaks.size()) return magnitudes.size();
    const std::size_t p = peaks[pi];
    const std::size_t next = peaks[pi + 1];
    std::size_t end = p + 1;
    float least = magnitudes[p + 1];
    for (std::size_t k = p + 1; k < next; ++k) {
        if (magnitudes[k] < least) {
            least = magnitudes[k];
            end = k;
        }
    }
    return end;
}

}  // namespace

ParamTable PitchShifter::table() { return TABLE; }

PitchShifter::PitchShifter(std::size_t channels, float sample_rate)
    : Effect(TABLE),
      n_(stft::frame_size(sample_rate)),
      hop_(n_ / 8),
      bins_(n_ / 2 + 1),
      spectral_(n_, false),
      channels_(std::max<std::size_t>(channels, 1), stft::StftChannel(n_)),
      states_(std::max<std::size_t>(channels, 1), PvState{std::vector<float>(bins_), std::vector<float>(bins_),
                                                          std::vector<float>(bins_), std::vector<float>(bins_)}),
      magnitudes_(bins_),
      out_re_(bins_),
      out_im_(bins_) {
    peaks_.reserve(bins_);
    apply_params(true);
}

void PitchShifter::apply_params(bool snap) {
    target_ratio_ = std::exp2(values.get("semitones") / 12);
    if (snap) ratio_ = target_ratio_;
}

void PitchShifter::reset() {
    for (auto& c : channels_) c.clear();
    for (auto& s : states_) {
        std::fill(s.prev_re.begin(), s.prev_re.end(), 0.0f);
        std::fill(s.prev_im.begin(), s.prev_im.end(), 0.0f);
        std::fill(s.prev_rotation.begin(), s.prev_rotation.end(), 0.0f);
    }
    ratio_ = target_ratio_;
}

// Works on squared magnitudes (the same order as the magnitudes, for peaks and troughs alike) and rotates each
// region's bins by one sine and cosine, so the only per-bin work is arithmetic; phases are taken at the peaks only,
// from this frame's and the last frame's spectra.
void PitchShifter::frame(PvState& st, std::span<float> re, std::span<float> im) {
    const std::size_t k_count = bins_;
    const float omega = 2 * PI * static_cast<float>(hop_) / static_cast<float>(n_);
    float biggest = 0;
    for (std::size_t k = 0; k < k_count; ++k) {
        magnitudes_[k] = re[k] * re[k] + im[k] * im[k];
        out_re_[k] = out_im_[k] = st.rotation[k] = 0;
        biggest = std::max(biggest, magnitudes_[k]);
    }
    pitch_peaks(magnitudes_, 1e-10f * biggest, peaks_);
    std::size_t start = 0;
    for (std::size_t pi = 0; pi < peaks_.size(); ++pi) {
        const std::size_t p = peaks_[pi];
        const std::size_t end = pitch_region_end(magnitudes_, peaks_, pi);
        const auto q = static_cast<std::ptrdiff_t>(std::round(ratio_ * static_cast<float>(p)));
        const std::ptrdiff_t shift = q - static_cast<std::ptrdiff_t>(p);
        const float r0 =
            q >= 0 && q < static_cast<std::ptrdiff_t>(k_count) ? st.prev_rotation[static_cast<std::size_t>(q)] : 0.0f;
        // The phase advance since the last frame is the angle of this bin times the conjugate of the last one
        // (one arctangent instead of two; the wrap below makes the 2 pi ambiguity vanish either way).
        // After silence (or a reset) the last frame has no angle at this bin: its phase counts as 0, so the advance
        // is this bin's own angle.
        const bool no_last = st.prev_re[p] == 0 && st.prev_im[p] == 0;
        const float advance = no_last ? fast_atan2(im[p], re[p])
                                      : fast_atan2(im[p] * st.prev_re[p] - re[p] * st.prev_im[p],
                                                   re[p] * st.prev_re[p] + im[p] * st.prev_im[p]);
        const float d = wrap(advance - static_cast<float>(p) * omega);
        const float f = static_cast<float>(p) + d / omega;
        const float theta = wrap(omega * f * (ratio_ - 1) + r0);
        const float c = std::cos(theta), s = std::sin(theta);
        for (std::size_t k = start; k < end; ++k) {
            const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(k) + shift;
            if (j < 0 || j >= static_cast<std::ptrdiff_t>(k_count)) continue;
            const auto ju = static_cast<std::size_t>(j);
            out_re_[ju] += re[k] * c - im[k] * s;
            out_im_[ju] += re[k] * s + im[k] * c;
            st.rotation[ju] = theta;
        }
        start = end;
    }
    for (std::size_t k = 0; k < k_count; ++k) {
        st.prev_re[k] = re[k];
        st.prev_im[k] = im[k];
        re[k] = out_re_[k];
        im[k] = out_im_[k];
    }
    std::swap(st.prev_rotation, st.rotation);
    im[0] = 0;
    im[n_ / 2] = 0;
    for (std::size_t k = 1; k < n_ / 2; ++k) {
        re[n_ - k] = re[k];
        im[n_ - k] = -im[k];
    }
}

void PitchShifter::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), channels_.size());
    const float scale = 1.0f / (3.0f * static_cast<float>(n_));
    for (std::size_t t = 0; t < n; ++t) {
        bool ran = false;
        // Channels go through the transforms in pairs; an odd one alone.
        for (std::size_t c = 0; c < used; c += 2) {
            if (c + 1 < used) {
                channels_[c].push_pair(spectral_, channels_[c + 1], hop_, scale, channels[c][t], channels[c + 1][t],
                                       [&](std::size_t which, std::span<float> re, std::span<float> im) {
                                           ran = true;
                                           frame(states_[c + which], re, im);
                                       });
                continue;
            }
            PvState& st = states_[c];
            channels[c][t] = channels_[c].push(spectral_, hop_, scale, channels[c][t],
                                               [&](std::span<float> re, std::span<float> im) {
                                                   ran = true;
                                                   frame(st, re, im);
                                               });
        }
        if (ran) {
            ratio_ += (target_ratio_ - ratio_) * 0.5f;
            if (std::fabs(ratio_ - target_ratio_) < 1e-5f) ratio_ = target_ratio_;
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::pitch
