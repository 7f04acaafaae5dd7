#include "detail/cpu_draw.h"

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

// a + (b − a) · p in 1/256 steps, rounded; the alpha bytes of RGBA stay opaque.
void mix_into(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p) {
    const auto wb = static_cast<unsigned>(std::lround(std::clamp(p, 0.0, 1.0) * 256)), wa = 256 - wb;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 128) >> 8);
}

}  // namespace

std::optional<std::vector<const plan::Source*>> cpu_sources(const plan::FramePlan& p) {
    const double w = p.width, h = p.height;
    if (!std::holds_alternative<plan::GroundBlack>(p.ground) || !p.main_looks.empty() || !p.all_looks.empty() ||
        !p.top.empty())
        return std::nullopt;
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

std::optional<Pixels> cpu_draw(const plan::FramePlan& p, const std::vector<Pixels>& pictures, Pixels::Format format) {
    const std::uint32_t w = p.width, h = p.height;
    const std::size_t bytes = format == Pixels::Format::Yuv420 ? sources::yuv420_bytes(w, h) : std::size_t{w} * h * 4;
    for (const auto& pic : pictures)
        if (pic.format != format || pic.width != w || pic.height != h || !pic.bytes || pic.bytes->size() != bytes)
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
    } else if (format == Pixels::Format::Yuv420) {
        return pictures.front();  // shown as decoded: no copy
    } else {
        out = layer(0);
    }
    return Pixels{format, std::make_shared<const std::vector<std::uint8_t>>(std::move(out)), w, h, std::nullopt};
}

}  // namespace kavro_export::detail
