uniform sampler2D uBlur;
uniform float uMode;
uniform float uFocus;
uniform float uSize;
uniform float uFeather;
vec4 effect(vec2 uv) {
  vec3 s = texture2D(uInput, uv).rgb;
  vec3 b = texture2D(uBlur, uv).rgb;
  float m = 1.0;
  if (uMode > 0.5 && uMode < 1.5) {
    float d = abs(uv.y - 0.5 - uFocus);
    m = smoothstep(uSize / 2.0, uSize / 2.0 + uFeather, d);
  } else if (uMode >= 1.5) {
    float d = length(fx_toAspect(uv));
    m = smoothstep(uSize / 2.0, uSize / 2.0 + uFeather, d);
    if (uMode >= 2.5) m = 1.0 - m;
  }
  return vec4(mix(s, b, m), 1.0);
}
