uniform float uAmount;
uniform float uRadius;
vec4 effect(vec2 uv) {
  vec2 d = fx_len(uRadius);
  // The pass draws at its input's size, so the middle falls on a pixel's centre.
  vec3 c = fx_straight(fx_texel(uInput, uv)).rgb;
  vec3 axes = fx_tex(uInput, uv + vec2(d.x, 0.0)).rgb + fx_tex(uInput, uv - vec2(d.x, 0.0)).rgb +
              fx_tex(uInput, uv + vec2(0.0, d.y)).rgb + fx_tex(uInput, uv - vec2(0.0, d.y)).rgb;
  vec3 diag = fx_tex(uInput, uv + d).rgb + fx_tex(uInput, uv - d).rgb +
              fx_tex(uInput, uv + vec2(d.x, -d.y)).rgb + fx_tex(uInput, uv + vec2(-d.x, d.y)).rgb;
  vec3 b = 0.15 * axes + 0.1 * diag;
  return vec4(c + (c - b) * uAmount, 1.0);
}
