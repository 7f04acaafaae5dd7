uniform sampler2D uGlowA;
uniform sampler2D uGlowB;
uniform float uIntensity;
uniform float uBlend;
uniform float uDiffusion;
uniform float uDarken;
uniform float uLine;
uniform float uLineMode;
uniform vec3 uTint;
uniform float uThreshold;
uniform float uKnee;
uniform float uSat;
uniform float uSource;
uniform float uSummed;
// The brightness one texel away from uv, `o` texels either way: at the input's size uv is a texel's centre and the
// texel is read as it is.
float edge_at(vec2 uv, vec2 px, ivec2 o) {
  if (uSameSize > 0.5) return fx_luma(fx_straight(fx_texel_at(uInput, uv, o)).rgb);
  return fx_luma(fx_tex(uInput, uv + px * vec2(o)).rgb);
}
float edge(vec2 uv, vec2 px) {
  float tl = edge_at(uv, px, ivec2(-1, 1)), t = edge_at(uv, px, ivec2(0, 1)), tr = edge_at(uv, px, ivec2(1, 1));
  float l = edge_at(uv, px, ivec2(-1, 0)), r = edge_at(uv, px, ivec2(1, 0));
  float bl = edge_at(uv, px, ivec2(-1, -1)), b = edge_at(uv, px, ivec2(0, -1)), br = edge_at(uv, px, ivec2(1, -1));
  float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
  float gy = (tl + 2.0 * t + tr) - (bl + 2.0 * b + br);
  return length(vec2(gx, gy));
}
vec4 effect(vec2 uv) {
  vec3 base = uSameSize > 0.5 ? fx_straight(fx_texel(uInput, uv)).rgb : texture2D(uInput, uv).rgb;
  vec3 a = vec3(0.0), b = vec3(0.0), g;
  // Without diffusion the far glow's last pass has summed both glows into one picture, as 0.55 a + 0.9 b over 1.45.
  if (uSummed > 0.5) {
    g = 1.45 * texture2D(uGlowB, uv).rgb * uIntensity;
  } else {
    a = texture2D(uGlowA, uv).rgb;
    b = texture2D(uGlowB, uv).rgb;
    g = (0.55 * a + 0.9 * b) * uIntensity;
  }
  // Edge lines come only from the edges source: the switch keeps the eight reads of the edge out of the
  // program built for the other sources.
  if (uSource > 1.5 && uSource < 2.5 && uLine > 0.0) {
    float e = smoothstep(uThreshold / 2.0, uThreshold / 2.0 + uKnee + 0.05, edge(uv, 1.0 / uInputSize));
    vec3 lc;
    if (uLineMode < 0.5) lc = mix(vec3(fx_luma(base)), base, uSat) * 1.4 + 0.15;
    else if (uLineMode < 1.5) lc = mix(uTint, vec3(1.0), 0.35);
    else lc = mix(fx_hsv2rgb(vec3(fract(0.6 * uv.x + 0.4 * uv.y + 0.15 * uTime), 0.7, 1.0)), vec3(1.0), 0.3);
    g += lc * e * uLine * 0.8;
  }
  if (uSummed < 0.5) base = mix(base, 0.55 * base + 0.6 * b + 0.2 * a, uDiffusion);
  base = base * (1.0 - 0.75 * uDarken);
  vec3 o;
  if (uBlend < 0.5) o = base + g * (1.0 - 0.55 * clamp(base, 0.0, 1.0));
  else if (uBlend < 1.5) o = 1.0 - (1.0 - base) * (1.0 - clamp(g, 0.0, 1.0));
  else o = fx_blend(base, clamp(0.5 + 0.5 * g, 0.0, 1.0), 7.0);
  return vec4(o, 1.0);
}
