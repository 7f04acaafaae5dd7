#include "vellumrig_audio_dsp/ducking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellumrig_audio_dsp::ducking {

namespace {

std::size_t samples_of(float product) {
    const float r = std::round(product);
    return r >= 1 ? static_cast<std::size_t>(r) : 1;
}

}  // namespace

std::vector<float> envelope_db(std::span<const std::span<const float>> channels, float sample_rate, float hop_s,
                               float window_s) {
    if (channels.empty()) return {};
    std::size_t n = channels[0].size();
    for (const auto& c : channels) n = std::min(n, c.size());
    if (n == 0) return {};
    const std::size_t hop = samples_of(sample_rate * hop_s);
    const std::size_t half = samples_of(sample_rate * window_s * 0.5f);
    const double count = static_cast<double>(channels.size());
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sq = 0;
        for (const auto& c : channels) sq += static_cast<double>(c[i]) * c[i];
        // A NaN or infinite sample counts as silence, so it cannot poison every later window.
        prefix[i + 1] = prefix[i] + (std::isfinite(sq) ? sq / count : 0.0);
    }
    std::vector<float> out;
    out.reserve((n + hop - 1) / hop);
    for (std::size_t c = 0; c < n; c += hop) {
        const std::size_t hi = std::min(c + half, n);
        const std::size_t lo = c >= half ? c - half : 0;
        const double mean =
            std::max(prefix[hi] - prefix[lo], 0.0) / static_cast<double>(std::max<std::size_t>(hi - lo, 1));
        out.push_back(mean > 1e-12 ? std::max(static_cast<float>(10 * std::log10(mean)), -120.0f) : -120.0f);
    }
    return out;
}

std::vector<Span> activity(std::span<const float> levels, float hop_s, float threshold_db, float shortest_s,
                           float gap_s) {
    // Seconds arrive as single-precision numbers; rid them of that noise (0.2f is 0.2000000030) so that a span of
    // exactly the shortest length or a gap of exactly the bridged length is judged by its real value.
    const auto exact = [](float s) { return std::round(static_cast<double>(s) * 1e6) / 1e6; };
    const double h = exact(hop_s);
    const double gap = exact(gap_s);
    const double shortest = exact(shortest_s);
    std::vector<Span> runs;
    std::size_t i = 0;
    while (i < levels.size()) {
        if (!(levels[i] > threshold_db)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < levels.size() && levels[j] > threshold_db) ++j;
        runs.emplace_back(h * static_cast<double>(i), h * static_cast<double>(j));
        i = j;
    }
    std::vector<Span> bridged;
    for (const Span& s : runs) {
        if (!bridged.empty() && s.first - bridged.back().second < gap - 1e-9) {
            bridged.back().second = s.second;
        } else {
            bridged.push_back(s);
        }
    }
    std::erase_if(bridged, [&](const Span& s) { return s.second - s.first < shortest - 1e-9; });
    return bridged;
}

}  // namespace vellumrig_audio_dsp::ducking
