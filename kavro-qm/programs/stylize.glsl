uniform float uMode;
uniform float uStrength;
uniform float uThreshold;
uniform float uLine;
uniform float uLevels;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uRadius;
uniform float uScale;
uniform float uMix;
uniform float uCycle;
float lumaAt(vec2 q) { return fx_luma(fx_tex(uInput, q).rgb); }
vec2 sobel(vec2 uv, vec2 d) {
  float tl = lumaAt(uv + vec2(-d.x, d.y)), tc = lumaAt(uv + vec2(0.0, d.y)), tr = lumaAt(uv + vec2(d.x, d.y));
  float ml = lumaAt(uv + vec2(-d.x, 0.0)), mr = lumaAt(uv + vec2(d.x, 0.0));
  float bl = lumaAt(uv + vec2(-d.x, -d.y)), bc = lumaAt(uv + vec2(0.0, -d.y)), br = lumaAt(uv + vec2(d.x, -d.y));
  return vec2(tr + 2.0 * mr + br - tl - 2.0 * ml - bl, tl + 2.0 * tc + tr - bl - 2.0 * bc - br);
}
vec3 poster(vec3 c, float n) { return floor(clamp(c, 0.0, 1.0) * n * 0.9999) / max(1.0, n - 1.0); }
vec3 smoothColor(vec2 uv, float r) {
  vec3 centre = fx_tex(uInput, uv).rgb;
  vec2 d = fx_len(r);
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int j = -2; j <= 2; j++) {
    for (int i = -2; i <= 2; i++) {
      vec3 s = fx_tex(uInput, uv + vec2(float(i), float(j)) * d * 0.5).rgb;
      vec3 dc = s - centre;
      float w = exp(-18.0 * dot(dc, dc));
      sum += w * s;
      wsum += w;
    }
  }
  return sum / wsum;
}
vec3 kuwahara(vec2 uv, float r) {
  vec2 d = fx_len(r) / 3.0;
  vec3 best = vec3(0.0);
  float bestVar = 1.0e9;
  for (int k = 0; k < 4; k++) {
    vec2 sg = k == 0 ? vec2(-1.0, -1.0) : k == 1 ? vec2(1.0, -1.0) : k == 2 ? vec2(1.0, 1.0) : vec2(-1.0, 1.0);
    vec3 m = vec3(0.0), sq = vec3(0.0);
    for (int j = 0; j <= 3; j++) {
      for (int i = 0; i <= 3; i++) {
        vec3 s = fx_tex(uInput, uv + sg * vec2(float(i), float(j)) * d).rgb;
        m += s;
        sq += s * s;
      }
    }
    m /= 16.0;
    sq /= 16.0;
    vec3 v3 = abs(sq - m * m);
    float v = v3.r + v3.g + v3.b;
    if (v < bestVar) {
      bestVar = v;
      best = m;
    }
  }
  return best;
}
vec4 effect(vec2 uv) {
  vec3 c = fx_tex(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec2 d = fx_len(uLine);
  vec2 g = sobel(uv, d);
  float e = length(g);
  float edge = smoothstep(0.6 * uThreshold, 0.6 * uThreshold + 0.25, e * uStrength);
  float sc = max(uScale, 0.01);
  vec3 o = c;
  if (uMode < 0.5) {
    o = vec3(edge);
  } else if (uMode < 1.5) {
    vec3 line = uC1;
    if (abs(uCycle) >= 0.001) {
      float a = e > 0.0 ? atan(g.y, g.x) : 0.0;
      line = fx_hsv2rgb(vec3(fract(a / TAU + uCycle), 0.8, 1.0));
    }
    o = 0.25 * c + 1.6 * line * edge;
  } else if (uMode < 2.5) {
    float em = lumaAt(uv + d) - lumaAt(uv - d);
    o = vec3(0.5 + 2.5 * em * uStrength);
  } else if (uMode < 3.5) {
    float em = lumaAt(uv + 1.5 * d) - lumaAt(uv - 1.5 * d);
    o = mix(uC2, uC1, 0.5 - 3.0 * em * uStrength) * (0.85 + 0.3 * fx_luma(c));
  } else if (uMode < 4.5) {
    float l = fx_luma(c);
    float h1 = l <= 0.55 ? step(fract(140.0 * (p.x + p.y) / sc), 0.45) : 0.0;
    float h2 = l <= 0.3 ? step(fract(140.0 * (p.x - p.y) / sc), 0.45) : 0.0;
    float pencil = clamp(edge + 0.35 * (h1 + h2) * uStrength, 0.0, 1.0);
    o = mix(uC2 - 0.08 * fx_noise(900.0 * p), uC1, 0.85 * pencil);
  } else if (uMode < 5.5) {
    vec3 wash = poster(vec3(fx_luma(c)), uLevels);
    o = mix(uC2, uC1, 1.0 - 0.8 * wash);
    o = mix(o, 0.6 * uC1, edge);
  } else if (uMode < 6.5) {
    vec3 hsv = fx_rgb2hsv(smoothColor(uv, max(uRadius, 0.002)));
    hsv.z = min(1.0, (floor(hsv.z * uLevels) + 0.65) / max(uLevels, 1.0));
    hsv.y = min(1.0, 1.3 * hsv.y);
    o = mix(fx_hsv2rgb(hsv), uC1, edge);
  } else if (uMode < 7.5) {
    vec3 sm = smoothColor(uv, uRadius);
    vec3 pc = poster(1.05 * sm, uLevels + 1.0);
    o = mix(mix(sm, pc, 0.65), uC1, 0.9 * edge);
  } else if (uMode < 8.5) {
    vec2 wander = (vec2(fx_noise(30.0 * p), fx_noise(30.0 * p + 7.0)) - 0.5) * fx_len(1.5 * uRadius);
    vec3 sm = smoothColor(uv + wander, 1.5 * uRadius);
    float paper = fx_fbm3(60.0 * p / sc);
    o = mix(uC2, sm, 0.85) * (0.88 + 0.18 * paper);
    o = mix(o, 0.62 * o, 0.7 * edge);
    o = mix(o, uC2, 0.6 * smoothstep(0.75, 1.0, fx_luma(sm)));
  } else if (uMode < 9.5) {
    o = kuwahara(uv, 1.6 * uRadius);
    float relief = lumaAt(uv + 2.0 * d) - lumaAt(uv - 2.0 * d);
    o = o * (1.0 + 0.8 * relief * uStrength);
  } else if (uMode < 10.5) {
    vec2 q = fx_rot(p, 0.7) * vec2(180.0, 22.0) / sc;
    float stroke = 0.6 * fx_noise(q) + 0.4 * fx_noise(2.3 * q);
    vec3 pc = poster(c, uLevels);
    float cover = smoothstep(0.25, 0.65, stroke + 0.3 * (1.0 - fx_luma(pc)));
    o = mix(uC2, 1.1 * pc, cover);
    o = mix(o, uC1, 0.7 * edge);
  } else if (uMode < 11.5) {
    vec3 rb = fx_hsv2rgb(vec3(fract(0.6 * p.x + 0.4 * p.y + uCycle), 0.85, 1.0));
    o = mix(0.15 * c, rb, edge);
  } else if (uMode < 12.5) {
    float cs = 0.05 / sc;
    vec2 q = p / cs;
    vec2 id = floor(q);
    vec2 f = fract(q);
    float upper = step(f.x, f.y);
    vec2 centroid = id + (upper > 0.5 ? vec2(0.33, 0.67) : vec2(0.67, 0.33));
    o = fx_tex(uInput, fx_fromAspect(centroid * cs)).rgb * (0.92 + 0.12 * upper);
  } else {
    float l = fx_luma(c);
    float m = smoothstep(uThreshold - 0.05, uThreshold + 0.05, l);
    o = mix(uC1, mix(uC2, c, 0.35), m);
  }
  return vec4(mix(c, o, uMix), 1.0);
}
