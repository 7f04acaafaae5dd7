uniform float uMode;
uniform vec3 uC1;
uniform vec3 uC2;
uniform float uIntensity;
uniform float uT;
uniform float uAngle;
uniform vec2 uPos;
uniform float uSize;
uniform float uCount;
uniform float uThreshold;
uniform float uDarken;
uniform float uBlend;
float safeAtan(vec2 d) { return dot(d, d) > 0.0 ? atan(d.y, d.x) : 0.0; }
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec3 L = vec3(0.0);
  float dark = 0.0;
  vec2 dir = vec2(cos(uAngle), sin(uAngle));
  float sz = max(uSize, 0.0001);
  if (uMode < 0.5) {
    float span = abs(dir.x) * uAspect + abs(dir.y);
    float g = dot(p, dir) / span + 0.5;
    float n = fx_fbm3(1.6 * p + vec2(0.25 * uT, -0.13 * uT));
    float body = smoothstep(0.35, 1.05, g + 0.7 * (n - 0.5)) * (0.65 + 0.35 * sin(0.9 * uT + 3.0 * n));
    vec3 col = mix(uC1, uC2, smoothstep(0.3, 0.8, fx_fbm3(1.1 * p - 0.1 * uT + 4.0)));
    L = 1.4 * col * body * body;
  } else if (uMode < 1.5) {
    float span = abs(dir.x) * uAspect + abs(dir.y);
    float pos = fract(0.35 * uT) * (span + 0.8) - (0.5 * span + 0.4);
    float d = (dot(p, dir) - pos) / (0.06 * uSize + 0.005);
    L = uC1 * exp(-d * d) * (0.45 + 0.75 * smoothstep(0.1, 0.8, fx_luma(c)));
  } else if (uMode < 2.5) {
    vec2 s = uPos + 0.06 * vec2(sin(0.4 * uT), cos(0.31 * uT));
    vec2 d = p - s;
    float d2 = dot(d, d);
    float core = exp(-d2 / (0.004 * uSize + 0.0005));
    float halo = exp(-d2 / (0.06 * sz));
    float streak = exp(-160.0 * abs(d.y)) * exp(-1.6 * abs(d.x) / sz);
    float rw = (length(d) - 0.32 * uSize) / 0.012;
    float ring = 0.25 * exp(-rw * rw);
    vec3 ghosts = vec3(0.0);
    for (int k = 1; k <= 5; k++) {
      float fk = float(k);
      float gr = 0.02 + 0.025 * fract(0.618 * fk);
      ghosts += mix(uC2, uC1, fract(0.37 * fk)) * smoothstep(gr, 0.6 * gr, length(p - s * (1.0 - 0.45 * fk))) * 0.22;
    }
    L = 1.5 * core * vec3(1.0) + uC1 * (0.35 * halo + 0.9 * streak + ring) + ghosts;
  } else if (uMode < 3.5) {
    vec2 d = p - uPos;
    float a = safeAtan(d);
    float r = length(d);
    float cnt = max(1.0, 0.5 * uCount);
    float na = fx_noise(vec2(6.0 * a * cnt, 0.35 * uT));
    float nb = fx_noise(vec2(17.0 * a, 5.0 - 0.25 * uT));
    float rays = 0.75 * smoothstep(0.35, 1.0, na) + 0.35 * smoothstep(0.55, 1.0, nb);
    float fall = exp(-2.2 * r / max(0.1, uSize)) * smoothstep(0.0, 0.12, r);
    L = 0.75 * uC1 * rays * fall + 0.5 * uC1 * exp(-r * r / (0.012 * sz));
  } else if (uMode < 4.5) {
    vec2 s = vec2(0.3 * uAspect * sin(0.5 * uT), 0.2 * cos(0.37 * uT));
    float spot = smoothstep(0.5 * uSize, 0.275 * uSize, length(p - s));
    dark = 0.85 * (1.0 - spot);
    c = c * (1.0 + 0.15 * spot);
    L = 0.06 * uC1 * spot;
  } else if (uMode < 5.5) {
    for (int i = 0; i < 12; i++) {
      float fi = float(i);
      if (fi >= uCount) break;
      vec2 o = vec2(((fi + 0.5) / uCount - 0.5) * 0.9 * uAspect, 0.62);
      float sw = 0.55 * sin(uT * (0.8 + 0.3 * fx_rand1(fi)) + 1.7 * fi);
      vec2 bd = normalize(vec2(sin(sw), -cos(sw)));
      vec2 v = p - o;
      float along = dot(v, bd);
      float across = abs(dot(v, vec2(-bd.y, bd.x)));
      float cone = smoothstep(0.05 + 0.22 * uSize * along, 0.0, across) * step(0.0, along) * exp(-0.9 * along);
      L += 0.6 * mix(uC1, uC2, fract(0.5 * fi)) * cone;
    }
    L += 0.03 * (uC1 + uC2);
  } else if (uMode < 6.5) {
    vec2 q = fx_rot(p, 0.15 * uT) * 14.0 / sz;
    q.x += 1.5 * uT;
    vec2 cell = floor(q);
    vec2 f = fract(q) - 0.5;
    float r = 0.18 + 0.12 * fx_rand(cell);
    float dotv = smoothstep(r, 0.4 * r, length(f)) * step(0.35, fx_rand(cell + 3.0));
    float tw = 0.5 + 0.5 * sin(6.0 * uT + 6.28 * fx_rand(cell + 5.0));
    L = fx_hsv2rgb(vec3(fx_rand(cell + 9.0), 0.55, 1.0)) * dotv * tw * 1.3;
  } else if (uMode < 7.5) {
    for (int i = 0; i < 12; i++) {
      float fi = float(i);
      if (fi >= uCount) break;
      bool even = mod(fi, 2.0) < 0.5;
      vec2 o = vec2(even ? -uAspect / 2.0 : uAspect / 2.0, -0.5);
      float a = (even ? 0.4 : PI - 0.4) + 0.35 * sin(uT * (1.0 + 0.2 * fi) + fi) * (even ? 1.0 : -1.0);
      vec2 bd = vec2(cos(a), sin(a));
      vec2 v = p - o;
      float across = abs(dot(v, vec2(-bd.y, bd.x)));
      float beam = 1.5 * exp(-900.0 * across / sz) + 0.25 * exp(-60.0 * across);
      L += mix(uC1, uC2, fract(0.5 * fi)) * beam * step(0.0, dot(v, bd));
    }
  } else if (uMode < 8.5) {
    vec2 o = uPos + vec2(0.0, -0.9);
    float r = length(p - o);
    float band = (r - 0.75 * uSize - 0.35) / (0.18 * sz);
    float a = smoothstep(0.0, 0.15, band) * smoothstep(1.0, 0.85, band);
    L = 0.55 * a * fx_hsv2rgb(vec3(0.8 * clamp(1.0 - band, 0.0, 1.0), 0.8, 1.0));
  } else if (uMode < 9.5) {
    float r = length(p);
    float rings = fract(2.5 * log(max(r, 0.001)) * max(1.0, 0.5 * uCount) - uT);
    float line = smoothstep(0.12, 0.0, abs(rings - 0.5)) * smoothstep(0.02, 0.2, r);
    L = 1.2 * mix(uC1, uC2, 0.5 + 0.5 * sin(3.0 * safeAtan(p) + uT)) * line;
    dark = 0.4 * (1.0 - smoothstep(0.0, 0.5, r));
  } else if (uMode < 10.5) {
    float wave = fx_fbm3(vec2(1.4 * p.x + 0.1 * uT, 0.15 * uT));
    float yc = 0.18 + 0.22 * (wave - 0.5) + 0.3 * uPos.y;
    float curtain = exp(-7.0 * abs(p.y - yc)) * smoothstep(-0.3, yc, p.y);
    float rays = 0.5 + 0.5 * fx_noise(vec2(22.0 * p.x + 8.0 * wave, 0.4 * uT));
    vec3 col = mix(uC1, uC2, smoothstep(yc - 0.1, yc + 0.25, p.y));
    L = 1.3 * col * curtain * rays;
  } else if (uMode < 11.5) {
    float len = 0.05 * uSize;
    vec3 acc = vec3(0.0);
    for (int i = -6; i <= 6; i++) {
      if (i == 0) continue;
      float k = float(i) / 6.0;
      float w = (1.0 - abs(k)) * (1.0 - abs(k));
      vec3 s1 = fx_tex(uInput, uv + vec2(0.7071 * k * len / uAspect, 0.7071 * k * len)).rgb;
      vec3 s2 = fx_tex(uInput, uv + vec2(0.7071 * k * len / uAspect, -0.7071 * k * len)).rgb;
      acc += s1 * smoothstep(uThreshold, 1.0, fx_luma(s1)) * w + s2 * smoothstep(uThreshold, 1.0, fx_luma(s2)) * w;
    }
    float tw0 = 0.5 + 0.5 * sin(4.0 * uT + 6.28 * fx_rand(floor(24.0 * uv)));
    float tw = 0.35 + 0.65 * tw0 * tw0;
    L = 0.9 * mix(vec3(1.0), uC1, 0.35) * acc * tw;
  } else {
    vec3 acc = vec3(0.0);
    for (int i = -8; i <= 8; i++) {
      float k = float(i) / 8.0;
      vec2 off = dir * k * 0.3 * uSize;
      vec3 s = fx_tex(uInput, uv + vec2(off.x / uAspect, off.y)).rgb;
      acc += s * smoothstep(uThreshold, 1.0, fx_luma(s)) * (1.0 - abs(k));
    }
    L = 0.45 * acc * mix(vec3(1.0), uC1, 0.5);
  }
  L = L * uIntensity;
  c = c * (1.0 - dark * clamp(uIntensity, 0.0, 1.0) - 0.7 * uDarken);
  vec3 o;
  if (uBlend < 0.5) o = 1.0 - (1.0 - c) * (1.0 - clamp(L, 0.0, 1.0));
  else if (uBlend < 1.5) o = c + L;
  else o = mix(c, L, clamp(fx_luma(L), 0.0, 1.0));
  return vec4(o, 1.0);
}
