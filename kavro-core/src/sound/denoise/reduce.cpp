#include "kavro_core/sound/denoise/reduce.h"

#include "kavro_core/sound/denoise/hum.h"

#include <vellumrig_audio_dsp/effects/stft.h>
#include <vellumrig_audio_dsp/fft.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::denoise::reduce {

namespace {

constexpr double PI = std::numbers::pi;

struct Section {
    double b0, b1, b2, a1, a2;
};

void run_section(Channel& x, const Section& c) {
    double s1 = 0, s2 = 0;
    for (float& v : x) {
        const double in = v;
        const double y = c.b0 * in + s1;
        s1 = c.b1 * in - c.a1 * y + s2;
        s2 = c.b2 * in - c.a2 * y;
        v = static_cast<float>(y);
    }
}

// The hum notches (4 Hz wide) and the fourth-order Butterworth high pass at 80 Hz.
void filter_channel(Channel& x, const std::optional<hum::Hum>& hum, double rate) {
    if (hum) {
        for (std::uint32_t h : hum->harmonics) {
            const auto f = static_cast<double>(h * hum->base_hz);
            const double w0 = 2 * PI * f / rate, alpha = std::sin(w0) / (2 * (f / 4));
            const double a0 = 1 + alpha;
            run_section(x, {1 / a0, -2 * std::cos(w0) / a0, 1 / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0});
        }
    }
    if (rate > 160) {
        const double w0 = 2 * PI * 80 / rate, c = std::cos(w0);
        for (double d : {1.082392200292394, 2.6131259297527527}) {
            const double alpha = std::sin(w0) / d, a0 = 1 + alpha;
            run_section(x, {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0});
        }
    }
}

struct Geometry {
    std::size_t n, hop, frames;
    std::ptrdiff_t start(std::size_t f) const {
        return (static_cast<std::ptrdiff_t>(f) - 3) * static_cast<std::ptrdiff_t>(hop);
    }
};

// One channel's windowed frame transformed; re and im hold the spectrum.
void spectrum_of(vellumrig_audio_dsp::fft::Fft& fft, const std::vector<float>& w, const Channel& x,
                 std::ptrdiff_t start, std::vector<float>& re, std::vector<float>& im) {
    const std::size_t n = w.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
        re[i] = at >= 0 && at < static_cast<std::ptrdiff_t>(x.size()) ? w[i] * x[static_cast<std::size_t>(at)] : 0.0f;
        im[i] = 0;
    }
    fft.run(re, im, false);
}

std::vector<std::size_t> steady_quiet(const std::vector<double>& energy, const std::vector<std::size_t>& full,
                                      std::size_t m) {
    std::vector<std::size_t> b;
    for (std::size_t f : full) {
        if (energy[f] > 1e-10) b.push_back(f);
    }
    if (b.empty()) return {};
    const std::size_t first = full.front(), last = full.back();
    std::vector<std::size_t> c;
    for (std::size_t f : b) {
        bool steady = true;
        for (std::size_t j = f > first + m ? f - m : first; j <= std::min(f + m, last) && steady; ++j) {
            steady = energy[j] <= energy[f] * 2.51188643150958;
        }
        if (steady) c.push_back(f);
    }
    if (c.empty()) return {};
    const auto by_energy = [&](std::size_t a, std::size_t z) { return energy[a] < energy[z]; };
    std::stable_sort(c.begin(), c.end(), by_energy);
    const double threshold = energy[c.front()] * 3.9810717055349722;
    const std::size_t want = std::max<std::size_t>((b.size() + 9) / 10, 1);
    std::vector<std::size_t> d;
    for (std::size_t f : c) {
        if (d.size() == want) break;
        if (energy[f] <= threshold) d.push_back(f);
    }
    if (d.size() < 3) return {};
    std::vector<double> sorted;
    for (std::size_t f : b) sorted.push_back(energy[f]);
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[std::min(static_cast<std::size_t>(0.95 * static_cast<double>(b.size())), b.size() - 1)];
    double mean = 0;
    for (std::size_t f : d) mean += energy[f];
    mean /= static_cast<double>(d.size());
    if (mean * 15.848931924611133 > p95) return {};
    return d;
}

// The frames the noise profile is learned from; empty when there is no usable noise floor.
std::vector<std::size_t> noise_frames(const std::vector<double>& energy, const Geometry& g, std::size_t len,
                                      const std::optional<SpeechSpans>& speech, double rate) {
    std::vector<std::size_t> full;
    for (std::size_t f = 3; f < g.frames; ++f) {
        if (g.start(f) >= 0 && static_cast<std::size_t>(g.start(f)) + g.n <= len) full.push_back(f);
    }
    if (full.empty()) return {};
    if (speech && !speech->empty()) {
        std::vector<std::size_t> outside;
        std::size_t cursor = 0;
        for (std::size_t f : full) {
            const double s = static_cast<double>(g.start(f)) / rate;
            const double e = static_cast<double>(static_cast<std::size_t>(g.start(f)) + g.n) / rate;
            while (cursor < speech->size() && (*speech)[cursor].second + 0.1 <= s) ++cursor;
            if (cursor == speech->size() || !(e > (*speech)[cursor].first - 0.1)) outside.push_back(f);
        }
        std::vector<std::size_t> a;
        for (std::size_t f : outside) {
            if (energy[f] > 1e-10) a.push_back(f);
        }
        if (a.size() >= 8) {
            std::stable_sort(a.begin(), a.end(), [&](std::size_t x, std::size_t y) { return energy[x] < energy[y]; });
            a.resize(std::max<std::size_t>((a.size() + 1) / 2, 8));
            return a;
        }
        if (outside.size() >= 8) return {};
    }
    const auto m =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(rate * 0.08 / static_cast<double>(g.hop) + 0.5)));
    return steady_quiet(energy, full, m);
}

// Mean power of every full frame, averaged over the channels (frames 0 to 2 start before the signal).
std::vector<double> frame_energies(const Channels& channels, const Geometry& g) {
    const std::size_t len = channels.front().size();
    const double count = static_cast<double>(channels.size());
    const std::size_t blocks = (len + g.hop - 1) / g.hop;
    std::vector<double> block(blocks, 0.0);
    for (const Channel& c : channels) {
        for (std::size_t i = 0; i < len; ++i) block[i / g.hop] += static_cast<double>(c[i]) * c[i] / count;
    }
    std::vector<double> energy(g.frames, 0.0);
    for (std::size_t f = 3; f < g.frames; ++f) {
        double sum = 0;
        for (std::size_t b = f - 3; b <= f && b < blocks; ++b) sum += block[b];
        energy[f] = sum / static_cast<double>(g.n);
    }
    return energy;
}

// The transform, the square-root Hann window and the work arrays of one frame length.
struct Frames {
    Geometry g;
    vellumrig_audio_dsp::fft::Fft fft;
    std::vector<float> w, re, im;

    explicit Frames(const Geometry& geometry) : g(geometry), fft(geometry.n), w(g.n), re(g.n), im(g.n) {
        for (std::size_t i = 0; i < g.n; ++i) {
            w[i] = static_cast<float>(
                std::sqrt(0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / static_cast<double>(g.n))));
        }
    }
    [[nodiscard]] std::size_t bins() const { return g.n / 2 + 1; }
};

// The mean power spectrum of the noise frames over the channels, smoothed across neighbouring bins.
std::vector<double> noise_power(const Channels& channels, Frames& fr, const std::vector<std::size_t>& chosen) {
    const std::size_t bins = fr.bins();
    const double count = static_cast<double>(channels.size()) * static_cast<double>(chosen.size());
    std::vector<double> p(bins, 0.0);
    for (std::size_t f : chosen) {
        for (const Channel& c : channels) {
            spectrum_of(fr.fft, fr.w, c, fr.g.start(f), fr.re, fr.im);
            for (std::size_t k = 0; k < bins; ++k) {
                p[k] += (static_cast<double>(fr.re[k]) * fr.re[k] + static_cast<double>(fr.im[k]) * fr.im[k]) / count;
            }
        }
    }
    std::vector<double> smoothed(bins);
    for (std::size_t k = 0; k < bins; ++k)
        smoothed[k] = (p[k == 0 ? 0 : k - 1] + 2 * p[k] + p[std::min(k + 1, bins - 1)]) / 4;
    return smoothed;
}

// Frame by frame, one Wiener gain per bin (decision-directed, shared by the channels so the stereo image stays)
// applied to every channel and overlap-added back.
Channels subtract_noise(const Channels& channels, Frames& fr, const std::vector<double>& noise, double floor_gain) {
    const std::size_t len = channels.front().size(), n = fr.g.n, bins = fr.bins();
    const double count = static_cast<double>(channels.size());
    Channels out(channels.size(), Channel(len, 0.0f));
    std::vector<double> prev(bins, 0.0), gamma(bins);
    std::vector<float> gain(bins);
    std::vector<std::vector<float>> res(channels.size(), std::vector<float>(n)),
        ims(channels.size(), std::vector<float>(n));
    for (std::size_t f = 0; f < fr.g.frames; ++f) {
        std::fill(gamma.begin(), gamma.end(), 0.0);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            spectrum_of(fr.fft, fr.w, channels[c], fr.g.start(f), res[c], ims[c]);
            for (std::size_t k = 0; k < bins; ++k) {
                gamma[k] += static_cast<double>(res[c][k]) * res[c][k] + static_cast<double>(ims[c][k]) * ims[c][k];
            }
        }
        for (std::size_t k = 0; k < bins; ++k) {
            const double gm = gamma[k] / count / noise[k];
            const double xi = 0.96 * prev[k] + (1 - 0.96) * std::max(gm - 1, 0.0);
            const double gk = std::max(xi / (xi + 1), floor_gain);
            prev[k] = gm * gk * gk;
            gain[k] = static_cast<float>(gk);
        }
        for (std::size_t c = 0; c < channels.size(); ++c) {
            vellumrig_audio_dsp::effects::stft::scale_half_spectrum(gain, res[c], ims[c]);
            fr.fft.run(res[c], ims[c], true);
            const std::ptrdiff_t start = fr.g.start(f);
            for (std::size_t j = 0; j < n; ++j) {
                const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(j);
                if (at < 0 || at >= static_cast<std::ptrdiff_t>(len)) continue;
                out[c][static_cast<std::size_t>(at)] += res[c][j] / static_cast<float>(n) * fr.w[j] * 0.5f;
            }
        }
    }
    return out;
}

}  // namespace

void reduce_noise(Channels& channels, const std::optional<SpeechSpans>& speech, double sample_rate, double strength) {
    if (!std::isfinite(strength) || channels.empty() || !(sample_rate > 0)) return;
    const double s = std::floor(std::clamp(strength, 0.0, 100.0) + 0.5);
    const std::size_t len = channels.front().size();
    if (s <= 0 || len == 0) return;
    for (Channel& c : channels) c.resize(len, 0.0f);

    const std::optional<hum::Hum> found = hum::find_hum(channels, sample_rate);
    for (Channel& c : channels) filter_channel(c, found, sample_rate);

    const double e = std::max(6.0, std::floor(std::log2(sample_rate * 0.043) + 0.5));
    const auto n = static_cast<std::size_t>(std::exp2(std::min(e, 20.0)));
    if (len < n) return;
    const Geometry g{n, n / 4, (len + n - n / 4 - 1) / (n / 4) + 1};
    std::vector<std::size_t> chosen = noise_frames(frame_energies(channels, g), g, len, speech, sample_rate);
    if (chosen.empty()) return;
    if (chosen.size() > 4096) {
        std::vector<std::size_t> kept(4096);
        for (std::size_t i = 0; i < 4096; ++i) kept[i] = chosen[i * chosen.size() / 4096];
        chosen = std::move(kept);
    }
    Frames frames(g);
    std::vector<double> noise = noise_power(channels, frames, chosen);
    for (double& v : noise) v = std::max(v, 1e-30) * (1 + s / 100);
    channels = subtract_noise(channels, frames, noise, std::pow(10.0, -s / 60));
}

}  // namespace kavro_core::sound::denoise::reduce
