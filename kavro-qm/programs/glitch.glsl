uniform vec4 uSlices[12];
uniform float uActive;
uniform vec2 uJump;
uniform float uKey;
uniform float uRgb;
uniform float uBlocks;
uniform float uColorJump;
uniform float uScanNoise;
vec4 effect(vec2 uv) {
  vec2 q = uv + uJump;
  float dx = 0.0;
  float split = 0.3 * uRgb * uActive;
  for (int i = 0; i < 12; i++) {
    vec4 b = uSlices[i];
    if (b.x >= 0.0 && q.y >= b.x && q.y <= b.y) {
      dx += b.z;
      split = max(split, b.w);
    }
  }
  q.x += dx;
  vec2 cell = floor(uv * vec2(18.0, 10.0));
  bool corrupt = fx_rand(cell + uKey) < 0.22 * uBlocks * uActive;
  if (corrupt) q += (fx_rand2(cell + 1.3 * uKey) - 0.5) * vec2(0.07, 0.025);
  vec3 c = vec3(fx_texEdge(uInput, q + vec2(split, 0.0), 3.0).r, fx_texEdge(uInput, q, 3.0).g,
                fx_texEdge(uInput, q - vec2(split, 0.0), 3.0).b);
  if (corrupt && fx_rand(cell + uKey + 4.0) < uColorJump) {
    if (fx_rand(cell + 2.0) > 0.5) c = 1.0 - c;
    else c = vec3(c.b, c.r, c.g);
  }
  float ln = floor(0.5 * uv.y * uResolution.y);
  if (fx_rand(vec2(ln, uKey)) < 0.06 * uScanNoise * uActive) c = mix(c, vec3(fx_rand(vec2(300.0 * uv.x, ln + uKey))), 0.7);
  return vec4(c, 1.0);
}
