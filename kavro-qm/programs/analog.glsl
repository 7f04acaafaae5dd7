uniform float uTracking;
uniform float uTrackY;
uniform float uJitter;
uniform float uBleed;
uniform float uShift;
uniform float uSoft;
uniform float uNoise;
uniform float uStatic;
uniform float uSat;
uniform float uHead;
uniform float uRoll;
uniform float uInterlace;
uniform float uDropouts;
uniform vec3 uTint;
uniform float uTintAmount;
uniform float uBucket;
vec3 toYIQ(vec3 c) {
  return vec3(dot(c, vec3(0.299, 0.587, 0.114)), dot(c, vec3(0.596, -0.274, -0.322)), dot(c, vec3(0.211, -0.523, 0.312)));
}
vec3 fromYIQ(vec3 y) {
  return vec3(y.x + 0.956 * y.y + 0.621 * y.z, y.x - 0.272 * y.y - 0.647 * y.z, y.x - 1.106 * y.y + 1.703 * y.z);
}
vec4 effect(vec2 uv) {
  vec2 q = vec2(uv.x, fract(uv.y + uRoll));
  float line = floor(360.0 * q.y);
  q.x += (fx_rand(vec2(line, uBucket)) - 0.5) * 0.004 * uJitter + (fx_noise(vec2(40.0 * q.y, 0.3 * uBucket)) - 0.5) * 0.006 * uJitter;
  float bd = abs(q.y - uTrackY);
  bd = min(bd, 1.0 - bd);
  float band = 1.0 - smoothstep(0.0, 0.05 + 0.04 * uTracking, bd);
  q.x += band * uTracking * (fx_noise(vec2(60.0 * q.y, 0.7 * uBucket)) - 0.35) * 0.07;
  float head = smoothstep(0.035, 0.0, q.y) * uHead;
  q.x += head * (fx_noise(vec2(120.0 * q.y, uBucket)) - 0.2) * 0.06;
  float sw = 0.0006 + 0.0028 * uSoft;
  vec3 sharp = vec3(0.0);
  for (int i = -2; i <= 2; i++) sharp += fx_tex(uInput, q + vec2(float(i) * sw / uAspect, 0.0)).rgb;
  sharp /= 5.0;
  float cw = 0.002 + 0.012 * uBleed;
  vec3 chroma = vec3(0.0);
  for (int i = -4; i <= 4; i++) chroma += fx_tex(uInput, q + vec2((float(i) * cw / 4.0 + uShift) / uAspect, 0.0)).rgb;
  chroma /= 9.0;
  vec3 yc = toYIQ(chroma);
  vec3 c = fromYIQ(vec3(toYIQ(sharp).x, yc.y * uSat, yc.z * uSat));
  float n = fx_rand(vec2(917.0 * uv.x + uBucket, 613.0 * uv.y - uBucket));
  c = mix(c, vec3(n), 0.35 * uNoise + 0.35 * band * uTracking * step(0.6, n) + 0.5 * head * n);
  float sn = fx_rand(floor(uv * 0.5 * uResolution) + 1.7 * uBucket);
  c = mix(c, sn * vec3(0.95, 0.97, 1.0), clamp(uStatic, 0.0, 1.0));
  if (fx_rand(vec2(0.37 * line, uBucket)) < 0.012 * uDropouts) {
    float seg = smoothstep(0.0, 0.1, fract(1.3 * uv.x + fx_rand(vec2(line, uBucket + 1.0))));
    c = mix(c, vec3(0.92), 0.8 * seg);
  }
  if (uInterlace > 0.0) c = c * (1.0 - 0.25 * uInterlace * mod(floor(uv.y * uResolution.y), 2.0));
  c = mix(c, 1.25 * c * uTint, uTintAmount);
  return vec4(c, 1.0);
}
