/*
 * Paints named square texture tiles and keeps them in a process-wide cache. A request goes through
 * the cache first, then to textures computed pixel by pixel from hashed noise, and last to those
 * drawn with canvas calls; an id that neither group knows yields null. The noise and the drawn
 * patterns depend only on coordinates and fixed seeds, so painting an id again repeats the same
 * calls. The cache mutex is held for lookup and for storing, but not while a tile is being
 * painted.
 */
#include "kavro_text/engine/textures.h"

#include "kavro_text/layout.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <string>

namespace kavro_text::engine::textures {

namespace {

std::uint8_t byte_of(double v) {
    const double c = std::clamp(v, 0.0, 255.0);
    return static_cast<std::uint8_t>(std::nearbyint(c));  // ties to even under the default rounding mode
}

// The weights add up to 1, so the blend stays within the range of a single value_noise call. Each
// octave doubles the cell count and shifts the seed, which keeps the layers from repeating one
// another.
double octaves(int x, int y, double s) {
    return 0.5 * value_noise(x, y, 4, s) + 0.3 * value_noise(x, y, 8, s + 1) + 0.2 * value_noise(x, y, 16, s + 2);
}

using Rgba = std::array<std::uint8_t, 4>;

canvas::PixmapPtr pixel_texture(std::string_view id) {
    if (id == "grain")
        return pixels([](int x, int y) {
            const auto g = byte_of(255 * texture_hash(256.0 * y + x));
            return Rgba{g, g, g, 255};
        });
    if (id == "noise")
        return pixels([](int x, int y) {
            const auto g = byte_of(255 * octaves(x, y, 3));
            return Rgba{g, g, g, 255};
        });
    if (id == "brushed")
        return pixels([](int x, int y) {
            // The hash takes only y, so this part is constant along a row and forms the streak;
            // the noise below, seeded by the row, varies it slightly along x. With both at 0 the
            // grey is 120, with both at 1 it is 255.
            const double r = 0.6 * texture_hash(31.0 * y + 7);
            const auto g = byte_of(135 * (r + 0.4 * value_noise(x, 0.02 * y, 2, y)) + 120);
            return Rgba{g, g, g, 255};
        });
    if (id == "chalk")
        return pixels([](int x, int y) {
            const double f = octaves(x, y, 11), h = texture_hash(11 + 1543.0 * y + 7.0 * x);
            return Rgba{0, 0, 0, static_cast<std::uint8_t>(h > 0.82 || f < 0.32 ? 255 : 0)};
        });
    if (id == "grunge")
        return pixels([](int x, int y) {
            const double f = octaves(x, y, 23), h = texture_hash(23 + 1543.0 * y + 7.0 * x);
            // The tests run in order: f = 0.40 with h = 0.5 fails the first and passes the second,
            // giving a half-strength rim of 120 around the solid patches.
            return Rgba{0, 0, 0, static_cast<std::uint8_t>(f < 0.36 || h > 0.97 ? 255 : f < 0.42 ? 120 : 0)};
        });
    if (id == "ink")
        return pixels([](int x, int y) {
            const double f = octaves(x, y, 37), h = texture_hash(37 + 1543.0 * y + 7.0 * x);
            return Rgba{0, 0, 0, static_cast<std::uint8_t>(h > 0.985 ? 255 : f > 0.72 ? 90 : 0)};
        });
    if (id == "paper")
        return pixels([](int x, int y) {
            const double f = octaves(x, y, 41), h = texture_hash(7919.0 * y + 3.0 * x);
            // With f and h both 0.5, v is 217.5 and the pixel becomes 218, 213, 204: blue is cut
            // most, which warms the tone.
            const double v = 55 * f + 200 - 20 * h;
            return Rgba{byte_of(v), byte_of(0.98 * v), byte_of(0.94 * v), 255};
        });
    if (id == "frost")
        return pixels([](int x, int y) {
            const double f = octaves(x, y, 53);
            const double v = f > 0.55 ? 255 : 120 * f + 160;
            return Rgba{byte_of(v), byte_of(v), 255, 255};
        });
    return nullptr;
}

// Black dots on white, 16 to a side.
void paint_halftone(canvas::Canvas& c) {
    c.set_fill_color("#fff");
    c.fill_rect(0, 0, 256, 256);
    c.set_fill_color("#000");
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            c.begin_path();
            // Centres run from 8 to 248 with a radius of 5.12, so no dot crosses the tile edge and
            // repeated tiles join evenly.
            c.ellipse(8 + 16 * i, 8 + 16 * j, 5.12, 5.12, 0, 0, 2 * std::numbers::pi, false);
            c.fill();
        }
    }
}

// Black lines across white, every 8 pixels.
void paint_scanlines(canvas::Canvas& c) {
    c.set_fill_color("#fff");
    c.fill_rect(0, 0, 256, 256);
    c.set_fill_color("#000");
    for (int k = 0; k < 32; ++k) c.fill_rect(0, 8 * k, 256, 3);
}

// Black diagonal stripes on white.
void paint_stripes(canvas::Canvas& c) {
    c.set_fill_color("#fff");
    c.fill_rect(0, 0, 256, 256);
    c.set_stroke_color("#000");
    c.set_line_width(14);
    // The range starts and ends outside the tile because a stripe shifts 256 to the left on its
    // way down. The spacing of 32 divides 256, so stripes meet across repeated tiles.
    for (int k = 0; k <= 24; ++k) {
        const double x = -256 + 32 * k;
        c.begin_path();
        c.move_to(x, 0);
        c.line_to(x - 256, 256);
        c.stroke();
    }
}

// Seventy white four-pointed stars at hashed places.
void paint_sparkle(canvas::Canvas& c) {
    c.set_fill_color("#fff");
    // A star takes three consecutive hash inputs, so no two stars share one. It is drawn as two
    // thin crossed diamonds, and no background is filled first.
    for (int i = 0; i < 70; ++i) {
        const double cx = 256 * texture_hash(3.0 * i + 1), cy = 256 * texture_hash(3.0 * i + 2);
        const double r = 1 + 3 * texture_hash(3.0 * i + 3);
        c.begin_path();
        c.move_to(cx - 2 * r, cy);
        c.line_to(cx, cy - r / 2);
        c.line_to(cx + 2 * r, cy);
        c.line_to(cx, cy + r / 2);
        c.close_path();
        c.fill();
        c.begin_path();
        c.move_to(cx, cy - 2 * r);
        c.line_to(cx + r / 2, cy);
        c.line_to(cx, cy + 2 * r);
        c.line_to(cx - r / 2, cy);
        c.close_path();
        c.fill();
    }
}

// A rainbow gradient across the tile.
void paint_holo(canvas::Canvas& c) {
    canvas::Linear g{0, 0, 256, 256, {}};
    const char* colours[] = {"#ff7ad9", "#7af0ff", "#b0ff7a", "#ffe27a", "#c08cff", "#ff7ad9"};
    for (int i = 0; i <= 5; ++i) {
        // A colour that fails to parse loses its stop, while the others keep their offsets of 0,
        // 0.2 and so on up to 1.
        if (auto col = canvas::color::parse_color(colours[i])) g.stops.emplace_back(static_cast<float>(i) / 5, *col);
    }
    c.set_fill(g);
    c.fill_rect(0, 0, 256, 256);
}

canvas::PixmapPtr canvas_texture(std::string_view id, const canvas::BookPtr& book) {
    // Checking the id first avoids creating a canvas for an unknown one, and lets the final else
    // below stand for "holo" alone.
    const bool known = id == "halftone" || id == "scanlines" || id == "stripes" || id == "sparkle" || id == "holo";
    if (!known) return nullptr;
    auto made = canvas::Canvas::create(TILE, TILE, book);
    if (!made) return nullptr;
    auto& c = *made;
    if (id == "halftone") {
        paint_halftone(c);
    } else if (id == "scanlines") {
        paint_scanlines(c);
    } else if (id == "stripes") {
        paint_stripes(c);
    } else if (id == "sparkle") {
        paint_sparkle(c);
    } else {
        paint_holo(c);
    }
    return std::make_shared<const canvas::Pixmap>(std::move(c).into_pixmap());
}

}  // namespace

double texture_hash(double n) { return layout::unit_hash(n * 2654435761.0); }

double value_noise(double x, double y, double p, double s) {
    // The factor is 1/256, so p lattice cells span 256 pixels.
    const double tx = x * 0.00390625 * p, ty = y * 0.00390625 * p;
    const double fx = std::floor(tx), fy = std::floor(ty);
    const double sx = tx - fx, sy = ty - fy;
    // Lattice coordinates wrap at p so that opposite edges match: with p = 4 and x = 255, the cell
    // is 3 and its right neighbour wraps from 4 to 0. The second fmod brings negatives into range,
    // as -1 becomes 3.
    auto wrap = [p](double v) { return std::fmod(std::fmod(v, p) + p, p); };
    const double x0 = wrap(fx), x1 = wrap(fx + 1), y0 = wrap(fy), y1 = wrap(fy + 1);
    auto k = [s](double X, double Y) { return texture_hash(s * 131071 + (X + Y * 977)); };
    const double a = k(x0, y0), b = k(x1, y0), c = k(x0, y1), d = k(x1, y1);
    // Smoothing the fractions flattens the slope at lattice points, which hides the grid. The
    // return line is a bilinear blend of the four corners; at ux = uy = 1 it reduces to d.
    const double ux = sx * sx * (3 - 2 * sx), uy = sy * sy * (3 - 2 * sy);
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

canvas::PixmapPtr pixels(const std::function<std::array<std::uint8_t, 4>(int x, int y)>& f) {
    canvas::Pixmap p;
    p.width = TILE;
    p.height = TILE;
    p.data.resize(std::size_t{TILE} * TILE * 4);
    for (int y = 0; y < static_cast<int>(TILE); ++y) {
        for (int x = 0; x < static_cast<int>(TILE); ++x) {
            const auto px = f(x, y);
            auto* d = p.data.data() + (static_cast<std::size_t>(y) * TILE + x) * 4;
            // Tiles are stored premultiplied, as every canvas picture is.
            for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>((px[i] * px[3] + 127) / 255);
            d[3] = px[3];
        }
    }
    return std::make_shared<const canvas::Pixmap>(std::move(p));
}

canvas::PixmapPtr paint(std::string_view id, const canvas::BookPtr& book) {
    if (auto p = pixel_texture(id)) return p;
    return canvas_texture(id, book);
}

// The cache is keyed by id alone, so the book matters only when a tile is painted. Two threads
// that miss together may both paint; the later store replaces the earlier, and each caller keeps
// its own result. A null result is stored too.
canvas::PixmapPtr texture_tile(std::string_view id, const canvas::BookPtr& book) {
    static std::mutex lock;
    static std::map<std::string, canvas::PixmapPtr, std::less<>> tiles;
    {
        std::lock_guard guard(lock);
        if (const auto it = tiles.find(id); it != tiles.end()) return it->second;
    }
    auto made = paint(id, book);
    std::lock_guard guard(lock);
    tiles[std::string(id)] = made;
    return made;
}

}  // namespace kavro_text::engine::textures
