#include "kavro_core/player_tools.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::player_tools {

MeterState empty_meter(std::size_t channels) {
    return {std::nullopt, std::vector<double>(channels, METER_FLOOR_DB), std::vector<double>(channels, METER_FLOOR_DB),
            std::vector<double>(channels, 0.0), std::vector<bool>(channels, false)};
}

MeterState step_meter(const MeterState& state, std::span<const double> peaks, double now) {
    MeterState next = state;
    const double fall = state.at ? METER_FALL_DB_PER_SECOND * std::max((now - *state.at) / 1000, 0.0) : 0.0;
    next.at = now;
    for (std::size_t i = 0; i < state.levels.size(); ++i) {
        const double a = peaks.empty() ? 0.0 : peaks[std::min(i, peaks.size() - 1)];
        const double db = a > 0 ? std::max(20 * std::log10(a), METER_FLOOR_DB) : METER_FLOOR_DB;
        next.levels[i] = std::max(db, std::max(state.levels[i] - fall, METER_FLOOR_DB));
        if (db >= state.peaks[i]) {
            next.peaks[i] = db;
            next.peak_at[i] = now;
        } else if (now - state.peak_at[i] > PEAK_HOLD_MS) {
            next.peaks[i] = next.levels[i];
            next.peak_at[i] = now;
        }
        if (a >= CLIP_LEVEL) next.clips[i] = true;
    }
    return next;
}

MeterState cleared_clip(MeterState state) {
    std::fill(state.clips.begin(), state.clips.end(), false);
    return state;
}

std::vector<double> peaks_at(std::span<const std::span<const float>> channels, double t, double window, double rate) {
    std::vector<double> out;
    out.reserve(channels.size());
    for (const auto& samples : channels) {
        const double first = std::max(std::floor((t - window) * rate), 0.0);
        const double last = std::min(std::max(std::floor(t * rate), 0.0), static_cast<double>(samples.size()));
        double peak = 0;
        // A NaN time or rate makes an empty range rather than a bad index.
        if (first < last) {
            const auto from = static_cast<std::size_t>(first);
            const auto to = static_cast<std::size_t>(last);
            for (std::size_t i = from; i < to; ++i) peak = std::max(peak, static_cast<double>(std::abs(samples[i])));
        }
        out.push_back(peak);
    }
    return out;
}

std::uint8_t luma_level(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::min(std::floor(0.2126 * r + 0.7152 * g + 0.0722 * b + 0.5), 255.0));
}

std::pair<std::size_t, std::size_t> vectorscope_cell(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    const double u = 64 + std::floor((b / 255.0 - y) / 1.8556 * 126 + 0.5);
    const double v = 64 - std::floor((r / 255.0 - y) / 1.5748 * 126 + 0.5);
    const auto cell = [](double c) { return static_cast<std::size_t>(std::clamp(c, 0.0, 127.0)); };
    return {cell(u), cell(v)};
}

std::vector<std::uint32_t> vectorscope(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height) {
    std::vector<std::uint32_t> counts(VECTORSCOPE_SIDE * VECTORSCOPE_SIDE, 0);
    const std::size_t n = std::min(width * height, pixels.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &pixels[i * 4];
        const auto [u, v] = vectorscope_cell(p[0], p[1], p[2]);
        ++counts[v * VECTORSCOPE_SIDE + u];
    }
    return counts;
}

std::vector<std::uint32_t> waveform(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                                    std::size_t columns) {
    std::vector<std::uint32_t> counts(columns * WAVEFORM_LEVELS, 0);
    if (columns == 0 || width == 0) return counts;
    const std::size_t rows = std::min(height, pixels.size() / 4 / width);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[(y * width + x) * 4];
            const std::size_t column = std::min(x * columns / width, columns - 1);
            ++counts[column * WAVEFORM_LEVELS + luma_level(p[0], p[1], p[2])];
        }
    }
    return counts;
}

std::pair<double, double> clamp_pan(double pan_x, double pan_y, double zoom, double width, double height) {
    if (!(zoom > 1)) return {0, 0};
    const double x = zoom * width / 2;
    const double y = zoom * height / 2;
    return {std::clamp(pan_x, -x, x), std::clamp(pan_y, -y, y)};
}

namespace {

// Hundredths of a point, with no negative zero (the pan is shown and compared as written).
double hundredths(double v) {
    const double r = std::floor(v * 100 + 0.5) / 100;
    return r == 0 ? 0 : r;
}

}  // namespace

ZoomPan zoom_step(const ZoomPan& from, int direction) {
    static constexpr std::array<double, 10> LEVELS = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8};
    const double old = from.zoom;
    double next = old;
    if (direction > 0) {
        const auto* up = std::upper_bound(LEVELS.begin(), LEVELS.end(), old + 0.000001);
        next = up == LEVELS.end() ? LEVELS.back() : *up;
    } else {
        const double f = old - 0.000001;
        const auto* below = std::lower_bound(LEVELS.begin(), LEVELS.end(), f);
        next = f > LEVELS.back() ? LEVELS.back() : below == LEVELS.begin() ? LEVELS.front() : *(below - 1);
    }
    if (!(next > 1) || !(old > 0)) return {next, 0, 0};
    const double u = next / old;
    return {next, from.pan_x * u, from.pan_y * u};
}

ZoomPan zoom_about(const ZoomPan& from, double factor, double at_x, double at_y, double width, double height) {
    const double old = from.zoom > 0 ? from.zoom : 1;
    const double next = std::clamp(old * factor, MIN_PLAYER_ZOOM, MAX_PLAYER_ZOOM);
    if (!(next > 1)) return {next, 0, 0};
    const double u = next / old;
    const double x = hundredths(at_x - (at_x - from.pan_x) * u);
    const double y = hundredths(at_y - (at_y - from.pan_y) * u);
    const auto [cx, cy] = clamp_pan(x, y, next, width, height);
    return {next, cx, cy};
}

}  // namespace kavro_core::player_tools
