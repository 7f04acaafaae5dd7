uniform float uMode;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uDensity;
uniform float uT;
uniform float uRawT;
uniform float uScale;
uniform float uOpacity;
uniform float uDarken;
uniform float uDirection;
// A 5 × 7 dot glyph of symbol id at a point of its cell (0..1 both ways).
float glyph(vec2 f, float id) {
  float x = floor(f.x * 5.0), y = floor(f.y * 7.0);
  if (fx_hash(vec2(id, 9.0)) >= 0.5) x = 4.0 - x;
  vec2 inDot = vec2(fract(f.x * 5.0), fract(f.y * 7.0));
  float lit = step(0.5, fx_hash(vec2(3.7 * id + 1.31 * x, 2.17 * y + id)));
  float inset = step(0.12, inDot.x) * step(inDot.x, 0.88) * step(0.1, inDot.y) * step(inDot.y, 0.9);
  return lit * inset;
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 q = fx_toAspect(uv);
  float sc = max(uScale, 0.01);
  vec3 L = vec3(0.0);
  float dark = uDarken;
  if (uMode < 1.5) {
    if (uDirection >= 0.5) q = vec2(q.y, q.x);
    vec2 g = vec2(q.x * 46.0 / sc, q.y * 46.0 / sc * 0.72);
    float n = floor(g.x);
    float r = fx_rand(vec2(n, 1.0));
    if (r < uDensity) {
      float h = fract(7.0 * r + uT * (0.4 + 0.9 * fx_rand(vec2(n, 2.0))) * 0.25) * 1.6 - 0.3;
      float y = 0.5 - q.y;
      float trail = y < h ? exp(-5.0 * (h - y)) : 0.0;
      vec2 cell = floor(g);
      float id = floor(60.0 * fx_rand(cell) + floor(uRawT * (2.0 + 6.0 * fx_rand(cell + 4.0))));
      vec2 f = fract(g);
      float symbol;
      if (uMode < 0.5) {
        symbol = glyph(f, id);
      } else {
        vec2 m = f * 2.0 - 1.0;
        float bar = abs(m.y) <= 0.8 ? smoothstep(0.22, 0.16, abs(m.x)) : 0.0;
        float ring = smoothstep(0.2, 0.1, abs(length(vec2(m.x / 0.6, m.y / 0.85)) - 0.85));
        symbol = fx_rand(vec2(id, cell.y)) >= 0.5 ? bar : ring;
      }
      float headGlow = smoothstep(0.03, 0.0, abs(h - y));
      L = mix(uC1, vec3(0.85, 1.0, 0.9), headGlow) * symbol * (1.2 * trail + headGlow);
    }
  } else if (uMode < 2.5) {
    if (q.y < 0.0) {
      float z = 0.22 / -q.y;
      vec2 g = vec2(q.x * z, z + 1.5 * uT) * 1.6 / sc;
      float line = smoothstep(0.018 * z, 0.0, min(abs(fract(g.x) - 0.5), abs(fract(g.y) - 0.5)));
      L = uC1 * line * smoothstep(9.0, 1.0, z) * 1.3;
    } else {
      L = uC2 * smoothstep(0.35, 0.0, q.y) * 0.35;
      float sun = 1.0 - smoothstep(0.165, 0.175, length(q - vec2(0.0, 0.16)));
      if (q.y < 0.12 && fract(30.0 * q.y - 0.5 * uT) >= 0.5) sun = 0.0;
      L += mix(uC2, vec3(1.0, 0.85, 0.3), smoothstep(0.0, 0.2, q.y)) * 0.9 * sun;
    }
    dark = max(dark, 0.4);
  } else if (uMode < 3.5) {
    float line = floor(uv.y * uResolution.y / 3.0);
    float jitter = fx_rand(vec2(floor(12.0 * uRawT), 3.0)) >= 0.96 ? 0.02 * (fx_rand(vec2(line, floor(30.0 * uRawT))) - 0.5) : 0.0;
    vec3 s = fx_tex(uInput, uv + vec2(jitter, 0.0)).rgb;
    float scan = 0.65 + 0.35 * sin(1.4 * uv.y * uResolution.y - 8.0 * uT);
    float band = smoothstep(0.06, 0.0, abs(fract(0.6 * uv.y - 0.3 * uT) - 0.5));
    float flicker = 0.85 + 0.15 * fx_rand(vec2(floor(20.0 * uRawT), 1.0));
    vec3 h = uC1 * (1.3 * fx_luma(s) + 0.08) * scan * flicker + 0.3 * uC1 * band;
    return vec4(mix(c, h, uOpacity), 1.0);
  } else if (uMode < 4.5) {
    float pos = uDirection >= 0.5 ? uv.x : uv.y;
    float d = pos - (1.0 - fract(0.3 * uT));
    float bar = exp(-4000.0 * d * d);
    float trail = d > 0.0 ? exp(-9.0 * d) * 0.35 : 0.0;
    vec2 gf = abs(fract(q * 18.0 / sc) - 0.5);
    float grid = step(0.48, max(gf.x, gf.y));
    L = uC1 * (1.5 * bar + trail * (0.3 + grid));
    dark = dark * 0.5;
  } else if (uMode < 5.5) {
    float rowAt = q.y * 28.0 / sc;
    float row = floor(rowAt);
    float r = fx_rand(vec2(row, 5.0));
    float x = q.x * 40.0 / sc + uT * (6.0 + 12.0 * r) * (fx_rand(vec2(row, 6.0)) > 0.5 ? 1.0 : -1.0);
    float cell = floor(x);
    float on = step(0.5, fx_rand(vec2(cell, row))) * step(r, uDensity);
    float block = step(0.15, fract(x)) * step(fract(x), 0.75) * step(0.3, fract(rowAt)) * step(fract(rowAt), 0.7);
    L = mix(uC1, uC2, fx_rand(vec2(cell, row + 1.0))) * 0.9 * on * block;
  } else if (uMode < 6.5) {
    vec2 hq = q * 14.0 / sc;
    vec2 r = vec2(1.0, 1.732);
    vec2 h = r / 2.0;
    vec2 ga = mod(hq, r) - h;
    vec2 gb = mod(hq - h, r) - h;
    vec2 g = dot(ga, ga) < dot(gb, gb) ? ga : gb;
    vec2 centre = hq - g;
    float edge = smoothstep(0.06, 0.0, abs(max(0.866 * abs(g.x) + 0.5 * abs(g.y), abs(g.y)) - 0.48));
    float pulse = 0.5 + 0.5 * sin(2.0 * uT - 0.4 * length(centre) + 3.0 * fx_rand(centre));
    L = mix(uC1, uC2, pulse) * edge * (0.3 + 0.7 * pulse);
  } else if (uMode < 7.5) {
    float at = uv.x - fract(0.25 * uT);
    float band = exp(-300.0 * at * at);
    vec3 hsv = fx_rgb2hsv(c);
    hsv.x = fract(hsv.x + 0.5 * band + 0.2 * uv.y);
    hsv.y = max(hsv.y, 0.8 * band);
    hsv.z = hsv.z + 0.3 * band;
    vec3 o = mix(c, fx_hsv2rgb(hsv), smoothstep(0.0, 0.5, band));
    o += fx_hsv2rgb(vec3(fract(uv.y + 0.2 * uRawT), 0.9, 1.0)) * 0.5 * band;
    return vec4(mix(c, o, uOpacity), 1.0);
  } else {
    vec2 cells = vec2(uAspect, 1.0) * 90.0 / sc;
    vec2 g = uv * cells;
    vec3 s = fx_tex(uInput, (floor(g) + 0.5) / cells).rgb;
    float led = smoothstep(0.45, 0.3, length(fract(g) - 0.5));
    vec3 o = s * led * 1.35 * mix(vec3(1.0), 1.2 * uC1, 0.3);
    return vec4(mix(c, o, uOpacity), 1.0);
  }
  return vec4(c * (1.0 - 0.6 * dark) + L * uOpacity, 1.0);
}
