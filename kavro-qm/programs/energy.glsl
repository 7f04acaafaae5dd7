uniform float uMode;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uIntensity;
uniform float uT;
uniform float uRawT;
uniform float uCount;
uniform float uWidth;
uniform vec2 uPos;
uniform float uSize;
uniform float uRate;
uniform float uDistort;
float angleOf(vec2 d) { return dot(d, d) > 0.0 ? atan(d.y, d.x) : 0.0; }
// The horizontal distance to a jagged vertical line about x0.
float bolt(vec2 p, float x0, float k, float amp) {
  float x = x0 + amp * (fx_noise(vec2(6.0 * p.y, k)) - 0.5) + 0.45 * amp * (fx_noise(vec2(17.0 * p.y, k + 3.0)) - 0.5) +
            0.18 * amp * (fx_noise(vec2(45.0 * p.y, k + 7.0)) - 0.5);
  return abs(p.x - x);
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec3 L = vec3(0.0);
  float sz = max(uSize, 0.0001);
  if (uMode < 0.5) {
    float b = floor(uRawT * uRate);
    float ph = fract(uRawT * uRate);
    float flash = 0.0;
    for (int i = 0; i < 6; i++) {
      float fi = float(i);
      if (fi >= uCount) break;
      if (fx_rand(vec2(b, fi)) > 0.65) continue;
      float env = exp(-7.0 * ph) * (0.6 + 0.4 * step(0.5, fract(10.0 * ph)));
      float x0 = (fx_rand(vec2(b, fi + 10.0)) - 0.5) * 0.8 * uAspect;
      float top = 0.45;
      float bot = -0.5 + 0.6 * fx_rand(vec2(b, fi + 20.0));
      if (p.y >= bot && p.y <= 0.5) {
        float d = bolt(p, x0, 3.1 * b + fi, 0.22);
        float db = bolt(p + vec2(0.06, 0.0), x0 + 0.05, 5.7 * b + fi, 0.3);
        if (p.y <= (top + bot) / 2.0) db += 10.0;
        L += mix(uC1, vec3(1.0), 0.5) * (uWidth / (d + uWidth) + 0.6 * uWidth / (db + uWidth)) * env;
      }
      flash = max(flash, env);
    }
    c = mix(c, 1.4 * c + 0.25 * uC1, 0.45 * flash * uIntensity);
  } else if (uMode < 1.5) {
    vec2 a = vec2(-0.3 * uAspect, uPos.y);
    vec2 b = vec2(0.3 * uAspect, uPos.y);
    for (int i = 0; i < 6; i++) {
      float fi = float(i);
      if (fi >= uCount) break;
      float k = floor(20.0 * uRawT) + 13.0 * fi;
      vec2 d = b - a;
      float tt = clamp(dot(p - a, d) / dot(d, d), 0.0, 1.0);
      vec2 n = vec2(-d.y, d.x) / length(d);
      float pin = sin(PI * tt);
      float off = (fx_noise(vec2(8.0 * tt, k)) - 0.5) * 0.15 * pin + (fx_noise(vec2(25.0 * tt, k + 2.0)) - 0.5) * 0.04 * pin;
      float dist = length(p - (a + d * tt + n * off));
      L += mix(uC1, uC2, fi / max(1.0, uCount - 1.0)) * uWidth / (dist + uWidth) * 0.8;
    }
  } else if (uMode < 2.5) {
    vec2 q = 3.0 * p / sz;
    float v = sin(2.0 * q.x + uT) + sin(2.3 * q.y - 1.2 * uT) + sin(1.7 * (q.x + q.y) + 0.8 * uT) + sin(3.0 * length(q) - 1.5 * uT);
    v = 0.25 * v + 0.5;
    L = 0.9 * mix(uC1, uC2, v) * smoothstep(0.4, 0.95, fx_fbm3(0.6 * q + 0.1 * uT) + 0.3 * v);
  } else if (uMode < 3.5) {
    float f = fract(0.5 * uRawT * uRate);
    float R = 2.6 * uSize * f;
    vec2 d = p - uPos;
    float r = length(d);
    float w = (r - R) / (6.0 * uWidth + 0.01);
    float ring = exp(-w * w);
    vec2 off = d / max(r, 0.0001) * ring * 0.03 * uDistort;
    c = fx_tex(uInput, uv - vec2(off.x / uAspect, off.y)).rgb;
    L = mix(uC1, uC2, 0.5 + 0.5 * sin(3.0 * angleOf(d) + uT)) * ring * (1.0 - f);
  } else if (uMode < 4.5) {
    vec2 d = p - uPos;
    float r = length(d);
    float waves = sin(40.0 * r / sz - 6.0 * uT);
    float pulse = smoothstep(0.7, 1.0, waves) * exp(-2.5 * r / sz);
    L = mix(uC1, uC2, r) * pulse + 0.8 * uC1 * exp(-r * r / (0.01 * sz));
  } else if (uMode < 5.5) {
    float y = p.y - 0.05;
    if (y < 0.0) {
      float z = 0.25 / (-y);
      vec2 g = vec2(p.x * z, z + 2.0 * uT);
      vec2 f = abs(fract(2.0 * g / sz) - 0.5);
      float line = smoothstep(0.04 * z, 0.0, min(f.x, f.y)) * smoothstep(-0.5, -0.02, y);
      L = 1.2 * uC1 * line * smoothstep(8.0, 1.0, z);
    }
    L += 0.6 * uC2 * exp(-18.0 * abs(p.y - 0.05));
  } else if (uMode < 6.5) {
    float x = 0.45 * uAspect * sin(1.3 * uT);
    float d = abs(p.x - x);
    L = uC1 * (uWidth / (d + uWidth) + 0.3 * exp(-30.0 * d));
  } else if (uMode < 7.5) {
    vec2 e = vec2(uAspect / 2.0, 0.5) - abs(p);
    float d = min(e.x, e.y);
    float n = fx_fbm3(vec2(3.0 * angleOf(p), 0.8 * uT));
    float g = exp(-d * (12.0 / sz) * (0.6 + n));
    L = mix(uC1, uC2, n) * g * (0.75 + 0.25 * sin(3.0 * uT));
  } else if (uMode < 8.5) {
    vec2 px = 1.5 / uInputSize;
    float gx = fx_luma(fx_tex(uInput, uv + vec2(px.x, 0.0)).rgb) - fx_luma(fx_tex(uInput, uv - vec2(px.x, 0.0)).rgb);
    float gy = fx_luma(fx_tex(uInput, uv + vec2(0.0, px.y)).rgb) - fx_luma(fx_tex(uInput, uv - vec2(0.0, px.y)).rgb);
    float edge = smoothstep(0.08, 0.25, length(vec2(gx, gy)));
    float crack = step(0.55, fx_noise(60.0 * p + 7.0 * floor(18.0 * uRawT)));
    L = 1.2 * mix(uC1, uC2, crack) * edge * (0.5 + crack);
  } else if (uMode < 9.5) {
    vec2 d = p - uPos;
    float r = length(d) / sz;
    float a = angleOf(d);
    float swirl = fx_fbm3(vec2(2.0 * a + 1.5 * uT - 4.0 * r, 3.0 * r));
    float rr = (r - 0.55) / 0.08;
    float ring = exp(-rr * rr) * (0.6 + swirl);
    vec2 w = d + vec2(cos(a + uT), sin(a + uT)) * swirl * 0.04 * uDistort;
    vec3 seen = fx_tex(uInput, fx_fromAspect(uPos + fx_rot(w, (0.55 - r) * 4.0 * uDistort))).rgb * mix(vec3(1.0), uC2, 0.4);
    c = mix(c, seen, smoothstep(0.55, 0.45, r));
    L = 1.4 * mix(uC1, uC2, swirl) * ring;
  } else if (uMode < 10.5) {
    float d = abs(p.x - uPos.x);
    float flick = 0.85 + 0.15 * fx_noise(vec2(20.0 * p.y, 8.0 * uT));
    L = (uC1 * 3.0 * uWidth / (d + 3.0 * uWidth) + vec3(1.0) * exp(-400.0 * d)) * flick;
  } else {
    vec2 d = p - uPos;
    float r = length(d) / sz;
    float n = fx_fbm3(8.0 * d + 0.6 * uT);
    L = mix(uC2, uC1, exp(-4.0 * r)) * (1.2 * exp(-6.0 * r * r) + 0.6 * n * exp(-2.0 * r)) + vec3(1.0) * exp(-60.0 * r * r);
  }
  return vec4(c + L * uIntensity, 1.0);
}
