uniform vec2 uDir;
uniform float uRadius;
uniform float uPaired;
uniform sampler2D uAdd;
uniform float uAdding;
uniform float uAddMix;
float blur1d_weight(float i) { return exp(-i * i / 11.52); }
vec3 blur1d_along(vec2 uv) {
  vec2 s = vec2(uDir.x / uAspect, uDir.y) * uRadius / 6.0;
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  if (uPaired > 0.5) {
    // The 13 taps read as the centre and three pairs of neighbours either way, each pair in one read between
    // them (the linear filter weighs the two by their distance): 7 reads instead of 13.
    sum = fx_tex(uInput, uv).rgb;
    wsum = 1.0;
    for (int k = 1; k <= 3; k++) {
      float a = float(2 * k - 1), b = float(2 * k);
      float wa = blur1d_weight(a), wb = blur1d_weight(b);
      float o = (a * wa + b * wb) / (wa + wb);
      sum += (fx_tex(uInput, uv + s * o).rgb + fx_tex(uInput, uv - s * o).rgb) * (wa + wb);
      wsum += 2.0 * (wa + wb);
    }
    return sum / wsum;
  }
  for (int i = -6; i <= 6; i++) {
    float fi = float(i);
    float w = blur1d_weight(fi);
    sum += fx_tex(uInput, uv + s * fi).rgb * w;
    wsum += w;
  }
  return sum / wsum;
}
vec4 effect(vec2 uv) {
  vec3 c = blur1d_along(uv);
  // A pass may also mix in another picture of the chain (glow sums its near and far glows here, so that its last
  // full-size pass reads one picture of them instead of two).
  if (uAdding > 0.5) c = mix(c, texture2D(uAdd, uv).rgb, uAddMix);
  return vec4(c, 1.0);
}
