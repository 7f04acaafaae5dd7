uniform vec2 uDir;
uniform float uRadius;
vec4 effect(vec2 uv) {
  vec2 s = vec2(uDir.x / uAspect, uDir.y) * uRadius / 6.0;
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int i = -6; i <= 6; i++) {
    float fi = float(i);
    float w = exp(-fi * fi / 11.52);
    sum += fx_tex(uInput, uv + s * fi).rgb * w;
    wsum += w;
  }
  return vec4(sum / wsum, 1.0);
}
