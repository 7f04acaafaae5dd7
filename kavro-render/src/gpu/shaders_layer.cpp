// The full-target triangle, the layer shader, the blur and the mip pass.

#include "gpu/shaders.h"

#include <fmt/format.h>

#include "detail/parameter_block.h"

namespace kavro_render::gpu::shaders {

// Vertex indices 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3). The square from -1 to
// 1 lies wholly inside that triangle and clipping drops the rest, so a draw of three vertices with
// no vertex buffer reaches every pixel of the viewport. No coordinate is handed on to the fragment
// stage, which is why the layer, blur and mip shaders work out their positions from gl_FragCoord.
const std::string_view FULL_TRIANGLE = R"(#version 450
void main() {
    int i = gl_VertexIndex;
    gl_Position = vec4(float((i & 1) * 4 - 1), float((i >> 1) * 4 - 1), 0.0, 1.0);
}
)";

namespace {

// Twenty-two vectors and the 48 polygon points make 70 vectors, 1120 bytes without padding.
// layer_colour subtracts a.zw from the frame pixel, turns the offset by the 2 by 2 matrix in b and
// adds half the layer size in c.xy. With an identity matrix, a.zw = (500, 300) and a size of (200,
// 100), pixel (410, 260) becomes (-90, -40) and then the local point (10, 10). Edges and rounded
// corners are measured there, before mirroring by c.zw; the mask and the picture lookup use the
// mirrored point. The matrix must be the inverse of the layer's placement, since it runs from
// frame to layer.
constexpr std::string_view LAYER_PARAMETERS = R"(
    vec4 a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, pa, pb, pc;
    vec4 poly[48];)";

// pic is premultiplied, so layer_colour can scale all four channels by one coverage value.
// mask_tex is read only for mask kind 6: its red channel is fetched unfiltered from the nearest
// cell and clamped at the borders, so in a 200 pixel wide layer with a 100 texel mask, x = 150
// reads column 75. Such a mask has no distance field, which is why mask_stroke returns 0 for it.
// under is read only with BLEND, at the very pixel being written, so it has to be a separate image
// from the target: Vulkan does not ordinarily allow sampling an attachment while drawing to it.
constexpr std::string_view LAYER_INPUTS = R"(
layout(set = 0, binding = 1) uniform texture2D pic;
layout(set = 0, binding = 2) uniform sampler samp;
layout(set = 0, binding = 3) uniform texture2D mask_tex;
layout(set = 0, binding = 4) uniform texture2D under;
layout(location = 0) out vec4 out_colour;
)";

// Pixel positions are frame pixels with y down (Vulkan's fragment origin is the top left).
constexpr std::string_view LAYER_STEPS = R"(
float inside(vec2 p, vec2 lo, vec2 size, vec2 w) {
    vec2 t = clamp(min(p - lo, lo + size - p) / max(w, vec2(0.000001)) + 0.5, 0.0, 1.0);
    return t.x * t.y;
}

float mask_distance(vec2 mp) { return mask_shape_distance(mp, u.g, u.h, u.i); }

float mask_alpha(vec2 mp) {
    float value;
    if (int(u.i.x + 0.5) == 6) {
        ivec2 size = textureSize(sampler2D(mask_tex, samp), 0);
        ivec2 at = clamp(ivec2(floor(mp * vec2(size) / max(u.c.xy, vec2(1e-6)))), ivec2(0), size - 1);
        value = texelFetch(sampler2D(mask_tex, samp), at, 0).r;
    } else {
        value = 1.0 - smoothstep(-u.h.z / 2.0, u.h.z / 2.0, mask_distance(mp));
    }
    return u.i.y > 0.5 ? 1.0 - value : value;
}

float mask_stroke(vec2 mp, vec2 fw) {
    if (int(u.i.x + 0.5) == 6 || u.s.x <= 0.0) return 0.0;
    float dd = mask_distance(mp);
    if (u.i.y > 0.5) dd = -dd;
    float aa = max((fw.x + fw.y) / 2.0, 0.000001);
    float ff = u.h.z / 2.0;
    return smoothstep(ff - aa, ff + aa, dd) * (1.0 - smoothstep(ff + u.s.x - aa, ff + u.s.x + aa, dd));
}

float reveal(vec2 pos) {
    int kind = int(u.l.x + 0.5);
    if (kind == 0) return 1.0;
    vec2 X = vec2(u.n.x * pos.x + u.n.y * pos.y + u.o.x, u.n.z * pos.x + u.n.w * pos.y + u.o.y);
    vec2 w = fwidth(X);
    float A = clamp(u.l.y, 0.0, 1.0);
    vec2 lo = u.m.xy;
    vec2 S = u.m.zw;
    if (kind == 1) return inside(X, lo, vec2(S.x * A, S.y), w);
    if (kind == 2) return inside(X, lo + vec2(S.x * (1.0 - A), 0.0), vec2(S.x * A, S.y), w);
    if (kind == 3) return inside(X, lo, vec2(S.x, S.y * A), w);
    if (kind == 4) return inside(X, lo + vec2(0.0, S.y * (1.0 - A)), vec2(S.x, S.y * A), w);
    if (kind == 5) return inside(X, lo + vec2(S.x * (1.0 - A) / 2.0, 0.0), vec2(S.x * A, S.y), w);
    if (kind == 6) return inside(X, lo + vec2(0.0, S.y * (1.0 - A) / 2.0), vec2(S.x, S.y * A), w);
    float R = A * length(S) / 2.0;
    return clamp(0.5 - (length(X - (lo + S / 2.0)) - R) / max((w.x + w.y) / 2.0, 0.000001), 0.0, 1.0);
}

vec4 layer_colour(vec2 pos) {
    vec2 dp = pos - u.a.zw;
    vec2 local = vec2(u.b.x * dp.x + u.b.y * dp.y, u.b.z * dp.x + u.b.w * dp.y) + u.c.xy / 2.0;
#ifndef PLAIN
    if (u.pa.w > 0.5) {
        vec2 uu = local / u.c.xy;
        float z = u.pc.x * uu.x + u.pc.y * uu.y + u.pc.z;
        local = vec2((u.pa.x * uu.x + u.pa.y * uu.y + u.pa.z) / z, (u.pb.x * uu.x + u.pb.y * uu.y + u.pb.z) / z) * u.c.xy;
    }
#endif
    vec2 fw = fwidth(local);
    vec2 mp = vec2(u.c.z > 0.5 ? u.c.x - local.x : local.x, u.c.w > 0.5 ? u.c.y - local.y : local.y);
    vec2 qi = vec2(u.j.x * mp.x + u.j.z * mp.y + u.k.x, u.j.y * mp.x + u.j.w * mp.y + u.k.y);
    vec4 colour = texture(sampler2D(pic, samp), (qi - u.d.xy) / u.d.zw) * inside(qi, u.d.xy, u.d.zw, fwidth(qi));
    if (u.f.y > 0.5) colour += vec4(0.0, 0.0, 0.0, 1.0) * (1.0 - colour.a);
    float edge;
    if (u.p.x > 0.0) {
        vec2 half_size = u.e.zw / 2.0;
        float rr = min(u.p.x, min(half_size.x, half_size.y));
        vec2 v = abs(local - (u.e.xy + half_size)) - half_size + rr;
        float dist = length(max(v, vec2(0.0))) + min(max(v.x, v.y), 0.0) - rr;
        edge = clamp(0.5 - dist / max((fw.x + fw.y) / 2.0, 0.000001), 0.0, 1.0);
    } else {
        edge = inside(local, u.e.xy, u.e.zw, fw);
    }
#ifdef PLAIN
    return colour * (edge * u.f.x);
#else
    float wipe = reveal(pos);
    float keep = edge * u.f.x * wipe;
    bool masked = u.f.w > 0.5;
    if (masked) keep *= mask_alpha(mp);
    colour *= keep;
    if (masked && u.s.x > 0.0) {
        float ring = mask_stroke(mp, fw) * inside(local, vec2(0.0), u.c.xy, fw) * u.f.x * wipe * u.r.a;
        colour += vec4(u.r.rgb, 1.0) * ring * (1.0 - colour.a);
    }
    if (u.p.y > 0.5) return vec4(u.q.rgb, 1.0) * u.q.a * colour.a;
    return colour;
#endif
}

float blend_channel(int mode, float cb, float cs) {
    if (mode == 1) return min(cb, cs);
    if (mode == 2) return max(cb, cs);
    if (mode == 3) return cb * cs;
    if (mode == 4) return cb + cs - cb * cs;
    if (mode == 5 || mode == 6) {
        float base = mode == 5 ? cs : cb;
        float top = mode == 5 ? cb : cs;
        if (top <= 0.5) return base * 2.0 * top;
        float t = 2.0 * top - 1.0;
        return base + t - base * t;
    }
    if (mode == 7) {
        if (cs <= 0.5) return cb - (1.0 - 2.0 * cs) * cb * (1.0 - cb);
        float D = cb <= 0.25 ? ((16.0 * cb - 12.0) * cb + 4.0) * cb : sqrt(cb);
        return cb + (2.0 * cs - 1.0) * (D - cb);
    }
    if (mode == 8) {
        if (cb >= 1.0) return 1.0;
        if (cs <= 0.0) return 0.0;
        return 1.0 - min(1.0, (1.0 - cb) / cs);
    }
    if (mode == 9) {
        if (cb <= 0.0) return 0.0;
        if (cs >= 1.0) return 1.0;
        return min(1.0, cb / (1.0 - cs));
    }
    if (mode == 10) return abs(cb - cs);
    if (mode == 11) return cb + cs - 2.0 * cb * cs;
    return cs;
}

#ifdef COPY
// A picture shown texel for pixel: d.xy is its top-left corner on the frame; the scissor keeps the kept part.
void main() {
    vec4 colour = texelFetch(sampler2D(pic, samp), ivec2(gl_FragCoord.xy) - ivec2(u.d.xy), 0);
    if (u.f.y > 0.5) colour += vec4(0.0, 0.0, 0.0, 1.0) * (1.0 - colour.a);
    out_colour = colour * u.f.x;
}
#else
void main() {
    vec4 src = layer_colour(gl_FragCoord.xy);
#ifdef BLEND
    vec4 dst = texelFetch(sampler2D(under, samp), ivec2(gl_FragCoord.xy), 0);
    if (src.a <= 0.0) {
        out_colour = dst;
        return;
    }
    vec3 cs = src.rgb / src.a;
    vec3 cb = dst.a > 0.0 ? dst.rgb / dst.a : vec3(0.0);
    int mode = int(u.f.z + 0.5);
    vec3 B = vec3(blend_channel(mode, cb.r, cs.r), blend_channel(mode, cb.g, cs.g), blend_channel(mode, cb.b, cs.b));
    vec3 rgb = (1.0 - src.a) * dst.rgb + (1.0 - dst.a) * src.rgb + src.a * dst.a * B;
    out_colour = vec4(rgb, src.a + dst.a * (1.0 - src.a));
#else
    out_colour = src;
#endif
}
#endif
)";

}  // namespace

const std::string LAYER = fmt::format("{}{}{}{}", detail::parameter_block("Layer", LAYER_PARAMETERS, "u"), LAYER_INPUTS,
                                      MASK_SHAPE, LAYER_STEPS);

// The signed distance (negative inside) from a point to the edge of a mask shape, shared by the layer and the
// adjustment shaders. The shader's uniform block `u` holds the polygon's points in `vec4 poly[48]`.
// place: the centre (xy) and the cosine and sine of the turn (zw); size: the half width and height (xy) and the
// corner radius (w); kind: the shape (x: line, band, ellipse, rectangle, else polygon) and the point count (z).
// Initialised at compile time (constinit): LAYER and ADJUST are put together from it while statics are made.
constinit const std::string_view MASK_SHAPE = R"(
float poly_distance(vec2 pt, int count, vec2 scale) {
    float best = 1e30;
    bool in_poly = false;
    int n = min(count, 48);
    for (int k = 0, j = n - 1; k < n; j = k, k++) {
        vec2 vi = u.poly[k].xy * scale;
        vec2 vj = u.poly[j].xy * scale;
        vec2 e = vj - vi;
        vec2 w = pt - vi;
        vec2 bb = w - e * clamp(dot(w, e) / max(dot(e, e), 1e-12), 0.0, 1.0);
        best = min(best, dot(bb, bb));
        if (((vi.y > pt.y) != (vj.y > pt.y)) && (pt.x < (vj.x - vi.x) * (pt.y - vi.y) / (vj.y - vi.y) + vi.x)) {
            in_poly = !in_poly;
        }
    }
    float dist = sqrt(best);
    return in_poly ? -dist : dist;
}

float mask_shape_distance(vec2 pos, vec4 place, vec4 size, vec4 kind) {
    vec2 v = pos - place.xy;
    float x = v.x * place.z + v.y * place.w;
    float y = -v.x * place.w + v.y * place.z;
    float hw = size.x;
    float hh = size.y;
    int shape = int(kind.x + 0.5);
    if (shape == 0) return y;
    if (shape == 1) return abs(y) - hh;
    if (shape == 2) return (length(vec2(x / max(hw, 1e-6), y / max(hh, 1e-6))) - 1.0) * min(hw, hh);
    if (shape == 3) {
        vec2 q = vec2(abs(x) - hw + size.w, abs(y) - hh + size.w);
        return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - size.w;
    }
    return poly_distance(vec2(x, y), int(kind.z + 0.5), vec2(hw, hh));
}
)";

// A full blur takes two passes, one with dir along x and one along y, the second reading the first
// one's result. dir and reach are cut to whole numbers, so reach 2.9 covers five texels. sigma
// must be above 0, or the centre weight becomes zero divided by zero. Texels outside the picture
// add to total but not to sum, so borders fade towards transparent instead of smearing: with sigma
// 1 and reach 1, an opaque picture's border keeps 1.607 / 2.213, about 0.73. Source and target
// must line up pixel for pixel, as the fragment position is used directly as the texel index.
const std::string BLUR =
    "#version 450\n" + detail::parameter_block("Blur", "vec2 dir; float sigma; float reach;", "u") + R"(
layout(set = 0, binding = 1) uniform texture2D src;
layout(set = 0, binding = 2) uniform sampler samp;
layout(location = 0) out vec4 out_colour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(sampler2D(src, samp), 0);
    ivec2 step_px = ivec2(u.dir);
    int n = int(u.reach);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int k = -n; k <= n; k++) {
        float w = exp(-float(k * k) / (2.0 * u.sigma * u.sigma));
        total += w;
        ivec2 at = p + step_px * k;
        if (all(greaterThanEqual(at, ivec2(0))) && all(lessThan(at, size))) {
            sum += texelFetch(sampler2D(src, samp), at, 0) * w;
        }
    }
    out_colour = sum / total;
}
)";

// The target size is worked out here as half the source, rounded down and at least 1, so the
// attachment must have exactly that size: a 5 by 3 source fills a 2 by 1 level. For even sizes
// each pixel centre falls on the corner shared by four texels (in a 4 wide source, 0.5 / 2 * 4 =
// 1.0), so a linear sampler averages them equally, while a nearest one would pick a single texel.
// Both reads use level 0, so the bound view must start at the level above, and that level must be
// finished before this pass samples it.
const std::string_view MIP = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D src;
layout(set = 0, binding = 1) uniform sampler samp;
layout(location = 0) out vec4 out_colour;
void main() {
    vec2 target = vec2(max(textureSize(sampler2D(src, samp), 0) / 2, ivec2(1)));
    out_colour = textureLod(sampler2D(src, samp), gl_FragCoord.xy / target, 0.0);
}
)";

}  // namespace kavro_render::gpu::shaders
