uniform vec2 uDir;
uniform float uRadius;
uniform float uPaired;
uniform sampler2D uAdd;
uniform float uAdding;
uniform float uAddMix;
uniform float uAxis;
float blur1d_weight(float i) { return exp(-i * i / 11.52); }
// The reads `o` steps either way from uv, summed. Drawn at its input's size along a row or column (`uAxis` 1 for a
// direction of (1, 0) or (0, 1)), uv lies on a texel's centre and each read falls between two texels of its row or
// column, read as those two.
vec3 blur1d_either_way(vec2 uv, vec2 s, float o) {
  if (uSameSize > 0.5 && uAxis > 0.5) return fx_texels_either_way(uInput, uv, ivec2(uDir), o * dot(s * uInputSize, uDir));
  return fx_tex(uInput, uv + s * o).rgb + fx_tex(uInput, uv - s * o).rgb;
}
vec3 blur1d_along(vec2 uv) {
  vec2 s = vec2(uDir.x / uAspect, uDir.y) * uRadius / 6.0;
  vec3 sum = uSameSize > 0.5 ? fx_straight(fx_texel(uInput, uv)).rgb : fx_tex(uInput, uv).rgb;
  float wsum = 1.0;
  if (uPaired > 0.5) {
    // The 13 taps read as the centre and three pairs of neighbours either way, each pair in one read between
    // them (the linear filter weighs the two by their distance): 7 reads instead of 13.
    for (int k = 1; k <= 3; k++) {
      float a = float(2 * k - 1), b = float(2 * k);
      float wa = blur1d_weight(a), wb = blur1d_weight(b);
      float o = (a * wa + b * wb) / (wa + wb);
      sum += blur1d_either_way(uv, s, o) * (wa + wb);
      wsum += 2.0 * (wa + wb);
    }
    return sum / wsum;
  }
  for (int i = 1; i <= 6; i++) {
    float w = blur1d_weight(float(i));
    sum += blur1d_either_way(uv, s, float(i)) * w;
    wsum += 2.0 * w;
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
