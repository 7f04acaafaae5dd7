#include "kavro_render/frames/cpu_draw.h"

#include "kavro_core/buffers.h"

#include "cpu_parts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include <cmath>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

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

// The frame's own pictures in the frame's format and size, then the pictures laid on top in RGBA.
bool pictures_fit(const plan::FramePlan& p, const std::vector<Pixels>& all, Pixels::Format format, std::size_t bytes) {
    const auto first_top = all.end() - static_cast<std::ptrdiff_t>(p.top.size());
    for (auto pic = all.begin(); pic != first_top; ++pic)
        if (pic->format != format || pic->width != p.width || pic->height != p.height || !pic->bytes ||
            pic->bytes->size() != bytes)
            return false;
    for (auto top = first_top; top != all.end(); ++top)
        if (top->format != Pixels::Format::Rgba || !top->bytes ||
            top->bytes->size() != std::size_t{top->width} * top->height * 4)
            return false;
    return true;
}

bool lay_top_pictures(std::vector<std::uint8_t>& out, const plan::FramePlan& p, const std::vector<Pixels>& all,
                      bool yuv, const kavro_media::yuv::Space& space) {
    for (auto top = all.end() - static_cast<std::ptrdiff_t>(p.top.size()); top != all.end(); ++top) {
        if (!yuv)
            lay_over(out, p.width, p.height, *top);
        else if (!lay_over_planes(out, p.width, p.height, space, *top, frames::Alpha::Straight))
            return false;
    }
    return true;
}

}  // namespace

std::vector<const plan::Layer*> frame_layers(const plan::FramePlan& p) {
    std::vector<const plan::Layer*> layers;
    if (p.transition) {
        for (const auto* side : {&p.transition->from, &p.transition->to})
            if (side->layer) layers.push_back(&*side->layer);
    } else {
        for (const auto& l : p.layers) layers.push_back(&l);
    }
    return layers;
}

std::optional<Pixels> cpu_draw(const plan::FramePlan& p, const std::vector<Fetched>& fetched, Pixels::Format format,
                               const kavro_media::yuv::Space& space) {
    const std::uint32_t w = p.width, h = p.height;
    const std::size_t bytes = format == Pixels::Format::Yuv420 ? sources::yuv420_bytes(w, h) : std::size_t{w} * h * 4;
    // The frame's own pictures first, then the pictures laid on top.
    const bool yuv = format == Pixels::Format::Yuv420;
    if (fetched.size() < p.top.size()) return std::nullopt;
    std::vector<Pixels> all;
    all.reserve(fetched.size());
    for (const Fetched& f : fetched) all.push_back(f.pixels);
    const std::vector<Pixels> pictures(all.begin(), all.end() - static_cast<std::ptrdiff_t>(p.top.size()));
    if (!pictures_fit(p, all, format, bytes)) return std::nullopt;
    const std::vector<const plan::Layer*> layers = frame_layers(p);
    if (layers.size() != pictures.size()) return std::nullopt;
    // A picture that came scaled, coloured or on black is drawn as it came.
    const auto to_colour = [&](std::size_t i) { return layers[i]->look && fetched[i].as_read; };
    bool graded = true;
    auto layer = [&](std::size_t i) {
        if (!to_colour(i))
            return format == Pixels::Format::Rgba ? over_black(*pictures[i].bytes) : copy_of(*pictures[i].bytes);
        std::vector<std::uint8_t> bytes = copy_of(*pictures[i].bytes);
        const auto table = CodeGrade::of(*layers[i]->look, format, space);
        graded = graded && table && table->apply(bytes, w, h);
        return format == Pixels::Format::Rgba ? over_black(bytes) : bytes;
    };
    // A masked picture is kept by its mask's cover, over black.
    auto covered = [&](std::size_t i) {
        auto bytes = layer(i);
        if (layers[i]->mask) keep_covered(bytes, *mask_cover(*layers[i]->mask, w, h), format, w, h, space);
        return bytes;
    };
    // A picture drawn as it came: 4:2:0 with no look left to colour it and no mask.
    auto as_decoded = [&](std::size_t i) { return yuv && !to_colour(i) && !layers[i]->mask; };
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
    } else if (yuv && p.top.empty() && p.all_looks.empty() && as_decoded(0)) {
        return pictures.front();  // shown as decoded: no copy
    } else {
        out = covered(0);
    }
    if (!graded) return std::nullopt;
    const auto passes = cpu_effects(p);
    if (!passes) return std::nullopt;
    for (const auto& effect : *passes)
        if (!effect.apply(out, format, w, h, space)) return std::nullopt;
    if (!lay_top_pictures(out, p, all, yuv, space)) return std::nullopt;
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

}  // namespace kavro_render::frames
