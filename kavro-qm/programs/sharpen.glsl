uniform float uAmount;
uniform float uRadius;
// The picture `n + f` texels from the middle along `axis` either way, summed: each read falls between two texels of
// the middle's row or column and is their mix, so it is read as those two texels.
vec3 sharpen_pair(vec2 uv, ivec2 axis, int n, float f) {
  return fx_straight(mix(fx_texel_at(uInput, uv, axis * n), fx_texel_at(uInput, uv, axis * (n + 1)), f)).rgb +
         fx_straight(mix(fx_texel_at(uInput, uv, -axis * n), fx_texel_at(uInput, uv, -axis * (n + 1)), f)).rgb;
}
vec4 effect(vec2 uv) {
  vec2 d = fx_len(uRadius);
  // The pass draws at its input's size, so the middle falls on a pixel's centre and the reads along its row and
  // column lie between whole texels.
  vec2 t = d * uInputSize;
  vec2 n = floor(t);
  vec3 c = fx_straight(fx_texel(uInput, uv)).rgb;
  vec3 axes = sharpen_pair(uv, ivec2(1, 0), int(n.x), t.x - n.x) + sharpen_pair(uv, ivec2(0, 1), int(n.y), t.y - n.y);
  vec3 diag = fx_tex(uInput, uv + d).rgb + fx_tex(uInput, uv - d).rgb +
              fx_tex(uInput, uv + vec2(d.x, -d.y)).rgb + fx_tex(uInput, uv + vec2(-d.x, d.y)).rgb;
  vec3 b = 0.15 * axes + 0.1 * diag;
  return vec4(c + (c - b) * uAmount, 1.0);
}
