uniform float uMode;
uniform float uAmount;
uniform vec2 uDir;
vec4 effect(vec2 uv) {
  vec2 off = vec2(uDir.x / uAspect, uDir.y) * uAmount;
  vec2 dd = uv - 0.5;
  vec3 c;
  if (uMode < 0.5) {
    c = vec3(fx_tex(uInput, uv + off).r, fx_tex(uInput, uv).g, fx_tex(uInput, uv - off).b);
  } else if (uMode < 1.5) {
    vec2 o = dd * length(fx_toAspect(uv)) * 6.0 * uAmount;
    c = vec3(fx_tex(uInput, uv + o).r, fx_tex(uInput, uv).g, fx_tex(uInput, uv - o).b);
  } else if (uMode < 2.5) {
    c = vec3(fx_tex(uInput, 0.5 + dd * (1.0 - 2.0 * uAmount)).r, fx_tex(uInput, uv).g,
             fx_tex(uInput, 0.5 + dd * (1.0 + 2.0 * uAmount)).b);
  } else {
    vec3 sum = vec3(0.0), wsum = vec3(0.0);
    for (int i = 0; i <= 8; i++) {
      float f = float(i) / 8.0;
      vec3 w = clamp(1.5 - 3.0 * abs(vec3(f) - vec3(0.0, 0.5, 1.0)), 0.0, 1.0);
      sum += fx_tex(uInput, uv + off * (2.0 * f - 1.0)).rgb * w;
      wsum += w;
    }
    c = sum / wsum;
  }
  return vec4(c, 1.0);
}
