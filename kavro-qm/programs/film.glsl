uniform vec2 uOffset;
uniform float uFlicker;
uniform float uDust;
uniform vec4 uScratch;
uniform float uScratches;
uniform float uBurning;
uniform float uRolling;
uniform float uScratchAlpha;
uniform float uBurn;
uniform float uFrameLine;
uniform float uDustColor;
uniform float uBucket;
// The strongest dust speck or hair of the dust cells around a point, 0 where there is none. Nothing of a speck
// or hair reaches 0.4 from its site (a hair at most 0.378 along and 0.122 across with its wobble), and a site
// lies inside its cell, so of the nine cells around a point only its own and the neighbours on its nearer side
// of each axis can reach it, a neighbour only from less than 0.4 away, and only cells with a speck or hair count.
// The device works every path for every point of a block, but runs a loop only while a point of the block has a
// turn left: so the cells to look at are listed first (the test for a speck is one hash) and the loop visits
// those alone, most blocks none.
float speck(vec2 p9) {
  float best = 0.0;
  vec2 base = floor(p9);
  vec2 f = p9 - base;
  vec2 side = vec2(f.x < 0.5 ? -1.0 : 1.0, f.y < 0.5 ? -1.0 : 1.0);
  bvec2 near = bvec2(min(f.x, 1.0 - f.x) < 0.4, min(f.y, 1.0 - f.y) < 0.4);
  int cells = 0;
  for (int b = 0; b < 4; b++) {
    ivec2 ij = ivec2(b & 1, b >> 1);
    if ((ij.x == 1 && !near.x) || (ij.y == 1 && !near.y)) continue;
    vec2 k = base + vec2(ij) * side + vec2(3.7 * uBucket, 1.3 * uBucket);
    if (fx_rand(k) <= 0.45 * uDust) cells |= 1 << b;
  }
  for (; cells != 0; cells &= cells - 1) {
    int b = findLSB(cells);
    vec2 c0 = base + vec2(float(b & 1), float(b >> 1)) * side;
    vec2 k = c0 + vec2(3.7 * uBucket, 1.3 * uBucket);
    vec2 site = c0 + fx_rand2(k + 5.0);
    vec2 d = fx_rot(p9 - site, 6.28 * fx_rand(k + 2.0));
    float hair = step(0.82, fx_rand(k + 9.0));
    float r = mix(0.04 + 0.12 * fx_rand(k + 4.0), 0.012, hair);
    float len = mix(1.0, 9.0, hair);
    float wob = 0.06 * (fx_noise(9.0 * d + k) - 0.5);
    float v = 1.0 - smoothstep(0.6 * r, r, length(vec2(d.x / len, d.y + 0.08 * hair * sin(3.0 * d.x))) + wob);
    best = max(best, v);
  }
  return best;
}
vec4 effect(vec2 uv) {
  vec3 c = fx_tex(uInput, uv + vec2(uOffset.x / uAspect, uOffset.y)).rgb * uFlicker;
  vec2 p9 = 9.0 * fx_toAspect(uv);
  float s = speck(p9);
  float dark = uDustColor < 0.5 ? 1.0 : uDustColor < 1.5 ? 0.0 : step(0.4, fx_rand(floor(p9) + uBucket));
  c = mix(c, mix(vec3(0.95, 0.93, 0.88), vec3(0.03), dark), 0.85 * s);
  // The scratches showing lead the list, and the burn and the frame line are switched on apart from their amounts.
  for (int i = 0; i < int(floor(uScratches + 0.5)) && i < 4; i++) {
    float x = uScratch[i];
    float w = abs(uv.x - x - 0.0015 * sin(9.0 * uv.y + 40.0 * x)) * uResolution.x;
    float line = (1.0 - smoothstep(0.4, 1.6, w)) * smoothstep(0.25, 0.6, fx_noise(vec2(50.0 * x, 6.0 * uv.y + 0.3 * uBucket)));
    c = mix(c, x > 0.5 ? vec3(0.95) : vec3(0.05), line * uScratchAlpha);
  }
  if (uBurning > 0.5) {
    vec2 e = abs(fx_toAspect(uv)) / vec2(uAspect / 2.0, 0.5);
    float m = max(e.x, e.y);
    float edge = smoothstep(0.55, 1.05, m + 0.25 * (fx_noise(6.0 * uv + 0.05 * uBucket) - 0.5));
    c = mix(c, c * vec3(1.4, 0.7, 0.3) + vec3(0.25, 0.08, 0.0), edge * uBurn);
    c = c * (1.0 - 0.8 * uBurn * smoothstep(0.92, 1.1, m));
  }
  if (uRolling > 0.5) {
    float y = fract(uv.y + 6.0 * uOffset.y);
    c = c * (1.0 - 0.9 * uFrameLine * (1.0 - smoothstep(0.0, 0.02, abs(y - 0.02))));
  }
  return vec4(c, 1.0);
}
