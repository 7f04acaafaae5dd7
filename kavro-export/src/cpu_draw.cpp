#include "detail/cpu_draw.h"

#include <algorithm>

#include <cmath>

namespace kavro_export::detail {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

bool is_black(const std::optional<plan::Ground>& g) { return !g || std::holds_alternative<plan::GroundBlack>(*g); }

bool plain_source(const plan::Source& s) {
    if (std::holds_alternative<plan::PictureSource>(s.v)) return true;
    const auto* clip = std::get_if<plan::ClipSource>(&s.v);
    return clip != nullptr && (!clip->mix || *clip->mix == plan::Mix{});
}

// One picture drawn 1:1 over the whole frame, nothing done to it.
bool full_frame(const plan::Layer& l, double w, double h) {
    const kavro_render::rects::Rect frame{0, 0, w, h};
    return plain_source(l.source) && l.size == plan::Pair{w, h} && l.box_w == w && l.box_h == h &&
           l.centre == plan::Pair{w / 2, h / 2} && l.scale == plan::Pair{1, 1} && l.rotation == 0 &&
           l.picture == frame && l.kept.x <= 0 && l.kept.y <= 0 && l.kept.x + l.kept.w >= w &&
           l.kept.y + l.kept.h >= h && !l.flip.first && !l.flip.second && !l.mask && l.opacity == 1 &&
           l.blend == kavro_render::looks::Blend::Normal && !l.inner && !l.look && !l.pose && !l.samples && !l.style;
}

// A picture drawn on the CPU already placed in the frame (a caption page), laid plainly over what is below: the
// renderer does nothing else with such a layer.
bool placed_on_top(const plan::Layer& l) {
    return std::holds_alternative<plan::LiveSource>(l.source.v) && !l.samples && l.opacity == 1 &&
           l.blend == kavro_render::looks::Blend::Normal;
}

std::vector<std::uint8_t> black(Pixels::Format format, std::uint32_t w, std::uint32_t h) {
    if (format == Pixels::Format::Yuv420) {
        std::vector<std::uint8_t> out(sources::yuv420_bytes(w, h), 128);
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::size_t{w} * h), 16);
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

// Luma rows above and below the rows a picture covers that are converted with them: the chroma of a row depends
// on its neighbours, so the rows put back are converted as they would be in the whole frame.
constexpr std::uint32_t BAND_MARGIN = 8;

// Lays a straight-alpha picture over 4:2:0 planes (even width and height) as `lay_over` lays it over the same frame in
// RGBA and the encoder converts that frame: only the band of rows it covers goes to RGBA and back, and only the rows it
// can change are put back. False when a conversion fails.
bool lay_over_planes(std::vector<std::uint8_t>& yuv, std::uint32_t w, std::uint32_t h, const Pixels& top,
                     kavro_media::planes::Bands& bands) {
    const std::int64_t y = top.origin ? (*top.origin)[1] : 0;
    const auto a = static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, h));
    const auto b = static_cast<std::uint32_t>(std::clamp<std::int64_t>(y + top.height, 0, h));
    if (a >= b || top.width == 0) return true;
    const std::uint32_t y0 = a / 2 * 2 > BAND_MARGIN ? a / 2 * 2 - BAND_MARGIN : 0;
    const std::uint32_t y1 = std::min(h, (b + 1) / 2 * 2 + BAND_MARGIN);
    auto rgba = bands.to_rgba(yuv, w, h, y0, y1 - y0);
    if (rgba.empty()) return false;
    Pixels shifted = top;
    shifted.origin = std::array<std::int32_t, 2>{top.origin ? (*top.origin)[0] : 0, static_cast<std::int32_t>(y - y0)};
    lay_over(rgba, w, y1 - y0, shifted);
    const auto band = bands.to_planes(rgba, w, y1 - y0);
    if (band.empty()) return false;
    const std::size_t cw = (std::size_t{w} + 1) / 2, ch = h / 2, band_ch = (y1 - y0) / 2;
    std::copy_n(band.begin() + static_cast<std::ptrdiff_t>(std::size_t{a - y0} * w), std::size_t{b - a} * w,
                yuv.begin() + static_cast<std::ptrdiff_t>(std::size_t{a} * w));
    const std::size_t c0 = std::max<std::size_t>(y0 / 2, a / 2 > 2 ? a / 2 - 2 : 0);
    const std::size_t c1 = std::min<std::size_t>(y1 / 2, (b + 1) / 2 + 2);
    for (std::size_t plane = 0; plane < 2; ++plane) {
        const std::size_t from = std::size_t{w} * (y1 - y0) + plane * cw * band_ch + (c0 - y0 / 2) * cw;
        const std::size_t to = std::size_t{w} * h + plane * cw * ch + c0 * cw;
        std::copy_n(band.begin() + static_cast<std::ptrdiff_t>(from), (c1 - c0) * cw,
                    yuv.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return true;
}

// a + (b − a) · p in 1/256 steps, rounded; the alpha bytes of RGBA stay opaque.
void mix_into(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p) {
    const auto wb = static_cast<unsigned>(std::lround(std::clamp(p, 0.0, 1.0) * 256)), wa = 256 - wb;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 128) >> 8);
}

// The pictures of the frame below its top layers, in drawing order; none when they are not CPU-drawable.
std::optional<std::vector<const plan::Source*>> base_sources(const plan::FramePlan& p, double w, double h) {
    std::vector<const plan::Source*> out;
    if (p.transition) {
        const auto& t = *p.transition;
        if (!p.layers.empty() || !std::holds_alternative<plan::MixClassic>(t.mix) || t.kind != "dissolve" ||
            !is_black(t.from.ground) || !is_black(t.to.ground))
            return std::nullopt;
        for (const auto* side : {&t.from, &t.to}) {
            if (!side->layer) continue;
            if (!full_frame(*side->layer, w, h)) return std::nullopt;
            out.push_back(&side->layer->source);
        }
        return out;
    }
    if (p.layers.size() > 1) return std::nullopt;
    if (p.layers.size() == 1) {
        if (!full_frame(p.layers.front(), w, h)) return std::nullopt;
        out.push_back(&p.layers.front().source);
    }
    return out;
}

}  // namespace

std::optional<std::vector<const plan::Source*>> cpu_sources(const plan::FramePlan& p) {
    const double w = p.width, h = p.height;
    if (!std::holds_alternative<plan::GroundBlack>(p.ground) || !p.main_looks.empty() || !p.all_looks.empty() ||
        !std::all_of(p.top.begin(), p.top.end(), placed_on_top))
        return std::nullopt;
    auto out = base_sources(p, w, h);
    if (!out) return std::nullopt;
    for (const auto& l : p.top) out->push_back(&l.source);
    return out;
}

std::optional<Pixels> cpu_draw(const plan::FramePlan& p, const std::vector<Pixels>& all, Pixels::Format format,
                               kavro_media::planes::Bands* bands) {
    const std::uint32_t w = p.width, h = p.height;
    const std::size_t bytes = format == Pixels::Format::Yuv420 ? sources::yuv420_bytes(w, h) : std::size_t{w} * h * 4;
    // The frame's own pictures first, then the pictures laid on top.
    const bool yuv = format == Pixels::Format::Yuv420;
    if (all.size() < p.top.size() || (!p.top.empty() && yuv && (!bands || w % 2 != 0 || h % 2 != 0)))
        return std::nullopt;
    const std::vector<Pixels> pictures(all.begin(), all.end() - static_cast<std::ptrdiff_t>(p.top.size()));
    for (const auto& pic : pictures)
        if (pic.format != format || pic.width != w || pic.height != h || !pic.bytes || pic.bytes->size() != bytes)
            return std::nullopt;
    for (auto top = all.end() - static_cast<std::ptrdiff_t>(p.top.size()); top != all.end(); ++top)
        if (top->format != Pixels::Format::Rgba || !top->bytes ||
            top->bytes->size() != std::size_t{top->width} * top->height * 4)
            return std::nullopt;
    auto layer = [&](std::size_t i) {
        return format == Pixels::Format::Rgba ? over_black(*pictures[i].bytes) : *pictures[i].bytes;
    };
    std::vector<std::uint8_t> out;
    if (p.transition) {
        const auto& t = *p.transition;
        std::size_t next = 0;
        out = t.from.layer ? layer(next++) : black(format, w, h);
        const auto to = t.to.layer ? layer(next++) : black(format, w, h);
        mix_into(out, to, t.progress);
    } else if (pictures.empty()) {
        out = black(format, w, h);
    } else if (yuv && p.top.empty()) {
        return pictures.front();  // shown as decoded: no copy
    } else {
        out = layer(0);
    }
    for (auto top = all.end() - static_cast<std::ptrdiff_t>(p.top.size()); top != all.end(); ++top) {
        if (!yuv)
            lay_over(out, w, h, *top);
        else if (!lay_over_planes(out, w, h, *top, *bands))
            return std::nullopt;
    }
    return Pixels{format, std::make_shared<const std::vector<std::uint8_t>>(std::move(out)), w, h, std::nullopt};
}

}  // namespace kavro_export::detail
