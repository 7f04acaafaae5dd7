uniform float uSize;
uniform float uShape;
uniform float uGap;
uniform float uLevels;
vec4 effect(vec2 uv) {
  vec2 p = fx_toAspect(uv);
  float size = uSize;
  if (uShape >= 0.5) size = max(size, 6.0 / uResolution.y);
  vec2 cell = uShape >= 2.5 ? vec2(2.0 * size, size) : vec2(size);
  vec2 g = p / cell;
  float shift = 0.0;
  if (uShape >= 2.5) shift = 0.5 * mod(floor(g.y), 2.0);
  g.x += shift;
  vec2 centre = (floor(g) + 0.5 - vec2(shift, 0.0)) * cell;
  vec3 c = fx_tex(uInput, fx_fromAspect(centre)).rgb;
  if (uLevels > 1.5) c = floor(c * uLevels * 0.9999) / (uLevels - 1.0);
  float hs = 0.5 * (1.0 - uGap);
  vec2 local = fract(g) - 0.5;
  float mask = 1.0;
  if (uShape >= 0.5 && uShape < 1.5) mask = 1.0 - smoothstep(hs - 0.06, hs, length(local));
  else if (uShape >= 1.5 && uShape < 2.5) mask = 1.0 - smoothstep(hs - 0.06, hs, abs(local.x) + abs(local.y));
  else if (uGap > 0.001) mask = (1.0 - smoothstep(hs - 0.03, hs, abs(local.x))) * (1.0 - smoothstep(hs - 0.03, hs, abs(local.y)));
  return vec4(c * mask, 1.0);
}
