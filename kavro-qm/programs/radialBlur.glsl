uniform float uMode;
uniform float uAmount;
uniform vec2 uCenter;
vec4 effect(vec2 uv) {
  vec2 c = fx_fromAspect(uCenter);
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int i = 0; i < 24; i++) {
    float f = float(i) / 23.0;
    vec2 q;
    if (uMode < 0.5) {
      q = c + (uv - c) * (1.0 - uAmount * f);
    } else {
      vec2 p = fx_toAspect(uv) - uCenter;
      q = fx_fromAspect(uCenter + fx_rot(p, uAmount * (f - 0.5) * 1.2));
    }
    float w = 1.0 - 0.5 * f;
    sum += fx_tex(uInput, q).rgb * w;
    wsum += w;
  }
  return vec4(sum / wsum, 1.0);
}
