uniform mat3 uMats[8];
uniform float uCount;
uniform float uEdge;
vec4 effect(vec2 uv) {
  vec2 p = fx_toAspect(uv);
  vec3 sum = vec3(0.0);
  float n = 0.0;
  for (int i = 0; i < 8; i++) {
    if (float(i) >= uCount) break;
    vec3 q = uMats[i] * vec3(p, 1.0);
    if (q.z > 0.0001) sum += fx_texEdge(uInput, fx_fromAspect(q.xy / q.z), uEdge).rgb;
    n += 1.0;
  }
  return vec4(sum / max(n, 1.0), 1.0);
}
