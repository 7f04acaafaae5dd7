uniform float uCurve;
uniform float uScan;
uniform float uLines;
uniform float uMask;
uniform float uGlow;
uniform float uVignette;
uniform float uBright;
uniform float uConv;
uniform float uScroll;
vec4 effect(vec2 uv) {
  vec2 c2 = 2.0 * uv - 1.0;
  c2 = c2 * (1.0 + 0.18 * uCurve * vec2(c2.y * c2.y, c2.x * c2.x));
  vec2 q = 0.5 * c2 + 0.5;
  float outside = smoothstep(1.0, 1.006, max(abs(c2.x), abs(c2.y)));
  vec2 cv = vec2(uConv / uAspect, 0.0);
  vec3 col = vec3(fx_tex(uInput, q + cv).r, fx_tex(uInput, q).g, fx_tex(uInput, q - cv).b);
  float s = 0.5 + 0.5 * cos((q.y * uLines + uScroll) * TAU);
  col = col * mix(1.0, 0.55 + 0.6 * s, uScan);
  float period = max(3.0, 0.0028 * uResolution.y);
  float m = mod(uv.x * uResolution.x / period * 3.0, 3.0);
  vec3 mask = m < 1.0 ? vec3(1.0, 0.7, 0.7) : m < 2.0 ? vec3(0.7, 1.0, 0.7) : vec3(0.7, 0.7, 1.0);
  col = col * mix(vec3(1.0), 1.15 * mask, uMask);
  col = col * (1.0 + 0.35 * uGlow) * uBright;
  vec2 g = 0.62 * c2;
  float v = 1.0 - dot(g, g);
  col = col * mix(1.0, clamp(v, 0.0, 1.0), uVignette);
  col = mix(col, vec3(0.0), outside);
  return vec4(col, 1.0);
}
