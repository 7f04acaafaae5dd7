#include "kavro_media/beats.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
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

std::vector<Beat> find_beats(std::span<const float> x, double rate) {
    auto hop = static_cast<std::size_t>(std::floor(0.01 * rate + 0.5));
    if (hop < 1 || x.size() < FRAME) return {};
    std::size_t frames = (x.size() - FRAME) / hop + 1;
    if (frames < 3) return {};

    Tx tx;
    float scale = 1.0f;
    if (av_tx_init(&tx.ctx, &tx.fn, AV_TX_FLOAT_RDFT, 0, FRAME, &scale, 0) < 0) return {};
    std::vector<float> window(FRAME);
    for (int i = 0; i < FRAME; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / FRAME));
    }
    // av_tx wants aligned buffers: FRAME floats in, FRAME / 2 + 1 complex values out.
    auto* in = static_cast<float*>(av_malloc(sizeof(float) * (FRAME + 2)));
    auto* out = static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * (FRAME / 2 + 1)));
    if (in == nullptr || out == nullptr) {
        av_free(in);
        av_free(out);
        return {};
    }
    std::vector<float> prev(FRAME / 2), mag(FRAME / 2);
    std::vector<double> flux(frames, 0.0);
    for (std::size_t k = 0; k < frames; ++k) {
        const float* s = x.data() + k * hop;
        for (int i = 0; i < FRAME; ++i) in[i] = window[i] * s[i];
        tx.fn(tx.ctx, out, in, sizeof(float));
        double sum = 0;
        for (int b = 1; b < FRAME / 2; ++b) {
            double m = std::log(1.0 + 100.0 * std::hypot(out[b].re, out[b].im));
            mag[b] = static_cast<float>(m);
            if (k > 0) sum += std::max(m - prev[b], 0.0);
        }
        flux[k] = k > 0 ? sum : 0.0;
        std::swap(prev, mag);
    }
    av_free(in);
    av_free(out);

    double top = 0;
    for (double f : flux) {
        if (!std::isnan(f)) top = std::max(top, f);
    }
    if (top <= 0) return {};
    std::vector<Beat> beats;
    for (std::size_t i = 1; i + 1 < frames; ++i) {
        std::size_t lo = i >= 10 ? i - 10 : 0;
        std::size_t hi = std::min(i + 10, frames - 1);
        double mean = 0;
        bool beaten = false;
        for (std::size_t j = lo; j <= hi; ++j) {
            mean += flux[j];
            std::size_t d = j > i ? j - i : i - j;
            if (d <= 5 && flux[j] > flux[i]) beaten = true;
        }
        mean /= static_cast<double>(hi - lo + 1);
        if (beaten || flux[i] < 1.5 * mean || flux[i] < 0.05 * top) continue;
        double t = round3((static_cast<double>(i * hop) + 512.0) / rate);
        double s = round3(flux[i] / top);
        if (beats.empty() || t - beats.back().time >= 0.1)
            beats.push_back({t, s});
        else if (s > beats.back().strength)
            beats.back() = {t, s};
    }
    return beats;
}

namespace {

struct Grid {
    double p = 0;
    double phi = 0;
};

// Least-squares refit of the grid through the onsets near its lines; none when it does not qualify.
std::optional<Grid> refit(std::span<const Beat> beats, Grid g) {
    std::vector<std::pair<double, double>> pairs;
    for (const Beat& b : beats) {
        double k = std::floor((b.time - g.phi) / g.p + 0.5);
        if (std::abs(b.time - (g.phi + g.p * k)) < 0.05) pairs.emplace_back(k, b.time);
    }
    if (pairs.size() < 3) return std::nullopt;
    double kb = 0, tb = 0;
    for (auto [k, t] : pairs) {
        kb += k;
        tb += t;
    }
    kb /= static_cast<double>(pairs.size());
    tb /= static_cast<double>(pairs.size());
    double sxy = 0, sxx = 0;
    for (auto [k, t] : pairs) {
        sxy += (k - kb) * (t - tb);
        sxx += (k - kb) * (k - kb);
    }
    if (!(sxx > 0)) return std::nullopt;
    double p = sxy / sxx;
    if (p < 0.3 || p > 1.1) return std::nullopt;
    return Grid{p, tb - kb * p};
}

}  // namespace

std::vector<double> beat_grid(std::span<const Beat> beats, double duration) {
    if (beats.size() < 4) return {};
    double mean = 0;
    for (const Beat& b : beats) mean += b.strength;
    double w = 0.5 * mean / static_cast<double>(beats.size());
    double first = beats.front().time;
    double last = beats.back().time;

    Grid best;
    double best_score = -std::numeric_limits<double>::infinity();
    for (double p = 1.0 / 3.0; p <= 1.000000001; p += 0.0025) {
        auto expected = std::max(std::floor((last - first) / p) + 1, 1.0);
        for (double phi = 0; phi < p; phi += 0.01) {
            double hits = 0, sum = 0;
            for (const Beat& b : beats) {
                double d = std::abs(b.time - (phi + p * std::floor((b.time - phi) / p + 0.5)));
                if (d < 0.05) {
                    hits += 1;
                    sum += (1 - d / 0.05) * b.strength;
                }
            }
            double score = sum - w * std::max(expected - hits, 0.0);
            if (score > best_score) {
                best_score = score;
                best = {p, phi};
            }
        }
    }
    if (auto g = refit(beats, best)) {
        best = *g;
        if (auto again = refit(beats, best)) best = *again;
    }

    std::vector<double> raw;
    double end = std::min(duration, last + 1e-6);
    for (double k = std::ceil((first - 0.05 - best.phi) / best.p);; k += 1) {
        double d = best.phi + best.p * k;
        if (!(d <= end + 0.05) || raw.size() >= 4000) break;
        if (d < 0) continue;
        double point = d;
        double nearest = 0.04;
        bool found = false;
        for (const Beat& b : beats) {
            double dist = std::abs(b.time - d);
            if (dist <= 0.04 && (!found || dist < nearest)) {
                nearest = dist;
                point = b.time;
                found = true;
            }
        }
        raw.push_back(std::floor(point * 1000 + 0.5) / 1000);
    }
    std::vector<double> grid;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i == 0 || raw[i] > raw[i - 1]) grid.push_back(raw[i]);
    }
    return grid;
}

}  // namespace kavro_media::beats
