// The look pass: box pairs, the picture drawn to fill its box, LUT and curve tables, and the adjust run.

#include "kavro_render/gpu/look.h"

#include "kavro_core/hash.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "gpu/shaders.h"

namespace kavro_render::gpu {
namespace {

// Copied byte for byte into the uniform buffer, so the order and types here must match the block
// the shader declares. Everything is in rows of four 4-byte numbers, which leaves no padding
// between fields. `info[3]` carries the flags, and `p` the look values four to a row.
struct AdjustBlock {
    float size[4];
    std::uint32_t info[4];
    float p[5][4];
    float clod[4], hlod[4], plod[4];
    float key0[4], key1[4];
    float lut3min[4], lut3max[4], lut1min[4], lut1max[4];
    float hsl[8][4];
    float wheel[4][4];
    float am0[4], am1[4], am2[4];
    float poly[48][4];
};
// 79 rows of 16 bytes. This catches a row added or removed, but not two rows of equal size
// changing places.
static_assert(sizeof(AdjustBlock) == 1264);

// The mip level at which one texel spans `factor` of the frame's height, since each level doubles
// a texel's span. For 1080 and 1/540 that is 2 pixels, so level 1. Spans below one pixel are
// raised to one, which keeps the level from going negative.
float level_of(double frame_h, double factor) { return static_cast<float>(std::log2(std::max(frame_h * factor, 1.0))); }

// Positions of the look values the passes read, as the adjustment table orders them (a name outside the table
// fails to compile).
constexpr std::size_t HDR = *colour::adjust::index("hdr"), BACKLIGHT = *colour::adjust::index("backlight"),
                      DEHAZE = *colour::adjust::index("dehaze"), SOFTEN = *colour::adjust::index("soften"),
                      DETAIL = *colour::adjust::index("detail"), CLARITY = *colour::adjust::index("clarity");

// The switches of the adjust shader's optional steps, one bit each, in this order.
constexpr std::array<std::string_view, 16> STEPS = {"KEY",       "LUMA",   "SHARPEN",  "CLARITY", "HDR",    "DEHAZE",
                                                    "BACKLIGHT", "SOFTEN", "DETAIL",   "BOOST",   "LINEAR", "TOOLS",
                                                    "GMASK",     "LUT",    "VIGNETTE", "GRAIN"};

// The steps a look uses, given its flags (the uniform block's) and the values it passes.
std::uint32_t steps_of(const AdjustBlock& u) {
    const auto flags = u.info[3];
    const auto& p = u.p;
    // Entry i becomes bit i, so this list must stay in the order of STEPS. A look with a chroma
    // key and a LUT gives bits 0 and 13, 0x2001. The values are read from the filled block, so an
    // HDR of 0.4 alone also switches CLARITY on, because adjust_block adds half of it there. Flags
    // 4, 8, 16 and 64 choose no variant and reach the shader only through `info[3]`.
    const bool on[] = {(flags & 1) != 0,
                       (flags & 128) != 0,
                       p[3][3] > 0,
                       p[4][0] > 0,
                       p[0][0] > 0,
                       p[0][3] > 0,
                       p[0][1] > 0,
                       p[1][0] > 0,
                       p[1][1] > 0,
                       p[0][2] > 0,
                       p[2][1] != 0 || p[1][2] != 0 || p[1][3] != 0,
                       (flags & 2) != 0,
                       (flags & 32) != 0,
                       u.plod[2] > 0,
                       p[4][2] != 0,
                       p[4][3] > 0};
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(on); ++i) bits |= on[i] ? 1u << i : 0u;
    return bits;
}

// Rows of a LUT table that hold all three numbers.
std::size_t rows_of(const colour::lut::LutTable& t) { return t.data.size() / 3; }

}  // namespace

// Tells `looked` whether the source's mip levels have to be filled before the adjust pass. A step
// that reads them must be listed here, or it would sample levels left from an earlier picture. The
// first term repeats the combined clarity that adjust_block computes, and the two have to change
// together.
bool needs_surroundings(const plan::LayerLook& look) {
    const auto& v = look.params;
    return std::min(v[CLARITY] + 0.5f * v[HDR], 1.0f) > 0 || v[HDR] > 0 || v[BACKLIGHT] > 0 || v[DEHAZE] > 0 ||
           v[SOFTEN] > 0 || v[DETAIL] > 0;
}

// Folds a one-dimensional table into rows of 256 texels. A size of 1000 gives 4 rows, 1024 texels,
// of which the last 24 stay zero. The smaller of the promised size and the rows present is used,
// so short data is not read past its end. An empty table gives no rows.
look::TableRows look::table_rows(const colour::lut::LutTable& table) {
    TableRows t;
    const std::size_t m = std::min<std::size_t>(table.size, rows_of(table));
    t.rows = static_cast<std::uint32_t>((m + 255) / 256);
    t.numbers.assign(std::size_t{t.rows} * 256 * 3, 0.0f);
    std::copy(table.data.begin(), table.data.begin() + static_cast<std::ptrdiff_t>(m * 3), t.numbers.begin());
    return t;
}

// Uploads rows of three numbers as four-channel float texels with an alpha of 1. Rows beyond the
// texture are ignored, and texels without a row stay zero in all four channels.
Tex float_table(Encoder::Impl& e, std::uint32_t w, std::uint32_t h, std::uint32_t d, const std::vector<float>& rows) {
    auto img = vkx::image(*e.gpu, vk::Format::eR32G32B32A32Sfloat, w, h, d, 1,
                          vk::ImageUsageFlagBits::eTransferDst | vk::ImageUsageFlagBits::eSampled);
    e.prepare(*img);
    const std::size_t texels = std::size_t{img->width} * img->height * img->depth;
    auto slice = e.staging.take(texels * 16);
    auto* out = reinterpret_cast<float*>(slice.data);
    // The copy loop stops where `rows` ends, so the slice is zeroed first. Otherwise whatever the
    // staging memory held would be uploaded into the remaining texels.
    std::memset(out, 0, texels * 16);
    for (std::size_t i = 0; i < texels && i * 3 + 2 < rows.size(); ++i) {
        out[i * 4] = rows[i * 3];
        out[i * 4 + 1] = rows[i * 3 + 1];
        out[i * 4 + 2] = rows[i * 3 + 2];
        out[i * 4 + 3] = 1;
    }
    vkx::barrier(*e.cmd);
    vkx::copy_into(*e.cmd, slice.buffer, slice.offset, *img);
    return Tex{0, img};
}

vk::Pipeline Kit::adjust_variant(const Gpu::Impl& g, std::uint32_t steps) const {
    std::shared_ptr<Variant> variant;
    {
        // The map's lock covers only finding or adding the slot, not the slow build. The copied
        // pointer keeps the slot usable once the lock is released.
        std::lock_guard hold(variants_lock_);
        auto& slot = variants_[steps];
        if (!slot) slot = std::make_shared<Variant>();
        variant = slot;
    }
    // Made under the variant's own lock: another thread asking for it waits for this one, while variants of other
    // steps are made (or read) meanwhile.
    std::lock_guard making(variant->making);
    if (!variant->pipeline) {
        // The version line has to come first in GLSL, so the defines go between it and the
        // shader's text. Steps of 0x2001 add the defines for KEY and LUT.
        std::string text = "#version 450\n";
        for (std::size_t i = 0; i < STEPS.size(); ++i) {
            if (steps & (1u << i)) text += fmt::format("#define {} 1\n", STEPS[i]);
        }
        text += shaders::ADJUST;
        auto fs = module(g, text, vkx::Stage::Fragment);
        // The last step of the build: if anything before it throws, the variant stays empty and
        // its lock is released, which is what lets the next caller try again. A finished variant
        // is not removed from the map, so the handle returned lasts as long as the kit.
        variant->pipeline = pipeline(g, *adjust.layout, *full_triangle, *fs, Blending::None);
    }
    return *variant->pipeline;
}

void make_look_kit(Kit& k, const Gpu::Impl& g) {
    using T = vk::DescriptorType;
    // The layout the variants share. The shader with every step switched on is compiled here, so that a device
    // whose look pass cannot compile fails when its first renderer starts; its pipeline is not built, since a look
    // is drawn with the variant of its own steps.
    std::string all = "#version 450\n";
    for (auto step : STEPS) all += fmt::format("#define {} 1\n", step);
    (void)module(g, all + std::string(shaders::ADJUST), vkx::Stage::Fragment);
    // The bindings in order: uniform block, source picture, sampler, 3D table, 1D table, curves.
    // adjust_pass writes its set in this same order.
    k.adjust.set_layout = set_layout(
        g, {T::eUniformBuffer, T::eSampledImage, T::eSampler, T::eSampledImage, T::eSampledImage, T::eSampledImage});
    k.adjust.layout = pipeline_layout(g, *k.adjust.set_layout);
}

void make_look_parts(Renderer::Parts& p) {
    one_shot(p, [&](Encoder::Impl& e) {
        p.no_lut3 = float_table(e, 2, 2, 2, std::vector<float>(24, 0.0f));
        p.no_lut1 = float_table(e, 2, 1, 1, {0, 0, 0, 1, 1, 1});
    });
}

// Finds the pair of exactly this size or makes one. Beyond four pairs the one made first is
// dropped; a hit does not move a pair back in that order.
std::pair<Target, Target> Renderer::boxes(Encoder& encoder, std::uint32_t w, std::uint32_t h) {
    auto& p = *parts_;
    for (const auto& pair : p.box_pairs) {
        if (pair.first.width == w && pair.first.height == h) return pair;
    }
    // Both targets get a full mip chain: `looked` fills the levels of `b` each time, and those of
    // `a` when the look needs its surroundings.
    const auto levels = full_chain(w, h);
    p.box_pairs.emplace_back(target(encoder, w, h, levels), target(encoder, w, h, levels));
    if (p.box_pairs.size() > 4) p.box_pairs.pop_front();
    return p.box_pairs.back();
}

// Draws the picture into box `a`, grades it into box `b` and returns `b` with its mip levels
// filled. The result lives in the shared pair for this size, so it must be drawn before another
// layer with the same box size is looked, which would overwrite it.
Tex Renderer::looked(Encoder& encoder, const Tex& picture, const LayerDraw& layer, const plan::LayerLook& lk,
                     double frame_h, std::int64_t frame) {
    auto px = [](double v) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 16384.0))));
    };
    const std::uint32_t bw = px(layer.box_w), bh = px(layer.box_h);
    auto [a, b] = boxes(encoder, bw, bh);
    // Corrects for rounding the box to whole pixels. A box 100.4 wide becomes 100, so sx is about
    // 0.996 and a picture offset of -20 becomes -19.92. The lower bound avoids dividing by zero
    // for an empty box.
    const double sx = bw / std::max(layer.box_w, 1e-9), sy = bh / std::max(layer.box_h, 1e-9);
    auto fill = LayerDraw::frame_filling(
        bw, bh, {layer.picture[0] * sx, layer.picture[1] * sy, layer.picture[2] * sx, layer.picture[3] * sy});
    fill.stabilize = layer.stabilize;
    fill.underlay = layer.underlay;
    draw(encoder, a, nullptr, picture, fill, bw, bh, Colour{0, 0, 0, 0});
    // A look of an engine filter alone is graded straight into "box-b": the adjust pass would only copy it.
    if (!engine_only(lk) || !qm_grade(*this, encoder, a, b, bw, bh, lk.qm->packed, frame)) {
        if (lk.qm) qm_grade_in_place(encoder, a, bw, bh, lk.qm->packed, frame);
        // Follows the in-place filter, so that the levels average the filtered picture and not the
        // one before it.
        if (needs_surroundings(lk)) mips_into(encoder, a.tex(), a.texture->levels);
        adjust_pass(encoder, a.tex(), b, lk, bw, bh, frame_h, frame);
    }
    mips_into(encoder, b.tex(), b.texture->levels);
    return b.tex();
}

namespace {

// The tables of a look's LUT as textures (uploaded once per LUT and kept), or the stand-ins when it has none.
struct LutTextures {
    Tex t3, t1;
    std::uint32_t n3 = 0, n1 = 0;  // the tables' sizes; 0: none
    // These point into the look's own LUT, so they are valid only while that look lives.
    const colour::lut::LutTable* table3 = nullptr;
    const colour::lut::LutTable* table1 = nullptr;
};

LutTextures lut_textures(Renderer::Parts& p, Encoder::Impl& e, const plan::LayerLook& lk) {
    LutTextures out{p.no_lut3, p.no_lut1};
    if (!lk.lut || !lk.lut->lut) return out;
    const auto& lut = *lk.lut;
    // A table counts only when it holds every row its size promises.
    if (const auto& t = lut.lut->table3; t && t->size >= 2 && rows_of(*t) >= std::size_t{t->size} * t->size * t->size)
        out.table3 = &*t;
    if (const auto& t = lut.lut->table1; t && t->size >= 2 && rows_of(*t) >= t->size) out.table1 = &*t;
    auto hit = std::find_if(p.luts.begin(), p.luts.end(), [&](const auto& l) { return std::get<0>(l) == lut.key; });
    if (hit != p.luts.end()) {
        // Moves the hit to the end, so the list runs from least to most recently used. Either
        // branch leaves the wanted entry at the back, where it is read below, and pop_front drops
        // the one unused for longest.
        p.luts.splice(p.luts.end(), p.luts, hit);
    } else {
        Tex lut3, lut1;
        if (out.table3) lut3 = float_table(e, out.table3->size, out.table3->size, out.table3->size, out.table3->data);
        if (out.table1) {
            // Folded into rows 256 wide: entry 300 lies at column 44 of row 1.
            auto rows = look::table_rows(*out.table1);
            lut1 = float_table(e, 256, rows.rows, 1, rows.numbers);
        }
        p.luts.emplace_back(lut.key, lut3, lut1);
        if (p.luts.size() > 6) p.luts.pop_front();
    }
    const auto& [key, lut3, lut1] = p.luts.back();
    if (lut3.texture && out.table3) out.t3 = lut3, out.n3 = out.table3->size;
    if (lut1.texture && out.table1) out.t1 = lut1, out.n1 = out.table1->size;
    return out;
}

// The texture of a grade's curves (uploaded once per curve set and kept).
Tex curves_texture(Renderer::Parts& p, Encoder::Impl& e, std::span<const float> c) {
    // The key is a hash of the numbers' raw bytes. Curve sets with the same hash are taken as
    // equal without comparing them.
    const auto hash = kavro_core::hash::siphash13(
        std::string_view(reinterpret_cast<const char*>(c.data()), c.size() * sizeof(float)));
    auto hit = std::find_if(p.curve_tables.begin(), p.curve_tables.end(),
                            [&](const auto& entry) { return entry.first == hash; });
    if (hit != p.curve_tables.end()) {
        p.curve_tables.splice(p.curve_tables.end(), p.curve_tables, hit);
    } else {
        p.curve_tables.emplace_back(hash, float_table(e, 256, 1, 1, std::vector<float>(c.begin(), c.end())));
        if (p.curve_tables.size() > 6) p.curve_tables.pop_front();
    }
    return p.curve_tables.back().second;
}

// The grade's part of the uniform block (colour tools, wheels, curves, its mask over a `w` × `h` picture), and the
// flags that switch them on.
std::uint32_t grade_into(AdjustBlock& u, const plan::LayerLook& lk, std::uint32_t w, std::uint32_t h) {
    std::uint32_t flags = 0;
    if (!lk.grade) return flags;
    const auto& g = *lk.grade;
    if (g.hsl) {
        // Flag 2 switches on the TOOLS step as a whole, while 4, 8 and 16 say which of its parts
        // are present. Each part must set both, since steps_of looks only at flag 2.
        flags |= 2 | 4;
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) u.hsl[i][k] = (*g.hsl)[static_cast<std::size_t>(i * 3 + k)];
    }
    if (g.wheels) {
        flags |= 2 | 8;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) u.wheel[i][k] = (*g.wheels)[static_cast<std::size_t>(i * 3 + k)];
        u.wheel[0][3] = g.log_wheels ? 1.0f : 0.0f;
    }
    // Only the flag is set here; the curves' numbers travel as a texture that adjust_pass binds.
    if (g.curves) flags |= 2 | 16;
    if (g.mask) {
        flags |= 32;
        const auto m = kavro_core::looks::mask_params(*g.mask, w, h);
        u.am0[0] = float(m.centre.first), u.am0[1] = float(m.centre.second);
        u.am0[2] = float(m.cos), u.am0[3] = float(m.sin);
        u.am1[0] = float(m.half.first), u.am1[1] = float(m.half.second), u.am1[2] = float(m.feather);
        u.am1[3] = float(m.radius);
        const std::vector<std::pair<double, double>>* outline = m.kind == 4   ? &kavro_core::looks::HEART()
                                                                : m.kind == 5 ? &kavro_core::looks::STAR()
                                                                              : nullptr;
        // The block has room for 48 outline points, so a longer outline is cut there. Kinds other
        // than 4 and 5 have no outline and pass a count of 0.
        const auto points = outline ? std::min<std::size_t>(outline->size(), 48) : 0;
        u.am2[0] = float(m.kind), u.am2[1] = m.invert ? 1.0f : 0.0f, u.am2[2] = float(points);
        for (std::size_t i = 0; i < points; ++i) {
            u.poly[i][0] = float((*outline)[i].first), u.poly[i][1] = float((*outline)[i].second);
        }
    }
    return flags;
}

// The uniform block of the adjust pass for a look over a `w` × `h` picture in a frame `frame_h` pixels high.
AdjustBlock adjust_block(const plan::LayerLook& lk, const LutTextures& luts, std::uint32_t w, std::uint32_t h,
                         double frame_h, std::int64_t frame) {
    // Zeroed as a whole, because all of it is uploaded and steps_of reads values that a look may
    // leave unset.
    AdjustBlock u{};
    const auto& v = lk.params;
    u.size[0] = static_cast<float>(w), u.size[1] = static_cast<float>(h), u.size[2] = static_cast<float>(frame_h);
    // A negative frame number would wrap to a huge unsigned one, so it counts as 0.
    u.info[0] = static_cast<std::uint32_t>(std::max<std::int64_t>(frame, 0));
    u.info[1] = luts.n3;
    u.info[2] = luts.n1;
    // Four values to a row: value 9 lands in p[2][1]. steps_of reads the values by these
    // positions.
    for (std::size_t i = 0; i < v.size(); ++i) u.p[i / 4][i % 4] = v[i];
    // HDR adds half its amount to clarity, up to 1: clarity 0.8 with HDR 0.6 would be 1.1 and
    // becomes 1. Set after the loop, which could otherwise write over it.
    u.p[4][0] = std::min(v[CLARITY] + 0.5f * v[HDR], 1.0f);
    const double clod[] = {1.0 / 540, 1.0 / 180, 1.0 / 60, 1.0 / 20}, hlod[] = {1.0 / 135, 1.0 / 30, 1.0 / 8, 1.0 / 30};
    // Levels come from the frame's height, not the picture's, so the radii stay the same share of
    // the frame. 1/180 is 6 pixels at 1080 (level 2.58) and 3 pixels at 540 (level 1.58).
    for (int i = 0; i < 4; ++i) u.clod[i] = level_of(frame_h, clod[i]), u.hlod[i] = level_of(frame_h, hlod[i]);
    u.plod[0] = level_of(frame_h, 1.0 / 360);
    u.plod[1] = level_of(frame_h, 1.0 / 270);
    // Also the value steps_of tests for the LUT step, so a LUT with an amount of 0 is drawn
    // without that step.
    u.plod[2] = lk.lut ? static_cast<float>(lk.lut->amount) : 0.0f;
    // Values that merely fill the fields when there is no key; flags 1 and 128 below decide
    // whether the key steps run.
    const auto ck = lk.key.value_or(colour::chroma::KeyParams{0, 0, 1, 0, 1, 1});
    const auto lkey = lk.luma.value_or(colour::luma::LumaParams{0, 1});
    u.key0[0] = float(ck.cb), u.key0[1] = float(ck.cr), u.key0[2] = float(ck.norm), u.key0[3] = float(lkey.level);
    u.key1[0] = float(ck.i), u.key1[1] = float(ck.f), u.key1[2] = float(ck.p), u.key1[3] = float(lkey.soft);
    for (int i = 0; i < 3; ++i) {
        u.lut3min[i] = 0, u.lut3max[i] = 1, u.lut1min[i] = 0, u.lut1max[i] = 1;
        // The table pointers may be followed here because lut_textures sets a size only together
        // with its table.
        if (luts.n3) u.lut3min[i] = luts.table3->min[i], u.lut3max[i] = luts.table3->max[i];
        if (luts.n1) u.lut1min[i] = luts.table1->min[i], u.lut1max[i] = luts.table1->max[i];
    }
    std::uint32_t flags = 0;
    if (lk.key) flags |= 1;
    if (lk.luma) flags |= 128;
    if (lk.lut && lk.lut->skin) flags |= 64;
    flags |= grade_into(u, lk, w, h);
    u.info[3] = flags;
    return u;
}

}  // namespace

// Grades `source` into `dest`, which must be different textures, since the pass samples one while
// writing the other.
void Renderer::adjust_pass(Encoder& encoder, const Tex& source, const Target& dest, const plan::LayerLook& lk,
                           std::uint32_t w, std::uint32_t h, double frame_h, std::int64_t frame) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    const LutTextures luts = lut_textures(p, e, lk);
    const Tex tc = lk.grade && lk.grade->curves ? curves_texture(p, e, *lk.grade->curves) : p.no_lut1;
    const AdjustBlock u = adjust_block(lk, luts, w, h, frame_h, frame);

    auto set = e.set(*p.kit.adjust.set_layout);
    e.prepare(*source.texture);
    write_set(p.g, set,
              {{e.uniform(&u, sizeof u), {}, {}},
               {{}, *source.texture->view, {}},
               {{}, {}, *p.kit.sampler},
               {{}, *luts.t3.texture->view, {}},
               {{}, *luts.t1.texture->view, {}},
               {{}, *tc.texture->view, {}}});
    // The table caches may drop a texture while recorded commands still refer to it, for instance
    // when a seventh LUT arrives. The encoder therefore holds its own references.
    e.keep.push_back(source.texture);
    e.keep.push_back(luts.t3.texture);
    e.keep.push_back(luts.t1.texture);
    e.keep.push_back(tc.texture);
    // The variant is chosen from the same block that was uploaded, so the compiled steps and the
    // values they read agree.
    run_pass(e, dest.texture, 0,
             Pass{p.kit.adjust_variant(p.g, steps_of(u)), *p.kit.adjust.layout, set, Colour{0, 0, 0, 0}});
}

}  // namespace kavro_render::gpu
