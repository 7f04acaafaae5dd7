uniform float uFill;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uAngle;
uniform float uScroll;
uniform float uBlend;
uniform float uOpacity;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec3 f = uC1;
  float a = 1.0;
  vec2 d = vec2(cos(uAngle), sin(uAngle));
  float span = abs(d.x) * uAspect + abs(d.y);
  float g = dot(p, d) / span + 0.5;
  vec2 half_ = vec2(uAspect * 0.5, 0.5);
  if (uFill > 0.5 && uFill < 1.5) f = mix(uC2, uC1, clamp(fract(g + uScroll), 0.0, 1.0));
  else if (uFill >= 1.5 && uFill < 2.5) f = mix(uC1, uC2, smoothstep(0.0, 0.75, 0.7 * length(p / half_)));
  else if (uFill >= 2.5 && uFill < 3.5) f = fx_hsv2rgb(vec3(fract(0.9 * g + uScroll), 0.75, 1.0));
  else if (uFill >= 3.5) { vec2 q = abs(p) / half_; a = smoothstep(0.55, 1.0, max(q.x, q.y)); }
  vec3 o = fx_blend(c, f, uBlend);
  return vec4(mix(c, o, clamp(uOpacity * a, 0.0, 1.0)), 1.0);
}
