/*
 * Supplies GLSL source text that `build_fragment` appends after the uniform globals and the side
 * reads, and ahead of the program's own code. The text relies on that order: it calls
 * `getFromColor` and `getToColor` and reads `ratio`, which must already be declared. Within the
 * string each helper likewise has to follow the ones it uses, such as `qm_hash` before `qm_noise`
 * before `qm_fbm`.
 */
#pragma once
// The helper functions library programs may call when their `helpers` flag is set.

namespace kavro_render::lab::glsl {

// `qm_fbm` halves its weight over five rounds, so the weights sum to 0.96875, not 1. `qm_mirror`
// folds coordinates back into 0..1: 1.25 becomes 0.75, and -0.25 wraps to 1.75, then 0.25.
// `qm_sweep` needs a nonzero `dir` and `qm_pulse` a nonzero `width`, since both divide by them.
// `qm_voronoi` compares squared distances and takes roots at the end; the point's own cell has a
// site at less than 2 squared, so the starting 8.0 is always replaced.
inline constexpr const char* HELPERS = R"(
#define PI 3.141592653589793
#define TAU 6.283185307179586
float qm_hash(vec2 p) { p = fract(p * vec2(123.34, 456.21)); p += dot(p, p + 45.32); return fract(p.x * p.y); }
float qm_hash1(float n) { return qm_hash(vec2(n, n * 0.37 + 11.0)); }
float qm_noise(vec2 p) {
  vec2 i = floor(p); vec2 f = fract(p); vec2 u = f * f * (3.0 - 2.0 * f);
  float a = qm_hash(i), b = qm_hash(i + vec2(1.0, 0.0)), c = qm_hash(i + vec2(0.0, 1.0)), d = qm_hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float qm_fbm(vec2 p) {
  float v = 0.0; float a = 0.5;
  for (int i = 0; i < 5; i++) { v += a * qm_noise(p); p = p * 2.03 + vec2(17.1, 9.2); a *= 0.5; }
  return v;
}
vec2 qm_rot(vec2 p, float a) { return vec2(cos(a) * p.x - sin(a) * p.y, sin(a) * p.x + cos(a) * p.y); }
float qm_luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 qm_hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }
bool qm_inside(vec2 uv) { return uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0; }
vec4 qm_from(vec2 uv) { return qm_inside(uv) ? getFromColor(uv) : vec4(0.0, 0.0, 0.0, 1.0); }
vec4 qm_to(vec2 uv) { return qm_inside(uv) ? getToColor(uv) : vec4(0.0, 0.0, 0.0, 1.0); }
vec2 qm_mirror(vec2 uv) { vec2 m = mod(uv, 2.0); return mix(m, 2.0 - m, step(1.0, m)); }
vec4 qm_fromM(vec2 uv) { return getFromColor(qm_mirror(uv)); }
vec4 qm_toM(vec2 uv) { return getToColor(qm_mirror(uv)); }
vec2 qm_aspect(vec2 uv) { return vec2((uv.x - 0.5) * ratio, uv.y - 0.5); }
vec2 qm_unaspect(vec2 p) { return vec2(p.x / ratio + 0.5, p.y + 0.5); }
float qm_bell(float p) { return sin(PI * clamp(p, 0.0, 1.0)); }
float qm_sweep(vec2 uv, vec2 dir) { vec2 d = normalize(dir); return dot(uv - 0.5, d) / (abs(d.x) + abs(d.y)) + 0.5; }
float qm_pulse(float x, float center, float width) { float d = (x - center) / width; return exp(-d * d); }
vec2 qm_vorSite(vec2 cell) { return cell + vec2(qm_hash(cell), qm_hash(cell + 17.3)); }
vec4 qm_voronoi(vec2 p) {
  vec2 n = floor(p); float d1 = 8.0; float d2 = 8.0; vec2 best = n;
  for (int j = -1; j <= 1; j++) {
    for (int i = -1; i <= 1; i++) {
      vec2 c = n + vec2(float(i), float(j)); vec2 r = qm_vorSite(c) - p; float d = dot(r, r);
      if (d < d1) { d2 = d1; d1 = d; best = c; } else if (d < d2) { d2 = d; }
    }
  }
  return vec4(sqrt(d1), sqrt(d2), best.x, best.y);
}
)";

}  // namespace kavro_render::lab::glsl
