uniform vec4 uP[3 * __MAXP__];
uniform sampler2D uTiles;
uniform vec2 uTileGrid;
uniform float uCount;
uniform float uShape;
uniform float uGlow;
uniform float uOpacity;
uniform float uBlend;
float heartDist(vec2 v) {
  v.x = abs(v.x);
  if (v.y + v.x > 1.0) return length(v - vec2(0.25, 0.75)) - 0.35355;
  vec2 a = v - vec2(0.0, 1.0);
  vec2 b = v - 0.5 * max(v.x + v.y, 0.0);
  return sqrt(min(dot(a, a), dot(b, b))) * sign(v.x - v.y);
}
float starDist(vec2 v, float R, float F) {
  vec2 k1 = vec2(0.809017, -0.587785);
  vec2 k2 = vec2(-0.809017, -0.587785);
  v.x = abs(v.x);
  v -= 2.0 * max(dot(k1, v), 0.0) * k1;
  v -= 2.0 * max(dot(k2, v), 0.0) * k2;
  v.x = abs(v.x);
  v.y -= R;
  vec2 ba = F * vec2(0.587785, 0.809017) - vec2(0.0, 1.0);
  float h = clamp(dot(v, ba) / dot(ba, ba), 0.0, R);
  return length(v - ba * h) * sign(v.y * ba.x - v.x * ba.y);
}
float hexDist(vec2 v, float R) {
  vec2 k = vec2(-0.866025404, 0.5);
  float kz = 0.577350269;
  v = abs(v);
  v -= 2.0 * min(dot(k, v), 0.0) * k;
  v -= vec2(clamp(v.x, -kz * R, kz * R), R);
  return length(v) * sign(v.y);
}
// The cover of the particle's shape at q (its own frame, radius about 1) and the extra brightness it gets there.
vec2 shape(vec2 q, float variant, float stretch) {
  float r = length(q);
  if (uShape < 0.5) return vec2(1.0 - smoothstep(0.85, 1.0, r), 0.0);
  if (uShape < 1.5) return vec2(exp(-2.5 * r * r), 0.0);
  if (uShape < 2.5) return vec2(1.0 - smoothstep(0.06, 0.2, abs(r - 0.8)), 0.0);
  if (uShape < 3.5) return vec2(1.0 - smoothstep(-0.03, 0.05, heartDist(0.9 * vec2(q.x, q.y + 0.55))), 0.0);
  if (uShape < 4.5) return vec2(1.0 - smoothstep(-0.03, 0.05, starDist(q, 0.95, 0.45)), 0.0);
  if (uShape < 5.5) return vec2(clamp(0.04 / (abs(q.x * q.y) + 0.04) * exp(-1.6 * r) + exp(-6.0 * r * r), 0.0, 1.5), 0.0);
  if (uShape < 6.5) {
    float len = max(1.0, stretch);
    float d = length(vec2(max(abs(q.x) - len, 0.0), q.y)) - 0.35;
    return vec2((1.0 - smoothstep(-0.1, 0.12, d)) * (0.25 + 0.75 * smoothstep(-len, len, q.x)), 0.0);
  }
  if (uShape < 7.5) {
    vec2 bx = abs(q) - vec2(1.0, 0.45);
    return vec2(1.0 - smoothstep(-0.05, 0.05, max(bx.x, bx.y)), 0.6 * (variant - 0.5));
  }
  if (uShape < 8.5) {
    vec2 e = q / vec2(1.0, 0.55);
    float d = length(e) - 1.0 + 0.25 * smoothstep(0.3, 1.0, q.x);
    return vec2(1.0 - smoothstep(-0.05, 0.08, d), -0.25 * smoothstep(0.0, 1.0, r));
  }
  if (uShape < 9.5) {
    vec2 e = q / vec2(1.0, 0.48);
    return vec2(1.0 - smoothstep(0.9, 1.05, length(e)), -0.35 * smoothstep(0.08, 0.0, abs(q.y)) * step(abs(q.x), 0.9));
  }
  if (uShape < 10.5) return vec2(0.9 * exp(-3.0 * r * r) + 0.3 * (1.0 - smoothstep(0.25, 0.4, r)), 0.0);
  if (uShape < 11.5) {
    vec2 hl = q - vec2(-0.35, 0.4);
    return vec2(0.8 * (1.0 - smoothstep(0.05, 0.14, abs(r - 0.88))) + 0.12 * (1.0 - smoothstep(0.85, 0.95, r)) +
                    exp(-30.0 * dot(hl, hl)),
                0.0);
  }
  if (uShape < 12.5) {
    float h = hexDist(q, 0.9);
    return vec2((1.0 - smoothstep(-0.06, 0.06, h)) * (0.55 + 0.45 * smoothstep(-0.25, 0.0, h)), 0.0);
  }
  if (uShape < 13.5) {
    float body = 1.0 - smoothstep(0.95, 1.05, length(q / vec2(0.82, 1.0)));
    float string = q.y >= -2.6 && q.y <= -1.0 ? 1.0 - smoothstep(0.02, 0.06, abs(q.x + 0.05 * sin(6.0 * q.y))) : 0.0;
    vec2 hl = q - vec2(-0.3, 0.35);
    return vec2(max(body, 0.7 * string), 0.6 * exp(-14.0 * dot(hl, hl)));
  }
  return vec2(exp(-5.0 * r * r) + 0.35 * exp(-0.9 * r * r), 0.3 * exp(-12.0 * r * r));
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 p = fx_toAspect(uv);
  vec3 add = vec3(0.0);
  vec3 over = c;
  // Only the particles listed for this pixel's tile can reach it: its row holds their count, then their indices.
  vec2 cell = min(floor(uv * uTileGrid), uTileGrid - 1.0);
  float row = (cell.y * uTileGrid.x + cell.x + 0.5) / (uTileGrid.x * uTileGrid.y);
  float listed = floor(texture2D(uTiles, vec2(0.5 / float(__MAXP__ + 1), row)).r * 255.0 + 0.5);
  for (int k = 0; k < __MAXP__; k++) {
    if (float(k) >= listed) break;
    int i = int(floor(texture2D(uTiles, vec2((float(k) + 1.5) / float(__MAXP__ + 1), row)).r * 255.0 + 0.5));
    if (float(i) >= uCount) break;
    vec4 a = uP[3 * i];
    vec4 col = uP[3 * i + 1];
    vec4 e = uP[3 * i + 2];
    if (col.a < 0.003 || a.z <= 0.0) continue;
    vec2 d = p - a.xy;
    float reach = a.z * (3.0 + 1.2 * max(1.0, e.x) + 3.0 * uGlow);
    if (abs(d.x) > reach || abs(d.y) > reach) continue;
    vec2 q = fx_rot(d, -a.w) / a.z;
    vec2 cb = shape(q, e.y, e.x);
    float glow = 0.5 * uGlow * exp(-0.6 * dot(q, q));
    vec3 pc = col.rgb * (1.0 + cb.y);
    add += pc * (cb.x + glow) * col.a;
    over = mix(over, pc, clamp(cb.x * col.a, 0.0, 1.0)) + col.rgb * glow * col.a;
  }
  vec3 o;
  if (uBlend < 0.5) o = c + add * uOpacity;
  else if (uBlend < 1.5) o = 1.0 - (1.0 - c) * (1.0 - clamp(add * uOpacity, 0.0, 1.0));
  else o = mix(c, over, uOpacity);
  return vec4(o, 1.0);
}
