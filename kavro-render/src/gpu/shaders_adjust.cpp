// The colour look shader ("adjust"): keys, sharpen, clarity, HDR look, polish, exposure and white balance in linear
// light, tone, saturation, the colour tools under the grade mask, the LUT filter, fade, vignette and grain.

#include "gpu/shaders.h"

#include <fmt/format.h>

#include "detail/parameter_block.h"

namespace kavro_render::gpu::shaders {

namespace {

constexpr std::string_view ADJUST_PARAMETERS = R"(
    vec4 size;
    uvec4 info;
    vec4 p0, p1, p2, p3, p4;
    vec4 clod, hlod, plod;
    vec4 key0, key1;
    vec4 lut3min, lut3max, lut1min, lut1max;
    vec4 hsl[8];
    vec4 wheel[4];
    vec4 am0, am1, am2;
    vec4 poly[48];)";

// tex holds premultiplied colour, so the steps divide by alpha before grading; surround floors
// that divisor at 1/255 to avoid dividing by zero in empty areas. clod, hlod and plod.xy are mip
// levels of tex, so the wide-area steps need its chain filled first. curves is read as 256 entries
// along row 0, one channel per colour: input 1.0 gives x = 255, held to cell 254 with fraction 1,
// which lands on entry 255 without reading past the end. lut1 wraps into rows of 256, so entry 300
// sits at texel (44, 1). A table of size 0 or 1 is skipped.
constexpr std::string_view ADJUST_INPUTS = R"(
layout(set = 0, binding = 1) uniform texture2D tex;
layout(set = 0, binding = 2) uniform sampler samp;
layout(set = 0, binding = 3) uniform texture3D lut3;
layout(set = 0, binding = 4) uniform texture2D lut1;
layout(set = 0, binding = 5) uniform texture2D curves;
layout(location = 0) out vec4 out_colour;
)";

// Each optional step sits under a switch (KEY, LUMA, SHARPEN, ...): a look is drawn by a variant built with only
// the steps it uses, as the software device pays for every step a shader contains.
constexpr std::string_view ADJUST_STEPS = R"(
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float lin1(float c) { return c <= 0.04045 ? c / 12.92 : pow(max((c + 0.055) / 1.055, 0.0), 2.4); }
float srgb1(float l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * pow(max(l, 0.0), 1.0 / 2.4) - 0.055; }
vec3 to_linear(vec3 c) { return vec3(lin1(c.r), lin1(c.g), lin1(c.b)); }
vec3 to_srgb(vec3 l) { return vec3(srgb1(l.r), srgb1(l.g), srgb1(l.b)); }

vec3 straight(vec2 uv) {
    vec4 s = textureLod(sampler2D(tex, samp), uv, 0.0);
    return s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
}
vec3 surround(vec2 uv, float level) {
    vec4 s = textureLod(sampler2D(tex, samp), uv, level);
    return s.rgb / max(s.a, 1.0 / 255.0);
}
float key_distance(vec3 c) {
    float cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
    float cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
    return length(vec2(cb, cr) - u.key0.xy) * u.key0.z;
}
float ramp(float x) {
    float r = clamp(x, 0.0, 1.0);
    return r * sqrt(r);
}
float skin(vec3 c) {
    if (!(c.r > c.g && c.g > c.b)) return 0.0;
    float rb = c.r - c.b;
    return smoothstep(0.04, 0.12, rb) * (1.0 - smoothstep(0.45, 0.6, rb)) *
           max(0.0, 1.0 - abs((c.g - c.b) / (rb + 0.0001) - 0.45) / 0.45);
}
float saturation_of(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    return mx > 0.0 ? (mx - mn) / mx : 0.0;
}
uint grain_hash(uint x, uint y, uint frame) {
    uint h = (x * 0x8da6b343u) ^ (y * 0xd8163841u) ^ (frame * 0xcb1ab31fu);
    h = h ^ (h >> 16);
    h = h * 0x7feb352du;
    h = h ^ (h >> 15);
    h = h * 0x846ca68bu;
    h = h ^ (h >> 16);
    return h;
}
float hdr_surround(vec2 uv) {
    float g = luma(surround(uv, u.hlod.x));
    float a1 = luma(surround(uv, u.hlod.y));
    float a2 = luma(surround(uv, u.hlod.z));
    float w1 = exp(-(a1 - g) * (a1 - g) / (2.0 * 0.04 * 0.04));
    float w2 = exp(-(a2 - g) * (a2 - g) / (2.0 * 0.04 * 0.04));
    return (g + w1 * a1 + w2 * a2) / (1.0 + w1 + w2);
}

float grade_mask(vec2 pos) {
    float alpha = 1.0 - smoothstep(-u.am1.z / 2.0, u.am1.z / 2.0, mask_shape_distance(pos, u.am0, u.am1, u.am2));
    return u.am2.y > 0.5 ? 1.0 - alpha : alpha;
}

vec3 rgb_to_hsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float h = 0.0;
    if (d > 0.0) {
        if (mx == c.r) h = mod((c.g - c.b) / d, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
    }
    return vec3(h, mx > 0.0 ? d / mx : 0.0, mx);
}
vec3 hsv_to_rgb(vec3 c) {
    vec3 k = mod(vec3(5.0, 3.0, 1.0) + c.x * 6.0, 6.0);
    return c.z - c.z * c.y * clamp(min(k, 4.0 - k), 0.0, 1.0);
}
const float CENTRES[8] = float[8](0.0, 30.0, 60.0, 120.0, 180.0, 240.0, 270.0, 300.0);

vec3 hsl_bands(vec3 c) {
    vec3 hsv = rgb_to_hsv(c);
    float cw = smoothstep(0.02, 0.25, hsv.y);
    if (cw <= 0.0) return c;
    float deg = hsv.x * 360.0;
    int i = 7;
    for (int k = 0; k < 8; k++) {
        if (CENTRES[k] <= deg) i = k;
    }
    float next = i == 7 ? 360.0 : CENTRES[i + 1];
    float t = clamp((deg - CENTRES[i]) / (next - CENTRES[i]), 0.0, 1.0);
    float s = t * t * (3.0 - 2.0 * t);
    vec3 shift = (1.0 - s) * u.hsl[i].xyz + s * u.hsl[(i + 1) % 8].xyz;
    if (all(equal(shift, vec3(0.0)))) return c;
    float h = fract(hsv.x + shift.x * cw * 30.0 / 360.0);
    float sat = clamp(hsv.y * (1.0 + shift.y * cw), 0.0, 1.0);
    vec3 o = hsv_to_rgb(vec3(h, sat, hsv.z));
    float L = shift.z * cw * 0.5;
    return L > 0.0 ? o + (1.0 - o) * L : o * (1.0 + L);
}

vec3 wheels(vec3 c) {
    if (u.wheel[0].w > 0.5) {
        vec3 l = log2(max(to_linear(c), vec3(0.0)) * 63.0 + 1.0) / 6.0;
        float y = luma(l);
        float ws = 1.0 - smoothstep(0.0, 0.6, y);
        float wh = smoothstep(0.55, 1.0, y);
        float wm = clamp(1.0 - ws - wh, 0.0, 1.0);
        l = l + 0.25 * (u.wheel[0].rgb * ws + u.wheel[1].rgb * wm + u.wheel[2].rgb * wh) + 0.15 * u.wheel[3].rgb;
        return to_srgb(max((exp2(6.0 * l) - 1.0) / 63.0, vec3(0.0)));
    }
    c = c + 0.5 * u.wheel[0].rgb * (1.0 - c);
    c = c * (1.0 + 0.5 * u.wheel[2].rgb);
    c = pow(max(c, vec3(0.0)), exp2(-u.wheel[1].rgb));
    return c + 0.25 * u.wheel[3].rgb;
}

float curve(float v, int channel) {
    float x = clamp(v, 0.0, 1.0) * 255.0;
    int i = min(int(floor(x)), 254);
    float a = texelFetch(sampler2D(curves, samp), ivec2(i, 0), 0)[channel];
    float b = texelFetch(sampler2D(curves, samp), ivec2(i + 1, 0), 0)[channel];
    return mix(a, b, x - float(i));
}

float table1(float v, int channel, int m) {
    float lo = u.lut1min[channel];
    float hi = u.lut1max[channel];
    float x = clamp((v - lo) / (hi - lo), 0.0, 1.0) * float(m - 1);
    int i = min(int(floor(x)), m - 2);
    float a = texelFetch(sampler2D(lut1, samp), ivec2(i % 256, i / 256), 0)[channel];
    float b = texelFetch(sampler2D(lut1, samp), ivec2((i + 1) % 256, (i + 1) / 256), 0)[channel];
    return mix(a, b, x - float(i));
}

vec3 T(ivec3 at) { return texelFetch(sampler3D(lut3, samp), at, 0).rgb; }

vec3 tetrahedral(vec3 p, int n) {
    vec3 x = clamp(p, 0.0, 1.0) * float(n - 1);
    ivec3 i = min(ivec3(floor(x)), ivec3(n - 2));
    vec3 f = x - vec3(i);
    vec3 c000 = T(i);
    vec3 c111 = T(i + ivec3(1, 1, 1));
    float fr = f.r, fg = f.g, fb = f.b;
    if (fr > fg) {
        if (fg > fb) return (1.0 - fr) * c000 + (fr - fg) * T(i + ivec3(1, 0, 0)) + (fg - fb) * T(i + ivec3(1, 1, 0)) + fb * c111;
        if (fr > fb) return (1.0 - fr) * c000 + (fr - fb) * T(i + ivec3(1, 0, 0)) + (fb - fg) * T(i + ivec3(1, 0, 1)) + fg * c111;
        return (1.0 - fb) * c000 + (fb - fr) * T(i + ivec3(0, 0, 1)) + (fr - fg) * T(i + ivec3(1, 0, 1)) + fg * c111;
    }
    if (fb > fg) return (1.0 - fb) * c000 + (fb - fg) * T(i + ivec3(0, 0, 1)) + (fg - fr) * T(i + ivec3(0, 1, 1)) + fr * c111;
    if (fb > fr) return (1.0 - fg) * c000 + (fg - fb) * T(i + ivec3(0, 1, 0)) + (fb - fr) * T(i + ivec3(0, 1, 1)) + fr * c111;
    return (1.0 - fg) * c000 + (fg - fr) * T(i + ivec3(0, 1, 0)) + (fr - fb) * T(i + ivec3(1, 1, 0)) + fb * c111;
}

void main() {
    vec2 pos = gl_FragCoord.xy;
    vec2 uv = pos / u.size.xy;
    float FH = u.size.z;
    uint flags = u.info.w;
    vec4 t4 = texelFetch(sampler2D(tex, samp), ivec2(pos), 0);
    vec3 t = t4.a > 0.0 ? t4.rgb / t4.a : vec3(0.0);
    vec3 c = t;
    float a = t4.a;
    vec2 k = (FH / 1080.0) / u.size.xy;

#ifdef KEY
    if ((flags & 1u) != 0u) {
        float d = (key_distance(t) + 2.0 * (key_distance(straight(uv + vec2(0.0, k.y))) +
                                            key_distance(straight(uv - vec2(0.0, k.y))) +
                                            key_distance(straight(uv + vec2(k.x, 0.0))) +
                                            key_distance(straight(uv - vec2(k.x, 0.0))))) / 9.0;
        float base = d - u.key1.x;
        a *= ramp(base / u.key1.y);
        float y = luma(c);
        c = y + (c - y) * ramp(base / u.key1.z);
    }
#endif
#ifdef LUMA
    if ((flags & 128u) != 0u) {
        float s = u.key1.w;
        float r = s > 0.0 ? (luma(c) - u.key0.w) / s : (u.key0.w - luma(c)) / -s;
        a *= smoothstep(0.0, 1.0, r);
    }
#endif
    vec3 before = c;
#ifdef SHARPEN
    if (u.p3.w > 0.0) {
        float s = 0.8 * u.p3.w;
        vec3 n = straight(uv + vec2(0.0, k.y)) + straight(uv - vec2(0.0, k.y)) + straight(uv + vec2(k.x, 0.0)) +
                 straight(uv - vec2(k.x, 0.0));
        c = c * (1.0 + 4.0 * s) - n * s;
    }
#endif
#ifdef CLARITY
    if (u.p4.x > 0.0) {
        float l0 = luma(t);
        float delta = 0.0;
        for (int i = 0; i < 4; i++) {
            float d = l0 - luma(surround(uv, u.clod[i]));
            delta += 0.4 * d * exp(-d * d / (2.0 * 0.05 * 0.05));
        }
        c = c + u.p4.x * delta;
        float y = luma(c);
        c = y + (c - y) * (1.0 + 0.12 * u.p4.x);
    }
#endif
#ifdef HDR
    if (u.p0.x > 0.0) {
        float amount = u.p0.x;
        float A = hdr_surround(uv);
        float l = luma(c);
        float lift = 0.4 * amount * (1.0 - smoothstep(0.0, 0.55, A));
        float press = 0.25 * amount * smoothstep(0.6, 1.0, A);
        float l2 = pow(max(l, 0.0), 1.0 - lift);
        l2 = 1.0 - pow(max(1.0 - l2, 0.0), 1.0 - press);
        float kk = clamp(l > 0.001 ? l2 / l : 1.0, 0.8, 1.2);
        c = l2 + (c - l) * kk;
        float v = 0.35 * amount * (1.0 - min(1.0, saturation_of(c))) * (1.0 - 0.7 * skin(c)) * smoothstep(0.06, 0.35, l2);
        float y = luma(c);
        c = y + (c - y) * (1.0 + v);
    }
#endif
#ifdef DEHAZE
    if (u.p0.w > 0.0) {
        vec3 b = surround(uv, u.hlod.w);
        float dark = min(b.r, min(b.g, b.b));
        if (dark > 0.0) {
            float tt = max(0.35, 1.0 - 0.65 * u.p0.w * dark);
            c = 1.0 - (1.0 - c) / tt;
        }
    }
#endif
#ifdef BACKLIGHT
    if (u.p0.y > 0.0) {
        float A = hdr_surround(uv);
        float l = luma(c);
        float lift = 0.55 * u.p0.y * (1.0 - smoothstep(0.0, 0.55, A));
        c = c * (l > 0.001 ? min(2.5, pow(l, 1.0 - lift) / l) : 1.0);
    }
#endif
#ifdef SOFTEN
    if (u.p1.x > 0.0) {
        vec3 b = surround(uv, u.plod.x);
        float d = luma(b) - luma(c);
        c = c + 0.9 * u.p1.x * exp(-d * d / (2.0 * 0.08 * 0.08)) * (b - c);
    }
#endif
#ifdef DETAIL
    if (u.p1.y > 0.0) {
        float d = luma(t) - luma(surround(uv, u.plod.y));
        c = c + 1.2 * u.p1.y * d * exp(-d * d / (2.0 * 0.08 * 0.08));
    }
#endif
#ifdef BOOST
    if (u.p0.z > 0.0) {
        float y = luma(c);
        float v = 0.7 * u.p0.z * (1.0 - min(1.0, saturation_of(c))) * (1.0 - 0.7 * skin(c)) * smoothstep(0.06, 0.35, y);
        c = y + (c - y) * (1.0 + v);
    }
#endif
    // Exposure and white balance in linear light; without them the round trip only clamps.
    c = clamp(c, 0.0, 1.0);
#ifdef LINEAR
    vec3 l = to_linear(c) * exp2(u.p2.y);
    float T_ = u.p1.z;
    float N_ = u.p1.w;
    l *= vec3((1.0 + 0.25 * T_) * (1.0 + 0.1 * N_), 1.0 - 0.2 * N_, (1.0 - 0.25 * T_) * (1.0 + 0.1 * N_));
    c = to_srgb(clamp(l, 0.0, 1.0));
#endif
    c = (c - 0.5) * exp2(u.p2.z) + 0.5;
    {
        float y = luma(c);
        c = c + 0.25 * (u.p3.x * (1.0 - smoothstep(0.0, 0.5, y)) + u.p2.w * smoothstep(0.5, 1.0, y));
    }
    {
        float wp = 1.0 - 0.25 * u.p3.y;
        float bp = -0.15 * u.p3.z;
        c = (c - bp) / (wp - bp);
    }
    {
        float y = luma(c);
        c = y + (c - y) * (1.0 + u.p2.x);
    }
#ifdef TOOLS
    if ((flags & 2u) != 0u) {
        c = clamp(c, 0.0, 1.0);
        if ((flags & 4u) != 0u) c = hsl_bands(c);
        if ((flags & 8u) != 0u) c = wheels(c);
        if ((flags & 16u) != 0u) c = vec3(curve(c.r, 0), curve(c.g, 1), curve(c.b, 2));
    }
#endif
    float aw = 1.0;
#ifdef GMASK
    if ((flags & 32u) != 0u) {
        aw = grade_mask(pos);
        c = before + (c - before) * aw;
    }
#endif
#ifdef LUT
    if (u.plod.z > 0.0) {
        vec3 lc = c;
        int m = int(u.info.z);
        if (m > 1) lc = vec3(table1(lc.r, 0, m), table1(lc.g, 1, m), table1(lc.b, 2, m));
        int n = int(u.info.y);
        if (n > 1) lc = tetrahedral((lc - u.lut3min.rgb) / (u.lut3max.rgb - u.lut3min.rgb), n);
        float keep = 0.0;
        if ((flags & 64u) != 0u && c.r > c.g && c.g > c.b) keep = 0.85 * min(1.0, 1.4 * skin(c));
        c = c + (lc - c) * u.plod.z * (1.0 - keep);
    }
#endif
    vec3 after = c;
    c = c + (0.15 + 0.7 * c - c) * u.p4.y;
#ifdef VIGNETTE
    if (u.p4.z != 0.0) {
        float aspect = u.size.x / u.size.y;
        float d = length(vec2((uv.x - 0.5) * aspect, uv.y - 0.5)) / sqrt(0.25 * aspect * aspect + 0.25);
        float m = smoothstep(0.4, 1.0, d);
        if (u.p4.z > 0.0) c = c * (1.0 - 0.8 * u.p4.z * m);
        else c = c + (1.0 - c) * (-0.8 * u.p4.z * m);
    }
#endif
#ifdef GRAIN
    if (u.p4.w > 0.0) {
        uvec2 cell = uvec2(floor(pos / (FH / 540.0)));
        float n = (float(grain_hash(cell.x, cell.y, u.info.x)) / 4294967296.0 - 0.5) * 0.25 * u.p4.w;
        c += n;
    }
#endif
#ifdef GMASK
    if ((flags & 32u) != 0u) c = after + (c - after) * aw;
#endif
    vec3 o = clamp(c, 0.0, 1.0);
    out_colour = vec4(o * a, a);
}
)";

}  // namespace

// GLSL needs names declared before use, so the block comes first and MASK_SHAPE precedes the steps
// that call it. The texts go in as arguments because fmt would read their braces as fields in a
// format string. In main only the two keys change alpha, and the final multiply by it restores
// premultiplied colour. The grade mask mixes twice, first against the colour after the keys and
// then against the colour after the LUT. A pixel with mask 0 therefore loses the grading, fade,
// vignette and grain, but is still keyed and still passes through the LUT.
const std::string ADJUST = fmt::format("{}{}{}{}", detail::parameter_block("U", ADJUST_PARAMETERS, "u"), ADJUST_INPUTS,
                                       MASK_SHAPE, ADJUST_STEPS);

}  // namespace kavro_render::gpu::shaders
