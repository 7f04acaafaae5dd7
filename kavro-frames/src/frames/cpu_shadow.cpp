// The frame under a zoomed or framed recording, or a picture fitted in the frame, drawn on the CPU: its ground (the
// blurred copy of a fitted clip too), and the drop shadow the recording casts over it, worked out in the steps the
// renderer takes (the shape drawn in a margin, halved, blurred, scaled back and laid), each step kept in bytes as the
// renderer's 8-bit targets keep it. While a zoom moves, the shadow moves with the recording at every frame: on the
// software GPU the renderer took about a quarter of a second for each.
#include "kavro_core/buffers.h"
#include "kavro_render/gpu/ground.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/screen.h"

#include "by_rows.h"
#include "cpu_parts.h"
#include "sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

// Pixels [x0, x1) × [y0, y1) of the frame a layer hides whole: what lies under them never shows.
struct Hidden {
    std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    [[nodiscard]] bool row(std::size_t y) const { return y >= y0 && y < y1 && x0 < x1; }
};

// The pixels a layer placed plainly covers whole: its kept rectangle within its picture, less the reach of its rounded
// corners and a pixel of its edges' softening.
Hidden hidden_by(const plan::Layer& l, std::uint32_t w, std::uint32_t h) {
    const double radius = std::max(0.0, kavro_render::screen::corner_radius(l));
    const double reach = std::min(radius, std::min(l.kept.w, l.kept.h) / 2) + 2;
    const rects::Rect shown = shown_part(l);
    const double x0 = shown.x + reach, y0 = shown.y + reach;
    const double x1 = shown.x + shown.w - reach, y1 = shown.y + shown.h - reach;
    const auto within = [](double v, std::uint32_t most) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(most)));
    };
    Hidden out{within(std::ceil(x0), w), within(std::floor(x1), w), within(std::ceil(y0), h),
               within(std::floor(y1), h)};
    if (out.x0 >= out.x1 || out.y0 >= out.y1) return {};
    return out;
}

// One channel of a target: the shadow is black, and only its alpha is worked.
struct Plane {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> a;
    [[nodiscard]] std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return a[std::size_t{y} * w + x]; }
};

// To the nearest byte, halves up: within [0, 255] that is `lround`'s, without its call at every pixel.
std::uint8_t unorm(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

// The layer's cover of the pixel centred at (px, py) in frame pixels: its picture's edges and its rounded kept part.
double cover_at(const plan::Layer& l, double radius, double px, double py) {
    const double kept = radius > 0 ? rounded_cover(l.kept, radius, {px, py}) : inside(l.kept, px, py);
    return kept > 0 ? kept * inside(l.picture, px, py) : 0;
}

// The shape the shadow is cast from, at `alpha`, moved by the margin and the shadow's offset into a target `w` × `h`.
// A row's pixels well inside the shape all take the cover of the first of them: only those near its edges are worked.
Plane shape(const plan::Layer& l, double alpha, const kavro_render::gpu::ShadowSpread& s, std::uint32_t w,
            std::uint32_t h) {
    Plane out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, 0)};
    const double radius = std::max(0.0, kavro_render::screen::corner_radius(l));
    const double rr = std::min(radius, std::min(l.kept.w, l.kept.h) / 2);
    const double ox = s.margin + s.dx, oy = s.margin + s.dy;
    const double left = std::max(l.kept.x, l.picture.x),
                 right = std::min(l.kept.x + l.kept.w, l.picture.x + l.picture.w);
    const double inner_left = std::max(l.kept.x + 2 * rr + 1, l.picture.x + 1);
    const double inner_right = std::min(l.kept.x + l.kept.w - 2 * rr - 1, l.picture.x + l.picture.w - 1);
    // Target columns [from, to) may be covered at all; [inner_from, inner_to) lie well inside.
    const auto column = [&](double frame_x) {
        return static_cast<std::int64_t>(std::clamp(std::floor(frame_x + ox), 0.0, static_cast<double>(w)));
    };
    const std::int64_t from = column(left - 1), to = column(right + 2);
    const std::int64_t inner_from = std::max(from, column(inner_left + 1));
    const std::int64_t inner_to = std::min(to, std::max(inner_from, column(inner_right - 1)));
    by_rows(h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const double py = static_cast<double>(y) + 0.5 - oy;
            if (py < l.kept.y - 1 || py > l.kept.y + l.kept.h + 1) continue;
            std::uint8_t* row = out.a.data() + y * w;
            const auto value = [&](std::int64_t x) {
                return unorm(255 * alpha * cover_at(l, radius, static_cast<double>(x) + 0.5 - ox, py));
            };
            for (std::int64_t x = from; x < to; ++x) {
                if (x == inner_from && inner_to > inner_from) {
                    std::fill(row + inner_from, row + inner_to, value(inner_from));
                    x = inner_to - 1;
                    continue;
                }
                row[x] = value(x);
            }
        }
    });
    return out;
}

// `from` drawn into a `w` × `h` target with its whole texture spread over [0, ew) × [0, eh), bilinear: a halving of
// the blur, or the blurred picture scaled back (then only the target's part from (ox, oy) on).
// Pixels `hidden` are left clear.
Plane drawn_into(const Plane& from, std::uint32_t w, std::uint32_t h, double ew, double eh, std::uint32_t ox = 0,
                 std::uint32_t oy = 0, const Hidden& hidden = {}) {
    Plane out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
    const Sampling s{rects::Rect{0, 0, ew, eh}, w, h, ox, oy};
    const Taps cols = columns(s, from.w), lines = rows(s, from.h);
    by_rows(h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const std::uint8_t* top = from.a.data() + std::size_t{lines.a[y]} * from.w;
            const std::uint8_t* bottom = from.a.data() + std::size_t{lines.b[y]} * from.w;
            const double fy = lines.f[y];
            const bool row_whole = lines.cover[y] == 1;
            const bool hides = hidden.row(y);
            for (std::uint32_t x = 0; x < w; ++x) {
                if (hides && x == hidden.x0) {
                    std::fill(out.a.begin() + static_cast<std::ptrdiff_t>(y * w + x),
                              out.a.begin() + static_cast<std::ptrdiff_t>(y * w + hidden.x1), 0);
                    x = hidden.x1 - 1;
                    continue;
                }
                const std::uint8_t t0 = top[cols.a[x]];
                // Read whole, without a branch for each texel: near a shadow's edges which of them differs changes
                // from pixel to pixel.
                const bool equal =
                    (static_cast<int>(top[cols.b[x]] == t0) & static_cast<int>(bottom[cols.a[x]] == t0) &
                     static_cast<int>(bottom[cols.b[x]] == t0) & static_cast<int>(cols.cover[x] == 1)) != 0;
                if (row_whole && equal) {
                    // Four equal texels, wholly covered (most of a shadow: clear, or as dark as it gets): the sample
                    // is the texel.
                    out.a[y * w + x] = t0;
                    continue;
                }
                const double fx = cols.f[x];
                const double t = top[cols.a[x]] + (top[cols.b[x]] - top[cols.a[x]]) * fx;
                const double b = bottom[cols.a[x]] + (bottom[cols.b[x]] - bottom[cols.a[x]]) * fx;
                out.a[y * w + x] = unorm((t + (b - t) * fy) * cols.cover[x] * lines.cover[y]);
            }
        }
    });
    return out;
}

// One axis of the renderer's Gaussian: 3 deviations of taps each side, pixels past the edge transparent.
Plane blurred(const Plane& from, bool along_x, double sigma) {
    const auto s = static_cast<float>(sigma);
    const int n = static_cast<int>(std::min(std::ceil(3.0f * s), 4096.0f));
    std::vector<double> weight(static_cast<std::size_t>(2 * n + 1));
    double total = 0;
    for (int k = -n; k <= n; ++k) {
        weight[static_cast<std::size_t>(k + n)] = std::exp(-static_cast<float>(k * k) / (2.0f * s * s));
        total += weight[static_cast<std::size_t>(k + n)];
    }
    Plane out{from.w, from.h, std::vector<std::uint8_t>(from.a.size())};
    const auto w = static_cast<std::int64_t>(from.w), h = static_cast<std::int64_t>(from.h);
    const auto index = [&](std::int64_t y, std::int64_t x, std::int64_t k) {
        return along_x ? static_cast<std::size_t>(y * w + x + k) : static_cast<std::size_t>((y + k) * w + x);
    };
    // Where the run of equal values along the axis that holds each pixel ends (its last pixel): a pixel whose taps
    // all lie in one run, within the picture, is that value (the weights sum to the total). Most of a shadow is such
    // runs, clear or as dark as it gets; only its edges are summed.
    const std::int64_t size = along_x ? w : h, lines = along_x ? h : w;
    std::vector<std::int32_t> run_end(from.a.size());
    by_rows(static_cast<std::size_t>(lines), [&](std::size_t first, std::size_t end) {
        if (!along_x) {
            // Down the columns [first, end), a row at a time from the last: each row's ends are the row below's
            // where the two rows are equal, read along the rows as they lie in memory.
            const auto x0 = static_cast<std::int64_t>(first), x1 = static_cast<std::int64_t>(end);
            for (std::int64_t x = x0; x < x1; ++x)
                run_end[static_cast<std::size_t>((h - 1) * w + x)] = static_cast<std::int32_t>(h - 1);
            for (std::int64_t y = h - 2; y >= 0; --y) {
                const std::uint8_t* row = from.a.data() + y * w;
                const std::int32_t* below = run_end.data() + (y + 1) * w;
                std::int32_t* ends = run_end.data() + y * w;
                for (std::int64_t x = x0; x < x1; ++x)
                    ends[x] = row[x] == row[x + w] ? below[x] : static_cast<std::int32_t>(y);
            }
            return;
        }
        for (auto line = static_cast<std::int64_t>(first); line < static_cast<std::int64_t>(end); ++line) {
            std::int64_t last = size - 1;
            for (std::int64_t at = size - 1; at >= 0; --at) {
                const std::size_t i = index(line, at, 0);
                if (at < size - 1 && from.a[i] != from.a[index(line, at + 1, 0)]) last = at;
                run_end[i] = static_cast<std::int32_t>(last);
            }
        }
    });
    by_rows(from.h, [&](std::size_t first, std::size_t end) {
        for (auto y = static_cast<std::int64_t>(first); y < static_cast<std::int64_t>(end); ++y) {
            for (std::int64_t x = 0; x < w; ++x) {
                const std::int64_t at = along_x ? x : y;
                if (at - n >= 0 && at + n < size) {
                    const std::size_t i = index(y, x, -n);
                    if (run_end[i] >= at + n) {
                        out.a[index(y, x, 0)] = from.a[i];
                        continue;
                    }
                }
                const std::int64_t lo = std::max<std::int64_t>(-n, -at), hi = std::min<std::int64_t>(n, size - 1 - at);
                double sum = 0;
                for (std::int64_t k = lo; k <= hi; ++k)
                    sum += from.a[index(y, x, k)] * weight[static_cast<std::size_t>(k + n)];
                out.a[index(y, x, 0)] = unorm(sum / total);
            }
        }
    });
    return out;
}

// The shadow's alpha over a `w` × `h` frame, as the renderer casts it.
Plane shadow_alpha(const plan::Layer& l, const kavro_core::style::Shadow& shadow, std::uint32_t w, std::uint32_t h,
                   const Hidden& hidden) {
    const auto spread = kavro_render::gpu::shadow_spread(shadow, w, h);
    const std::uint32_t m = spread.margin, tw = w + 2 * m, th = h + 2 * m;
    Plane a = shape(l, shadow.alpha / 100 * l.opacity, spread, tw, th);
    if (spread.sigma > 0.01) {
        const int halvings = kavro_render::gpu::blur_halvings(spread.sigma);
        if (halvings == 0) {
            a = blurred(blurred(a, true, spread.sigma), false, spread.sigma);
        } else {
            double ew = tw, eh = th;  // the picture's extent in the level it is halved from
            for (int i = 0; i < halvings; ++i) {
                ew /= 2;
                eh /= 2;
                a = drawn_into(a, std::max(1u, static_cast<std::uint32_t>(std::ceil(ew))),
                               std::max(1u, static_cast<std::uint32_t>(std::ceil(eh))), ew, eh);
            }
            const double reduced = spread.sigma / std::ldexp(1.0, halvings);
            a = blurred(blurred(a, true, reduced), false, reduced);
            const double scale = std::ldexp(1.0, halvings);
            // Scaled back over the target, of which only the frame's part is laid.
            return drawn_into(a, w, h, a.w * scale, a.h * scale, m, m, hidden);
        }
    }
    Plane out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
    for (std::uint32_t y = 0; y < h; ++y)
        std::copy_n(a.a.data() + std::size_t{y + m} * tw + m, w, out.a.data() + std::size_t{y} * w);
    return out;
}

// A shadow the CPU casts: black, from a layer placed plainly, with no shadow of a mask.
const kavro_core::style::Shadow* cpu_shadow(const plan::Layer& l, double w, double h) {
    if (!l.shadow_only || !l.style || !l.style->shadow || !kavro_render::screen::placed_plainly(l, w, h))
        return nullptr;
    if (l.style->mask_shadow && l.style->mask_shadow->alpha > 0) return nullptr;
    const auto& s = *l.style->shadow;
    return s.rgb == std::array<double, 3>{0, 0, 0} && s.alpha > 0 && s.alpha <= 100 ? &s : nullptr;
}

// The channels of a premultiplied RGBA picture apart, and back together.
std::array<Plane, 4> channels_of(const Pixels& rgba) {
    std::array<Plane, 4> out;
    const std::size_t n = std::size_t{rgba.width} * rgba.height;
    for (std::size_t c = 0; c < 4; ++c) {
        out[c] = Plane{rgba.width, rgba.height, std::vector<std::uint8_t>(n)};
        for (std::size_t i = 0; i < n; ++i) out[c].a[i] = (*rgba.bytes)[i * 4 + c];
    }
    return out;
}

Pixels picture_of(const std::array<Plane, 4>& channels) {
    const std::size_t n = std::size_t{channels[0].w} * channels[0].h;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(n * 4);
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < n; ++i) (*bytes)[i * 4 + c] = channels[c].a[i];
    return Pixels{Pixels::Format::Rgba, std::move(bytes), channels[0].w, channels[0].h, std::nullopt};
}

// A layer that lays a picture over the whole of its `w` × `h` target into the rectangle `at`.
plan::Layer filling(const kavro_render::gpu::Rect4& at, double w, double h) {
    plan::Layer l;
    l.box_w = w;
    l.box_h = h;
    l.picture = rects::Rect{at[0], at[1], at[2], at[3]};
    l.kept = rects::Rect{0, 0, w, h};
    return l;
}

// The blurred copy of a cut's own picture (`picture`, opaque RGBA) that the renderer lays around it in a `w` × `h`
// frame, in its steps, each kept in bytes as its 8-bit targets keep them: the picture scaled to cover a small target
// from its levels, blurred across and down (pixels past the target's edge clear), the blurred copy scaled back over
// the frame and darkened by the black the ground lays over it.
std::optional<Pixels> blurred_ground(const Pixels& picture, int level, std::uint32_t w, std::uint32_t h) {
    if (picture.format != Pixels::Format::Rgba || !picture.bytes || picture.origin) return std::nullopt;
    const auto g = kavro_render::gpu::blur_ground(w, h, level);
    const auto bw = static_cast<std::uint32_t>(g.blur_w), bh = static_cast<std::uint32_t>(g.blur_h);
    const auto small = zoom_into_frame(
        picture, filling(kavro_render::gpu::cover_fit(picture.width, picture.height, bw, bh), bw, bh), bw, bh);
    if (!small) return std::nullopt;
    auto channels = channels_of(*small);
    for (auto& c : channels) c = blurred(blurred(c, true, g.radius), false, g.radius);
    auto ground = zoom_into_frame(picture_of(channels), filling(g.placed, w, h), w, h);
    if (!ground) return std::nullopt;
    auto bytes = kavro_core::buffers::pictures().take(std::size_t{w} * h * 4);
    const std::uint8_t* from = ground->bytes->data();
    const double keep = 1 - g.darkening / 255.0;
    by_rows(h, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first * w * 4; i < end * w * 4; i += 4) {
            for (std::size_t c = 0; c < 3; ++c) bytes[i + c] = unorm(from[i + c] * keep);
            bytes[i + 3] = 255;
        }
    });
    return Pixels{Pixels::Format::Rgba, kavro_core::buffers::pictures().share(std::move(bytes)), w, h, std::nullopt};
}

// The ground of `under` as the renderer draws it, when it is black, a colour, the blurred copy of the cut's own
// picture, or a backdrop's picture at the frame's size.
std::optional<Pixels> ground_of(const plan::FramePlan& under, const std::map<std::string, Pixels>& by_key) {
    const std::uint32_t w = under.width, h = under.height;
    if (const auto* blur = std::get_if<plan::GroundBlur>(&under.ground)) {
        const auto pic = by_key.find(blur->source.key());
        return pic == by_key.end() ? std::nullopt : blurred_ground(pic->second, blur->level, w, h);
    }
    // Black is the colour of a frame's ground where the project sets none.
    const auto* colour = std::get_if<plan::GroundColor>(&under.ground);
    if (colour != nullptr || std::holds_alternative<plan::GroundBlack>(under.ground)) {
        const plan::GroundColor c = colour != nullptr ? *colour : plan::GroundColor{};
        auto bytes = kavro_core::buffers::pictures().take(std::size_t{w} * h * 4);
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = c.r;
            bytes[i + 1] = c.g;
            bytes[i + 2] = c.b;
            bytes[i + 3] = 255;
        }
        return Pixels{Pixels::Format::Rgba, kavro_core::buffers::pictures().share(std::move(bytes)), w, h,
                      std::nullopt};
    }
    const auto* image = std::get_if<plan::GroundImage>(&under.ground);
    const auto* live = image ? std::get_if<plan::LiveSource>(&image->source.v) : nullptr;
    if (live == nullptr || !live->draw || live->draw->what.kind != kavro_render::live::LiveKind::Backdrop)
        return std::nullopt;
    const auto pic = by_key.find(image->source.key());
    if (pic == by_key.end()) return std::nullopt;
    // The renderer copies that opaque picture texel for pixel: the ground is the picture as it is.
    const Pixels& ground = pic->second;
    const bool at_frame = !ground.origin || *ground.origin == std::array<std::int32_t, 2>{0, 0};
    if (ground.format != Pixels::Format::Rgba || !ground.bytes || ground.width != w || ground.height != h ||
        !at_frame || ground.bytes->size() < std::size_t{w} * h * 4)
        return std::nullopt;
    return ground;
}

}  // namespace

std::optional<Pixels> cpu_under(const plan::FramePlan& under, const std::map<std::string, Pixels>& by_key) {
    if (!under.top.empty() || under.transition || !under.all_looks.empty() || !under.main_looks.empty() ||
        under.layers.size() > 1 || under.width == 0 || under.height == 0)
        return std::nullopt;
    const kavro_core::style::Shadow* shadow = nullptr;
    if (!under.layers.empty() && !(shadow = cpu_shadow(under.layers.front(), under.width, under.height)))
        return std::nullopt;
    auto ground = ground_of(under, by_key);
    if (!ground || !shadow) return ground;
    const std::uint32_t w = under.width, h = under.height;
    // The recording hides what lies under most of it: there the ground is left as it is, unshadowed, and the shadow
    // is not worked out.
    const Hidden hidden = hidden_by(under.layers.front(), w, h);
    const Plane alpha = shadow_alpha(under.layers.front(), *shadow, w, h, hidden);
    auto bytes = kavro_core::buffers::pictures().take(std::size_t{w} * h * 4);
    const std::uint8_t* g = ground->bytes->data();
    by_rows(h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const bool hides = hidden.row(y);
            for (std::size_t x = 0, i = y * w; x < w; ++x, ++i) {
                if (hides && x == hidden.x0) {
                    std::memcpy(bytes.data() + i * 4, g + i * 4, std::size_t{hidden.x1 - hidden.x0} * 4);
                    x = hidden.x1 - 1;
                    i = y * w + x;
                    continue;
                }
                // Black at its alpha over the ground, as the renderer blends it.
                const unsigned keep = 255u - alpha.a[i];
                for (std::size_t c = 0; c < 3; ++c)
                    bytes[i * 4 + c] = static_cast<std::uint8_t>((g[i * 4 + c] * keep + 127) / 255);
                bytes[i * 4 + 3] = 255;
            }
        }
    });
    return Pixels{Pixels::Format::Rgba, kavro_core::buffers::pictures().share(std::move(bytes)), w, h, std::nullopt};
}

}  // namespace kavro_render::frames
