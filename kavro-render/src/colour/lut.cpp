/*
 * Looks colours up in 1D and 3D tables and builds such tables. apply_lut runs the 1D table first
 * and feeds its result to the 3D one, which tetrahedral interpolates between grid points.
 * resample_lut shrinks a 3D table by the same interpolation, and sample_lut fills a new one from a
 * function. Tables hold three floats per entry with red varying fastest, an order that entry reads
 * and both builders must write.
 */
#include "kavro_render/colour/lut.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::colour::lut {

namespace {

Rgb entry(const LutTable& t, std::size_t r, std::size_t g, std::size_t b) {
    const std::size_t n = t.size;
    // With n = 33, the point r = 1, g = 2, b = 0 starts at (1 + 33 * 2) * 3 = 201.
    const std::size_t i = (r + n * (g + n * b)) * 3;
    // A table with less data than its size promises reads as black instead of past its end.
    if (i + 2 >= t.data.size()) return {0, 0, 0};
    return {t.data[i], t.data[i + 1], t.data[i + 2]};
}

// std::clamp would let NaN through, and cell then casts the result to an index.
double unit(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

// Scaled position on an axis of n points: base index (at most n - 2) and fraction.
std::pair<std::size_t, double> cell(double x, std::uint32_t n) {
    const double f = unit(x) * (n - 1);
    // Keeps base + 1 on the grid: for x = 1 and n = 33, f is 32, giving base 31 and fraction 1. n
    // must be at least 2, or n - 2 wraps around.
    const auto base = static_cast<std::size_t>(std::min(std::floor(f), static_cast<double>(n - 2)));
    return {base, f - static_cast<double>(base)};
}

}  // namespace

Rgb tetrahedral(const LutTable& t, double r, double g, double b) {
    if (t.size < 2) return {0, 0, 0};
    const auto [ir, dr] = cell(r, t.size);
    const auto [ig, dg] = cell(g, t.size);
    const auto [ib, db] = cell(b, t.size);
    auto c = [&](int x, int y, int z) { return entry(t, ir + x, ig + y, ib + z); };
    struct Term {
        double w;
        Rgb c;
    };
    std::array<Term, 4> terms;
    // The order of the fractions picks one of six tetrahedra in the cell. Fractions 0.6, 0.3, 0.1
    // give the weights 0.4, 0.3, 0.2, 0.1, which sum to 1. On a tie the corner that differs
    // between branches has weight 0, so neighbouring tetrahedra join without a step.
    if (dr > dg && dg > db) {
        terms = {{{1 - dr, c(0, 0, 0)}, {dr - dg, c(1, 0, 0)}, {dg - db, c(1, 1, 0)}, {db, c(1, 1, 1)}}};
    } else if (dr > dg && dr > db) {
        terms = {{{1 - dr, c(0, 0, 0)}, {dr - db, c(1, 0, 0)}, {db - dg, c(1, 0, 1)}, {dg, c(1, 1, 1)}}};
    } else if (dr > dg) {
        terms = {{{1 - db, c(0, 0, 0)}, {db - dr, c(0, 0, 1)}, {dr - dg, c(1, 0, 1)}, {dg, c(1, 1, 1)}}};
    } else if (dg < db) {
        terms = {{{1 - db, c(0, 0, 0)}, {db - dg, c(0, 0, 1)}, {dg - dr, c(0, 1, 1)}, {dr, c(1, 1, 1)}}};
    } else if (dr < db) {
        terms = {{{1 - dg, c(0, 0, 0)}, {dg - db, c(0, 1, 0)}, {db - dr, c(0, 1, 1)}, {dr, c(1, 1, 1)}}};
    } else {
        terms = {{{1 - dg, c(0, 0, 0)}, {dg - dr, c(0, 1, 0)}, {dr - db, c(1, 1, 0)}, {db, c(1, 1, 1)}}};
    }
    Rgb out{0, 0, 0};
    for (const Term& term : terms) {
        for (int k = 0; k < 3; ++k) out[k] += term.w * term.c[k];
    }
    return out;
}

Rgb apply_lut(const Rgb& colour, const Lut& lut) {
    Rgb x = colour;
    if (const auto& t = lut.table1; t && t->size >= 2 && t->data.size() >= std::size_t{t->size} * 3) {
        for (int c = 0; c < 3; ++c) {
            const auto [i, f] = cell((x[c] - t->min[c]) / (t->max[c] - t->min[c]), t->size);
            x[c] = t->data[i * 3 + c] * (1 - f) + t->data[(i + 1) * 3 + c] * f;
        }
    }
    if (const auto& t = lut.table3) {
        Rgb p;
        // An empty range divides by zero, but cell maps NaN to 0 and infinities to the ends.
        for (int c = 0; c < 3; ++c) p[c] = (x[c] - t->min[c]) / (t->max[c] - t->min[c]);
        x = tetrahedral(*t, p[0], p[1], p[2]);
    }
    return x;
}

Lut resample_lut(const Lut& lut, std::uint32_t n) {
    // Only shrinks; otherwise the table comes back as it was.
    if (!lut.table3 || lut.table3->size <= n || n < 2) return lut;
    Lut out;
    out.table1 = lut.table1;
    LutTable t;
    t.size = n;
    t.min = lut.table3->min;
    t.max = lut.table3->max;
    t.data.reserve(std::size_t{n} * n * n * 3);
    const double step = 1.0 / (n - 1);
    for (std::uint32_t b = 0; b < n; ++b) {
        for (std::uint32_t g = 0; g < n; ++g) {
            for (std::uint32_t r = 0; r < n; ++r) {
                // Going from 65 to 33 points lands on every second grid point.
                const Rgb v = tetrahedral(*lut.table3, r * step, g * step, b * step);
                for (double x : v) t.data.push_back(static_cast<float>(x));
            }
        }
    }
    out.table3 = std::move(t);
    return out;
}

// n must be at least 2 for the step to be finite. Results are clamped, so f may overshoot.
Lut sample_lut(Rgb (*f)(const Rgb&), std::uint32_t n) {
    LutTable t;
    t.size = n;
    t.data.reserve(std::size_t{n} * n * n * 3);
    const double step = 1.0 / (n - 1);
    for (std::uint32_t b = 0; b < n; ++b) {
        for (std::uint32_t g = 0; g < n; ++g) {
            for (std::uint32_t r = 0; r < n; ++r) {
                const Rgb v = f({r * step, g * step, b * step});
                for (double x : v) t.data.push_back(static_cast<float>(unit(x)));
            }
        }
    }
    Lut out;
    out.table3 = std::move(t);
    return out;
}

}  // namespace kavro_render::colour::lut
