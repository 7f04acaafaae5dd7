uniform float uMode;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uDensity;
uniform float uClear;
uniform float uThick;
uniform float uBucket;
uniform float uAngle;
uniform float uOpacity;
uniform float uT;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 q = fx_toAspect(uv);
  float d = length(q);
  float a = (d > 0.0 ? atan(q.y, q.x) : 0.0) + uAngle;
  vec3 col = uC1;
  float m = 0.0;
  if (uMode < 0.5 || (uMode >= 2.5 && uMode < 3.5)) {
    float s = (a / TAU + 0.5) * uDensity;
    float n = floor(s);
    float r = fx_rand(vec2(n, uBucket));
    float w = (0.15 + 0.6 * r) * uThick;
    float line = smoothstep(w, 0.4 * w, abs(fract(s) - 0.5) * 2.0);
    float start = uClear * (0.35 + 0.3 * fx_rand(vec2(n, uBucket + 1.0)));
    if (uMode >= 2.5) start *= 0.7;
    m = r < 0.25 ? 0.0 : line * smoothstep(start, start + 0.18, d);
  } else if (uMode < 1.5) {
    vec2 rq = fx_rot(q, uAngle);
    float row = floor(rq.y * uDensity * 0.5);
    float r = fx_rand(vec2(row, uBucket));
    float x = fract(0.4 * rq.x + 7.0 * r + 2.0 * uT);
    float len = 0.25 + 0.5 * r;
    float w = abs(fract(rq.y * uDensity * 0.5) - 0.5) * 2.0;
    m = r >= 0.55 ? step(x, len) * smoothstep(uThick, 0.3 * uThick, w) * smoothstep(0.0, len, x) : 0.0;
  } else if (uMode < 2.5) {
    float s = (a / TAU + 0.5) * uDensity * 0.25;
    col = fract(s) < 0.5 ? uC1 : uC2;
    m = 0.65 * smoothstep(0.3 * uClear, 0.3 * uClear + 0.08, d);
  } else {
    float rings = fract(d * uDensity * 0.08 - 1.5 * uT);
    m = smoothstep(0.85, 1.0, 1.0 - abs(rings - 0.5) * 2.0) * smoothstep(0.3 * uClear, 0.3 * uClear + 0.1, d);
  }
  return vec4(mix(c, col, clamp(m * uOpacity, 0.0, 1.0)), 1.0);
}
