uniform float uMode;
uniform float uDecay;
uniform float uStrength;
uniform float uTapCount;
uniform sampler2D uTap0;
uniform sampler2D uTap1;
uniform sampler2D uTap2;
uniform sampler2D uTap3;
uniform sampler2D uTap4;
vec3 tapAt(int k, vec2 uv) {
  if (k == 1) return texture2D(uTap0, uv).rgb;
  if (k == 2) return texture2D(uTap1, uv).rgb;
  if (k == 3) return texture2D(uTap2, uv).rgb;
  if (k == 4) return texture2D(uTap3, uv).rgb;
  return texture2D(uTap4, uv).rgb;
}
vec4 effect(vec2 uv) {
  vec3 c0 = texture2D(uInput, uv).rgb;
  int m = int(floor(uMode + 0.5));
  if (m == 3) {
    vec3 g = uTapCount >= 1.0 ? tapAt(1, uv) : c0;
    vec3 b = uTapCount >= 2.0 ? tapAt(2, uv) : g;
    return vec4(mix(c0, vec3(c0.r, g.g, b.b), clamp(uStrength, 0.0, 1.0)), 1.0);
  }
  vec3 acc = vec3(0.0);
  float wsum = 0.0;
  vec3 ext = m == 5 ? vec3(1.0) : vec3(0.0);
  for (int k = 1; k <= 5; k++) {
    if (float(k) > uTapCount) break;
    vec3 s = tapAt(k, uv);
    float w = pow(uDecay, float(k)) * uStrength;
    if (m == 0 || m == 6) { acc += s * w; wsum += w; }
    else if (m == 1) ext = max(ext, s * w);
    else if (m == 2) acc += 0.55 * s * w;
    else if (m == 4) acc += s * fx_hsv2rgb(vec3(fract(0.17 * float(k)), 0.85, 1.0)) * w * 0.5 * smoothstep(0.15, 0.6, fx_luma(s));
    else if (m == 5) ext = min(ext, mix(vec3(1.0), 0.6 * s, w));
  }
  vec3 o;
  if (m == 0 || m == 6) o = (c0 + acc) / (1.0 + wsum);
  else if (m == 1) o = max(c0, ext);
  else if (m == 5) o = c0 * ext;
  else o = 1.0 - (1.0 - c0) * (1.0 - clamp(acc, 0.0, 1.0));
  return vec4(o, 1.0);
}
