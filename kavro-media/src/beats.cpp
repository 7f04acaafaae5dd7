#include "kavro_media/beats.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>

namespace kavro_media::beats {

namespace {

constexpr int FRAME = 1024;

// Rounds to three decimals the way three-decimal text shows the value (ties to even on the exact value).
double round3(double x) { return std::strtod(fmt::format("{:.3f}", x).c_str(), nullptr); }

struct Tx {
    AVTXContext* ctx = nullptr;
    av_tx_fn fn = nullptr;
    ~Tx() { av_tx_uninit(&ctx); }
};

}  // namespace

namespace {

// Spectral flux of each frame, over all bins and over the bins below about 200 Hz (the kick and the bass, which
// tell the beat from off-beat hats and claps).
struct Flux {
    std::vector<double> all;
    std::vector<double> low;
};

// Frames start `lead` hops before the track, over silence, so that sound starting with the track rises like
// any other onset instead of being the reference of the first difference.
std::optional<Flux> flux_of(std::span<const float> x, double rate, std::size_t hop, std::size_t lead,
                            std::size_t frames) {
    Tx tx;
    float scale = 1.0f;
    if (av_tx_init(&tx.ctx, &tx.fn, AV_TX_FLOAT_RDFT, 0, FRAME, &scale, 0) < 0) return std::nullopt;
    std::vector<float> window(FRAME);
    for (int i = 0; i < FRAME; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / FRAME));
    }
    // av_tx wants aligned buffers: FRAME floats in, FRAME / 2 + 1 complex values out.
    std::unique_ptr<float, decltype(&av_free)> in(static_cast<float*>(av_malloc(sizeof(float) * (FRAME + 2))),
                                                  &av_free);
    std::unique_ptr<AVComplexFloat, decltype(&av_free)> out(
        static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * (FRAME / 2 + 1))), &av_free);
    if (!in || !out) return std::nullopt;
    const int low_bins = std::clamp(static_cast<int>(200.0 * FRAME / rate), 1, FRAME / 2 - 1);
    std::vector<float> prev(FRAME / 2, 0.0f), mag(FRAME / 2);
    Flux f{std::vector<double>(lead + frames, 0.0), std::vector<double>(lead + frames, 0.0)};
    for (std::size_t k = 0; k < lead + frames; ++k) {
        auto start = static_cast<std::ptrdiff_t>(k * hop) - static_cast<std::ptrdiff_t>(lead * hop);
        for (int i = 0; i < FRAME; ++i) {
            std::ptrdiff_t at = start + i;
            in.get()[i] = at < 0 ? 0.0f : window[i] * x[static_cast<std::size_t>(at)];
        }
        tx.fn(tx.ctx, out.get(), in.get(), sizeof(float));
        double sum = 0, sum_low = 0;
        for (int b = 1; b < FRAME / 2; ++b) {
            double m = std::log(1.0 + 100.0 * std::hypot(out.get()[b].re, out.get()[b].im));
            mag[b] = static_cast<float>(m);
            double rise = k > 0 ? std::max(m - prev[b], 0.0) : 0.0;
            sum += rise;
            if (b <= low_bins) sum_low += rise;
        }
        f.all[k] = sum;
        f.low[k] = sum_low;
        std::swap(prev, mag);
    }
    return f;
}

}  // namespace

std::vector<Beat> find_beats(std::span<const float> x, double rate) {
    auto hop = static_cast<std::size_t>(std::floor(0.01 * rate + 0.5));
    if (hop < 1 || x.size() < FRAME) return {};
    std::size_t frames = (x.size() - FRAME) / hop + 1;
    if (frames < 3) return {};
    // Enough hops before the track for the first of them to see only silence.
    const std::size_t lead = (FRAME + hop - 1) / hop;
    auto flux = flux_of(x, rate, hop, lead, frames);
    if (!flux) return {};
    const std::vector<double>& f = flux->all;

    // The strongest onset inside the track sets the scale: a track that starts loud rises from the silence before
    // it by more than any onset of its music.
    double top = 0;
    for (std::size_t k = lead + 1; k < f.size(); ++k) {
        if (!std::isnan(f[k])) top = std::max(top, f[k]);
    }
    if (top <= 0) return {};
    std::vector<Beat> beats;
    for (std::size_t i = 1; i + 1 < f.size(); ++i) {
        std::size_t lo = i >= 10 ? i - 10 : 0;
        std::size_t hi = std::min(i + 10, f.size() - 1);
        double mean = 0;
        bool beaten = false;
        for (std::size_t j = lo; j <= hi; ++j) {
            mean += f[j];
            std::size_t d = j > i ? j - i : i - j;
            if (d <= 5 && f[j] > f[i]) beaten = true;
        }
        mean /= static_cast<double>(hi - lo + 1);
        if (beaten || f[i] < 1.5 * mean || f[i] < 0.05 * top) continue;
        // A frame centred before the start finds sound that starts with the track: that onset is at 0.
        double centre = static_cast<double>(i * hop) - static_cast<double>(lead * hop) + 512.0;
        double t = round3(std::max(centre, 0.0) / rate);
        double s = round3(std::min(f[i] / top, 1.0));
        double b = round3(std::min(flux->low[i] / f[i], 1.0));
        if (beats.empty() || t - beats.back().time >= 0.1)
            beats.push_back({t, s, b});
        else if (s > beats.back().strength)
            beats.back() = {t, s, b};
    }
    return beats;
}

}  // namespace kavro_media::beats
