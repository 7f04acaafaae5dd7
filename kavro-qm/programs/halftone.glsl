uniform float uMode;
uniform float uCellSize;
uniform float uAngle;
uniform vec3 uInk;
uniform vec3 uPaper;
uniform float uContrast;
uniform float uMix;
// The ink cover of one screen of round dots at angle th for a tone v: the dot's area follows the tone.
float screen(vec2 p, float th, float cell, float v) {
  vec2 f = fract(fx_rot(p, th) / cell) - 0.5;
  float r = 0.6 * sqrt(clamp(v, 0.0, 1.0));
  return 1.0 - smoothstep(r - 0.06, r + 0.06, length(f));
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  float cs = max(uCellSize, 4.0 / uResolution.y);
  float l = clamp((fx_luma(c) - 0.5) * uContrast + 0.5, 0.0, 1.0);
  vec3 o;
  if (uMode < 0.5) {
    o = mix(uPaper, uInk, screen(p, uAngle, cs, 1.0 - l));
  } else if (uMode < 1.5) {
    vec3 k = 1.0 - clamp((c - 0.5) * uContrast + 0.5, 0.0, 1.0);
    float cyan = screen(p, uAngle - 0.26, cs, k.r);
    float magenta = screen(p, uAngle + 0.26, cs, k.g);
    float yellow = screen(p, uAngle, cs, k.b);
    o = uPaper * (1.0 - cyan * vec3(1.0, 0.0, 0.0)) * (1.0 - magenta * vec3(0.0, 1.0, 0.0)) *
        (1.0 - yellow * vec3(0.0, 0.0, 1.0));
  } else if (uMode < 2.5) {
    vec2 q = fx_rot(p, uAngle) / cs;
    float f = 2.0 * abs(fract(q.y) - 0.5);
    o = mix(uPaper, uInk, 1.0 - smoothstep((1.0 - l) - 0.1, (1.0 - l) + 0.1, f));
  } else if (uMode < 3.5) {
    float fa = 2.0 * abs(fract((fx_rot(p, uAngle) / cs).y) - 0.5);
    float fb = 2.0 * abs(fract((fx_rot(p, -uAngle) / cs).y) - 0.5);
    float ink = max(step(fa, 0.6 * (1.0 - l)) * step(l, 0.75), step(fb, 0.6 * (1.0 - l)) * step(l, 0.45));
    o = mix(uPaper, uInk, ink);
  } else if (uMode < 4.5) {
    vec2 cells = vec2(uAspect, 1.0) / cs;
    vec2 g = uv * cells;
    vec3 s = fx_tex(uInput, (floor(g) + 0.5) / cells).rgb;
    float led = 1.0 - smoothstep(0.34, 0.48, length(fract(g) - 0.5));
    o = 1.7 * s * led + 0.08 * s;
  } else {
    vec3 k3 = 1.0 - c;
    float key = min(k3.r, min(k3.g, k3.b));
    float dk = screen(p, uAngle, cs, key * uContrast);
    float dc = screen(p + vec2(0.0012, 0.0), uAngle - 0.26, cs, 0.9 * (k3.r - key));
    float dm = screen(p + vec2(-0.0008, 0.001), uAngle + 0.26, cs, 0.9 * (k3.g - key));
    float paper = 0.94 + 0.06 * fx_noise(400.0 * p);
    o = uPaper * paper * (1.0 - dc * vec3(0.8, 0.0, 0.0)) * (1.0 - dm * vec3(0.0, 0.8, 0.1));
    o = mix(o, uInk, dk);
  }
  return vec4(mix(c, o, uMix), 1.0);
}
