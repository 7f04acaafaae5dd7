/*
 * Shrinks a picture to a small four-channel sample and draws a waveform, a vectorscope or an RGB
 * histogram from it. The sample comes first: each drawing function takes a ScopeSample, and
 * scope_picture picks one of them by kind. They share no state, so the result depends only on the
 * sample and fixed constants. Counts are scaled against a peak found in the same sample, so
 * brightness and height are relative and don't compare between two pictures. panel_rect is
 * separate and only places the panel over the player.
 */
#include "kavro_editor/editor/player_tools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

#include "kavro_core/player_tools.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_tools {
namespace core = kavro_core::player_tools;

// Averages boxes of pixels into a sample at most 256 wide, keeping the proportions. A 1920 by 1080
// picture gives 256 by 144, each box spanning 7 or 8 source pixels each way.
ScopeSample sample(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t W = width;
    const std::uint64_t H = height;
    const std::uint64_t w = std::min<std::uint64_t>(W >= 2 ? W : 1, 256);
    const double across = static_cast<double>(W >= 2 ? W : 1);
    // The floor of 1 keeps a row for very flat pictures: 4000 by 5 gives 0.32, which would round
    // to no rows.
    const auto h = static_cast<std::uint64_t>(std::max(std::round(static_cast<double>(H) * w / across), 1.0));
    ScopeSample out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.pixels.assign(w * h * 4, 0);
    // The columns of each box, the same for every row of boxes.
    std::array<std::uint64_t, 256> x0{};
    std::array<std::uint64_t, 256> x1{};
    for (std::uint64_t i = 0; i < w; ++i) {
        // Integer division makes neighbouring boxes meet without gaps: at 1920 wide, box 0 covers
        // columns 0 to 6 and box 1 covers 7 to 14.
        x0[i] = W * i / w;
        x1[i] = std::min(std::max(W * (i + 1) / w, x0[i] + 1), W);
    }
    // A short buffer is read as far as it goes: rows past it count as absent.
    const std::uint64_t rows_held = W == 0 ? 0 : std::min<std::uint64_t>(H, pixels.size() / 4 / W);
    // Each row of boxes is summed row by row of the picture, so the pixels are read in the order they lie.
    std::array<std::uint32_t, 256 * 4> sums{};
    for (std::uint64_t j = 0; j < h; ++j) {
        const std::uint64_t y0 = H * j / h;
        // The end can fall before y0 once the buffer has run out, and the loop below then reads
        // nothing. A box cut partway is averaged over the rows it does have.
        const std::uint64_t y1 = std::min(std::max(H * (j + 1) / h, y0 + 1), std::min(H, rows_held));
        sums.fill(0);
        for (std::uint64_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = pixels.data() + y * W * 4;
            for (std::uint64_t i = 0; i < w; ++i) {
                std::uint32_t* sum = &sums[i * 4];
                for (const std::uint8_t* px = row + x0[i] * 4; px < row + x1[i] * 4; px += 4) {
                    sum[0] += px[0];
                    sum[1] += px[1];
                    sum[2] += px[2];
                    sum[3] += px[3];
                }
            }
        }
        // The values are unsigned, so subtracting while y1 is below y0 would wrap to a huge
        // number.
        const std::uint64_t rows = y1 > y0 ? y1 - y0 : 0;
        for (std::uint64_t i = 0; i < w; ++i) {
            // A box without pixels counts as 1, which avoids dividing by zero and leaves it
            // transparent black.
            const auto count = static_cast<std::uint32_t>(std::max<std::uint64_t>(rows * (x1[i] - x0[i]), 1));
            for (int c = 0; c < 4; ++c) {
                out.pixels[(j * w + i) * 4 + c] = static_cast<std::uint8_t>(sums[i * 4 + c] / count);
            }
        }
    }
    return out;
}

namespace {

std::vector<std::uint8_t> blank() { return std::vector<std::uint8_t>(std::size_t{PICTURE_W} * PICTURE_H * 4, 0); }

// Points at the first of a pixel's four bytes. There is no range check, so callers must keep x and
// y inside the picture.
std::uint8_t* at(std::vector<std::uint8_t>& pic, std::uint32_t x, std::uint32_t y) {
    return &pic[(std::size_t{y} * PICTURE_W + x) * 4];
}

// Drops the fraction and caps at 255. Callers pass values of zero or more; a negative one has no
// defined conversion to an unsigned byte.
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::min(std::trunc(v), 255.0)); }

}  // namespace

std::vector<std::uint8_t> waveform_picture(const ScopeSample& s) {
    auto pic = blank();
    const std::uint32_t columns = std::min<std::uint32_t>(s.width, 256);
    const auto counts = core::waveform(s.pixels, s.width, s.height, columns);
    // A peak of at least 1 keeps the logarithm that divides below above zero.
    const double max = std::max<std::uint32_t>(1, counts.empty() ? 1 : *std::max_element(counts.begin(), counts.end()));
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint32_t x0 = c * 256 / columns;
        const std::uint32_t x1 = std::min(std::max((c + 1) * 256 / columns, x0 + 1), 256u);
        for (std::uint32_t level = 0; level < 256; ++level) {
            const std::uint32_t n = counts[std::size_t{c} * 256 + level];
            if (n == 0) continue;
            // The logarithm keeps rare levels visible beside common ones. With a peak of 1023, a
            // count of 1 gives t = 0.46 and an alpha of 117, while the peak gives 1 and 255.
            const double t = 0.4 + 0.6 * std::log(1.0 + n) / std::log(1.0 + max);
            // Level 255 lands on row 4 and level 0 on row 146. As 256 levels share 143 rows, some
            // fall on the same row, which is why the writes below keep the larger value.
            const auto y = static_cast<std::uint32_t>(std::round((255 - level) * 142 / 255.0 + 4));
            const std::uint8_t red = byte(120 + 135 * t);
            const std::uint8_t blue = byte(160 + 60 * t);
            for (std::uint32_t x = x0; x < x1; ++x) {
                for (const auto& [row, alpha] : {std::pair{y, byte(255 * t)}, std::pair{y + 1, byte(127.5 * t)}}) {
                    if (row >= PICTURE_H) continue;
                    std::uint8_t* p = at(pic, x, row);
                    p[0] = std::max(p[0], red);
                    p[1] = 230;
                    p[2] = std::max(p[2], blue);
                    p[3] = std::max(p[3], alpha);
                }
            }
        }
    }
    return pic;
}

std::vector<std::uint8_t> vectorscope_picture(const ScopeSample& s) {
    auto pic = blank();
    const auto counts = core::vectorscope(s.pixels, s.width, s.height);
    const double max = std::max<std::uint32_t>(1, *std::max_element(counts.begin(), counts.end()));
    for (std::uint32_t v = 0; v < core::VECTORSCOPE_SIDE; ++v) {
        for (std::uint32_t u = 0; u < core::VECTORSCOPE_SIDE; ++u) {
            const std::uint32_t n = counts[std::size_t{v} * core::VECTORSCOPE_SIDE + u];
            if (n == 0) continue;
            // The same logarithmic scale, with a floor of a quarter: a single count against a peak
            // of 1023 gives an alpha of 82.
            const double a = std::log(1.0 + n) / std::log(1.0 + max);
            const std::uint8_t alpha = byte((0.25 + 0.75 * a) * 255);
            const auto x0 = static_cast<std::uint32_t>(57 + VECTORSCOPE_CELL * u);
            // A cell ends where the next begins, but is at least one pixel wide, so truncation
            // can't make it vanish.
            const auto x1 = std::max(static_cast<std::uint32_t>(57 + VECTORSCOPE_CELL * (u + 1)), x0 + 1);
            const auto y0 = static_cast<std::uint32_t>(4 + VECTORSCOPE_CELL * v);
            const auto y1 = std::max(static_cast<std::uint32_t>(4 + VECTORSCOPE_CELL * (v + 1)), y0 + 1);
            for (std::uint32_t y = y0; y < std::min(y1, PICTURE_H); ++y) {
                for (std::uint32_t x = x0; x < std::min(x1, PICTURE_W); ++x) {
                    std::uint8_t* p = at(pic, x, y);
                    p[0] = 160;
                    p[1] = 240;
                    p[2] = 190;
                    p[3] = std::max(p[3], alpha);
                }
            }
        }
    }
    return pic;
}

HistogramCounts histogram_counts(const ScopeSample& s) {
    HistogramCounts h;
    const std::size_t n = std::min<std::size_t>(std::size_t{s.width} * s.height, s.pixels.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &s.pixels[i * 4];
        ++h.counts[0][p[0]];
        ++h.counts[1][p[1]];
        ++h.counts[2][p[2]];
        ++h.counts[3][core::luma_level(p[0], p[1], p[2])];
    }
    // The peak leaves out levels 0 and 255, so large black or clipped areas don't flatten the rest
    // of the curves. Luma is counted but doesn't affect the peak.
    for (int c = 0; c < 3; ++c)
        for (int v = 1; v <= 254; ++v) h.max = std::max(h.max, h.counts[c][v]);
    return h;
}

std::vector<std::uint8_t> histogram_picture(const ScopeSample& s) {
    std::vector<std::uint8_t> pic(std::size_t{PICTURE_W} * PICTURE_H * 4);
    for (std::size_t i = 0; i < pic.size(); i += 4) {
        pic[i] = 11;
        pic[i + 1] = 11;
        pic[i + 2] = 13;
        pic[i + 3] = 255;
    }
    const HistogramCounts h = histogram_counts(s);
    static constexpr std::array<std::array<double, 3>, 3> COLOURS = {{{230, 70, 70}, {70, 200, 90}, {80, 120, 240}}};
    for (int c = 0; c < 3; ++c) {
        const auto& counts = h.counts[c];
        const auto height = [&](std::size_t k) {
            // An empty level sits at 150 and the peak at 4. Levels 0 and 255 may exceed the peak,
            // so the ratio is capped at 1.
            return 150 - 146 * std::min(counts[std::min<std::size_t>(k, 255)] / static_cast<double>(h.max), 1.0);
        };
        for (std::uint32_t x = 0; x < 256; ++x) {
            // Samples at the pixel's centre: x = 0 gives about 0.498 and x = 255 about 254.502, so
            // the curve is blended between two neighbouring levels.
            const double t = (x + 0.5) * 255 * (1.0 / 256);
            const auto i = static_cast<std::size_t>(std::floor(t));
            const double f = t - static_cast<double>(i);
            const double top = std::max(std::ceil(height(i) * (1 - f) + height(i + 1) * f), 0.0);
            if (top > 149) continue;
            for (auto y = static_cast<std::uint32_t>(top); y < PICTURE_H; ++y) {
                std::uint8_t* p = at(pic, x, y);
                // Channels add up where they overlap. Red over the background gives 11 + 172.5,
                // stored as 183; green on top then makes it 235.
                for (int k = 0; k < 3; ++k) p[k] = byte(std::min(p[k] + 0.75 * COLOURS[c][k], 255.0));
            }
        }
    }
    return pic;
}

std::vector<std::uint8_t> scope_picture(ScopeKind kind, const ScopeSample& s) {
    switch (kind) {
        case ScopeKind::Waveform:
            return waveform_picture(s);
        case ScopeKind::Vectorscope:
            return vectorscope_picture(s);
        case ScopeKind::Histogram:
            // Leaves the switch for the return below, so the function returns a picture on every
            // path.
            break;
    }
    return histogram_picture(s);
}

ui::Rect panel_rect(const ui::Rect& player, bool rulers) {
    // Takes 55% of the player's width, held between 200 and 264: a player 400 wide gets a panel of
    // 220.
    const float pw = std::max(std::min(0.55f * player.width(), 264.0f), 200.0f);
    const float right = player.max_x - 8;
    const float top = player.min_y + (rulers ? 26.0f : 8.0f);
    // The picture keeps a 256 by 150 shape inside the panel's width less 8. At the full 264 that
    // is exactly 256 by 150.
    const float ph = (pw - 8) * 150 / 256;
    return {right - pw, top, right, top + 30 + ph + 4};
}

}  // namespace kavro_editor::editor::player_tools
