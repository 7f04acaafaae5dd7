// The Gaussian blur of the blur filter and of shadows. Every glyph of a shadowed or glowing title is blurred on
// its own each frame, so this is the hottest loop of text drawing: it works on the box of visible pixels only,
// one float plane a channel, and convolves eight pixels at a time with the kernel held in vector registers. The
// sums are taken in the same order as a plain per-pixel loop would take them, so the result does not depend on
// how the loop is split.
#include "detail/parallel.h"
#include "kavro_text/canvas/filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace kavro_text::canvas::filter {

std::vector<float> kernel(float sigma) {
    int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> w(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        float v = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
        w[static_cast<std::size_t>(i + r)] = v;
        sum += v;
    }
    for (float& v : w) {
        v /= sum;
    }
    return w;
}

namespace {

// Four floats in one register (SSE on every x86-64, NEON on arm64); GCC and Clang both know the notation.
using F4 = float __attribute__((vector_size(16)));

inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

/// Rows are processed eight floats at a time; a plane's rows are this many floats apart at least.
constexpr std::size_t LANES = 8;

/// The bytes being blurred: `channels` values a pixel, `step` bytes from one pixel to the next and `stride` from
/// one row to the next; `offset[c]` is where channel c lies in a pixel, alpha last.
struct Source {
    std::uint8_t* data = nullptr;
    std::size_t width = 0, height = 0, stride = 0, step = 0;
    int channels = 0;
    int offset[4] = {0, 0, 0, 0};
    [[nodiscard]] std::uint8_t* row(std::size_t y) const { return data + y * stride; }
    [[nodiscard]] int alpha() const { return offset[channels - 1]; }
};

/// One float plane a channel, rows `pitch` floats apart, kept in a buffer that lives as long as its thread so that
/// drawing frame after frame does not allocate.
struct Planes {
    std::size_t w = 0, h = 0, pitch = 0;
    int channels = 0;
    float* data = nullptr;
    [[nodiscard]] float* row(int c, std::size_t y) const {
        return data + (static_cast<std::size_t>(c) * h + y) * pitch;
    }
};

/// Buffers of the blur, reused by the next blur on the same thread. One kept this large or smaller stays (a 1080p
/// title window), a larger one is let go after use.
constexpr std::size_t KEEP_FLOATS = std::size_t{1} << 22;

struct Scratch {
    std::vector<float> store[2];
    std::vector<float> line;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

void release_large(Scratch& s) {
    for (auto& v : s.store) {
        if (v.capacity() > KEEP_FLOATS) std::vector<float>().swap(v);
    }
}

Planes planes_in(std::vector<float>& store, std::size_t w, std::size_t h, int channels) {
    Planes p;
    p.w = std::max<std::size_t>(w, 1);
    p.h = std::max<std::size_t>(h, 1);
    p.pitch = (p.w + LANES - 1) / LANES * LANES;
    p.channels = channels;
    store.assign(p.pitch * p.h * static_cast<std::size_t>(channels), 0.0f);
    p.data = store.data();
    return p;
}

/// `to_byte` for the blur's values, which are never negative or NaN: rounding half up is rounding half away
/// from zero there, and this runs per channel of every pixel.
inline std::uint8_t blur_byte(float v, unsigned limit) {
    auto i = static_cast<unsigned>(v + 0.5f);
    return static_cast<std::uint8_t>(i < limit ? i : limit);
}

/// The box (left, top, right, bottom inclusive) of pixels whose alpha is not 0; left > right when there are none.
struct Visible {
    std::size_t left = 0, top = 0, right = 0, bottom = 0;
};

Visible visible_box(const Source& src) {
    const std::size_t W = src.width, H = src.height, step = src.step;
    Visible v{W, H, 0, 0};
    std::mutex merge;
    detail::parallel_rows(H, W, [&](std::size_t y0, std::size_t y1) {
        Visible part{W, H, 0, 0};
        for (std::size_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = src.row(y) + src.alpha();
            std::size_t x = 0;
            while (x < W && row[x * step] == 0) ++x;
            if (x == W) continue;
            std::size_t xr = W - 1;
            while (row[xr * step] == 0) --xr;
            part.left = std::min(part.left, x);
            part.right = std::max(part.right, xr);
            part.top = std::min(part.top, y);
            part.bottom = std::max(part.bottom, y);
        }
        std::lock_guard lock(merge);
        v.left = std::min(v.left, part.left);
        v.right = std::max(v.right, part.right);
        v.top = std::min(v.top, part.top);
        v.bottom = std::max(v.bottom, part.bottom);
    });
    return v;
}

/// Reads the region (x0, y0, w, h) of the source into planes, averaging blocks of `first` × `first` pixels (1 or
/// 2), so a large blur never holds the whole region in floats.
void load(const Source& src, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, std::size_t first,
          Planes& out) {
    const float share = first == 2 ? 0.25f : 1.0f;
    detail::parallel_rows(out.h, out.w * first * first, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t y = r0; y < r1; ++y) {
            for (std::size_t dy = 0; dy < first; ++dy) {
                const std::size_t sy = y * first + dy;
                if (sy >= h) break;
                const std::uint8_t* row = src.row(y0 + sy) + x0 * src.step;
                for (int c = 0; c < src.channels; ++c) {
                    float* d = out.row(c, y);
                    const std::uint8_t* p = row + src.offset[c];
                    if (first == 1) {
                        for (std::size_t x = 0; x < w; ++x) d[x] = p[x * src.step];
                    } else {
                        for (std::size_t x = 0; x < w; ++x) d[x / 2] += p[x * src.step] * share;
                    }
                }
            }
        }
    });
}

/// Each pixel of `out` is the mean of the 2 × 2 block of `in` under it, pixels past the edge counting as 0.
void halve(const Planes& in, Planes& out) {
    const std::size_t n = out.h * static_cast<std::size_t>(out.channels);
    detail::parallel_rows(n, out.w * 4, [&](std::size_t l0, std::size_t l1) {
        for (std::size_t l = l0; l < l1; ++l) {
            const int c = static_cast<int>(l / out.h);
            const std::size_t y = l % out.h;
            float* d = out.row(c, y);
            for (std::size_t x = 0; x < out.w; ++x) {
                float v = 0;
                for (std::size_t dy = 0; dy < 2; ++dy) {
                    const std::size_t sy = 2 * y + dy;
                    for (std::size_t dx = 0; dx < 2; ++dx) {
                        const std::size_t sx = 2 * x + dx;
                        if (sx < in.w && sy < in.h) v += in.row(c, sy)[sx];
                    }
                }
                d[x] = v * 0.25f;
            }
        }
    });
}

/// Convolves every row of `in` with the kernel into `out`; rows outside [live0, live1) hold only zeros and stay
/// zero. A row is copied into a line with the kernel's reach of zeros on both sides, so every output pixel sums
/// all the taps, the ones past the edge adding nothing.
void convolve_rows(const Planes& in, Planes& out, const std::vector<F4>& k, std::size_t live0, std::size_t live1) {
    const std::size_t taps = k.size(), r = taps / 2;
    const std::size_t live = live1 - live0;
    const std::size_t n = live * static_cast<std::size_t>(in.channels);
    detail::parallel_rows(n, in.pitch, [&](std::size_t l0, std::size_t l1) {
        std::vector<float>& line = scratch().line;
        line.assign(in.pitch + 2 * r, 0.0f);
        for (std::size_t l = l0; l < l1; ++l) {
            const int c = static_cast<int>(l / live);
            const std::size_t y = live0 + l % live;
            std::copy(in.row(c, y), in.row(c, y) + in.w, line.begin() + static_cast<std::ptrdiff_t>(r));
            float* d = out.row(c, y);
            for (std::size_t i = 0; i < in.pitch; i += LANES) {
                const float* s = line.data() + i;
                F4 a0 = {0, 0, 0, 0}, a1 = {0, 0, 0, 0};
                for (std::size_t j = 0; j < taps; ++j) {
                    a0 += k[j] * load4(s + j);
                    a1 += k[j] * load4(s + j + 4);
                }
                store4(d + i, a0);
                store4(d + i + 4, a1);
            }
        }
    });
}

/// Convolves every column of `in` with the kernel into `out`, eight columns at a time; taps past the top or bottom
/// edge are left out, which is adding nothing.
void convolve_columns(const Planes& in, Planes& out, const std::vector<F4>& k) {
    const auto r = static_cast<std::ptrdiff_t>(k.size() / 2);
    const auto h = static_cast<std::ptrdiff_t>(in.h);
    const std::size_t n = in.h * static_cast<std::size_t>(in.channels);
    detail::parallel_rows(n, in.pitch, [&](std::size_t l0, std::size_t l1) {
        for (std::size_t l = l0; l < l1; ++l) {
            const int c = static_cast<int>(l / in.h);
            const auto y = static_cast<std::ptrdiff_t>(l % in.h);
            const std::ptrdiff_t lo = std::max(-r, -y), hi = std::min(r, h - 1 - y);
            const float* base = in.row(c, 0);
            float* d = out.row(c, static_cast<std::size_t>(y));
            for (std::size_t i = 0; i < in.pitch; i += LANES) {
                F4 a0 = {0, 0, 0, 0}, a1 = {0, 0, 0, 0};
                for (std::ptrdiff_t j = lo; j <= hi; ++j) {
                    const float* s = base + static_cast<std::size_t>(y + j) * in.pitch + i;
                    const F4 w = k[static_cast<std::size_t>(j + r)];
                    a0 += w * load4(s);
                    a1 += w * load4(s + 4);
                }
                store4(d + i, a0);
                store4(d + i + 4, a1);
            }
        }
    });
}

/// Writes one pixel: alpha rounded and limited to 255, each colour channel rounded and limited to that alpha so
/// the result stays premultiplied.
inline void put(const Source& src, std::uint8_t* p, const float* v) {
    const int last = src.channels - 1;
    const std::uint8_t a = blur_byte(std::max(v[last], 0.0f), 255);
    p[src.offset[last]] = a;
    for (int c = 0; c < last; ++c) p[src.offset[c]] = blur_byte(std::max(v[c], 0.0f), a);
}

/// Writes the planes back over the region at full size.
void store_back(const Source& src, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, const Planes& b) {
    detail::parallel_rows(h, w, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t y = r0; y < r1; ++y) {
            std::uint8_t* row = src.row(y0 + y) + x0 * src.step;
            if (src.channels == 1) {
                const float* v = b.row(0, y);
                for (std::size_t x = 0; x < w; ++x) row[x * src.step] = blur_byte(std::max(v[x], 0.0f), 255);
                continue;
            }
            const float* rows[4] = {};
            for (int c = 0; c < src.channels; ++c) rows[c] = b.row(c, y);
            for (std::size_t x = 0; x < w; ++x) {
                float v[4];
                for (int c = 0; c < src.channels; ++c) v[c] = rows[c][x];
                put(src, row + x * src.step, v);
            }
        }
    });
}

/// Scales the planes up by `scale` bilinearly over the region: a border of zeros around the planes stands for the
/// samples outside them, and the column weights are worked out once.
void store_scaled(const Source& src, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, const Planes& b,
                  std::size_t scale, std::vector<float>& store) {
    Planes padded = planes_in(store, b.w + 2, b.h + 2, b.channels);
    for (int c = 0; c < b.channels; ++c) {
        for (std::size_t y = 0; y < b.h; ++y) std::copy(b.row(c, y), b.row(c, y) + b.w, padded.row(c, y + 1) + 1);
    }
    std::vector<std::size_t> col(w);
    std::vector<float> colf(w);
    for (std::size_t x = 0; x < w; ++x) {
        const float sx = (static_cast<float>(x) + 0.5f) / static_cast<float>(scale) - 0.5f;
        const float fl = std::floor(sx);
        col[x] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fl) + 1);  // +1: the border
        colf[x] = sx - fl;
    }
    detail::parallel_rows(h, w, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t y = r0; y < r1; ++y) {
            const float sy = (static_cast<float>(y) + 0.5f) / static_cast<float>(scale) - 0.5f;
            const float fl = std::floor(sy);
            const float fy = sy - fl;
            const auto iy = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fl) + 1);
            std::uint8_t* row = src.row(y0 + y) + x0 * src.step;
            for (std::size_t x = 0; x < w; ++x) {
                const float fx = colf[x];
                float v[4];
                for (int c = 0; c < b.channels; ++c) {
                    const float* t0 = padded.row(c, iy) + col[x];
                    const float* l0 = padded.row(c, iy + 1) + col[x];
                    const float tm = t0[0] + (t0[1] - t0[0]) * fx;
                    const float lm = l0[0] + (l0[1] - l0[0]) * fx;
                    v[c] = tm + (lm - tm) * fy;
                }
                put(src, row + x * src.step, v);
            }
        }
    });
}

void blur_source(const Source& src, float sigma) {
    if (std::isnan(sigma) || sigma <= 0.01f || std::isinf(sigma) || src.width == 0 || src.height == 0) {
        return;
    }
    const std::size_t W = src.width, H = src.height;
    const Visible vis = visible_box(src);
    if (vis.left > vis.right) {
        return;
    }
    // The region: the visible box grown by the kernel's reach and two pixels, cut to the image.
    const double m = std::ceil(3.0 * sigma) + 2;
    const auto rx0 = static_cast<std::size_t>(std::max(0.0, static_cast<double>(vis.left) - m));
    const auto ry0 = static_cast<std::size_t>(std::max(0.0, static_cast<double>(vis.top) - m));
    const auto rx1 = static_cast<std::size_t>(std::min(static_cast<double>(W), static_cast<double>(vis.right) + 1 + m));
    const auto ry1 =
        static_cast<std::size_t>(std::min(static_cast<double>(H), static_cast<double>(vis.bottom) + 1 + m));
    const std::size_t rw = rx1 - rx0, rh = ry1 - ry0;
    // Worked at a reduced size while sigma is above 4, which keeps the kernel at most 25 taps.
    std::size_t scale = 1;
    while (sigma > 4) {
        sigma *= 0.5f;
        scale *= 2;
    }
    Scratch& s = scratch();
    const std::size_t first = scale > 1 ? 2 : 1;
    Planes a = planes_in(s.store[0], (rw + first - 1) / first, (rh + first - 1) / first, src.channels);
    load(src, rx0, ry0, rw, rh, first, a);
    int current = 0;
    for (std::size_t f = first; f < scale; f *= 2) {
        Planes b = planes_in(s.store[1 - current], (a.w + 1) / 2, (a.h + 1) / 2, src.channels);
        halve(a, b);
        a = b;
        current = 1 - current;
    }
    std::vector<F4> k;
    for (float v : kernel(sigma)) k.push_back(F4{v, v, v, v});
    // Rows of the buffer that hold visible pixels; the others are zero before the row pass and after it.
    const std::size_t live0 = (vis.top - ry0) / scale;
    const std::size_t live1 = std::min(a.h, (vis.bottom - ry0) / scale + 1);
    Planes b = planes_in(s.store[1 - current], a.w, a.h, src.channels);
    convolve_rows(a, b, k, live0, live1);
    convolve_columns(b, a, k);
    if (scale == 1) {
        store_back(src, rx0, ry0, rw, rh, a);
    } else {
        store_scaled(src, rx0, ry0, rw, rh, a, scale, s.store[1 - current]);
    }
    release_large(s);
}

}  // namespace

void blur(const Pixels& img, float sigma) {
    Source src;
    src.data = img.data;
    src.width = img.width;
    src.height = img.height;
    src.stride = std::size_t{img.width} * 4;
    src.step = 4;
    src.channels = 4;
    src.offset[0] = img.red;
    src.offset[1] = img.green;
    src.offset[2] = img.blue;
    src.offset[3] = img.alpha;
    blur_source(src, sigma);
}

void blur_plane(const Plane& plane, float sigma) {
    Source src;
    src.data = plane.data;
    src.width = plane.width;
    src.height = plane.height;
    src.stride = plane.stride;
    src.step = 1;
    src.channels = 1;
    blur_source(src, sigma);
}

}  // namespace kavro_text::canvas::filter
