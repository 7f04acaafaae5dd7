uniform float uMode;
uniform float uIntensity;
uniform float uHeight;
uniform float uT;
uniform float uScale;
uniform vec3 uHot;
uniform vec3 uCool;
uniform float uBurn;
vec3 heat(float f) {
  vec3 dark = 0.25 * uCool;
  if (f < 0.35) return mix(vec3(0.0), dark, f / 0.35);
  if (f < 0.7) return mix(dark, uCool, (f - 0.35) / 0.35);
  if (f < 0.9) return mix(uCool, uHot, (f - 0.7) / 0.2);
  return mix(uHot, vec3(1.0), (f - 0.9) / 0.1);
}
float flame(vec2 q, float y) {
  float n = 0.65 * fx_fbm(vec2(q.x * uScale, 1.3 * q.y * uScale - 2.2 * uT)) +
            0.35 * fx_fbm(vec2(2.3 * q.x * uScale + 4.0, 2.0 * q.y * uScale - 3.1 * uT));
  return clamp(1.0 - y / max(0.01, uHeight) + 1.3 * (n - 0.5), 0.0, 1.2);
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  float f = 0.0;
  float dark = 0.0;
  if (uMode < 0.5) {
    f = flame(p, p.y + 0.5);
  } else if (uMode < 2.5) {
    vec2 e = vec2(uAspect / 2.0, 0.5) - abs(p);
    float d = min(e.x, e.y);
    vec2 q = e.x < e.y ? vec2(p.y, sign(p.x) * p.x) : p;
    f = flame(1.6 * q, 1.4 * d);
    if (uMode >= 1.5) dark = 0.6 * smoothstep(1.2 * uHeight, 0.0, d);
  } else if (uMode < 3.5) {
    float n = 0.8 * fx_fbm(0.6 * uScale * p + 2.0) + 0.2 * fx_fbm(2.0 * uScale * p);
    float th = 1.25 * uBurn - 0.15;
    float burned = smoothstep(th + 0.015, th - 0.015, n);
    float w = (n - th) / 0.025;
    float edge = exp(-w * w);
    c = mix(c, vec3(1.0, 0.97, 0.9), burned);
    c = c + uHot * edge * 1.4 * uIntensity + uCool * smoothstep(0.08, 0.0, n - th) * 0.6 * uIntensity * (1.0 - burned);
    return vec4(c, 1.0);
  } else if (uMode < 4.5) {
    float r = length(p);
    float a = r > 0.0 ? atan(p.y, p.x) : 0.0;
    f = flame(vec2(0.9 * a, -(r - 0.6 * uHeight)), 2.0 * abs(r - 0.8 * uHeight));
  } else if (uMode < 5.5) {
    // At no burn at all there is no fireball yet: its radius is 0.
    float R = 1.1 * uBurn;
    float r = length(p);
    float n = fx_fbm(uScale * p + 0.4 * uT);
    float body = R > 0.0 ? smoothstep(R, 0.3 * R, r + 0.25 * (n - 0.5)) : 0.0;
    f = body * (1.2 - 0.6 * uBurn) + 1.5 * exp(-30.0 * r * r) * (1.0 - uBurn);
    dark = R > 0.0 ? 0.6 * smoothstep(0.7, 1.0, uBurn) * smoothstep(1.2 * R, 0.2 * R, r) : 0.0;
  } else {
    float n = fx_fbm(0.8 * uScale * p + 7.0);
    float s = smoothstep(0.55, 0.75, n);
    c = c * (1.0 - 0.75 * s * uIntensity);
    c = c + uCool * smoothstep(0.52, 0.56, n) * smoothstep(0.62, 0.56, n) * 0.6 * uIntensity;
    return vec4(c, 1.0);
  }
  vec3 fc = heat(clamp(f, 0.0, 1.0)) * uIntensity;
  c = c * (1.0 - dark);
  return vec4(c + fc * smoothstep(0.15, 0.6, f), 1.0);
}
