// The named backdrops behind a framed screen recording, computed pixel by pixel in linear light with an ordered
// dither: two-colour gradients and the procedural wallpapers.
#include "kavro_render/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace kavro_render::screen {

namespace {

namespace rs = kavro_core::recording::screen;

struct Lin {
    double r = 0, g = 0, b = 0;
};

double to_linear(std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Lin linear(rs::RGB c) { return {to_linear(c.r), to_linear(c.g), to_linear(c.b)}; }

Lin lerp(Lin a, Lin b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

constexpr std::array<std::array<int, 4>, 4> DITHER{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

std::uint8_t encode(double L, std::uint32_t x, std::uint32_t y) {
    L = std::clamp(L, 0.0, 1.0);
    const double S = L <= 0.0031308 ? 12.92 * L : 1.055 * std::pow(L, 1 / 2.4) - 0.055;
    const double d = (DITHER[y % 4][x % 4] / 16.0 - 0.5) / 255;
    return static_cast<std::uint8_t>(std::clamp(std::round((S + d) * 255), 0.0, 255.0));
}

// `encode` through the light levels at which each code begins, one table for each dither step: the code of a level
// is the number of those at or below it. The same codes as `encode` gives (it grows with the level), for a search of
// eight steps in place of a power per channel, which was most of the time of a 1080p wallpaper.
class Encoder {
  public:
    Encoder() {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t x = i % 4, y = i / 4;
            for (int k = 1; k < 256; ++k) {
                // The least level in [0, 1] coded k or above, found by halving the range of the levels' bit patterns
                // (ordered as the levels are, the levels being positive).
                std::uint64_t lo = 0, hi = std::bit_cast<std::uint64_t>(1.0);
                if (encode(1.0, x, y) < k) {
                    begins_[i][k - 1] = 2.0;  // never reached
                    continue;
                }
                while (lo < hi) {
                    const std::uint64_t mid = lo + (hi - lo) / 2;
                    if (encode(std::bit_cast<double>(mid), x, y) >= k)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                begins_[i][k - 1] = std::bit_cast<double>(lo);
            }
        }
    }
    std::uint8_t operator()(double L, std::uint32_t x, std::uint32_t y) const {
        L = std::clamp(L, 0.0, 1.0);
        const auto& begins = begins_[(y % 4) * 4 + x % 4];
        return static_cast<std::uint8_t>(std::upper_bound(begins.begin(), begins.end(), L) - begins.begin());
    }

  private:
    std::array<std::array<double, 255>, 16> begins_{};
};

const Encoder& encoder() {
    static const Encoder made;
    return made;
}

// The rows of a whole-frame picture are worked on a few threads: a 1080p wallpaper took 100-350 ms on one.
constexpr std::uint32_t MOST_THREADS = 4;

template <class Colour>
live::LivePicture paint(std::uint32_t width, std::uint32_t height, Colour colour) {
    const std::uint32_t w = std::max<std::uint32_t>(width, 1), h = std::max<std::uint32_t>(height, 1);
    live::LivePicture out;
    out.width = w;
    out.height = h;
    out.rgba.resize(std::size_t{w} * h * 4);
    const Encoder& encode = encoder();
    const auto rows = [&](std::uint32_t from, std::uint32_t to) {
        std::uint8_t* p = out.rgba.data() + std::size_t{from} * w * 4;
        for (std::uint32_t y = from; y < to; ++y) {
            for (std::uint32_t x = 0; x < w; ++x, p += 4) {
                const Lin c = colour(x, y, w, h);
                p[0] = encode(c.r, x, y);
                p[1] = encode(c.g, x, y);
                p[2] = encode(c.b, x, y);
                p[3] = 255;
            }
        }
    };
    const std::uint32_t parts =
        std::clamp<std::uint32_t>(std::min(std::thread::hardware_concurrency() / 2, h / 64), 1, MOST_THREADS);
    const std::uint32_t each = (h + parts - 1) / parts;
    std::vector<std::jthread> helpers;
    for (std::uint32_t k = 1; k < parts; ++k)
        if (k * each < h) helpers.emplace_back(rows, k * each, std::min(h, (k + 1) * each));
    rows(0, std::min(h, each));
    return out;
}

double smoothstep(double v) { return v * v * (3 - 2 * v); }
double frac(double v) { return v - std::floor(v); }

Lin wallpaper_colour(std::string_view style, const std::array<Lin, 3>& c, std::uint32_t px, std::uint32_t py,
                     std::uint32_t w, std::uint32_t h) {
    const double nx = (px + 0.5) / w, ny = (py + 0.5) / h, A = static_cast<double>(w) / h;
    const Lin c0 = c[0], c1 = c[1], c2 = c[2];
    if (style == "mesh") {
        const double x2 = std::clamp(nx + 0.07 * std::sin(3.1 * ny), 0.0, 1.0);
        const double y2 = std::clamp(ny + 0.07 * std::sin(2.6 * nx + 0.8), 0.0, 1.0);
        return lerp(lerp(c0, c1, x2), lerp(c2, lerp(c1, c2, 0.5), x2), y2);
    }
    if (style == "dots") {
        const double R = std::max(std::min(w, h) / 26.0, 4.0);
        const Lin base = lerp(c0, c1, std::min((nx + ny) / 2, 1.0));
        const double fy = frac(py / R) - 0.5, fx = frac(px / R) - 0.5;
        const double dd = R * std::sqrt(fx * fx + fy * fy);
        const double dc = std::sqrt((nx - 0.5) * (nx - 0.5) + (ny - 0.5) * (ny - 0.5));
        const auto q = [](double v) { return 1 - smoothstep(std::clamp(v, 0.0, 1.0)); };
        const double a = q((dc - 0.2) / 0.55) * 0.65, b = q((dd - 0.09 * R) / (0.13 * R - 0.09 * R)) * 0.55;
        return lerp(base, c2, (a + 0.35) * b);
    }
    if (style == "rays") {
        const double X = A * nx;
        const double ray = std::cos(14 * std::atan2(ny, std::max(X, 1e-6)));
        const double fall = std::exp(-1.4 * std::sqrt(ny * ny + X * X));
        const double glow = 0.8 * std::exp(-((ny - 1) * (ny - 1) + A * (nx - 1) * A * (nx - 1)) / 0.64);
        const double k = fall * ((ray * 0.5 + 0.5) * 0.45 + 0.55) * 0.85;
        return lerp(lerp(c0, c2, glow), c1, k);
    }
    if (style == "waves") {
        const double a = 2 * std::numbers::pi * nx;
        const double bands[3] = {0.38 + 0.06 * std::sin(0.9 * a), 0.58 + 0.06 * std::sin(1.25 * a + 1.7),
                                 0.78 + 0.06 * std::sin(1.6 * a + 3.4)};
        const Lin towards[3] = {lerp(c1, c2, 1.0 / 3), lerp(c1, c2, 2.0 / 3), c2};
        Lin out = lerp(c0, c1, 0.6 * ny);
        for (int i = 0; i < 3; ++i)
            out = lerp(out, towards[i], smoothstep(std::clamp((ny - (bands[i] - 0.004)) / 0.008, 0.0, 1.0)));
        return out;
    }
    const auto blob = [&](double cy, double cx, double spread) {
        return std::exp(-((ny - cy) * (ny - cy) + A * (nx - cx) * A * (nx - cx)) / spread);
    };
    if (style == "aurora") {
        const double g1 = 0.9 * blob(0.32, 0.22, 0.3025), g2 = 0.85 * blob(0.72, 0.82, 0.25),
                     g3 = 0.5 * blob(0.12, 0.68, 0.09);
        return lerp(lerp(lerp(c0, c1, g1), c2, g2), c1, g3);
    }
    const double g1 = 0.95 * blob(1.08, 0.5, 0.5625), g2 = 0.7 * blob(0.08, 0.12, 0.2025);
    return lerp(lerp(c0, c1, g1), c2, g2);
}

}  // namespace

std::optional<live::LivePicture> raster_backdrop(const BackdropDraw& draw, std::uint32_t width, std::uint32_t height) {
    if (const auto* wp = rs::wallpaper(draw.id)) {
        const std::array<Lin, 3> c{linear(wp->colours[0]), linear(wp->colours[1]), linear(wp->colours[2])};
        const std::string_view style = wp->style;
        return paint(width, height, [&](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
            return wallpaper_colour(style, c, x, y, w, h);
        });
    }
    const auto* g = rs::gradient(draw.id);
    if (g == nullptr) return std::nullopt;
    const Lin from = linear(g->start), to = linear(g->end);
    const double th = g->angle * std::numbers::pi / 180, ct = std::cos(th), st = std::sin(th);
    return paint(width, height, [&](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        const double extent = std::max(std::abs(ct) * w + std::abs(st) * h, 1.0);
        const double diag = std::sqrt(double(w) * w + double(h) * h);
        const double t = std::clamp(((x - w / 2.0) * ct + (y - h / 2.0) * st) / extent + 0.5, 0.0, 1.0);
        Lin c = lerp(from, to, t);
        const double d = 1 - std::sqrt(double(x) * x + double(y) * y) / diag;
        const double light = d * d * d * 0.18;
        c = {c.r + light * (1 - c.r), c.g + light * (1 - c.g), c.b + light * (1 - c.b)};
        return c;
    });
}

}  // namespace kavro_render::screen
