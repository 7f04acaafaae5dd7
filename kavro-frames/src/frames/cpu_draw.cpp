#include "kavro_render/frames/cpu_draw.h"

#include "kavro_core/buffers.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_render/bitmap.h"
#include "kavro_render/frames/cpu_effect.h"
#include "kavro_render/frames/cpu_grade.h"
#include "kavro_render/lab/cross_fade.h"
#include "kavro_render/screen.h"

#include "by_rows.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include <cmath>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

bool is_black(const std::optional<plan::Ground>& g) { return !g || std::holds_alternative<plan::GroundBlack>(*g); }

// A picture drawn on the CPU already placed in the frame (a caption page), laid plainly over what is below: the
// renderer does nothing else with such a layer.
bool placed_on_top(const plan::Layer& l) {
    return std::holds_alternative<plan::LiveSource>(l.source.v) && !l.samples && l.opacity == 1 &&
           l.blend == kavro_core::looks::Blend::Normal;
}

// A layer of the frame that shows such a picture as it was drawn, texel for pixel (a recording's pointer and keys):
// laid over the planes, it is what the renderer would draw.
bool laid_as_drawn(const plan::Layer& l, double w, double h) {
    const rects::Rect frame{0, 0, w, h};
    return placed_on_top(l) && l.box_w == w && l.box_h == h && l.centre == plan::Pair{w / 2, h / 2} &&
           l.scale == plan::Pair{1, 1} && l.rotation == 0 && l.picture == frame && l.kept == frame && !l.flip.first &&
           !l.flip.second && !l.mask && !l.underlay && !l.inner && !l.look && !l.pose && !l.style;
}

// The least scale at which the renderer samples a picture laid scaled from its full size alone, without mip levels.
constexpr double LEAST_UNMIPPED = 0.75;

// A live picture drawn in a frame of its own (a device drawn once for a moving zoom), laid plainly over the frame
// scaled into the layer's picture rectangle, no smaller than the renderer samples at its full size: laid over what
// is below by bilinear samples as the renderer takes them, it is what the renderer would draw.
bool laid_scaled(const plan::Layer& l, double w, double h) {
    const rects::Rect frame{0, 0, w, h};
    const auto* live = std::get_if<plan::LiveSource>(&l.source.v);
    if (live == nullptr || !live->draw || !placed_on_top(l)) return false;
    const auto [fw, fh] = live->draw->frame;
    if (fw == 0 || fh == 0 || (fw == w && fh == h)) return false;
    return l.box_w == w && l.box_h == h && l.centre == plan::Pair{w / 2, h / 2} && l.scale == plan::Pair{1, 1} &&
           l.rotation == 0 && l.kept == frame && l.picture.w >= LEAST_UNMIPPED * fw &&
           l.picture.h >= LEAST_UNMIPPED * fh && !l.flip.first && !l.flip.second && !l.mask && !l.underlay &&
           !l.inner && !l.look && !l.pose && !l.style;
}

// The frame's whole-frame passes as CPU effects, in order; none when one of them is not an engine effect the CPU
// draws.
std::optional<std::vector<CpuEffect>> cpu_effects(const plan::FramePlan& p) {
    std::vector<CpuEffect> out;
    for (const auto& pass : p.all_looks) {
        const auto* draw = std::get_if<effects::QmDraw>(&pass);
        auto effect = draw != nullptr ? CpuEffect::of(*draw, p.width, p.height) : std::nullopt;
        if (!effect) return std::nullopt;
        out.push_back(std::move(*effect));
    }
    return out;
}

std::vector<std::uint8_t> black(Pixels::Format format, std::uint32_t w, std::uint32_t h,
                                const kavro_media::yuv::Space& space) {
    if (format == Pixels::Format::Yuv420) {
        std::vector<std::uint8_t> out(sources::yuv420_bytes(w, h), 128);
        const float luma = kavro_media::yuv::Conversion(space).to_codes(0, 0, 0)[0];
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::size_t{w} * h),
                  static_cast<std::uint8_t>(std::lround(luma)));
        return out;
    }
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

// A straight-alpha RGBA picture over black, opaque.
std::vector<std::uint8_t> over_black(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out(rgba);
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>((out[i + c] * a + 127) / 255);
        out[i + 3] = 255;
    }
    return out;
}

// Lays a straight-alpha picture over the opaque RGBA frame at its origin, "over" with rounding to the nearest
// value as the renderer's blend does; what lies outside the frame is cut off.
void lay_over(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, const Pixels& top) {
    const auto& src = *top.bytes;
    const std::int64_t x0 = top.origin ? (*top.origin)[0] : 0, y0 = top.origin ? (*top.origin)[1] : 0;
    const std::int64_t from_x = std::max<std::int64_t>(0, -x0), to_x = std::min<std::int64_t>(top.width, w - x0);
    const std::int64_t from_y = std::max<std::int64_t>(0, -y0), to_y = std::min<std::int64_t>(top.height, h - y0);
    for (std::int64_t y = from_y; y < to_y; ++y) {
        const std::uint8_t* s = &src[(static_cast<std::size_t>(y) * top.width + static_cast<std::size_t>(from_x)) * 4];
        std::uint8_t* d = &frame[(static_cast<std::size_t>(y + y0) * w + static_cast<std::size_t>(x0 + from_x)) * 4];
        for (std::int64_t x = from_x; x < to_x; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            if (a == 0) continue;
            if (a == 255) {
                std::copy(s, s + 3, d);
                continue;
            }
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        }
    }
}

// a + (b − a) · p in 1/256 steps, rounded; the alpha bytes of RGBA stay opaque.
void mix_into(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p) {
    const auto wb = static_cast<unsigned>(std::lround(std::clamp(p, 0.0, 1.0) * 256)), wa = 256 - wb;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 128) >> 8);
}

// `mix_into` of two pictures left as they are, into a recycled buffer: no copy of the first picture to mix into.
std::vector<std::uint8_t> mixed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p) {
    const auto wb = static_cast<unsigned>(std::lround(std::clamp(p, 0.0, 1.0) * 256)), wa = 256 - wb;
    std::vector<std::uint8_t> out = kavro_core::buffers::pictures().take(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 128) >> 8);
    return out;
}

// A picture's bytes copied into a recycled buffer: a frame drawn over a copy of the decoded picture takes no fresh
// memory (its pages cleared and faulted in on every frame).
std::vector<std::uint8_t> copy_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out = kavro_core::buffers::pictures().take(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// The engine grade of a layer whose look is that grade alone and reads nothing but each pixel's colour: the CPU
// grades such a picture as the renderer would.
const effects::Packed* cpu_grade(const plan::Layer& l) {
    if (!l.look || !plan::engine_only(*l.look) || !l.look->qm->packed) return nullptr;
    return kavro_qm::grade::pack::colour_only(*l.look->qm->packed) ? l.look->qm->packed.get() : nullptr;
}

// The LUT filter of a layer whose look is that filter alone, everything else in it neutral.
const colour::lut::ActiveLut* cpu_lut(const plan::Layer& l) {
    if (!l.look || !l.look->lut || !l.look->lut->lut) return nullptr;
    plan::LayerLook only;
    only.lut = l.look->lut;
    return *l.look == only ? &*l.look->lut : nullptr;
}

// Whether the CPU draws a layer's look: none, a colour-only engine grade or a LUT filter.
bool cpu_look(const plan::Layer& l) { return !l.look || cpu_grade(l) != nullptr || cpu_lut(l) != nullptr; }

// The table the CPU grades a layer's picture with; none for a layer without a look.
std::shared_ptr<const CodeGrade> grade_table(const plan::Layer& l, Pixels::Format format,
                                             const kavro_media::yuv::Space& space) {
    if (const auto* grade = cpu_grade(l)) return CodeGrade::of(*grade, format, space);
    if (const auto* lut = cpu_lut(l)) return CodeGrade::of(*lut, format, space);
    return nullptr;
}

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

// A mask's cover of each pixel and the mean cover of each 2 × 2 block.
struct Cover {
    std::vector<float> pixels, blocks;
};

// A mask's cover, kept for the frames after: a mask that does not move is worked out once.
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

// a + (b − a) · p · the cover of each pixel, as the dissolve lays an incoming side its mask keeps only in part over
// the outgoing one: in 4:2:0 a block's chroma by its pixels' mean cover. The alpha bytes of RGBA stay opaque.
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

// An opaque picture kept by a cover, over black: each colour (counted from the codes of black, in 4:2:0) times the
// cover, the chroma of a block times its pixels' mean cover. Rows are worked on a few threads.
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
    by_rows(ch, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = 2 * first * width; i < std::min(2 * end * width, pixels); ++i)
            bytes[i] = code_byte(black[0] + (bytes[i] - black[0]) * cover.pixels[i]);
        for (std::size_t c = first * cw; c < end * cw; ++c) {
            u[c] = code_byte(black[1] + (u[c] - black[1]) * cover.blocks[c]);
            v[c] = code_byte(black[2] + (v[c] - black[2]) * cover.blocks[c]);
        }
    });
}

// A plain full-frame picture, or one under its own colour-only engine grade. A picture larger than the frame (the
// player's frame is smaller than its clips) comes from the frame sources at the frame's size; one that comes at
// any other size is drawn by the GPU (`fetch_cpu`).
bool cpu_layer(const plan::Layer& l, double w, double h) {
    if (!cpu_look(l)) return false;
    plan::Layer bare = l;
    bare.look.reset();
    bare.mask.reset();
    if (bare.size.first >= w && bare.size.second >= h) bare.size = {w, h};
    return plan::plain_full_frame(bare, w, h);
}

// A transition that mixes its two sides evenly over the frame by its progress: the built-in dissolve, or a library
// program that is nothing but that mix.
bool cross_fades(const plan::TransitionPlan& t) {
    if (std::holds_alternative<plan::MixClassic>(t.mix)) return t.kind == "dissolve";
    const auto* lab = std::get_if<plan::MixLab>(&t.mix);
    return lab != nullptr && lab->imp && kavro_render::lab::is_cross_fade(*lab->imp);
}

// The pictures of the frame below its top layers, in drawing order; none when they are not CPU-drawable.
std::optional<std::vector<const plan::Source*>> base_sources(const plan::FramePlan& p, double w, double h) {
    std::vector<const plan::Source*> out;
    if (p.transition) {
        const auto& t = *p.transition;
        if (!p.layers.empty() || !cross_fades(t) || !is_black(t.from.ground) || !is_black(t.to.ground))
            return std::nullopt;
        for (const auto* side : {&t.from, &t.to}) {
            if (!side->layer) continue;
            if (!cpu_layer(*side->layer, w, h)) return std::nullopt;
            // A masked incoming side on no ground of its own lets the outgoing side show whole where the mask leaves
            // it clear: the dissolve is then drawn pixel by pixel (`mix_covered`); a library program's mix is not.
            if (side == &t.to && side->layer->mask && !side->ground && !std::holds_alternative<plan::MixClassic>(t.mix))
                return std::nullopt;
            out.push_back(&side->layer->source);
        }
        return out;
    }
    if (p.layers.size() > 1) return std::nullopt;
    if (p.layers.size() == 1) {
        if (!cpu_layer(p.layers.front(), w, h)) return std::nullopt;
        out.push_back(&p.layers.front().source);
    }
    return out;
}

constexpr std::size_t SATURATION = *colour::adjust::index("saturation");

// A whole-frame look the CPU draws over the laid frame: nothing but a change of saturation, each colour drawn towards
// its luma or away from it as the look pass draws it.
std::optional<float> cpu_saturation(const plan::FramePass& pass) {
    const auto* look = std::get_if<plan::LayerLook>(&pass);
    if (look == nullptr) return std::nullopt;
    plan::LayerLook only;
    only.params[SATURATION] = look->params[SATURATION];
    const float s = only.params[SATURATION];
    if (!(*look == only) || !(s >= -1) || !std::isfinite(s)) return std::nullopt;
    return s;
}

// The table of a saturation pass, kept for the frames after.
std::shared_ptr<const CodeGrade> saturation_table(float s, const kavro_media::yuv::Space& space) {
    struct Kept {
        float s;
        kavro_media::yuv::Space space;
        std::shared_ptr<const CodeGrade> table;
    };
    static std::mutex mutex;
    static std::vector<Kept> kept;
    {
        const std::lock_guard lock(mutex);
        for (const auto& k : kept)
            if (k.s == s && k.space == space) return k.table;
    }
    auto table = std::make_shared<const CodeGrade>(
        [s](std::array<float, 3> c) {
            // The pass reads the frame's colours inside the cube, and clips what a raised saturation pushes out.
            for (auto& v : c) v = std::clamp(v, 0.0f, 1.0f);
            const float y = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
            for (auto& v : c) v = std::clamp(y + (v - y) * (1 + s), 0.0f, 1.0f);
            return c;
        },
        Pixels::Format::Yuv420, space);
    const std::lock_guard lock(mutex);
    if (kept.size() == 4) kept.erase(kept.begin());
    kept.push_back(Kept{s, space, table});
    return table;
}

// Whether a layer is laid over what lies below it by "over" alone, without reading it.
bool composites_normally(const plan::Layer& l) {
    return l.blend == kavro_core::looks::Blend::Normal &&
           (!l.samples || l.samples->blend == kavro_core::looks::Blend::Normal);
}

// The fewest rows of `width` pixels (at least `least`) that make a part worth a helper thread's waking. The pointer
// and the keystroke badge (about 120 × 120 and 200 × 150 pixels) are each laid on the calling thread: split, each of
// their two passes a frame woke the row pool's helpers for a few microseconds of work apiece.
std::size_t rows_of_a_part(std::size_t width, std::size_t least) {
    constexpr std::size_t PIXELS_OF_A_PART = 1 << 16;
    return std::max(least, PIXELS_OF_A_PART / std::max<std::size_t>(width, 1));
}

// A rectangle [x0, x1) × [y0, y1) of frame pixels.
struct Area {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The smallest rectangle of the frame holding every pixel a picture covers with some alpha. A picture drawn by the
// GPU is the whole frame and mostly clear: one pass over its alpha spares the blocks it leaves alone.
Area shown_area(const Pixels& top, std::uint32_t w, std::uint32_t h) {
    const std::int64_t ox = top.origin ? (*top.origin)[0] : 0, oy = top.origin ? (*top.origin)[1] : 0;
    const std::int64_t x0 = std::clamp<std::int64_t>(ox, 0, w), x1 = std::clamp<std::int64_t>(ox + top.width, 0, w);
    const std::int64_t y0 = std::clamp<std::int64_t>(oy, 0, h), y1 = std::clamp<std::int64_t>(oy + top.height, 0, h);
    Area out{x1, y1, x0, y0};
    if (y1 <= y0) return out;
    // Rows are read apart from each other, on a few threads, each range's rectangle joined into the whole.
    std::mutex mutex;
    const std::size_t least = rows_of_a_part(static_cast<std::size_t>(x1 - x0), 16);
    by_rows(
        static_cast<std::size_t>(y1 - y0),
        [&](std::size_t first, std::size_t end) {
            Area part{x1, y1, x0, y0};
            for (std::int64_t y = y0 + static_cast<std::int64_t>(first); y < y0 + static_cast<std::int64_t>(end); ++y) {
                const std::uint8_t* alpha =
                    top.bytes->data() + (static_cast<std::size_t>(y - oy) * top.width + (x0 - ox)) * 4 + 3;
                for (std::int64_t x = x0; x < x1; ++x, alpha += 4) {
                    if (*alpha == 0) continue;
                    part.x0 = std::min(part.x0, x);
                    part.x1 = std::max(part.x1, x + 1);
                    part.y0 = std::min(part.y0, y);
                    part.y1 = y + 1;
                }
            }
            if (part.x0 >= part.x1) return;
            const std::lock_guard lock(mutex);
            out.x0 = std::min(out.x0, part.x0);
            out.x1 = std::max(out.x1, part.x1);
            out.y0 = std::min(out.y0, part.y0);
            out.y1 = std::max(out.y1, part.y1);
        },
        least);
    return out;
}

// The three planes of a width × height 4:2:0 frame.
struct PlanesOf {
    PlanesOf(std::uint8_t* bytes, std::uint32_t width, std::uint32_t height)
        : luma(bytes),
          u(bytes + std::size_t{width} * height),
          v(u + ((std::size_t{width} + 1) / 2) * ((std::size_t{height} + 1) / 2)),
          w(width),
          h(height),
          cw((std::size_t{width} + 1) / 2) {}
    std::uint8_t *luma, *u, *v;
    std::int64_t w, h;
    std::size_t cw;
};

// A picture being laid over planes, and how.
struct Laying {
    Laying(const Pixels& picture, const kavro_media::yuv::Space& space, frames::Alpha alpha)
        : top(picture),
          convert(space),
          black(convert.to_codes(0, 0, 0)),
          straight(alpha == frames::Alpha::Straight),
          ox(picture.origin ? (*picture.origin)[0] : 0),
          oy(picture.origin ? (*picture.origin)[1] : 0) {}
    const Pixels& top;
    kavro_media::yuv::Conversion convert;
    std::array<float, 3> black;  // the codes of black
    bool straight;               // colours not yet multiplied by their alpha
    std::int64_t ox, oy;         // the picture's origin in the frame

    // The picture's row over frame row y; null where it covers none of the row.
    [[nodiscard]] const std::uint8_t* row(std::int64_t y) const {
        if (y < oy || y >= oy + top.height) return nullptr;
        return top.bytes->data() + static_cast<std::size_t>(y - oy) * top.width * 4;
    }
    // The pixel of a row (`row`'s) over frame column x, when it covers that pixel with some alpha.
    [[nodiscard]] const std::uint8_t* over(const std::uint8_t* picture_row, std::int64_t x) const {
        if (picture_row == nullptr || x < ox || x >= ox + top.width) return nullptr;
        const std::uint8_t* t = picture_row + static_cast<std::size_t>(x - ox) * 4;
        return t[3] == 0 ? nullptr : t;
    }
};

// Lays the picture over the block of chroma sample (cx, cy), whose luma rows the picture's `rows` lie over: each
// pixel it covers takes it "over" the block's colour, the block's chroma becomes the mean of its pixels', the
// uncovered ones keeping theirs. The conversion is affine and clips nothing, so "over" in R'G'B' levels is "over"
// in codes counted from black: the picture's own codes plus what shows through of those below. A block the
// picture leaves clear keeps its codes.
void lay_block(const PlanesOf& planes, const Laying& laying, std::int64_t cx, std::int64_t cy,
               const std::array<const std::uint8_t*, 2>& rows) {
    const std::size_t c = static_cast<std::size_t>(cy) * planes.cw + static_cast<std::size_t>(cx);
    const float cb = planes.u[c] - laying.black[1], cr = planes.v[c] - laying.black[2];
    float cb_sum = 0, cr_sum = 0;
    int pixels = 0;
    bool touched = false;
    for (std::int64_t y = 2 * cy; y < std::min<std::int64_t>(2 * cy + 2, planes.h); ++y) {
        for (std::int64_t x = 2 * cx; x < std::min<std::int64_t>(2 * cx + 2, planes.w); ++x) {
            ++pixels;
            const std::uint8_t* t = laying.over(rows[static_cast<std::size_t>(y - 2 * cy)], x);
            if (t == nullptr) {
                cb_sum += cb;
                cr_sum += cr;
                continue;
            }
            touched = true;
            std::uint8_t& l = planes.luma[static_cast<std::size_t>(y * planes.w + x)];
            const float a = t[3] / 255.0f, s = laying.straight ? a : 1.0f, keep = 1 - a;
            const auto own = laying.convert.to_codes(t[0] * s, t[1] * s, t[2] * s);
            l = code_byte(own[0] + keep * (l - laying.black[0]));
            cb_sum += own[1] - laying.black[1] + keep * cb;
            cr_sum += own[2] - laying.black[2] + keep * cr;
        }
    }
    if (!touched) return;
    planes.u[c] = code_byte(laying.black[1] + cb_sum / static_cast<float>(pixels));
    planes.v[c] = code_byte(laying.black[2] + cr_sum / static_cast<float>(pixels));
}

}  // namespace

std::optional<std::vector<const plan::Source*>> cpu_sources(const plan::FramePlan& p) {
    const double w = p.width, h = p.height;
    if (!std::holds_alternative<plan::GroundBlack>(p.ground) || !p.main_looks.empty() || !cpu_effects(p) ||
        !std::all_of(p.top.begin(), p.top.end(), placed_on_top))
        return std::nullopt;
    auto out = base_sources(p, w, h);
    if (!out) return std::nullopt;
    for (const auto& l : p.top) out->push_back(&l.source);
    return out;
}

bool zoomed_fill(const plan::Layer& l, double w, double h) {
    const auto* clip = std::get_if<plan::ClipSource>(&l.source.v);
    if (clip == nullptr || (clip->mix && *clip->mix != plan::Mix{}) || l.flip.first || l.flip.second) return false;
    if (l.style &&
        ((l.style->shadow && l.style->shadow->alpha > 0) || (l.style->mask_shadow && l.style->mask_shadow->alpha > 0)))
        return false;
    // Enlarged past the frame along both sides: a picture only scaled to cover a frame of another shape is left to
    // the renderer.
    constexpr double PAST = 1 + 1e-6;
    return kavro_render::screen::fills_frame(l, w, h) && l.picture.w > PAST * w && l.picture.h > PAST * h;
}

bool zoomed_cover(const plan::Layer& l, double w, double h) {
    return zoomed_fill(l, w, h) && kavro_render::screen::covers_frame(l, w, h);
}

namespace {

// How much of the pixel whose centre is `at` a layer placed plainly over the frame keeps of its picture, its kept
// part rounded by `radius`: the renderer's layer shader, where a pixel is one unit of its coordinates.
double rounded_cover(const rects::Rect& kept, double radius, std::pair<double, double> at) {
    const double hw = kept.w / 2, hh = kept.h / 2;
    const double rr = std::min(radius, std::min(hw, hh));
    const double vx = std::abs(at.first - (kept.x + hw)) - hw + rr, vy = std::abs(at.second - (kept.y + hh)) - hh + rr;
    const double dist = std::hypot(std::max(vx, 0.0), std::max(vy, 0.0)) + std::min(std::max(vx, vy), 0.0) - rr;
    return std::clamp(0.5 - dist, 0.0, 1.0);
}

// A straight-alpha RGBA picture laid into the rectangle `at` of the frame, at the point (px, py) in frame pixels, as
// the layer shader takes it: the bilinear sample of its premultiplied texels, its edges held, times the cover of the
// rectangle's edges over the pixel. Premultiplied, in codes.
std::array<double, 4> scaled_sample(const Pixels& pic, const rects::Rect& at, double px, double py) {
    const auto edge = [](double p, double lo, double size) {
        return std::clamp(std::min(p - lo, lo + size - p) + 0.5, 0.0, 1.0);
    };
    const double cover = edge(px, at.x, at.w) * edge(py, at.y, at.h);
    if (!(cover > 0)) return {0, 0, 0, 0};
    const double tx = (px - at.x) / at.w * pic.width - 0.5, ty = (py - at.y) / at.h * pic.height - 0.5;
    const double fx = std::floor(tx), fy = std::floor(ty);
    const double ax = tx - fx, ay = ty - fy;
    const auto clamped = [](double v, std::uint32_t n) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(n) - 1));
    };
    const std::size_t x0 = clamped(fx, pic.width), x1 = clamped(fx + 1, pic.width);
    const std::size_t y0 = clamped(fy, pic.height), y1 = clamped(fy + 1, pic.height);
    const std::uint8_t* bytes = pic.bytes->data();
    // A texel premultiplied as the renderer uploads it.
    const auto texel = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* t = bytes + (y * pic.width + x) * 4;
        const unsigned a = t[3];
        return std::array<double, 4>{double((t[0] * a + 127) / 255), double((t[1] * a + 127) / 255),
                                     double((t[2] * a + 127) / 255), double(a)};
    };
    const auto t00 = texel(x0, y0), t10 = texel(x1, y0), t01 = texel(x0, y1), t11 = texel(x1, y1);
    std::array<double, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        const double top = t00[k] + (t10[k] - t00[k]) * ax, bottom = t01[k] + (t11[k] - t01[k]) * ax;
        out[k] = (top + (bottom - top) * ay) * cover;
    }
    return out;
}

}  // namespace

void lay_over_frame(std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h, const Pixels& top) {
    if (top.format == Pixels::Format::Rgba && top.bytes &&
        top.bytes->size() >= std::size_t{top.width} * top.height * 4 && rgba.size() >= std::size_t{w} * h * 4)
        lay_over(rgba, w, h, top);
}

std::optional<rects::Rect> laid_at(const plan::Layer& layer, const Pixels& picture, double w, double h) {
    const auto* live = std::get_if<plan::LiveSource>(&layer.source.v);
    if (live == nullptr || !live->draw || !laid_scaled(layer, w, h)) return std::nullopt;
    // As the renderer lays it: the picture's own frame goes to the layer's picture rectangle.
    const double sx = layer.picture.w / live->draw->frame.first, sy = layer.picture.h / live->draw->frame.second;
    const double ox = picture.origin ? (*picture.origin)[0] : 0, oy = picture.origin ? (*picture.origin)[1] : 0;
    return rects::Rect{layer.picture.x + ox * sx, layer.picture.y + oy * sy, picture.width * sx, picture.height * sy};
}

bool lay_corners(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, Pixels::Format format,
                 const kavro_media::yuv::Space& space, const plan::Layer& zoomed, const Pixels& under,
                 const std::vector<LaidUnder>& laid_under) {
    const bool rgba = format == Pixels::Format::Rgba;
    if (under.format != Pixels::Format::Rgba || !under.bytes || under.width != w || under.height != h ||
        under.bytes->size() < std::size_t{w} * h * 4 ||
        frame.size() < (rgba ? std::size_t{w} * h * 4 : sources::yuv420_bytes(w, h)))
        return false;
    for (const auto& [pic, at] : laid_under)
        if (pic.format != Pixels::Format::Rgba || !pic.bytes ||
            pic.bytes->size() < std::size_t{pic.width} * pic.height * 4 || (at && !(at->w > 0 && at->h > 0)))
            return false;
    // The frame under the layer at a pixel: `under`, with the pictures laid over it in order, each "over" at its
    // frame origin in straight alpha, or scaled into its rectangle by its premultiplied bilinear sample.
    const auto under_at = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* u = under.bytes->data() + (std::size_t{y} * w + x) * 4;
        std::array<double, 3> c{double(u[0]), double(u[1]), double(u[2])};
        for (const auto& [pic, at] : laid_under) {
            if (at) {
                const auto s = scaled_sample(pic, *at, x + 0.5, y + 0.5);
                for (std::size_t k = 0; k < 3; ++k) c[k] = s[k] + c[k] * (1 - s[3] / 255);
                continue;
            }
            const std::int64_t px = std::int64_t{x} - (pic.origin ? (*pic.origin)[0] : 0);
            const std::int64_t py = std::int64_t{y} - (pic.origin ? (*pic.origin)[1] : 0);
            if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) continue;
            const std::uint8_t* t = pic.bytes->data() + (static_cast<std::size_t>(py) * pic.width + px) * 4;
            const double a = t[3] / 255.0;
            for (std::size_t k = 0; k < 3; ++k) c[k] = t[k] * a + c[k] * (1 - a);
        }
        return c;
    };
    const rects::Rect& kept = zoomed.kept;
    const double radius = kavro_render::screen::corner_radius(zoomed);
    if (!(radius > 0)) return true;
    const double reach = std::min(radius, std::min(kept.w, kept.h) / 2) + 1;
    const auto within = [](double v, std::uint32_t most) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(most)));
    };
    // Only pixels within reach of both edges of a corner are rounded off; the four patches of the frame's corners
    // that hold them, apart from one another.
    const std::uint32_t left = within(std::ceil(kept.x + reach), w), top = within(std::ceil(kept.y + reach), h);
    const std::uint32_t right = std::max(left, within(std::floor(kept.x + kept.w - reach), w));
    const std::uint32_t bottom = std::max(top, within(std::floor(kept.y + kept.h - reach), h));
    for (const auto& [x0, x1] : {std::pair{0u, left}, std::pair{right, w}}) {
        for (const auto& [y0, y1] : {std::pair{0u, top}, std::pair{bottom, h}}) {
            if (x0 >= x1 || y0 >= y1) continue;
            // What shows of the frame under the layer, premultiplied: the part its cover leaves.
            std::vector<std::uint8_t> patch(std::size_t{x1 - x0} * (y1 - y0) * 4);
            bool shows = false;
            for (std::uint32_t y = y0; y < y1; ++y) {
                for (std::uint32_t x = x0; x < x1; ++x) {
                    const double keep = 1 - rounded_cover(kept, radius, {x + 0.5, y + 0.5});
                    if (keep <= 0) continue;
                    shows = true;
                    const auto u = under_at(x, y);
                    if (rgba) {
                        // The layer's picture at its cover over what lies under it, as the renderer blends them.
                        std::uint8_t* d = frame.data() + (std::size_t{y} * w + x) * 4;
                        for (std::size_t c = 0; c < 3; ++c)
                            d[c] = static_cast<std::uint8_t>(std::lround(d[c] * (1 - keep) + u[c] * keep));
                        continue;
                    }
                    std::uint8_t* o = patch.data() + (std::size_t{y - y0} * (x1 - x0) + (x - x0)) * 4;
                    for (std::size_t c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::lround(u[c] * keep));
                    o[3] = static_cast<std::uint8_t>(std::lround(255 * keep));
                }
            }
            if (!shows || rgba) continue;
            const Pixels laid{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(patch)),
                              x1 - x0, y1 - y0,
                              std::array{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)}};
            if (!lay_over_planes(frame, w, h, space, laid, frames::Alpha::Premultiplied)) return false;
        }
    }
    return true;
}

std::optional<Split> split_plan(const plan::FramePlan& p) {
    // The bottom layer for a zoomed split: the first clip, over what only its corners may show (a device frame).
    auto above = std::find_if(p.layers.begin(), p.layers.end(),
                              [](const auto& l) { return std::holds_alternative<plan::ClipSource>(l.source.v); });
    const bool zoomed = !p.transition && above != p.layers.end() && p.all_looks.empty() && p.main_looks.empty() &&
                        zoomed_fill(*above, p.width, p.height);
    const bool hidden = zoomed && zoomed_cover(*above, p.width, p.height);
    if (!zoomed) above = p.layers.begin();
    if ((!zoomed && !std::holds_alternative<plan::GroundBlack>(p.ground)) || !p.main_looks.empty() ||
        !std::all_of(p.all_looks.begin(), p.all_looks.end(), [](const auto& pass) { return cpu_saturation(pass); }))
        return std::nullopt;
    Split s;
    for (plan::FramePlan* part : {&s.below, &s.above}) {
        part->width = p.width;
        part->height = p.height;
        part->frame = p.frame;
    }
    s.above.ground = plan::GroundClear{};
    if (zoomed && !hidden) {
        plan::FramePlan under;
        under.width = p.width;
        under.height = p.height;
        under.frame = p.frame;
        under.ground = p.ground;
        // Pictures drawn in frame pixels over the ground (a device frame held in place) are laid into the corners
        // by the CPU: the GPU then draws the ground alone, once for as long as it stays, however the device moves.
        if (std::all_of(p.layers.begin(), above, [&](const auto& l) {
                return laid_as_drawn(l, p.width, p.height) || laid_scaled(l, p.width, p.height);
            }))
            s.under_laid.assign(p.layers.begin(), above);
        else
            under.layers.assign(p.layers.begin(), above);
        s.under = std::move(under);
    }
    if (p.transition) {
        s.below.transition = std::make_unique<plan::TransitionPlan>(*p.transition);
    } else if (zoomed) {
        // Below: the zoomed picture, once scaled into the frame, as a plain full-frame picture over black.
        s.zoomed = *above++;
        plan::Layer plain = *s.zoomed;
        const double w = p.width, h = p.height;
        plain.size = {w, h};
        plain.picture = plain.kept = rects::Rect{0, 0, w, h};
        plain.style.reset();
        plain.underlay = false;
        s.below.layers.push_back(std::move(plain));
    } else if (!p.layers.empty()) {
        s.below.layers.push_back(*above++);
    }
    if (!base_sources(s.below, p.width, p.height)) return std::nullopt;
    s.above.layers.assign(above, p.layers.end());
    s.passes = p.all_looks;
    // Over the passes the CPU lays the top layers itself; without passes, the pictures laid out in frame pixels at
    // the top of the layers too, with the top layers over them: the GPU then draws only what lies between.
    auto laid = s.above.layers.end();
    while (laid != s.above.layers.begin() && laid_as_drawn(*(laid - 1), p.width, p.height)) --laid;
    if (!s.passes.empty() || (laid != s.above.layers.end() && std::all_of(p.top.begin(), p.top.end(), placed_on_top))) {
        s.top.assign(s.passes.empty() ? laid : s.above.layers.end(), s.above.layers.end());
        s.above.layers.erase(s.passes.empty() ? laid : s.above.layers.end(), s.above.layers.end());
        s.top.insert(s.top.end(), p.top.begin(), p.top.end());
    } else {
        s.above.top = p.top;
    }
    // With nothing over the picture, a frame is split only for its passes.
    if (s.above.layers.empty() && s.above.top.empty() && s.top.empty() && !zoomed && s.passes.empty())
        return std::nullopt;
    if (!std::all_of(s.above.layers.begin(), s.above.layers.end(), composites_normally) ||
        !std::all_of(s.above.top.begin(), s.above.top.end(), composites_normally) ||
        !std::all_of(s.top.begin(), s.top.end(), placed_on_top))
        return std::nullopt;
    return s;
}

std::optional<Pixels> cpu_draw(const plan::FramePlan& p, const std::vector<Pixels>& all, Pixels::Format format,
                               const kavro_media::yuv::Space& space) {
    const std::uint32_t w = p.width, h = p.height;
    const std::size_t bytes = format == Pixels::Format::Yuv420 ? sources::yuv420_bytes(w, h) : std::size_t{w} * h * 4;
    // The frame's own pictures first, then the pictures laid on top.
    const bool yuv = format == Pixels::Format::Yuv420;
    if (all.size() < p.top.size()) return std::nullopt;
    const std::vector<Pixels> pictures(all.begin(), all.end() - static_cast<std::ptrdiff_t>(p.top.size()));
    for (const auto& pic : pictures)
        if (pic.format != format || pic.width != w || pic.height != h || !pic.bytes || pic.bytes->size() != bytes)
            return std::nullopt;
    for (auto top = all.end() - static_cast<std::ptrdiff_t>(p.top.size()); top != all.end(); ++top)
        if (top->format != Pixels::Format::Rgba || !top->bytes ||
            top->bytes->size() != std::size_t{top->width} * top->height * 4)
            return std::nullopt;
    // Picture i is that of layer i of the frame, or of the transition's sides in order.
    std::vector<const plan::Layer*> layers;
    if (p.transition) {
        for (const auto* side : {&p.transition->from, &p.transition->to})
            if (side->layer) layers.push_back(&*side->layer);
    } else {
        for (const auto& l : p.layers) layers.push_back(&l);
    }
    if (layers.size() != pictures.size()) return std::nullopt;
    bool graded = true;
    auto layer = [&](std::size_t i) {
        if (!layers[i]->look)
            return format == Pixels::Format::Rgba ? over_black(*pictures[i].bytes) : copy_of(*pictures[i].bytes);
        std::vector<std::uint8_t> bytes = copy_of(*pictures[i].bytes);
        const auto table = grade_table(*layers[i], format, space);
        graded = graded && table && table->apply(bytes, w, h);
        return format == Pixels::Format::Rgba ? over_black(bytes) : bytes;
    };
    // A masked picture is kept by its mask's cover, over black.
    auto covered = [&](std::size_t i) {
        auto bytes = layer(i);
        if (layers[i]->mask) keep_covered(bytes, *mask_cover(*layers[i]->mask, w, h), format, w, h, space);
        return bytes;
    };
    // A picture drawn as it was decoded: 4:2:0 with no look and no mask.
    auto as_decoded = [&](std::size_t i) { return yuv && !layers[i]->look && !layers[i]->mask; };
    std::vector<std::uint8_t> out;
    if (p.transition && p.transition->from.layer && p.transition->to.layer && as_decoded(0) && as_decoded(1)) {
        out = mixed(*pictures[0].bytes, *pictures[1].bytes, p.transition->progress);
    } else if (p.transition) {
        const auto& t = *p.transition;
        std::size_t next = 0;
        out = t.from.layer ? covered(next++) : black(format, w, h, space);
        if (t.to.layer && t.to.layer->mask && !t.to.ground) {
            mix_covered(out, layer(next), t.progress, *mask_cover(*t.to.layer->mask, w, h), format, w, h);
        } else {
            const auto to = t.to.layer ? covered(next++) : black(format, w, h, space);
            mix_into(out, to, t.progress);
        }
    } else if (pictures.empty()) {
        out = black(format, w, h, space);
    } else if (yuv && p.top.empty() && p.all_looks.empty() && !layers.front()->look && !layers.front()->mask) {
        return pictures.front();  // shown as decoded: no copy
    } else {
        out = covered(0);
    }
    if (!graded) return std::nullopt;
    const auto passes = cpu_effects(p);
    if (!passes) return std::nullopt;
    for (const auto& effect : *passes)
        if (!effect.apply(out, format, w, h, space)) return std::nullopt;
    for (auto top = all.end() - static_cast<std::ptrdiff_t>(p.top.size()); top != all.end(); ++top) {
        if (!yuv)
            lay_over(out, w, h, *top);
        else if (!lay_over_planes(out, w, h, space, *top, frames::Alpha::Straight))
            return std::nullopt;
    }
    return Pixels{format, kavro_core::buffers::pictures().share(std::move(out)), w, h, std::nullopt};
}

bool apply_passes(const std::vector<plan::FramePass>& passes, std::vector<std::uint8_t>& yuv, std::uint32_t w,
                  std::uint32_t h, const kavro_media::yuv::Space& space) {
    for (const auto& pass : passes) {
        const auto s = cpu_saturation(pass);
        if (!s || !saturation_table(*s, space)->apply(yuv, w, h)) return false;
    }
    return true;
}

bool lay_over_planes(std::vector<std::uint8_t>& yuv, std::uint32_t w, std::uint32_t h,
                     const kavro_media::yuv::Space& space, const Pixels& top, frames::Alpha alpha) {
    if (!top.bytes || top.bytes->size() < std::size_t{top.width} * top.height * 4 ||
        yuv.size() < sources::yuv420_bytes(w, h))
        return false;
    const Area shown = shown_area(top, w, h);
    if (shown.x0 >= shown.x1 || shown.y0 >= shown.y1) return true;
    const PlanesOf planes{yuv.data(), w, h};
    const Laying laying(top, space, alpha);
    // Rows of blocks touch pixels of their own only: they are laid on a few threads when there are enough of them.
    const std::int64_t from = shown.y0 / 2, to = (shown.y1 - 1) / 2 + 1;
    const std::size_t least = rows_of_a_part(2 * static_cast<std::size_t>(shown.x1 - shown.x0), 8);
    by_rows(
        static_cast<std::size_t>(to - from),
        [&](std::size_t first, std::size_t end) {
            for (std::int64_t cy = from + static_cast<std::int64_t>(first); cy < from + static_cast<std::int64_t>(end);
                 ++cy) {
                const std::array rows{laying.row(2 * cy), laying.row(2 * cy + 1)};
                for (std::int64_t cx = shown.x0 / 2; cx <= (shown.x1 - 1) / 2; ++cx)
                    lay_block(planes, laying, cx, cy, rows);
            }
        },
        least);
    return true;
}

}  // namespace kavro_render::frames
