/*
 * Blends two RGBA frames or smooths out noise, using a second frame as an extra sample where one
 * is given. mix_pair chooses the path: a blended frame is denoised alone, while an unblended one
 * is denoised together with its partner. denoise_frame averages each pixel with its neighbours,
 * weighted by how close their colours are, and splits the rows among threads. These read the input
 * and write separate rows of the output, so they need no lock.
 */
#include "kavro_render/colour/pairs.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kavro_render::colour::pairs {
namespace {

constexpr unsigned MOST_WORKERS = 12;

unsigned workers() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return n == 0 ? 4 : std::min(n, MOST_WORKERS);
}

}  // namespace

std::vector<std::uint8_t> denoise_frame(std::span<const std::uint8_t> frame,
                                        std::optional<std::span<const std::uint8_t>> second, std::uint32_t width,
                                        std::uint32_t height, double strength) {
    const std::size_t w = width, h = height, bytes = w * h * 4;
    std::vector<std::uint8_t> out(bytes, 0);
    // A frame too short for its dimensions gives an all-zero picture of the full size.
    if (w == 0 || h == 0 || frame.size() < bytes) return out;
    // A second frame that is too short is ignored, not treated as an error.
    if (second && second->size() < bytes) second.reset();
    const double sigma = 0.12 * (std::isfinite(strength) ? strength : 0.0) + 0.015;
    // Sigma is on a 0 to 1 scale; 255 squared brings it to byte values and 3 averages over the
    // channels. Strength 0 gives a sigma of 0.015, strength 1 gives 0.135.
    const double k = 1.0 / (2.0 * sigma * sigma * 3.0 * 255.0 * 255.0);

    const auto band = [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t* c = &frame[(y * w + x) * 4];
                double sum[3] = {0, 0, 0};
                double weights = 0;
                const auto take = [&](const std::uint8_t* p) {
                    const double dr = double(p[0]) - c[0], dg = double(p[1]) - c[1], db = double(p[2]) - c[2];
                    // Only colour counts, not distance, so pixels across a strong edge add little
                    // and the edge stays sharp.
                    const double wgt = std::exp(-(dr * dr + dg * dg + db * db) * k);
                    sum[0] += wgt * p[0];
                    sum[1] += wgt * p[1];
                    sum[2] += wgt * p[2];
                    weights += wgt;
                };
                for (int dy = -1; dy <= 1; ++dy) {
                    // Clamping repeats the border pixels: at a corner, the corner pixel itself is
                    // taken four times.
                    const std::size_t yy = std::clamp<std::int64_t>(std::int64_t(y) + dy, 0, std::int64_t(h) - 1);
                    for (int dx = -1; dx <= 1; ++dx) {
                        const std::size_t xx = std::clamp<std::int64_t>(std::int64_t(x) + dx, 0, std::int64_t(w) - 1);
                        take(&frame[(yy * w + xx) * 4]);
                    }
                }
                // Only the pixel at the same place is taken from the second frame, without its
                // neighbours.
                if (second) take(&(*second)[(y * w + x) * 4]);
                std::uint8_t* o = &out[(y * w + x) * 4];
                for (int i = 0; i < 3; ++i)
                    o[i] = static_cast<std::uint8_t>(std::min(std::floor(sum[i] / weights + 0.5), 255.0));
                // Alpha is copied, not averaged.
                o[3] = c[3];
            }
        }
    };
    // Rounded up so that the bands never outnumber the workers: 1080 rows over 12 workers make
    // bands of 90.
    const std::size_t rows = std::max<std::size_t>((h + workers() - 1) / workers(), 1);
    {
        // Every band is written by its own thread; all are joined before the frame is handed out.
        std::vector<std::jthread> threads;
        for (std::size_t y = rows; y < h; y += rows) threads.emplace_back(band, y, std::min(y + rows, h));
        // The calling thread takes the first band, so a small frame of one band starts no thread.
        band(0, std::min(rows, h));
    }
    return out;
}

std::vector<std::uint8_t> mix_pair(std::span<const std::uint8_t> a, std::optional<std::span<const std::uint8_t>> b,
                                   std::uint32_t width, std::uint32_t height, bool blend, double amount,
                                   double denoise) {
    const bool denoising = denoise > 0;
    if (blend && b && amount > 0) {
        const double u = std::min(amount, 1.0);
        const std::size_t n = std::min(a.size(), b->size());
        // Starts from a, so bytes past the end of a shorter b keep their value.
        std::vector<std::uint8_t> mixed(a.begin(), a.end());
        for (std::size_t i = 0; i < n; ++i) {
            // Adding 0.5 before floor rounds to nearest; alpha is blended like the colours.
            mixed[i] = static_cast<std::uint8_t>(std::min(std::floor((1 - u) * a[i] + u * (*b)[i] + 0.5), 255.0));
        }
        if (!denoising) return mixed;
        return denoise_frame(mixed, std::nullopt, width, height, denoise);
    }
    // Reached with blend set when b is absent or amount is not above 0; b is then kept out of the
    // denoising.
    if (denoising) return denoise_frame(a, blend ? std::nullopt : b, width, height, denoise);
    return {a.begin(), a.end()};
}

}  // namespace kavro_render::colour::pairs
