uniform vec4 uFit;
vec4 effect(vec2 uv) {
  vec2 t = (uv - 0.5) * uFit.xy + 0.5;
  if (uFit.z > 0.5 && !fx_inside(t)) return vec4(0.0, 0.0, 0.0, 1.0);
  return vec4(texture2D(uInput, t).rgb, 1.0);
}
