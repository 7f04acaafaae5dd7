precision highp float;
varying vec2 vUv;
uniform sampler2D uInput;
uniform vec2 uInputSize;
uniform vec2 uResolution;
uniform float uSameSize;
uniform float uAspect;
uniform float uTime;
uniform float uProgress;
uniform float uDuration;
uniform float uSeed;
#define PI 3.141592653589793
#define TAU 6.283185307179586
float fx_hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float fx_rand(vec2 p) { return fx_hash(p + vec2(fract(uSeed * 0.1031) * 41.3, fract(uSeed * 0.0973) * 29.7)); }
float fx_rand1(float n) { return fx_rand(vec2(n, n * 0.618 + 3.1)); }
vec2 fx_rand2(vec2 p) { return vec2(fx_rand(p), fx_rand(p + 17.17)); }
float fx_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = fx_rand(i), b = fx_rand(i + vec2(1.0, 0.0)), c = fx_rand(i + vec2(0.0, 1.0)), d = fx_rand(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fx_fbm(vec2 p) {
  float s = 0.0, a = 0.5;
  for (int i = 0; i < 5; i++) { s += a * fx_noise(p); p = p * 2.03 + vec2(17.1, 9.2); a *= 0.5; }
  return s;
}
float fx_fbm3(vec2 p) {
  float s = 0.0, a = 0.5;
  for (int i = 0; i < 3; i++) { s += a * fx_noise(p); p = p * 2.07 + vec2(11.3, 5.7); a *= 0.5; }
  return s / 0.875;
}
vec2 fx_rot(vec2 p, float a) { float c = cos(a), s = sin(a); return vec2(c * p.x - s * p.y, s * p.x + c * p.y); }
float fx_luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 fx_hsv2rgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
vec3 fx_rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  float e = 1.0e-10;
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec2 fx_toAspect(vec2 uv) { return vec2((uv.x - 0.5) * uAspect, uv.y - 0.5); }
vec2 fx_fromAspect(vec2 p) { return vec2(p.x / uAspect + 0.5, p.y + 0.5); }
vec2 fx_len(float h) { return vec2(h / uAspect, h); }
bool fx_inside(vec2 uv) { return uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0; }
vec4 fx_texEdge(sampler2D s, vec2 uv, float edge) {
  if (edge < 0.5) return texture2D(s, clamp(uv, 0.0, 1.0));
  if (edge < 1.5) { vec2 m = abs(mod(uv, 2.0)); return texture2D(s, 1.0 - abs(1.0 - m)); }
  if (edge < 2.5) { if (!fx_inside(uv)) return vec4(0.0, 0.0, 0.0, 1.0); return texture2D(s, uv); }
  return texture2D(s, fract(uv));
}
// The sampler clamps to the edge, as a clamped point would.
vec4 fx_tex(sampler2D s, vec2 uv) { return texture2D(s, uv); }
vec3 fx_blend(vec3 b, vec3 t, float mode) {
  if (mode < 0.5) return t;
  if (mode < 1.5) return 1.0 - (1.0 - b) * (1.0 - t);
  if (mode < 2.5) return b * t;
  if (mode < 3.5) return mix(2.0 * b * t, 1.0 - 2.0 * (1.0 - b) * (1.0 - t), step(0.5, b));
  if (mode < 4.5) return min(b + t, 1.0);
  if (mode < 5.5) return max(b, t);
  if (mode < 6.5) return min(b, t);
  if (mode < 7.5) {
    vec3 lo = 2.0 * b * t + b * b * (1.0 - 2.0 * t);
    vec3 hi = sqrt(max(b, 0.0)) * (2.0 * t - 1.0) + 2.0 * b * (1.0 - t);
    return mix(lo, hi, step(0.5, t));
  }
  if (mode < 8.5) return abs(b - t);
  return min(b / max(1.0 - t, 0.001), 1.0);
}
float fx_fill(float d, float aa) { return 1.0 - smoothstep(-aa, aa, d); }
// A colour looked up in a table of 33 × 33 × 33 colours: 33 slices of 33 × 33 texels side by side, slice r (red node
// r) at columns 33 r … 33 r + 32 with blue along them and green down. Two filtered reads, one per neighbouring slice.
vec3 fx_cubeSlice(sampler2D t, float r, vec3 c) {
  return texture2D(t, vec2((r * 33.0 + c.b * 32.0 + 0.5) / 1089.0, (c.g * 32.0 + 0.5) / 33.0)).rgb;
}
vec3 fx_cube(sampler2D t, vec3 c) {
  c = clamp(c, 0.0, 1.0);
  float r = c.r * 32.0;
  float r0 = min(floor(r), 31.0);
  return mix(fx_cubeSlice(t, r0, c), fx_cubeSlice(t, r0 + 1.0, c), r - r0);
}
// A graded colour's vignette (vg: amount, midpoint, feather, roundness) and film grain (gr: amount, size, roughness,
// seed), the steps of a grade that read where and when a pixel lies, clamped to 0..1. What stays the same over the
// drawn frame is worked out once for it (`placed_terms`): vt holds the vignette's distance scales and offset, so
// that (d - midpoint) ÷ feather is |p| vt.x + |(p.x · aspect, p.y)| vt.y - vt.z for p = uv - 0.5, and vt.w the
// aspect squared; gt holds the grain's cell size in pixels and the frame's offset of the cells. The grain's cells
// keep their division, as the cell a pixel falls in must not move by a rounding.
vec3 fx_gradePlaced(vec3 c, vec2 uv, vec4 vg, vec4 vt, vec4 gr, vec4 gt) {
  if (vg.x != 0.0) {
    vec2 p = uv - 0.5;
    float x2 = p.x * p.x, y2 = p.y * p.y;
    // A roundness of 1 reads the circle alone and one of -1 the frame alone.
    float dFrame = vg.w < 1.0 ? sqrt(x2 + y2) * vt.x : 0.0;
    float dCircle = vg.w > -1.0 ? sqrt(x2 * vt.w + y2) * vt.y : 0.0;
    float t = clamp(dFrame + dCircle - vt.z, 0.0, 1.0);
    float mask = t * t * (3.0 - 2.0 * t);
    if (vg.x > 0.0) c = c * (1.0 - mask * (vg.x * 0.85));
    else c = c + (1.0 - c) * (mask * (vg.x * -0.8));
  }
  if (gr.x > 0.0) {
    float cell = gt.x;
    vec2 o = gt.yz;
    vec2 px = uv * uResolution;
    vec2 cells = px / cell;
    vec2 q = floor(cells) + o;
    float n = (fx_hash(q) + fx_hash(q + vec2(71.3, 13.7)) + fx_hash(q + vec2(39.1, 97.3))) * (1.0 / 3.0) - 0.5;
    if (gr.z > 0.0) {
      // Cells of max(1, cell ÷ 2): px over them is twice px ÷ cell, or px itself, exactly (halving is exact).
      vec2 fine = cell >= 2.0 ? cells * 2.0 : px;
      float g = fx_hash(floor(fine) + vec2(o.y, o.x)) - 0.5;
      n = n + (g * 0.7 - n) * (gr.z * 0.5);
    }
    float L = fx_luma(c);
    c = c + n * (gr.x * 0.3) * (0.35 + 2.6 * L * (1.0 - L));
  }
  return clamp(c, 0.0, 1.0);
}
