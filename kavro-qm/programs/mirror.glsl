uniform float uMode;
uniform float uCount;
uniform float uSegments;
uniform float uRot;
uniform float uGap;
uniform float uZoom;
uniform float uAxis;
uniform float uOffset;
uniform float uStrength;
vec4 effect(vec2 uv) {
  vec2 q = uv;
  if (uMode < 0.5) {
    float m = 0.5 + uOffset;
    if (q.x > m) q.x = 2.0 * m - q.x;
  } else if (uMode < 1.5) {
    float m = 0.5 + uOffset;
    if (q.y < m) q.y = 2.0 * m - q.y;
  } else if (uMode < 2.5) {
    q = vec2(uv.x < 0.5 ? 2.0 * uv.x : 2.0 - 2.0 * uv.x, uv.y > 0.5 ? 2.0 * uv.y - 1.0 : 1.0 - 2.0 * uv.y);
  } else if (uMode < 3.5) {
    vec2 p = fx_rot(fx_toAspect(uv), uRot);
    float a = length(p) > 0.000001 ? atan(p.y, p.x) : 0.0;
    float seg = TAU / max(uSegments, 1.0);
    a = abs(mod(a, seg) - seg / 2.0);
    q = fx_fromAspect(vec2(cos(a), sin(a)) * length(p) / max(uZoom, 0.01));
  } else if (uMode < 4.5) {
    vec2 g = uv * uCount;
    vec2 inner = (fract(g) - 0.5) / max(1.0 - 2.0 * uGap * uCount, 0.01) + 0.5;
    if (!fx_inside(inner)) return vec4(0.0, 0.0, 0.0, 1.0);
    return vec4(texture2D(uInput, inner).rgb, 1.0);
  } else if (uMode < 5.5) {
    float v = uAxis < 0.5 ? uv.x : uv.y;
    float local = fract(v * uCount);
    if (min(local, 1.0 - local) < uGap * uCount) return vec4(0.0, 0.0, 0.0, 1.0);
    float moved = 0.5 + (local - 0.5) / max(uCount, 1.0);
    if (uAxis < 0.5) q.x = moved;
    else q.y = moved;
  } else if (uMode < 6.5) {
    vec2 p = fx_toAspect(uv);
    float m = max(abs(p.x) / (uAspect / 2.0), abs(p.y) / 0.5);
    float z = clamp(uZoom, 0.2, 0.95);
    float level = clamp(floor(log(max(m, 0.0001)) / log(z)), 0.0, 7.0);
    vec2 pp = p / pow(z, level);
    float f = smoothstep(0.985, 1.0, max(abs(pp.x) / (uAspect / 2.0), abs(pp.y) / 0.5));
    vec3 c = fx_tex(uInput, fx_fromAspect(pp)).rgb * (1.0 - 0.06 * level);
    return vec4(mix(c, vec3(0.95), 0.8 * f), 1.0);
  } else if (uMode < 7.5) {
    float m = 0.5 + uOffset;
    if (uv.y < m) {
      float dd = m - uv.y;
      float ripple = sin(120.0 * dd - 4.0 * uTime) * 0.004 * uStrength * (1.0 + 4.0 * dd);
      vec3 c = fx_tex(uInput, vec2(uv.x + ripple, m + 1.1 * dd)).rgb;
      return vec4(c * mix(1.0, 0.55, smoothstep(0.0, 0.5, dd)) * vec3(0.85, 0.92, 1.0), 1.0);
    }
  } else {
    vec2 p = fx_toAspect(uv);
    vec2 g = p * 4.0;
    vec2 cell = floor(g);
    vec2 id = cell;
    float best = 1.0e9;
    for (int j = -1; j <= 1; j++) {
      for (int i = -1; i <= 1; i++) {
        vec2 c = cell + vec2(float(i), float(j));
        vec2 site = c + 0.5 + 0.4 * sin(0.6 * uTime + 6.28 * fx_rand2(c));
        float dist = length(g - site);
        if (dist < best) {
          best = dist;
          id = c;
        }
      }
    }
    vec2 off = (fx_rand2(id) - 0.5) * 0.12 * uStrength;
    float turn = (fx_rand(id + 3.0) - 0.5) * 0.25 * uStrength;
    vec3 c = fx_texEdge(uInput, fx_fromAspect(fx_rot(p, turn) + off), 1.0).rgb * (0.9 + 0.2 * fx_rand(id + 9.0));
    return vec4(c, 1.0);
  }
  return vec4(fx_texEdge(uInput, q, 1.0).rgb, 1.0);
}
