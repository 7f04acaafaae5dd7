uniform float uAmount;
uniform float uRadius;
vec4 effect(vec2 uv) {
  vec2 d = fx_len(uRadius);
  vec3 c, axes;
  if (uSameSize > 0.5) {
    // Drawn at its input's size, the middle falls on a texel's centre and each read along its row or column
    // falls between two texels of it.
    vec2 t = d * uInputSize;
    c = fx_straight(fx_texel(uInput, uv)).rgb;
    axes = fx_texels_either_way(uInput, uv, ivec2(1, 0), t.x) + fx_texels_either_way(uInput, uv, ivec2(0, 1), t.y);
  } else {
    c = fx_tex(uInput, uv).rgb;
    axes = fx_tex(uInput, uv + vec2(d.x, 0.0)).rgb + fx_tex(uInput, uv - vec2(d.x, 0.0)).rgb +
           fx_tex(uInput, uv + vec2(0.0, d.y)).rgb + fx_tex(uInput, uv - vec2(0.0, d.y)).rgb;
  }
  vec3 diag = fx_tex(uInput, uv + d).rgb + fx_tex(uInput, uv - d).rgb +
              fx_tex(uInput, uv + vec2(d.x, -d.y)).rgb + fx_tex(uInput, uv + vec2(-d.x, d.y)).rgb;
  vec3 b = 0.15 * axes + 0.1 * diag;
  return vec4(c + (c - b) * uAmount, 1.0);
}
