// Drawing one picture into a target, the blur and the mip passes.

#include <cmath>
#include <cstring>
#include <numbers>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "kavro_render/bitmap.h"

namespace kavro_render::gpu {
namespace {

// The layer shader's uniform block: 70 four-float vectors.
struct LayerBlock {
    std::array<float, 4> v[22]{};
    std::array<float, 4> poly[48]{};
};
static_assert(sizeof(LayerBlock) == 1120);

enum Field { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, PA, PB, PC };

void field(LayerBlock& u, Field f, double x, double y = 0, double z = 0, double w = 0) {
    u.v[f] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

// Where a record puts its box: the map from box offsets (from the box centre) to frame offsets, and the frame
// position of the box centre. Turn and scale first, then the pose.
struct Placement {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    double cx = 0, cy = 0;
};

Placement placement_of(const LayerDraw& d) {
    const double theta = d.rotation * 0.017453292519943295;
    Placement q;
    q.m00 = d.scale[0] * std::cos(theta), q.m01 = -d.scale[1] * std::sin(theta);
    q.m10 = d.scale[0] * std::sin(theta), q.m11 = d.scale[1] * std::cos(theta);
    q.cx = d.centre[0], q.cy = d.centre[1];
    if (d.pose) {
        const auto& [a, b, c, dd, e, f] = *d.pose;
        const double n00 = a * q.m00 + c * q.m10, n01 = a * q.m01 + c * q.m11;
        const double n10 = b * q.m00 + dd * q.m10, n11 = b * q.m01 + dd * q.m11;
        q.m00 = n00, q.m01 = n01, q.m10 = n10, q.m11 = n11;
        const double ncx = a * q.cx + c * q.cy + e, ncy = b * q.cx + dd * q.cy + f;
        q.cx = ncx, q.cy = ncy;
    }
    return q;
}

// The pixels of a w × h target a record can touch: the bounds of its box and kept rectangle on the frame, widened
// by two pixels for the anti-aliased edges. Empty for a broken placement. A corner pin can move the picture
// outside its box, so a pinned record may touch every pixel.
vk::Rect2D region_of(const LayerDraw& d, const Placement& q, std::uint32_t w, std::uint32_t h) {
    const vk::Rect2D all{{0, 0}, {w, h}};
    if (d.pin) return all;
    const double x0 = std::min(0.0, d.kept[0]), y0 = std::min(0.0, d.kept[1]);
    const double x1 = std::max(d.box_w, d.kept[0] + d.kept[2]), y1 = std::max(d.box_h, d.kept[1] + d.kept[3]);
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (const auto& [lx, ly] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        const double ox = lx - d.box_w / 2, oy = ly - d.box_h / 2;
        const double fx = q.cx + q.m00 * ox + q.m01 * oy, fy = q.cy + q.m10 * ox + q.m11 * oy;
        lo_x = std::min(lo_x, fx), hi_x = std::max(hi_x, fx);
        lo_y = std::min(lo_y, fy), hi_y = std::max(hi_y, fy);
    }
    if (!std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) || !std::isfinite(hi_y)) return {};
    const auto clampx = [&](double v) { return static_cast<std::int32_t>(std::clamp(v, 0.0, double(w))); };
    const auto clampy = [&](double v) { return static_cast<std::int32_t>(std::clamp(v, 0.0, double(h))); };
    const std::int32_t left = clampx(std::floor(lo_x) - 2), right = clampx(std::ceil(hi_x) + 2);
    const std::int32_t top = clampy(std::floor(lo_y) - 2), bottom = clampy(std::ceil(hi_y) + 2);
    if (right <= left || bottom <= top) return {};
    return {{left, top}, {static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)}};
}

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// A record that shows its picture texel for pixel: unturned, unscaled, unflipped, on whole-pixel edges, with
// nothing but opacity and underlay. Sampling at pixel centres then reads exactly one texel, so the copy
// variant of the shader (a fetch without filtering, clipped by the scissor) draws the same pixels far faster.
// Gives the picture's top-left corner and the kept part on the frame.
std::optional<std::pair<std::array<std::int32_t, 2>, vk::Rect2D>> one_to_one(const LayerDraw& d, const Placement& q,
                                                                             const Tex& picture, std::uint32_t w,
                                                                             std::uint32_t h) {
    if (d.pin || d.reveal || d.mask || d.stroke || d.shadow || d.flip_x || d.flip_y || d.radius != 0) return {};
    if (d.stabilize && *d.stabilize != Affine{1, 0, 0, 1, 0, 0}) return {};
    if (q.m00 != 1 || q.m01 != 0 || q.m10 != 0 || q.m11 != 1) return {};
    if (d.picture[2] != picture.width() || d.picture[3] != picture.height()) return {};
    const double ox = q.cx - d.box_w / 2, oy = q.cy - d.box_h / 2;
    const double px = ox + d.picture[0], py = oy + d.picture[1];
    const double kx = ox + d.kept[0], ky = oy + d.kept[1];
    if (!whole(px) || !whole(py) || !whole(kx) || !whole(ky) || !whole(d.kept[2]) || !whole(d.kept[3])) return {};
    const double left = std::clamp(std::max(px, kx), 0.0, double(w));
    const double top = std::clamp(std::max(py, ky), 0.0, double(h));
    const double right = std::clamp(std::min(px + d.picture[2], kx + d.kept[2]), 0.0, double(w));
    const double bottom = std::clamp(std::min(py + d.picture[3], ky + d.kept[3]), 0.0, double(h));
    vk::Rect2D kept{};
    if (right > left && bottom > top) {
        kept.offset =
            vk::Offset2D{static_cast<std::int32_t>(std::round(left)), static_cast<std::int32_t>(std::round(top))};
        kept.extent = vk::Extent2D{static_cast<std::uint32_t>(std::round(right - left)),
                                   static_cast<std::uint32_t>(std::round(bottom - top))};
    }
    return std::pair{std::array{static_cast<std::int32_t>(std::round(px)), static_cast<std::int32_t>(std::round(py))},
                     kept};
}

LayerBlock layer_block(const LayerDraw& d, std::uint32_t w, std::uint32_t h) {
    LayerBlock u;
    const auto [m00, m01, m10, m11, cx, cy] = placement_of(d);
    const double det = m00 * m11 - m01 * m10;
    field(u, A, w, h, cx, cy);
    // A degenerate box (a zero scale, or NaN from a broken transform) puts every pixel far outside it.
    if (!(std::abs(det) >= 1e-12) || !std::isfinite(det) || !std::isfinite(cx) || !std::isfinite(cy)) {
        field(u, B, 1e9, 0, 0, 1e9);
        field(u, A, w, h, -1e9, -1e9);
    } else {
        field(u, B, m11 / det, -m01 / det, -m10 / det, m00 / det);
    }
    field(u, C, d.box_w, d.box_h, d.flip_x ? 1 : 0, d.flip_y ? 1 : 0);
    field(u, D, d.picture[0], d.picture[1], d.picture[2], d.picture[3]);
    field(u, E, d.kept[0], d.kept[1], d.kept[2], d.kept[3]);
    field(u, F, d.opacity, d.underlay ? 1 : 0, static_cast<int>(d.blend), d.mask ? 1 : 0);
    if (d.mask) {
        const auto m = kavro_core::looks::mask_params(*d.mask, d.box_w, d.box_h);
        field(u, G, m.centre.first, m.centre.second, m.cos, m.sin);
        field(u, H, m.half.first, m.half.second, m.feather, m.radius);
        const std::vector<std::pair<double, double>>* outline = m.kind == 4   ? &kavro_core::looks::HEART()
                                                                : m.kind == 5 ? &kavro_core::looks::STAR()
                                                                              : nullptr;
        const auto points = outline ? std::min<std::size_t>(outline->size(), 48) : 0;
        field(u, I, m.kind, m.invert ? 1 : 0, static_cast<double>(points));
        for (std::size_t i = 0; i < points; ++i) {
            u.poly[i] = {static_cast<float>((*outline)[i].first), static_cast<float>((*outline)[i].second), 0, 0};
        }
    }
    if (d.stabilize) {
        const auto& s = *d.stabilize;
        field(u, J, s[0], s[1], s[2], s[3]);
        field(u, K, s[4], s[5]);
    } else {
        field(u, J, 1, 0, 0, 1);
    }
    if (d.reveal) {
        const auto& r = *d.reveal;
        // The shader's wipe codes start at 1; 0 is no reveal.
        field(u, L, static_cast<int>(r.from) + 1, r.amount);
        field(u, M, r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        field(u, N, r.to_space[0], r.to_space[2], r.to_space[1], r.to_space[3]);
        field(u, O, r.to_space[4], r.to_space[5]);
    } else {
        field(u, N, 1, 0, 0, 1);
    }
    field(u, P, d.radius, d.shadow ? 1 : 0);
    if (d.shadow) field(u, Q, (*d.shadow)[0], (*d.shadow)[1], (*d.shadow)[2], (*d.shadow)[3]);
    if (d.stroke) {
        const auto& [colour, width] = *d.stroke;
        field(u, R, colour[0], colour[1], colour[2], colour[3]);
        field(u, S, width);
    }
    if (d.pin) {
        const auto& p = *d.pin;
        field(u, PA, p[0], p[1], p[2], 1);
        field(u, PB, p[3], p[4], p[5]);
        field(u, PC, p[6], p[7], p[8]);
    }
    return u;
}

// Masks drawn by the user (pen, brush, text) are pictures of the box rather than shapes.
bool drawn_mask(const kavro_core::looks::Mask& m) {
    return m.shape == "pen" || m.shape == "brush" || m.shape == "text";
}

// Every field of a mask, numbers in their shortest exact form: any change of the mask changes its key.
std::string describe(const kavro_core::looks::Mask& m) {
    auto out =
        fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|", m.shape, m.x, m.y, m.w, m.h, m.rotation, m.feather,
                    m.radius, m.invert, m.text.value_or("\x01"), m.font.value_or("\x01"), m.bold, m.italic);
    const auto handle = [](const std::optional<std::pair<double, double>>& h) {
        return h ? fmt::format("{},{}", h->first, h->second) : std::string("-");
    };
    for (const auto& p : m.pen) out += fmt::format("p{},{},{},{};", p.x, p.y, handle(p.i), handle(p.o));
    for (const auto& b : m.brush) {
        out += fmt::format("b{},{}:", b.size, b.erase);
        for (const auto& [x, y] : b.points) out += fmt::format("{},{} ", x, y);
        out += ';';
    }
    return out;
}

// Side length in whole pixels of a drawn mask's bitmap; none for sizes no bitmap can have.
std::optional<std::uint32_t> bitmap_side(double length) {
    if (!std::isfinite(length)) return std::nullopt;
    const double side = std::max(std::round(length), 1.0);
    if (side > 32767) return std::nullopt;
    return static_cast<std::uint32_t>(side);
}

// The one-channel texture of a drawn mask's coverage, written by the encoder.
Tex coverage_texture(Renderer::Parts& p, Encoder::Impl& e, const bitmap::Coverage& bytes, std::uint32_t w,
                     std::uint32_t h) {
    auto img = vkx::image(p.g, vk::Format::eR8Unorm, w, h, 1, 1,
                          vk::ImageUsageFlagBits::eSampled | vk::ImageUsageFlagBits::eTransferDst);
    e.prepare(*img);
    auto slice = e.staging.take(bytes.size());
    std::memcpy(slice.data, bytes.data(), bytes.size());
    vkx::barrier(*e.cmd);
    vkx::copy_into(*e.cmd, slice.buffer, slice.offset, *img);
    // The cache may drop it before the frame has run.
    e.keep.push_back(img);
    return Tex{0, img};
}

}  // namespace

std::optional<Tex> Renderer::mask_texture(Encoder& encoder, const kavro_core::looks::Mask& mask, double box_w,
                                          double box_h) {
    auto& p = *parts_;
    const auto bw = bitmap_side(box_w), bh = bitmap_side(box_h);
    if (!bw || !bh) return std::nullopt;
    auto key = fmt::format("{}x{}|{}", *bw, *bh, describe(mask));
    const std::lock_guard hold(p.masks_lock);
    for (auto it = p.masks.begin(); it != p.masks.end(); ++it) {
        if (it->first != key) continue;
        p.masks.splice(p.masks.end(), p.masks, it);
        return p.masks.back().second;
    }
    auto bytes = bitmap::mask_bitmap(mask, *bw, *bh);
    if (!bytes) return std::nullopt;
    p.masks.emplace_back(std::move(key), coverage_texture(p, encoder.impl(), *bytes, *bw, *bh));
    ++p.mask_bitmaps_made;
    if (p.masks.size() > 6) p.masks.pop_front();
    return p.masks.back().second;
}

std::uint64_t Renderer::mask_bitmaps_made() const { return parts_->mask_bitmaps_made; }

LayerDraw LayerDraw::frame_filling(double w, double h, const Rect4& picture) {
    LayerDraw d;
    d.box_w = w;
    d.box_h = h;
    d.centre = {w / 2, h / 2};
    d.picture = picture;
    d.kept = {0, 0, w, h};
    return d;
}

void Renderer::draw(Encoder& encoder, const Target& target, const Target* under, const Tex& picture, const LayerDraw& d,
                    std::uint32_t w, std::uint32_t h, std::optional<Colour> clear) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    if (!picture.texture || !target.texture) return;

    // Drawn masks (pen, brush, text) read a bitmap of the box; one that gives none shows everything.
    std::optional<Tex> drawn;
    if (d.mask && drawn_mask(*d.mask)) drawn = mask_texture(encoder, *d.mask, d.box_w, d.box_h);
    const Tex& mask_tex = drawn ? *drawn : p.no_mask;

    const bool copied = under && under->texture && d.blend != kavro_core::looks::Blend::Normal;
    const auto q = placement_of(d);
    const std::uint32_t tw = target.texture->width, th = target.texture->height;
    const auto fast = copied ? std::nullopt : one_to_one(d, q, picture, tw, th);
    const vk::Rect2D region = fast ? fast->second : region_of(d, q, tw, th);
    if (region.extent.width == 0 || region.extent.height == 0) {
        // Nothing of the layer lands on the target.
        if (clear) clear_pass(encoder, target, *clear);
        return;
    }
    if (copied) copy(encoder, target, *under);
    if (fast && picture.opaque && d.opacity >= 1 && !d.additive && picture.texture->format == target.texture->format) {
        // An opaque picture shown texel for pixel replaces what it covers: a copy, no shading.
        if (clear) clear_pass(encoder, target, *clear);
        e.prepare(*picture.texture);
        e.prepare(*target.texture);
        vkx::barrier(*e.cmd);
        const auto& r = region;
        vk::ImageCopy part{.srcSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                           .srcOffset = {r.offset.x - fast->first[0], r.offset.y - fast->first[1], 0},
                           .dstSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                           .dstOffset = {r.offset.x, r.offset.y, 0},
                           .extent = {r.extent.width, r.extent.height, 1}};
        e.cmd->copyImage(*picture.texture->image, vk::ImageLayout::eGeneral, *target.texture->image,
                         vk::ImageLayout::eGeneral, part);
        e.keep.push_back(picture.texture);
        e.keep.push_back(target.texture);
        return;
    }

    auto block = layer_block(d, w, h);
    if (fast) field(block, D, fast->first[0], fast->first[1], d.picture[2], d.picture[3]);
    auto set = e.set(*p.kit.layer.set_layout);
    e.prepare(*picture.texture);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}},
               {{}, *picture.texture->view, {}},
               {{}, {}, *p.kit.sampler},
               {{}, *mask_tex.texture->view, {}},
               {{}, copied ? *under->texture->view : *p.dummy.texture->view, {}}});
    e.keep.push_back(picture.texture);
    e.keep.push_back(mask_tex.texture);
    const bool plain = !d.pin && !d.reveal && !d.mask && !d.stroke && !d.shadow;
    vk::Pipeline pipe = copied       ? *p.kit.blend_pipe
                        : fast       ? (d.additive ? *p.kit.copy_add_pipe : *p.kit.copy_pipe)
                        : d.additive ? *p.kit.add_pipe
                        : plain      ? *p.kit.plain_pipe
                                     : *p.kit.layer.pipeline;
    run_pass(e, target.texture, 0, Pass{pipe, *p.kit.layer.layout, set, clear, region});
}

void Renderer::blur_pass(Encoder& encoder, const Target& source, const Target& dest, std::array<float, 2> dir,
                         double sigma) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    struct {
        float dir[2];
        float sigma;
        float reach;
    } block{{dir[0], dir[1]}, static_cast<float>(sigma), std::ceil(3.0f * static_cast<float>(sigma))};
    // A blur wider than any target is pointless and would make the shader loop for ever.
    block.reach = std::min(block.reach, 4096.0f);
    if (!(block.sigma > 0) || !std::isfinite(block.sigma)) return;
    auto set = e.set(*p.kit.blur.set_layout);
    e.prepare(*source.texture);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}}, {{}, *source.texture->view, {}}, {{}, {}, *p.kit.sampler}});
    e.keep.push_back(source.texture);
    run_pass(e, dest.texture, 0, Pass{*p.kit.blur.pipeline, *p.kit.blur.layout, set, Colour{0, 0, 0, 0}});
}

void Renderer::mips_into(Encoder& encoder, const Tex& texture, std::uint32_t levels) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    if (!texture.texture) return;
    levels = std::min(levels, texture.texture->levels);
    for (std::uint32_t i = 1; i < levels; ++i) {
        auto set = e.set(*p.kit.mip.set_layout);
        write_set(p.g, set, {{{}, e.level(*texture.texture, i - 1), {}}, {{}, {}, *p.kit.sampler}});
        run_pass(e, texture.texture, i, Pass{*p.kit.mip.pipeline, *p.kit.mip.layout, set, Colour{0, 0, 0, 0}});
    }
    if (levels > 1) e.keep.push_back(texture.texture);
}

}  // namespace kavro_render::gpu
