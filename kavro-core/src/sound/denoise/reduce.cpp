/*
 * Reduces background noise in all channels in place. Hum and low rumble are filtered out in the
 * time domain first; then frames that seem to hold just noise are picked, their spectra averaged
 * into a noise profile, and each bin of each frame is scaled by a gain derived from that profile.
 * Energy measurement, frame choice and resynthesis share one frame grid, so a frame index means
 * the same samples in each step. The transforms share one set of work arrays, so a result must be
 * copied out or used before the next transform runs.
 */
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

// Keeps its two state values in double and starts them at zero, so each call must get a whole
// channel; feeding a channel in pieces would restart the filter at each seam. The coefficients
// must already be divided by a0.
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
            // The quality factor is f / 4, which keeps the notch width constant in hertz as f
            // rises: a 100 Hz harmonic gets 25, a 200 Hz one gets 50.
            const double w0 = 2 * PI * f / rate, alpha = std::sin(w0) / (2 * (f / 4));
            const double a0 = 1 + alpha;
            run_section(x, {1 / a0, -2 * std::cos(w0) / a0, 1 / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0});
        }
    }
    // At a rate of 160 the 80 Hz corner would sit exactly at half the rate, where the filter
    // design breaks down, so such low rates skip the high pass.
    if (rate > 160) {
        const double w0 = 2 * PI * 80 / rate, c = std::cos(w0);
        // Two second-order sections in series make the fourth-order filter. Each d is twice the
        // quality factor of its section (about 0.54 and 1.31), so the two values belong together.
        for (double d : {1.082392200292394, 2.6131259297527527}) {
            const double alpha = std::sin(w0) / d, a0 = 1 + alpha;
            run_section(x, {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0});
        }
    }
}

// The frame grid. Frame 0 starts three hops before the signal, so with hop = n / 4 even the first
// sample is covered by four frames: for n = 2048 the starts are -1536, -1024, -512, 0 and so on.
struct Geometry {
    std::size_t n, hop, frames;
    std::ptrdiff_t start(std::size_t f) const {
        // Both operands become signed before the subtraction, because frames 0 to 2 have negative
        // starts that would wrap around in std::size_t.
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

// Finds noise frames from energy alone. A candidate must be audible, steady compared with its
// neighbours and close to the quietest candidate; the set is then rejected if it is too small or
// not clearly below the loud parts. The result is ordered by energy, not by time.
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
        // The window of m frames on both sides is cut at the first and last full frame; comparing
        // before subtracting keeps f - m from wrapping below zero.
        for (std::size_t j = f > first + m ? f - m : first; j <= std::min(f + m, last) && steady; ++j) {
            // The factor is 4 dB in power. Just louder neighbours disqualify a frame, so a quiet
            // frame next to a speech onset is dropped while a dip in level beside it does no harm.
            steady = energy[j] <= energy[f] * 2.51188643150958;
        }
        if (steady) c.push_back(f);
    }
    if (c.empty()) return {};
    const auto by_energy = [&](std::size_t a, std::size_t z) { return energy[a] < energy[z]; };
    std::stable_sort(c.begin(), c.end(), by_energy);
    // Candidates may lie up to 6 dB in power above the quietest one.
    const double threshold = energy[c.front()] * 3.9810717055349722;
    // A tenth of the audible frames, rounded up. Since fewer than three picks are refused below,
    // at least 21 audible frames are needed: 20 give (20 + 9) / 10 = 2, 21 give 3.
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
    // The 95th percentile stands for the loud parts without letting a single click decide; with
    // 100 frames it is sorted[95].
    const double p95 = sorted[std::min(static_cast<std::size_t>(0.95 * static_cast<double>(b.size())), b.size() - 1)];
    double mean = 0;
    for (std::size_t f : d) mean += energy[f];
    mean /= static_cast<double>(d.size());
    // The picked frames must average at least 12 dB below the loud level. A recording of nearly
    // constant level fails this test, since its quiet frames may be the wanted signal itself.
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
        // The cursor moves forward only, which works because frames come in time order and needs
        // the spans to be in time order too.
        std::size_t cursor = 0;
        for (std::size_t f : full) {
            const double s = static_cast<double>(g.start(f)) / rate;
            const double e = static_cast<double>(static_cast<std::size_t>(g.start(f)) + g.n) / rate;
            while (cursor < speech->size() && (*speech)[cursor].second + 0.1 <= s) ++cursor;
            // Spans are widened by 0.1 s on both sides to keep soft onsets and tails out of the
            // profile. For speech starting at 2.0 s, a frame ending at 1.89 s is accepted and one
            // ending at 1.95 s is not.
            if (cursor == speech->size() || !(e > (*speech)[cursor].first - 0.1)) outside.push_back(f);
        }
        std::vector<std::size_t> a;
        for (std::size_t f : outside) {
            if (energy[f] > 1e-10) a.push_back(f);
        }
        if (a.size() >= 8) {
            std::stable_sort(a.begin(), a.end(), [&](std::size_t x, std::size_t y) { return energy[x] < energy[y]; });
            // Keeps the quieter half but no fewer than eight frames, so breaths or bumps in the
            // pauses weigh less: 40 frames become 20, 9 become 8. The size check above ensures
            // that resize never grows the list.
            a.resize(std::max<std::size_t>((a.size() + 1) / 2, 8));
            return a;
        }
        // There are enough pauses, yet they are almost all digital silence, so there is no noise
        // to learn; falling back would risk taking quiet speech for noise.
        if (outside.size() >= 8) return {};
    }
    // The neighbourhood is about 80 ms counted in hops: at 44100 Hz with a hop of 512, 3528 / 512
    // = 6.89 rounds to 7.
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
        // Block f - 3 is where frame f starts. Frames running past the end add just the blocks
        // that exist but are still divided by the full n.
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

    // The arrays are sized from g, which is declared before them and is therefore already
    // initialised.
    explicit Frames(const Geometry& geometry) : g(geometry), fft(geometry.n), w(g.n), re(g.n), im(g.n) {
        for (std::size_t i = 0; i < g.n; ++i) {
            // The window is applied once before the transform and once after the inverse, so the
            // root makes the product a plain Hann window. Dividing by n rather than n - 1 lets
            // copies shifted by a quarter frame add up to a constant.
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
    // Weights 1, 2, 1 with the edge bin repeated: bin 0 becomes (3 * p[0] + p[1]) / 4. This evens
    // out random spikes left by averaging few frames.
    for (std::size_t k = 0; k < bins; ++k)
        smoothed[k] = (p[k == 0 ? 0 : k - 1] + 2 * p[k] + p[std::min(k + 1, bins - 1)]) / 4;
    return smoothed;
}

// The spectra (bins 0 ... n/2) of two real frames from one complex transform: x as the real part, y as the
// imaginary part, split by the symmetry of real signals' spectra.
void forward_pair(Frames& fr, std::span<const float> x, std::span<const float> y, std::span<float> x_re,
                  std::span<float> x_im, std::span<float> y_re, std::span<float> y_im) {
    const std::size_t n = fr.g.n;
    std::copy(x.begin(), x.end(), fr.re.begin());
    std::copy(y.begin(), y.end(), fr.im.begin());
    fr.fft.run(fr.re, fr.im, false);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        // Bin n - k mirrors bin k; the modulo maps k = 0 onto itself instead of reading one past
        // the end.
        const std::size_t j = (n - k) % n;
        x_re[k] = (fr.re[k] + fr.re[j]) / 2;
        x_im[k] = (fr.im[k] - fr.im[j]) / 2;
        y_re[k] = (fr.im[k] + fr.im[j]) / 2;
        y_im[k] = -(fr.re[k] - fr.re[j]) / 2;
    }
}

// Two frames back to time through one complex inverse transform: the first comes out as the real part of
// fr.re, the second as the imaginary part in fr.im (both already divided by n).
void inverse_pair(Frames& fr, std::span<const float> a_re, std::span<const float> a_im, std::span<const float> b_re,
                  std::span<const float> b_im) {
    const std::size_t n = fr.g.n;
    // Builds A + iB for the lower half. The result splits into two real frames as long as both
    // spectra keep the symmetry of real signals, which a real gain per bin preserves.
    for (std::size_t k = 0; k <= n / 2; ++k) {
        fr.re[k] = a_re[k] - b_im[k];
        fr.im[k] = a_im[k] + b_re[k];
    }
    // The upper half is filled from the conjugates of A and B at the mirrored bin n - k.
    for (std::size_t k = n / 2 + 1; k < n; ++k) {
        const std::size_t j = n - k;
        fr.re[k] = a_re[j] + b_im[j];
        fr.im[k] = b_re[j] - a_im[j];
    }
    fr.fft.run(fr.re, fr.im, true);
    const float scale = 1.0f / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) fr.re[i] *= scale, fr.im[i] *= scale;
}

// Frame by frame, one Wiener gain per bin (decision-directed, shared by the channels so the stereo image stays)
// applied to every channel and overlap-added back. Frames go in pairs (t, t + 1), and the real frames of a pair
// (frame t of every channel, then frame t + 1 of every channel) share complex transforms two by two, both ways.
Channels subtract_noise(const Channels& channels, Frames& fr, const std::vector<double>& noise, double floor_gain) {
    const std::size_t len = channels.front().size(), n = fr.g.n, bins = fr.bins();
    const std::size_t count = channels.size();
    Channels out(count, Channel(len, 0.0f));
    std::vector<double> prev(bins, 0.0);
    // Entry e of a pair: frame t + e / count of channel e % count.
    const std::size_t entries = 2 * count;
    std::vector<std::vector<float>> frame(entries, std::vector<float>(n)), sre(entries, std::vector<float>(bins)),
        sim(entries, std::vector<float>(bins)), back(entries, std::vector<float>(n));
    const auto windowed = [&](const Channel& x, std::ptrdiff_t start, std::vector<float>& to) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
            to[i] = at >= 0 && at < static_cast<std::ptrdiff_t>(len) ? fr.w[i] * x[static_cast<std::size_t>(at)] : 0.0f;
        }
    };
    for (std::size_t t = 0; t < fr.g.frames; t += 2) {
        // With an odd number of frames the last pair has no second half; its entries are zeroed
        // for the transform and left out of the gain loop and the overlap-add.
        const bool second = t + 1 < fr.g.frames;
        for (std::size_t e = 0; e < entries; ++e) {
            if (e < count || second) {
                windowed(channels[e % count], fr.g.start(t + e / count), frame[e]);
            } else {
                std::fill(frame[e].begin(), frame[e].end(), 0.0f);
            }
        }
        for (std::size_t e = 0; e < entries; e += 2)
            forward_pair(fr, frame[e], frame[e + 1], sre[e], sim[e], sre[e + 1], sim[e + 1]);
        // Frame t must be finished before t + 1, because prev carries the result of one frame into
        // the next.
        for (std::size_t f = 0; f < (second ? 2u : 1u); ++f) {
            for (std::size_t k = 0; k < bins; ++k) {
                double power = 0;
                for (std::size_t c = 0; c < count; ++c) {
                    const std::size_t e = f * count + c;
                    power += static_cast<double>(sre[e][k]) * sre[e][k] + static_cast<double>(sim[e][k]) * sim[e][k];
                }
                const double gm = power / static_cast<double>(count) / noise[k];
                // Mixes 96 % of the previous frame's cleaned signal-to-noise ratio with 4 % of the
                // current excess, which steadies the gain and avoids flickering tones. From prev =
                // 0 and gm = 5, xi is 0.16 and the gain 0.14; a second frame with gm = 5 reaches
                // 0.20.
                const double xi = 0.96 * prev[k] + (1 - 0.96) * std::max(gm - 1, 0.0);
                const double gk = std::max(xi / (xi + 1), floor_gain);
                prev[k] = gm * gk * gk;
                for (std::size_t c = 0; c < count; ++c) {
                    const std::size_t e = f * count + c;
                    sre[e][k] = static_cast<float>(sre[e][k] * gk);
                    sim[e][k] = static_cast<float>(sim[e][k] * gk);
                }
            }
        }
        for (std::size_t e = 0; e < entries; e += 2) {
            inverse_pair(fr, sre[e], sim[e], sre[e + 1], sim[e + 1]);
            std::copy(fr.re.begin(), fr.re.end(), back[e].begin());
            std::copy(fr.im.begin(), fr.im.end(), back[e + 1].begin());
        }
        for (std::size_t e = 0; e < (second ? entries : count); ++e) {
            const std::ptrdiff_t start = fr.g.start(t + e / count);
            Channel& to = out[e % count];
            for (std::size_t i = 0; i < n; ++i) {
                const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
                if (at < 0 || at >= static_cast<std::ptrdiff_t>(len)) continue;
                // The squared window, overlapped at a quarter frame, sums to 2, so the factor 0.5
                // restores unit level where the gain is 1.
                to[static_cast<std::size_t>(at)] += back[e][i] * fr.w[i] * 0.5f;
            }
        }
    }
    return out;
}

}  // namespace

// Once the filters have run, the later early returns leave the channels filtered but without
// spectral reduction. Invalid arguments, empty input or a strength that rounds to 0 return before
// anything is changed.
void reduce_noise(Channels& channels, const std::optional<SpeechSpans>& speech, double sample_rate, double strength) {
    if (!std::isfinite(strength) || channels.empty() || !(sample_rate > 0)) return;
    const double s = std::floor(std::clamp(strength, 0.0, 100.0) + 0.5);
    const std::size_t len = channels.front().size();
    if (s <= 0 || len == 0) return;
    // The later steps index each channel up to the length of the first, so others are cut or
    // padded with silence to match.
    for (Channel& c : channels) c.resize(len, 0.0f);

    const std::optional<hum::Hum> found = hum::find_hum(channels, sample_rate);
    for (Channel& c : channels) filter_channel(c, found, sample_rate);

    const double e = std::max(6.0, std::floor(std::log2(sample_rate * 0.043) + 0.5));
    // The frame length is the power of two nearest, in log scale, to 43 ms, held between 64 and
    // 1048576: 44100 Hz gives 2048, 16000 Hz gives 512.
    const auto n = static_cast<std::size_t>(std::exp2(std::min(e, 20.0)));
    if (len < n) return;
    // The count makes the last frame start at or before the last sample, so the tail is also
    // covered four times. For len = 48000 and n = 2048 there are 97 frames, the last starting at
    // 47616.
    const Geometry g{n, n / 4, (len + n - n / 4 - 1) / (n / 4) + 1};
    std::vector<std::size_t> chosen = noise_frames(frame_energies(channels, g), g, len, speech, sample_rate);
    if (chosen.empty()) return;
    if (chosen.size() > 4096) {
        std::vector<std::size_t> kept(4096);
        // Caps the cost of long recordings by taking evenly spaced entries. As the list is ordered
        // by energy, the sample still spans its quiet and louder ends.
        for (std::size_t i = 0; i < 4096; ++i) kept[i] = chosen[i * chosen.size() / 4096];
        chosen = std::move(kept);
    }
    Frames frames(g);
    std::vector<double> noise = noise_power(channels, frames, chosen);
    // The lower bound keeps the division by noise[k] valid for empty bins. The profile is raised
    // with strength, up to double, so more of the signal counts as noise.
    for (double& v : noise) v = std::max(v, 1e-30) * (1 + s / 100);
    // The gain floor is -s / 3 dB: strength 60 lets bins drop to 0.1, or -20 dB.
    channels = subtract_noise(channels, frames, noise, std::pow(10.0, -s / 60));
}

}  // namespace kavro_core::sound::denoise::reduce
