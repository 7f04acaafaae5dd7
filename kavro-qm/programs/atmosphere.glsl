uniform float uMode;
uniform float uDensity;
uniform float uScale;
uniform float uT;
uniform vec2 uDir;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uHeight;
uniform float uBlend;
// Near 0 on the borders of moving cells: the second nearest centre's distance less the nearest one's.
float causticEdge(vec2 x, float s) {
  vec2 base = floor(x);
  vec2 f = fract(x);
  float dn = 8.0, ds = 8.0;
  for (int j = -1; j <= 1; j++) {
    for (int i = -1; i <= 1; i++) {
      vec2 g = vec2(float(i), float(j));
      vec2 centre = g + 0.5 + 0.45 * sin(0.9 * s + TAU * fx_rand2(base + g));
      float d = length(f - centre);
      if (d < dn) {
        ds = dn;
        dn = d;
      } else if (d < ds) {
        ds = d;
      }
    }
  }
  return ds - dn;
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec2 q = p * uScale;
  float f = 0.0;
  vec3 col = uC1;
  if (uMode < 0.5) {
    float n = 0.7 * fx_fbm(q + uDir * uT + vec2(0.0, 0.05 * uT)) + 0.3 * fx_fbm(2.1 * q - 1.4 * uDir * uT + 3.0);
    float h = smoothstep(uHeight, -0.5, p.y);
    f = smoothstep(0.25, 0.85, n) * (0.35 + 0.65 * h);
  } else if (uMode < 1.5) {
    float n = fx_fbm(0.7 * q + 0.6 * uDir * uT);
    f = 0.6 * smoothstep(0.3, 0.9, n) * (0.6 + 0.4 * smoothstep(0.6, -0.4, p.y));
  } else if (uMode < 2.5) {
    vec2 r = q + vec2(1.6 * fx_fbm3(0.8 * q + vec2(0.0, -0.6 * uT)), -0.8 * uT);
    float n = fx_fbm(r);
    f = 1.2 * smoothstep(0.3, 0.8, n) * smoothstep(uHeight, -0.6, p.y);
    col = mix(uC1, 0.6 * uC1, n);
  } else if (uMode < 3.5) {
    float n = fx_fbm(q * vec2(0.6, 1.2) + uDir * uT);
    f = smoothstep(0.4, 0.8, n) * smoothstep(-0.5 * uHeight, 0.5, p.y);
    col = mix(0.85 * uC1, uC1, smoothstep(0.4, 0.9, n));
  } else if (uMode < 4.5) {
    vec2 r = vec2(2.0 * q.x + 0.4 * sin(2.0 * q.y + uT), q.y - 1.2 * uT);
    float n = fx_fbm(r);
    f = 0.9 * smoothstep(0.5, 0.95, n) * smoothstep(uHeight, -0.6, p.y);
  } else if (uMode < 5.5) {
    vec2 w = q + 1.5 * vec2(fx_fbm3(q + 0.05 * uT), fx_fbm3(q + 5.2 - 0.05 * uT));
    float n = fx_fbm(w);
    float m = fx_fbm(1.7 * w + 9.0);
    col = mix(uC1, uC2, smoothstep(0.3, 0.8, m)) * (0.4 + 1.2 * n);
    f = smoothstep(0.25, 0.85, n);
  } else if (uMode < 6.5) {
    float r = length(p);
    float a = r > 0.0 ? atan(p.y, p.x) : 0.0;
    float arms = 0.5 * sin(2.0 * a + 5.0 * log(max(r, 0.01)) - 0.6 * uT) + 0.5;
    float n = fx_fbm(vec2(2.0 * a, 2.0 * r * uScale) + 0.05 * uT);
    f = 1.8 * arms * n * exp(-2.5 * r / max(0.2, uHeight)) + 0.8 * exp(-40.0 * r * r);
    col = mix(uC2, uC1, exp(-4.0 * r));
  } else if (uMode < 7.5) {
    vec2 bend = vec2(fx_noise(1.7 * q + 0.25 * uT), fx_noise(1.7 * q - 0.2 * uT + 5.0)) - 0.5;
    float e1 = causticEdge(3.2 * q + 0.9 * bend, uT);
    float e2 = causticEdge(5.3 * q - 0.6 * bend + 11.0, 1.3 * uT);
    f = 0.7 * (exp(-11.0 * e1) + 0.4 * exp(-15.0 * e2));
  } else if (uMode < 8.5) {
    float n = fx_fbm(0.8 * q + 1.5 * uDir * uT);
    f = 0.8 * (0.35 + 0.65 * smoothstep(0.2, 0.9, n));
  } else {
    float r = length(p) / max(0.05, 1.1 * uProgress + 0.05);
    vec2 w = q + 0.8 * vec2(fx_fbm3(1.3 * q + 0.3 * uT), fx_fbm3(1.3 * q - 0.3 * uT));
    float n = fx_fbm(w);
    f = smoothstep(1.0, 0.3, r + 0.8 * (n - 0.5)) * (1.0 - smoothstep(0.6, 1.0, uProgress));
  }
  f = clamp(f * uDensity, 0.0, 1.0);
  return vec4(mix(c, fx_blend(c, col, uBlend), f), 1.0);
}
