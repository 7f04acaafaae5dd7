uniform float uMode;
uniform float uMix;
uniform float uLevels;
uniform float uThreshold;
uniform float uSoft;
uniform vec3 uC1;
uniform vec3 uC2;
uniform vec3 uC3;
uniform float uCycle;
uniform float uKeep;
uniform float uKeepRange;
vec3 thermal(float x) {
  vec3 c0 = vec3(0.02, 0.0, 0.12), c1 = vec3(0.18, 0.05, 0.6), c2 = vec3(0.85, 0.05, 0.45), c3 = vec3(1.0, 0.45, 0.0), c4 = vec3(1.0, 0.95, 0.35);
  if (x < 0.25) return mix(c0, c1, x / 0.25);
  if (x < 0.5) return mix(c1, c2, (x - 0.25) / 0.25);
  if (x < 0.75) return mix(c2, c3, (x - 0.5) / 0.25);
  return mix(c3, c4, (x - 0.75) / 0.25);
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  float l = fx_luma(c);
  int m = int(floor(uMode + 0.5));
  if (m > 17) m = 17;
  vec3 o = vec3(l);
  if (m == 1) o = vec3(dot(c, vec3(0.393, 0.769, 0.189)), dot(c, vec3(0.349, 0.686, 0.168)), dot(c, vec3(0.272, 0.534, 0.131)));
  else if (m == 2) o = 1.0 - c;
  else if (m == 3) o = floor(clamp(c, 0.0, 1.0) * uLevels * 0.9999) / max(1.0, uLevels - 1.0);
  else if (m == 4) o = vec3(smoothstep(uThreshold - uSoft, uThreshold + uSoft + 0.001, l));
  else if (m == 5) o = mix(uC1, uC3, smoothstep(0.0, 1.0, l));
  else if (m == 6) o = l < 0.5 ? mix(uC1, uC2, 2.0 * l) : mix(uC2, uC3, 2.0 * l - 1.0);
  else if (m == 7) o = mix(c, 1.0 - c, step(vec3(uThreshold), c));
  else if (m == 8) o = thermal(clamp(1.05 * l, 0.0, 1.0));
  else if (m == 9) {
    float leaf = clamp(3.0 * (c.g - max(c.r, c.b)), 0.0, 1.0);
    o = vec3(0.9 * c.g + 0.3 * leaf + 0.2 * c.r, 0.55 * c.r + 0.5 * leaf, 0.6 * c.b + 0.4 * leaf);
    o = mix(o, vec3(1.0, 0.85, 0.92), 0.55 * leaf);
  } else if (m == 10) {
    float x = pow(1.0 - l, 1.6);
    o = vec3(0.82 * x, 0.93 * x, 1.1 * x) + vec3(0.02, 0.04, 0.08);
  } else if (m == 11) o = (1.0 - c) * vec3(1.0, 0.72, 0.48) + vec3(0.1, 0.04, 0.0);
  else if (m == 12) {
    o = vec3(smoothstep(-0.05, 1.05, 1.1 * c.r), 1.05 * smoothstep(-0.02, 1.0, c.g), 0.75 * c.b + 0.12);
    o = mix(o, o * vec3(1.05, 1.02, 0.85), l);
  } else if (m == 13) {
    vec3 ov = l < 0.5 ? 2.0 * c * l : 1.0 - 2.0 * (1.0 - c) * (1.0 - l);
    o = mix(c, ov, 0.7);
    o = mix(vec3(fx_luma(o)), o, 0.45);
    o = (o - 0.5) * 1.18 + 0.5;
  } else if (m == 14) o = fx_hsv2rgb(vec3(fract(0.85 * l + uCycle), 0.8, 0.35 + 0.65 * l));
  else if (m == 15) {
    vec3 h = fx_rgb2hsv(c);
    float d = abs(fract(h.x - uKeep + 0.5) - 0.5);
    float keep = (1.0 - smoothstep(0.5 * uKeepRange, uKeepRange, d)) * smoothstep(0.12, 0.3, h.y);
    o = mix(vec3(l), c, keep);
  } else if (m == 16) o = uC2 * (0.15 + 1.15 * l);
  else if (m == 17) o = c.gbr;
  if ((m == 5 || m == 6) && abs(uCycle) > 0.0001) {
    vec3 h = fx_rgb2hsv(clamp(o, 0.0, 1.0));
    h.x = fract(h.x + uCycle);
    o = fx_hsv2rgb(h);
  }
  return vec4(mix(c, o, uMix), 1.0);
}
