uniform float uMode;
uniform float uAmount;
uniform float uScale;
uniform vec3 uTint;
uniform float uT;
uniform float uAngle;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv) / max(uScale, 0.01);
  float a = clamp(uAmount, 0.0, 1.5);
  vec3 o = c;
  if (uMode < 0.5) {
    float fibre = 0.5 * fx_fbm(p * vec2(220.0, 60.0)) + 0.5 * fx_fbm(30.0 * p);
    o = c * mix(vec3(1.0), uTint * (0.85 + 0.3 * fibre), 0.8 * a);
  } else if (uMode < 1.5) {
    float stain = fx_fbm(3.0 * p);
    float spots = smoothstep(0.62, 0.75, fx_fbm(9.0 * p + 4.0));
    vec2 e = abs(fx_toAspect(uv)) / vec2(uAspect / 2.0, 0.5);
    float edge = smoothstep(0.6, 1.1, max(e.x, e.y) + 0.2 * stain);
    vec3 paper = uTint * (0.75 + 0.35 * stain) * (1.0 - 0.25 * spots) * (1.0 - 0.45 * edge);
    vec3 sepia = fx_luma(c) * vec3(1.05, 0.92, 0.75);
    o = mix(c, 1.1 * sepia * paper, 0.85 * a);
  } else if (uMode < 2.5) {
    vec2 q = 260.0 * p;
    float weave = (0.5 * sin(q.x) + 0.5) * (0.5 * sin(q.y + 1.57) + 0.5);
    float n = fx_noise(600.0 * p);
    o = c * (1.0 - 0.22 * a + 0.32 * a * weave + 0.12 * a * (n - 0.5));
  } else if (uMode < 3.5) {
    vec2 q = 480.0 * p;
    float w = step(0.5, fract(0.5 * q.x)) == step(0.5, fract(0.5 * q.y)) ? sin(3.14 * q.x) : sin(3.14 * q.y);
    float fuzz = fx_noise(900.0 * p);
    o = c * (1.0 - 0.15 * a + 0.18 * a * w + 0.15 * a * (fuzz - 0.5));
  } else if (uMode < 4.5) {
    float n = 0.6 * fx_fbm(40.0 * p) + 0.4 * fx_noise(300.0 * p);
    float pits = smoothstep(0.7, 0.8, fx_noise(120.0 * p));
    o = mix(c, c * (0.7 + 0.6 * n) * (1.0 - 0.4 * pits), a);
    o = mix(o, vec3(fx_luma(o)), 0.3 * a);
  } else if (uMode < 5.5) {
    float dirt = smoothstep(0.45, 0.85, fx_fbm(5.0 * p));
    float grit = smoothstep(0.6, 0.9, fx_noise(160.0 * p));
    float streak = smoothstep(0.75, 0.95, fx_noise(vec2(40.0 * p.x, 2.0 * p.y)));
    o = c * (1.0 - (0.55 * dirt + 0.3 * grit + 0.25 * streak) * a);
    o = mix(o, o * vec3(0.95, 0.88, 0.75), 0.35 * a);
  } else if (uMode < 6.5) {
    float s = 0.0;
    for (int i = 0; i < 6; i++) {
      float fi = float(i);
      float th = 3.14 * fx_rand1(fi);
      vec2 q = fx_rot(p - (fx_rand2(vec2(fi, 2.0)) - 0.5), th);
      float w = abs(q.y + 0.01 * sin(6.0 * q.x));
      s += (1.0 - smoothstep(0.0008, 0.0025, w)) * step(abs(q.x), 0.3 + 0.4 * fx_rand1(fi + 9.0));
    }
    o = mix(c, vec3(0.92), clamp(s, 0.0, 1.0) * 0.7 * a);
  } else if (uMode < 7.5) {
    float l = fx_luma(c);
    float tone = smoothstep(0.35, 0.55, l + 0.2 * (fx_noise(500.0 * p) - 0.5));
    float toner = 0.6 * step(0.93, fx_noise(700.0 * p));
    float streak = 0.3 * smoothstep(0.85, 1.0, fx_noise(vec2(3.0 * p.x, 400.0 * p.y)));
    vec3 copy = tone * vec3(0.97, 0.96, 0.93) - toner - streak;
    o = mix(c, copy, a);
  } else if (uMode < 8.5) {
    vec2 q = fx_rot(p, uAngle);
    float brush = 0.7 * fx_noise(vec2(3.0 * q.x, 900.0 * q.y)) + 0.3 * fx_noise(vec2(9.0 * q.x, 2400.0 * q.y));
    float band = 3.0 * (q.x - 0.6 * sin(uT));
    float spec = exp(-band * band);
    vec3 metal = fx_luma(c) * uTint * (0.75 + 0.45 * brush) + 0.35 * spec;
    o = mix(c, metal, 0.85 * a);
  } else if (uMode < 9.5) {
    vec2 q = fx_rot(p, uAngle);
    float h = fract(1.3 * q.x + 0.7 * q.y + 0.6 * fx_fbm3(4.0 * p) + 0.3 * uT);
    vec3 holo = fx_hsv2rgb(vec3(h, 0.55, 1.0));
    o = mix(c, fx_blend(c, holo, 1.0), 0.55 * a);
    o += 0.12 * a * holo * smoothstep(0.6, 1.0, fx_luma(c));
  } else if (uMode < 10.5) {
    float crinkle = fx_fbm(8.0 * p + 0.05 * uT);
    float sheen = smoothstep(0.55, 0.75, crinkle);
    sheen *= sheen;
    vec2 ofs = (vec2(fx_noise(10.0 * p), fx_noise(10.0 * p + 5.0)) - 0.5) * 0.008 * a;
    o = fx_tex(uInput, uv + ofs).rgb * (0.95 + 0.05 * crinkle) + 0.45 * a * sheen;
  } else if (uMode < 11.5) {
    vec2 ofs = (fx_rand2(floor(0.5 * uv * uResolution)) - 0.5) * 0.02 * a +
               (vec2(fx_noise(80.0 * p), fx_noise(80.0 * p + 3.0)) - 0.5) * 0.01 * a;
    o = 0.92 * fx_tex(uInput, uv + vec2(ofs.x / uAspect, ofs.y)).rgb + 0.08;
  } else if (uMode < 12.5) {
    vec2 q = 3.5 * fx_toAspect(uv) / max(uScale, 0.01);
    vec2 base = floor(q);
    float b1 = 9.0, b2 = 9.0;
    vec2 id = base;
    for (int j = -1; j <= 1; j++) {
      for (int i = -1; i <= 1; i++) {
        vec2 cc = base + vec2(float(i), float(j));
        float dist = length(q - (cc + fx_rand2(cc)));
        if (dist < b1) {
          b2 = b1;
          b1 = dist;
          id = cc;
        } else if (dist < b2) {
          b2 = dist;
        }
      }
    }
    float crack = 1.0 - smoothstep(0.0, 0.04, b2 - b1);
    vec2 off = (fx_rand2(id + 7.0) - 0.5) * 0.04 * a;
    vec3 shard = fx_tex(uInput, uv + off).rgb * (0.85 + 0.3 * fx_rand(id + 2.0));
    o = mix(shard, vec3(1.0), 0.85 * crack * min(a, 1.0));
  } else if (uMode < 13.5) {
    vec2 q = 6.0 * fx_toAspect(uv) / max(uScale, 0.01);
    vec2 r = vec2(1.0, 1.732);
    vec2 h = r / 2.0;
    vec2 ga = mod(q, r) - h;
    vec2 gb = mod(q - h, r) - h;
    vec2 g = dot(ga, ga) < dot(gb, gb) ? ga : gb;
    vec2 id = q - g;
    vec2 off = 0.05 * a * g;
    o = vec3(fx_tex(uInput, uv + 1.1 * off).r, fx_tex(uInput, uv + off).g, fx_tex(uInput, uv + 0.9 * off).b) *
        (0.9 + 0.2 * fx_rand(id));
  } else {
    vec2 q = fx_rot(fx_toAspect(uv), uAngle);
    float band = floor(10.0 * q.x / max(uScale, 0.01));
    vec2 off = vec2((fx_rand1(band) - 0.5) * 0.03 * a, 0.0);
    vec2 d = vec2(0.004 * a, 0.0);
    o = vec3(fx_tex(uInput, uv + off + d).r, fx_tex(uInput, uv + off).g, fx_tex(uInput, uv + off - d).b);
    o += 0.08 * a * fx_hsv2rgb(vec3(fract(0.13 * band + 0.1 * uT), 0.6, 1.0));
  }
  return vec4(o, 1.0);
}
