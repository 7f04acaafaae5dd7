uniform float uMode;
uniform float uStrength;
uniform float uRadius;
uniform vec2 uCenter;
uniform float uFreq;
uniform float uPhase;
uniform float uAngle;
uniform float uEdge;
vec4 effect(vec2 uv) {
  vec2 p = fx_toAspect(uv);
  vec2 d = p - uCenter;
  float r = length(d);
  float s = uStrength;
  float rim = 0.0;
  float extra = 0.0;
  if (uMode < 0.5) {
    vec2 dir = vec2(cos(uAngle), sin(uAngle));
    p += vec2(-dir.y, dir.x) * sin(TAU * (dot(p, dir) * uFreq - uPhase)) * 0.03 * s;
  } else if (uMode < 1.5) {
    float w = sin(TAU * (r * uFreq - uPhase)) * 0.018 * s * exp(-r / max(0.05, uRadius));
    p += w * d / max(r, 0.0001);
  } else if (uMode < 2.5) {
    float k = 1.0 - smoothstep(0.0, uRadius, r);
    p = uCenter + fx_rot(d, s * k * k * (3.0 + 0.6 * sin(2.0 * uPhase)));
  } else if (uMode < 3.5) {
    float k = clamp(r / max(uRadius, 0.0001), 0.0, 1.0);
    p = uCenter + d * (1.0 - s * (1.0 - k) * (1.0 - k));
  } else if (uMode < 4.5) {
    float k = max(s, -0.85);
    float rn = length(d / (0.5 * vec2(uAspect, 1.0))) / 1.41421;
    p = uCenter + d * (1.0 + k * rn * rn) / (1.0 + k);
  } else if (uMode < 5.5) {
    float rise = 2.0 * uPhase;
    p.x += (fx_noise(vec2(p.x * uFreq, 0.6 * p.y * uFreq - rise)) - 0.5) * 0.02 * s;
    p.y += (fx_noise(vec2(0.7 * p.x * uFreq + 9.0, p.y * uFreq - rise)) - 0.5) * 0.012 * s;
  } else if (uMode < 6.5) {
    vec2 q = vec2(fx_fbm3(0.35 * uFreq * p + vec2(0.3 * uPhase, 0.0)),
                  fx_fbm3(0.35 * uFreq * p + vec2(7.3, -0.3 * uPhase))) - 0.5;
    p += 0.12 * s * q;
  } else if (uMode < 7.5) {
    vec2 dir = vec2(cos(uAngle), sin(uAngle));
    float a = dot(d, dir);
    p = uCenter + (d - a * dir) + a * dir / (1.0 + s);
  } else if (uMode < 8.5) {
    // The angle of the centre itself is undefined; its colour is faded to black there anyway.
    float a = r > 0.000001 ? atan(d.y, d.x) : 0.0;
    vec2 tc = vec2(a / TAU + 0.5, fract(0.12 / max(r, 0.02) * 0.25 * uFreq + 0.25 * uPhase));
    vec3 tunnel = fx_texEdge(uInput, tc, 1.0).rgb * smoothstep(0.0, 0.35, r);
    vec3 base = fx_texEdge(uInput, uv, uEdge).rgb;
    return vec4(mix(base, tunnel, clamp(abs(s), 0.0, 1.0)), 1.0);
  } else if (uMode < 9.5) {
    float col = 0.7 * fx_noise(vec2(p.x * uFreq, 3.0)) + 0.3 * fx_noise(vec2(3.1 * p.x * uFreq, 9.0));
    float drip = s * (0.02 + 0.2 * col * col) * (0.6 + 0.4 * sin(uPhase + 6.0 * col));
    p.y += drip * (0.6 + 0.8 * (0.5 - p.y));
  } else if (uMode < 10.5) {
    float fall = 1.0 - smoothstep(0.0, max(0.1, uRadius), 0.6 * r);
    p += vec2(sin(p.y * uFreq + TAU * uPhase), sin(0.8 * p.x * uFreq + 2.6 * PI * uPhase)) * 0.02 * s * fall;
  } else if (uMode < 11.5) {
    float x = p.x / (uAspect / 2.0);
    p.y += 0.18 * s * (x * x - 0.33);
  } else if (uMode < 12.5) {
    if (r < uRadius) p = uCenter + d / (1.0 + s);
    rim = smoothstep(0.012, 0.0, abs(r - uRadius));
  } else if (uMode < 13.5) {
    p.x *= 1.0 + 0.8 * s * p.y;
  } else {
    float front = mod(0.6 * uPhase, 1.4) - 0.1;
    float w = (r - front) / 0.08;
    float ring = s * exp(-w * w);
    p -= 0.04 * ring * d / max(r, 0.0001);
    extra = 0.25 * ring;
  }
  vec3 c = fx_texEdge(uInput, fx_fromAspect(p), uEdge).rgb + vec3(extra);
  c = mix(c, vec3(0.92), 0.85 * rim);
  return vec4(c, 1.0);
}
