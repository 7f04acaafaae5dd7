// A mask's cover of a full-frame picture drawn on the CPU, as the layer shader works it out, and the pictures kept
// or mixed by it.
#include "kavro_render/bitmap.h"

#include "by_rows.h"
#include "cpu_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

// How much of each pixel of a full-frame layer its mask keeps, 0..1, as the layer shader works it out at the pixel's
// centre: the shape's signed distance through a smooth step as wide as the feather; for a drawn mask (pen, brush,
// text) the byte of its bitmap under the pixel, the whole frame kept when it gives none.
std::vector<float> cover_of(const kavro_core::looks::Mask& mask, std::uint32_t w, std::uint32_t h) {
    const auto m = kavro_core::looks::mask_params(mask, w, h);
    std::vector<float> out(std::size_t{w} * h);
    if (m.kind == 6) {
        const auto bytes = bitmap::mask_bitmap(mask, w, h);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float kept = bytes ? (*bytes)[i] / 255.0f : 1.0f;
            out[i] = m.invert ? 1 - kept : kept;
        }
        return out;
    }
    // Hearts and stars: their outline, as the shader receives it, scaled by the half size.
    const std::vector<std::pair<double, double>>* outline = m.kind == 4   ? &kavro_core::looks::HEART()
                                                            : m.kind == 5 ? &kavro_core::looks::STAR()
                                                                          : nullptr;
    std::vector<std::pair<double, double>> poly;
    if (outline != nullptr)
        for (std::size_t i = 0; i < std::min<std::size_t>(outline->size(), 48); ++i)
            poly.emplace_back(static_cast<float>((*outline)[i].first) * m.half.first,
                              static_cast<float>((*outline)[i].second) * m.half.second);
    const double hw = m.half.first, hh = m.half.second, f = m.feather / 2;
    by_rows(h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const double vx = x + 0.5 - m.centre.first, vy = y + 0.5 - m.centre.second;
                const double u = vx * m.cos + vy * m.sin, v = -vx * m.sin + vy * m.cos;
                double d = 0;
                if (m.kind == 0) {
                    d = v;
                } else if (m.kind == 1) {
                    d = std::abs(v) - hh;
                } else if (m.kind == 2) {
                    d = (std::hypot(u / std::max(hw, 1e-6), v / std::max(hh, 1e-6)) - 1) * std::min(hw, hh);
                } else if (m.kind == 3) {
                    const double qx = std::abs(u) - hw + m.radius, qy = std::abs(v) - hh + m.radius;
                    d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - m.radius;
                } else {
                    // The distance to the nearest edge, negative inside (an odd number of edges crossed to the right).
                    double best = 1e30;
                    bool inside = false;
                    for (std::size_t k = 0, j = poly.size() - 1; k < poly.size(); j = k++) {
                        const auto [xi, yi] = poly[k];
                        const auto [xj, yj] = poly[j];
                        const double ex = xj - xi, ey = yj - yi, wx = u - xi, wy = v - yi;
                        const double t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-12), 0.0, 1.0);
                        const double bx = wx - ex * t, by = wy - ey * t;
                        best = std::min(best, bx * bx + by * by);
                        if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
                    }
                    d = inside ? -std::sqrt(best) : std::sqrt(best);
                }
                const double t = std::clamp((d + f) / (2 * f), 0.0, 1.0);
                const double kept = 1 - t * t * (3 - 2 * t);
                out[y * w + x] = static_cast<float>(m.invert ? 1 - kept : kept);
            }
        }
    });
    return out;
}

// The mean cover of each 2 × 2 block of a w × h cover (fewer pixels on odd edges).
std::vector<float> block_cover(const std::vector<float>& cover, std::uint32_t w, std::uint32_t h) {
    const std::size_t cw = (std::size_t{w} + 1) / 2, ch = (std::size_t{h} + 1) / 2;
    std::vector<float> out(cw * ch, 0);
    std::vector<float> n(cw * ch, 0);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            out[(y / 2) * cw + x / 2] += cover[y * w + x];
            n[(y / 2) * cw + x / 2] += 1;
        }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] /= n[i];
    return out;
}

}  // namespace

std::shared_ptr<const Cover> mask_cover(const kavro_core::looks::Mask& mask, std::uint32_t w, std::uint32_t h) {
    struct Kept {
        kavro_core::looks::Mask mask;
        std::uint32_t w = 0, h = 0;
        std::shared_ptr<const Cover> cover;
    };
    static std::mutex mutex;
    static std::vector<Kept> kept;
    {
        const std::lock_guard lock(mutex);
        for (const auto& k : kept)
            if (k.mask == mask && k.w == w && k.h == h) return k.cover;
    }
    auto pixels = cover_of(mask, w, h);
    auto blocks = block_cover(pixels, w, h);
    auto cover = std::make_shared<const Cover>(Cover{std::move(pixels), std::move(blocks)});
    const std::lock_guard lock(mutex);
    if (kept.size() == 4) kept.erase(kept.begin());
    kept.push_back(Kept{mask, w, h, cover});
    return cover;
}

void mix_covered(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p, const Cover& cover,
                 Pixels::Format format, std::uint32_t w, std::uint32_t h) {
    const auto k = static_cast<float>(std::clamp(p, 0.0, 1.0));
    const std::size_t pixels = std::size_t{w} * h;
    const auto mix = [&](std::size_t i, float weight) { a[i] = code_byte(a[i] + (b[i] - a[i]) * weight); };
    if (format == Pixels::Format::Rgba) {
        for (std::size_t i = 0; i < pixels; ++i)
            for (std::size_t c = 0; c < 3; ++c) mix(i * 4 + c, k * cover.pixels[i]);
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i) mix(i, k * cover.pixels[i]);
    const std::size_t blocks = cover.blocks.size();
    for (std::size_t c = 0; c < blocks; ++c) {
        mix(pixels + c, k * cover.blocks[c]);
        mix(pixels + blocks + c, k * cover.blocks[c]);
    }
}

void keep_covered(std::vector<std::uint8_t>& bytes, const Cover& cover, Pixels::Format format, std::uint32_t w,
                  std::uint32_t h, const kavro_media::yuv::Space& space) {
    const std::size_t width = w;
    if (format == Pixels::Format::Rgba) {
        by_rows(h, [&](std::size_t first, std::size_t end) {
            for (std::size_t i = first * width; i < end * width; ++i)
                for (std::size_t c = 0; c < 3; ++c) bytes[i * 4 + c] = code_byte(bytes[i * 4 + c] * cover.pixels[i]);
        });
        return;
    }
    const auto black = kavro_media::yuv::Conversion(space).to_codes(0, 0, 0);
    const std::size_t pixels = width * h, cw = (width + 1) / 2, ch = (std::size_t{h} + 1) / 2;
    std::uint8_t* u = bytes.data() + pixels;
    std::uint8_t* v = u + cw * ch;
    // Most of a mask keeps its pixels whole or not at all: a code kept whole stays as it is and one not kept is black,
    // which is what the sum gives them, without working it out.
    const std::array<std::uint8_t, 3> black_codes{code_byte(black[0]), code_byte(black[1]), code_byte(black[2])};
    const auto keep = [&](std::uint8_t& code, float kept, std::size_t k) {
        if (kept == 1) return;
        code = kept == 0 ? black_codes[k] : code_byte(black[k] + (code - black[k]) * kept);
    };
    by_rows(ch, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = 2 * first * width; i < std::min(2 * end * width, pixels); ++i)
            keep(bytes[i], cover.pixels[i], 0);
        for (std::size_t c = first * cw; c < end * cw; ++c) {
            keep(u[c], cover.blocks[c], 1);
            keep(v[c], cover.blocks[c], 2);
        }
    });
}

}  // namespace kavro_render::frames
