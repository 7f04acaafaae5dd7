uniform float uMode;
uniform float uDensity;
uniform float uT;
uniform float uRawT;
uniform float uAngle;
uniform float uSize;
uniform vec3 uColor;
uniform float uOpacity;
uniform float uWind;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  float sz = max(uSize, 0.01);
  vec3 L = vec3(0.0);
  if (uMode < 0.5) {
    for (int i = 0; i < 3; i++) {
      float l = float(i);
      vec2 q = fx_rot(p, uAngle + 0.03 * l);
      q.x = q.x * (60.0 + 45.0 * l) / sz;
      float col = floor(q.x);
      float rnd = fx_rand(vec2(col, l));
      if (rnd > 1.4 * uDensity) continue;
      float y = fract(q.y * (0.6 + 0.4 * l) + uT * (1.8 + 0.7 * l) * (0.8 + 0.4 * rnd) + 13.0 * rnd);
      float len = 0.18 + 0.1 * rnd;
      float streak = smoothstep(0.0, len, y) * step(y, len) * (1.0 - smoothstep(0.2, 0.45, abs(fract(q.x) - 0.5)));
      L += uColor * streak * (0.55 - 0.12 * l);
    }
  } else if (uMode < 1.5) {
    for (int i = 0; i < 4; i++) {
      float l = float(i);
      float sc = (7.0 + 5.0 * l) / sz;
      vec2 q = p * sc + vec2(2.0 * uWind * sin(0.7 * uRawT + l), 0.12 * uT * (0.6 + 0.25 * l) * sc);
      vec2 cell = floor(q);
      if (fx_rand(cell + 7.0 * l) > uDensity) continue;
      vec2 pos = 0.2 + 0.6 * fx_rand2(cell + 3.0 * l);
      pos.x += 0.15 * uWind * sin(uRawT * (1.0 + fx_rand(cell)) + l);
      float r = (0.06 + 0.07 * fx_rand(cell + 2.0)) * (1.0 - 0.12 * l);
      float d = length(fract(q) - pos);
      L += uColor * smoothstep(r, 0.25 * r, d) * (0.95 - 0.15 * l);
    }
  } else if (uMode < 2.5) {
    vec2 refr = vec2(0.0);
    float hit = 0.0, rim = 0.0, shine = 0.0;
    for (int i = 0; i < 2; i++) {
      float l = float(i);
      float sc = (9.0 + 9.0 * l) / sz;
      vec2 q = p * sc;
      vec2 cell = floor(q);
      vec2 f = fract(q);
      float slide = step(0.75, fx_rand(cell + 5.0 + l));
      vec2 pos = 0.25 + 0.5 * fx_rand2(cell + l);
      pos.y -= slide * 1.2 * fract(0.25 * uT * (0.5 + fx_rand(cell)) + fx_rand(cell + 2.0));
      vec2 d = (f - pos) / vec2(0.8, 1.15);
      float r = fx_rand(cell + 9.0 + l) <= uDensity ? 0.08 + 0.12 * fx_rand(cell + 3.0) : 0.0;
      if (r > 0.0) {
        float dl = length(d);
        float drop = smoothstep(r, 0.8 * r, dl);
        refr += -d / max(r, 0.001) * drop * 0.09 / sc;
        hit = max(hit, drop);
        rim = max(rim, drop * smoothstep(0.45 * r, 0.95 * r, dl));
        shine = max(shine, drop * smoothstep(0.35 * r, 0.0, length(d - vec2(-0.3, 0.35) * r)));
      }
      float trail = slide * smoothstep(0.03, 0.0, abs(f.x - pos.x)) * step(pos.y, f.y) * smoothstep(pos.y + 0.5, pos.y, f.y);
      hit = max(hit, 0.4 * trail);
    }
    vec3 through = fx_tex(uInput, uv + vec2(refr.x / uAspect, refr.y)).rgb;
    vec3 o = mix(c, 1.1 * through + 0.05, hit);
    o = o * (1.0 - 0.45 * rim) + 0.6 * shine;
    return vec4(mix(c, o, uOpacity), 1.0);
  } else if (uMode < 3.5) {
    for (int i = 0; i < 3; i++) {
      float l = float(i);
      float sc = (18.0 + 22.0 * l) / sz;
      vec2 q = p * sc + vec2(0.03 * uT * (l + 1.0), 0.0);
      vec2 cell = floor(q);
      float rnd = fx_rand(cell + 11.0 * l);
      if (rnd > 0.6 * uDensity) continue;
      vec2 pos = 0.15 + 0.7 * fx_rand2(cell + l);
      vec2 dd = fract(q) - pos;
      float d = length(dd);
      float b0 = fx_rand(cell + 4.0);
      float b = 0.8 * b0 * b0 * b0 + 0.2;
      float tw = 0.6 + 0.4 * sin(uRawT * (2.0 + 4.0 * fx_rand(cell + 6.0)) + 30.0 * rnd);
      float spikes = b > 0.85 ? 0.012 / (40.0 * abs(dd.x * dd.y) + 0.012) * exp(-9.0 * d) : 0.0;
      L += uColor * (smoothstep(0.07 * b + 0.015, 0.0, d) + spikes) * b * tw * 2.2;
    }
  } else if (uMode < 4.5) {
    float r = length(p);
    float a = r > 0.0 ? atan(p.y, p.x) : 0.0;
    float n = 140.0 * uDensity + 20.0;
    float lane = (a / TAU + 0.5) * n;
    float rnd = fx_rand(vec2(floor(lane), 1.0));
    float s = fract(rnd + uT * (0.35 + 0.6 * rnd));
    float head = 1.6 * s * s;
    float len = 0.05 + 0.5 * s * s * uSize;
    float ang = abs(fract(lane) - 0.5);
    float streak = smoothstep(head - len, head, r) * step(r, head) * smoothstep(0.35, 0.0, ang) * smoothstep(0.03, 0.15, r);
    L = uColor * streak * (0.6 + rnd);
  } else {
    vec2 q = fx_rot(p, 0.3 * uAngle) * vec2(1.0, 6.0) * 30.0 / sz + vec2(18.0 * uT, 0.0);
    float n = fx_noise(q) * fx_noise(0.37 * q + 3.0);
    float grains = smoothstep(0.55 - 0.25 * uDensity, 0.75, n);
    float haze = fx_fbm3(2.0 * p + vec2(0.6 * uT, 0.0));
    L = 0.8 * uColor * grains;
    c = mix(c, uColor * (0.55 + 0.5 * haze), 0.45 * uDensity * (0.6 + 0.4 * haze));
  }
  return vec4(1.0 - (1.0 - c) * (1.0 - clamp(L * uOpacity, 0.0, 1.0)), 1.0);
}
