#include "kavro_text/canvas/filter.h"

#include "detail/number.h"
#include "detail/parallel.h"
#include "detail/unicode.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kavro_text::canvas::filter {
namespace {

std::string_view trim(std::string_view s) { return detail::trim_ws(s); }

std::optional<float> amount(std::string_view arg) {
    arg = trim(arg);
    if (arg.ends_with('%')) {
        if (auto v = detail::read_float(trim(arg.substr(0, arg.size() - 1)))) {
            return *v / 100;
        }
    }
    return detail::read_float(arg);
}

std::optional<FilterOp> one(std::string_view name, std::string_view arg) {
    if (name == "blur") {
        while (arg.ends_with("px")) {
            arg.remove_suffix(2);
        }
        if (auto v = detail::read_float(trim(arg))) {
            return Blur{*v};
        }
    } else if (name == "hue-rotate") {
        while (arg.ends_with("deg")) {
            arg.remove_suffix(3);
        }
        if (auto v = detail::read_float(trim(arg))) {
            return HueRotate{*v};
        }
    } else if (name == "brightness" || name == "contrast" || name == "grayscale" || name == "sepia") {
        auto v = amount(arg);
        if (!v) {
            return std::nullopt;
        }
        if (name == "brightness") {
            return Brightness{*v};
        }
        if (name == "contrast") {
            return Contrast{*v};
        }
        float a = std::isnan(*v) ? 0.0f : std::clamp(*v, 0.0f, 1.0f);
        if (name == "grayscale") {
            return Grayscale{a};
        }
        return Sepia{a};
    }
    return std::nullopt;
}

std::uint8_t to_byte(float v, float limit) {
    float r = std::round(v);  // half away from zero
    return static_cast<std::uint8_t>(std::clamp(std::isnan(r) ? 0.0f : r, 0.0f, limit));
}

/// `to_byte` for the blur's values, which are never negative or NaN: rounding half up is rounding half away
/// from zero there, and this runs per channel of every pixel.
inline std::uint8_t blur_byte(float v, unsigned limit) {
    auto i = static_cast<unsigned>(v + 0.5f);
    return static_cast<std::uint8_t>(i < limit ? i : limit);
}

}  // namespace

std::vector<FilterOp> parse_filter(std::string_view text) {
    std::vector<FilterOp> out;
    std::string_view rest = trim(text);
    for (;;) {
        auto open = rest.find('(');
        if (open == std::string_view::npos) {
            break;
        }
        auto close = rest.find(')', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        std::string_view name = trim(rest.substr(0, open));
        std::string_view arg = trim(rest.substr(open + 1, close - open - 1));
        rest = rest.substr(close + 1);
        if (auto f = one(name, arg)) {
            out.push_back(*f);
        }
    }
    return out;
}

void color_offset(const Pixels& img, const float (&m)[3][3], float k) {
    std::size_t n = std::size_t{img.width} * img.height;
    detail::parallel_rows(img.height, img.width, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t i = y0 * img.width; i < y1 * img.width && i < n; ++i) {
            std::uint8_t* p = img.data + i * 4;
            std::uint8_t a = p[img.alpha];
            if (a == 0) {
                continue;
            }
            float fa = a;
            float rgb[3] = {p[img.red] / fa, p[img.green] / fa, p[img.blue] / fa};
            int idx[3] = {img.red, img.green, img.blue};
            for (int c = 0; c < 3; ++c) {
                float v = k + m[c][0] * rgb[0] + m[c][1] * rgb[1] + m[c][2] * rgb[2];
                v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
                p[idx[c]] = to_byte(v * fa, 255);
            }
        }
    });
}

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

struct Buffer {
    std::size_t w = 0;
    std::size_t h = 0;
    std::vector<float> px;  // four floats a pixel
    float* at(std::size_t x, std::size_t y) { return px.data() + (y * w + x) * 4; }
};

Buffer halve(Buffer& b) {
    Buffer o;
    o.w = std::max<std::size_t>((b.w + 1) / 2, 1);
    o.h = std::max<std::size_t>((b.h + 1) / 2, 1);
    o.px.assign(o.w * o.h * 4, 0.0f);
    detail::parallel_rows(o.h, o.w * 4, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            for (std::size_t x = 0; x < o.w; ++x) {
                float* d = o.at(x, y);
                for (std::size_t dy = 0; dy < 2; ++dy) {
                    for (std::size_t dx = 0; dx < 2; ++dx) {
                        std::size_t sx = 2 * x + dx, sy = 2 * y + dy;
                        if (sx < b.w && sy < b.h) {
                            const float* s = b.at(sx, sy);
                            for (int c = 0; c < 4; ++c) {
                                d[c] += s[c];
                            }
                        }
                    }
                }
                for (int c = 0; c < 4; ++c) {
                    d[c] *= 0.25f;
                }
            }
        }
    });
    return o;
}

/// Convolves along rows (`horizontal`) or columns; samples outside the buffer count as 0.
void convolve(Buffer& b, const std::vector<float>& k, bool horizontal) {
    int r = static_cast<int>(k.size() / 2);
    std::size_t lines = horizontal ? b.h : b.w;
    std::size_t len = horizontal ? b.w : b.h;
    detail::parallel_rows(lines, len * k.size(), [&](std::size_t l0, std::size_t l1) {
        std::vector<float> line(len * 4);
        for (std::size_t l = l0; l < l1; ++l) {
            for (std::size_t i = 0; i < len; ++i) {
                const float* s = horizontal ? b.at(i, l) : b.at(l, i);
                std::copy(s, s + 4, line.begin() + static_cast<std::ptrdiff_t>(i * 4));
            }
            for (std::size_t i = 0; i < len; ++i) {
                float acc[4] = {0, 0, 0, 0};
                int lo = std::max(-r, -static_cast<int>(i));
                int hi = std::min(r, static_cast<int>(len - 1 - i));
                for (int j = lo; j <= hi; ++j) {
                    float w = k[static_cast<std::size_t>(j + r)];
                    const float* s = line.data() + (i + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(j))) * 4;
                    acc[0] += w * s[0];
                    acc[1] += w * s[1];
                    acc[2] += w * s[2];
                    acc[3] += w * s[3];
                }
                float* d = horizontal ? b.at(i, l) : b.at(l, i);
                std::copy(acc, acc + 4, d);
            }
        }
    });
}

}  // namespace

void blur(const Pixels& img, float sigma) {
    if (std::isnan(sigma) || sigma <= 0.01f || std::isinf(sigma) || img.width == 0 || img.height == 0) {
        return;
    }
    // The box of visible pixels.
    std::size_t W = img.width, H = img.height;
    std::size_t left = W, right = 0, top = H, bottom = 0;
    std::mutex merge;
    detail::parallel_rows(H, W, [&](std::size_t y0, std::size_t y1) {
        std::size_t l = W, r = 0, t = H, b = 0;
        for (std::size_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = img.data + y * W * 4 + static_cast<std::size_t>(img.alpha);
            std::size_t x = 0;
            while (x < W && row[x * 4] == 0) {
                ++x;
            }
            if (x == W) {
                continue;
            }
            std::size_t xr = W - 1;
            while (row[xr * 4] == 0) {
                --xr;
            }
            l = std::min(l, x);
            r = std::max(r, xr);
            t = std::min(t, y);
            b = std::max(b, y);
        }
        std::lock_guard lock(merge);
        left = std::min(left, l);
        right = std::max(right, r);
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    });
    if (left > right) {
        return;
    }
    double m = std::ceil(3.0 * sigma) + 2;
    std::size_t rx0 = static_cast<std::size_t>(std::max(0.0, static_cast<double>(left) - m));
    std::size_t ry0 = static_cast<std::size_t>(std::max(0.0, static_cast<double>(top) - m));
    std::size_t rx1 = static_cast<std::size_t>(std::min(static_cast<double>(W), static_cast<double>(right) + 1 + m));
    std::size_t ry1 = static_cast<std::size_t>(std::min(static_cast<double>(H), static_cast<double>(bottom) + 1 + m));
    std::size_t rw = rx1 - rx0, rh = ry1 - ry0;
    int order[4] = {img.red, img.green, img.blue, img.alpha};
    // The region as floats, halved while sigma is above 4. The first halving reads the bytes directly, so a
    // large blur never holds the whole region in floats.
    std::size_t scale = 1;
    while (sigma > 4) {
        sigma *= 0.5f;
        scale *= 2;
    }
    Buffer b;
    b.w = rw;
    b.h = rh;
    std::size_t first = scale > 1 ? 2 : 1;
    b.w = std::max<std::size_t>((rw + first - 1) / first, 1);
    b.h = std::max<std::size_t>((rh + first - 1) / first, 1);
    b.px.assign(b.w * b.h * 4, 0.0f);
    float share = first == 2 ? 0.25f : 1.0f;
    detail::parallel_rows(b.h, b.w * first * first, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            float* d = b.at(0, y);
            for (std::size_t dy = 0; dy < first; ++dy) {
                std::size_t sy = y * first + dy;
                if (sy >= rh) {
                    break;
                }
                const std::uint8_t* row = img.data + ((ry0 + sy) * W + rx0) * 4;
                for (std::size_t x = 0; x < rw; ++x) {
                    float* q = d + (x / first) * 4;
                    const std::uint8_t* p = row + x * 4;
                    for (int c = 0; c < 4; ++c) {
                        q[c] += p[order[c]] * share;
                    }
                }
            }
        }
    });
    for (std::size_t s = first; s < scale; s *= 2) {
        b = halve(b);
    }
    auto k = kernel(sigma);
    convolve(b, k, true);
    convolve(b, k, false);
    if (scale == 1) {
        detail::parallel_rows(rh, rw, [&](std::size_t y0, std::size_t y1) {
            for (std::size_t y = y0; y < y1; ++y) {
                std::uint8_t* row = img.data + ((ry0 + y) * W + rx0) * 4;
                for (std::size_t x = 0; x < rw; ++x) {
                    const float* v = b.at(x, y);
                    std::uint8_t* p = row + x * 4;
                    std::uint8_t a = blur_byte(std::max(v[3], 0.0f), 255);
                    p[img.alpha] = a;
                    p[img.red] = blur_byte(std::max(v[0], 0.0f), a);
                    p[img.green] = blur_byte(std::max(v[1], 0.0f), a);
                    p[img.blue] = blur_byte(std::max(v[2], 0.0f), a);
                }
            }
        });
        return;
    }
    // Bilinear scaling back up: a border of zeros around the buffer stands for the samples outside it, and the
    // column weights are worked out once.
    Buffer padded;
    padded.w = b.w + 2;
    padded.h = b.h + 2;
    padded.px.assign(padded.w * padded.h * 4, 0.0f);
    for (std::size_t y = 0; y < b.h; ++y) {
        std::copy(b.at(0, y), b.at(0, y) + b.w * 4, padded.at(1, y + 1));
    }
    std::vector<std::size_t> col(rw);
    std::vector<float> colf(rw);
    for (std::size_t x = 0; x < rw; ++x) {
        float sx = (static_cast<float>(x) + 0.5f) / static_cast<float>(scale) - 0.5f;
        float fl = std::floor(sx);
        col[x] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fl) + 1);  // +1: the border
        colf[x] = sx - fl;
    }
    detail::parallel_rows(rh, rw, [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            float sy = (static_cast<float>(y) + 0.5f) / static_cast<float>(scale) - 0.5f;
            float fl = std::floor(sy);
            float fy = sy - fl;
            std::size_t iy = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fl) + 1);
            const float* top_row = padded.at(0, iy);
            const float* low_row = padded.at(0, iy + 1);
            std::uint8_t* row = img.data + ((ry0 + y) * W + rx0) * 4;
            for (std::size_t x = 0; x < rw; ++x) {
                const float* t0 = top_row + col[x] * 4;
                const float* l0 = low_row + col[x] * 4;
                float fx = colf[x];
                float v[4];
                for (int c = 0; c < 4; ++c) {
                    float tm = t0[c] + (t0[c + 4] - t0[c]) * fx;
                    float lm = l0[c] + (l0[c + 4] - l0[c]) * fx;
                    v[c] = tm + (lm - tm) * fy;
                }
                std::uint8_t* p = row + x * 4;
                std::uint8_t a = blur_byte(std::max(v[3], 0.0f), 255);
                p[img.alpha] = a;
                p[img.red] = blur_byte(std::max(v[0], 0.0f), a);
                p[img.green] = blur_byte(std::max(v[1], 0.0f), a);
                p[img.blue] = blur_byte(std::max(v[2], 0.0f), a);
            }
        }
    });
}

void apply_filters(const Pixels& img, std::span<const FilterOp> filters) {
    for (const FilterOp& f : filters) {
        if (const auto* b = std::get_if<Blur>(&f)) {
            blur(img, b->sigma);
        } else if (const auto* br = std::get_if<Brightness>(&f)) {
            float v = br->factor;
            const float m[3][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}};
            color_offset(img, m, 0);
        } else if (const auto* ct = std::get_if<Contrast>(&f)) {
            float v = ct->factor;
            const float m[3][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}};
            color_offset(img, m, 0.5f - 0.5f * v);
        } else if (const auto* g = std::get_if<Grayscale>(&f)) {
            float a = 1 - g->amount;
            const float m[3][3] = {{0.2126f + 0.7874f * a, 0.7152f - 0.7152f * a, 0.0722f - 0.0722f * a},
                                   {0.2126f - 0.2126f * a, 0.7152f + 0.2848f * a, 0.0722f - 0.0722f * a},
                                   {0.2126f - 0.2126f * a, 0.7152f - 0.7152f * a, 0.0722f + 0.9278f * a}};
            color_offset(img, m, 0);
        } else if (const auto* s = std::get_if<Sepia>(&f)) {
            float a = 1 - s->amount;
            const float m[3][3] = {{0.393f + 0.607f * a, 0.769f - 0.769f * a, 0.189f - 0.189f * a},
                                   {0.349f - 0.349f * a, 0.686f + 0.314f * a, 0.168f - 0.168f * a},
                                   {0.272f - 0.272f * a, 0.534f - 0.534f * a, 0.131f + 0.869f * a}};
            color_offset(img, m, 0);
        } else if (const auto* h = std::get_if<HueRotate>(&f)) {
            float t = h->degrees * std::numbers::pi_v<float> / 180;
            float c = std::cos(t), s = std::sin(t);
            const float m[3][3] = {
                {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f},
                {0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f},
                {0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f}};
            color_offset(img, m, 0);
        }
    }
}

}  // namespace kavro_text::canvas::filter
