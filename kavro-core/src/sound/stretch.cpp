/*
 * Lays overlapping windowed frames of the source at a fixed hop in the output, so that the length
 * changes while the pitch stays. The mean of the channels serves as a guide: for each frame after
 * the first, a search near the nominal position finds where the guide best matches what would have
 * followed the previous frame. The place found is used for all channels, which keeps them in step
 * with each other. The summed window weights are divided out at the end.
 */
#include "kavro_core/sound/stretch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::stretch {

namespace {

// Similarity of the guide at `a` and at `q`, every `stride`-th sample of a window of `n`; past the end reads 0.
double score(const Channel& g, std::size_t a, std::size_t q, std::size_t n, std::size_t stride) {
    double s = 0;
    const std::size_t len = g.size();
    for (std::size_t j = 0; j < n; j += stride) {
        if (a + j >= len || q + j >= len) break;
        s += static_cast<double>(g[a + j]) * g[q + j];
    }
    return s;
}

Channel guide_of(const Channels& channels) {
    if (channels.empty()) return {};
    if (channels.size() == 1) return channels[0];
    std::size_t longest = 0;
    for (const Channel& c : channels) longest = std::max(longest, c.size());
    Channel g(longest, 0.0f);
    for (std::size_t i = 0; i < longest; ++i) {
        double s = 0;
        for (const Channel& c : channels) s += i < c.size() ? c[i] : 0.0f;
        g[i] = static_cast<float>(s / static_cast<double>(channels.size()));
    }
    return g;
}

// The source position of the next frame: near `nominal`, where the guide best continues the previous frame.
std::size_t best_position(const Channel& g, std::size_t natural, double nominal, std::size_t n, long tolerance) {
    double best_score = -INFINITY;
    double best = nominal;
    bool found = false;
    // Coarse pass: every second position, scored on every fourth sample. Only a strictly higher
    // score replaces the best, so the earliest position wins a tie.
    for (long i = -tolerance; i <= tolerance; i += 2) {
        const double q = nominal + static_cast<double>(i);
        if (q < 0) continue;
        const double s = score(g, natural, static_cast<std::size_t>(q), n, 4);
        if (!found || s > best_score) best_score = s, best = q, found = true;
    }
    const auto coarse = static_cast<std::size_t>(std::max(best, 0.0));
    std::size_t chosen = coarse >= 2 ? coarse - 2 : 0;
    double chosen_score = -INFINITY;
    // Fine pass: the five positions around the coarse winner, scored on twice as many samples;
    // near 0 the range is cut short.
    for (std::size_t j = coarse >= 2 ? coarse - 2 : 0; j <= coarse + 2; ++j) {
        const double s = score(g, natural, j, n, 2);
        if (s > chosen_score) chosen_score = s, chosen = j;
    }
    return chosen;
}

}  // namespace

Channels stretched(const Channels& channels, std::size_t target_len, double ratio, double rate) {
    if (channels.empty()) return {};
    // Frames overlap by half. At 48000 Hz the hop is 960, the window 1920 and the tolerance 480
    // samples.
    const auto hop = static_cast<std::size_t>(std::max(std::floor(rate * 0.04 * 0.5 + 0.5), 16.0));
    const std::size_t n = 2 * hop;
    const auto tolerance = static_cast<long>(std::max(std::floor(rate * 0.01 + 0.5), 1.0));
    std::vector<float> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
    }
    const Channel g = guide_of(channels);
    // The last frame starts before target_len but may run up to n samples past it, so the buffers
    // carry that room until the final resize.
    Channels acc(channels.size(), Channel(target_len + n, 0.0f));
    Channel wsum(target_len + n, 0.0f);
    const double speed = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
    std::size_t previous = 0;
    for (std::size_t k = 0, p = 0; p < target_len; ++k, p = hop * k) {
        // With speed 1.5 and a hop of 960, frame 1 has nominal position 1440 and is searched from
        // about 960 to 1920.
        const double nominal = std::floor(speed * static_cast<double>(p) + 0.5);
        std::size_t d = static_cast<std::size_t>(std::min(nominal, 4e18));
        if (k > 0) d = best_position(g, previous + hop, nominal, n, tolerance);
        for (std::size_t i = 0; i < n; ++i) {
            wsum[p + i] += w[i];
            for (std::size_t c = 0; c < channels.size(); ++c) {
                const Channel& x = channels[c];
                if (d + i < x.size()) acc[c][p + i] += w[i] * x[d + i];
            }
        }
        previous = d;
    }
    for (Channel& a : acc) {
        a.resize(target_len);
        for (std::size_t m = 0; m < target_len; ++m) {
            // Halves of neighbouring windows add up to 1, but the first hop has one window only
            // and needs the division. Sample 0 has weight 0 and stays 0.
            if (wsum[m] > 0.001f) a[m] /= wsum[m];
        }
    }
    return acc;
}

}  // namespace kavro_core::sound::stretch
