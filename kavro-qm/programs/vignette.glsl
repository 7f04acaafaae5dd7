uniform float uAmount;
uniform float uSize;
uniform float uSoft;
uniform float uRound;
uniform vec3 uColor;
uniform vec2 uCenter;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv) - uCenter;
  vec2 q = abs(p) / vec2(uAspect * 0.5, 0.5);
  float n = mix(6.0, 2.0, uRound);
  float d = pow(pow(q.x, n) + pow(q.y, n), 1.0 / n);
  float v = smoothstep(uSize, uSize + uSoft, d);
  return vec4(mix(c, uColor, clamp(v * uAmount, 0.0, 1.0)), 1.0);
}
