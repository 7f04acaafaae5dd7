uniform float uAmount;
uniform float uSize;
uniform float uColor;
uniform float uResponse;
uniform float uBucket;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 g = fx_toAspect(uv) / uSize + vec2(13.17 * uBucket, 7.31 * uBucket);
  float shared_ = 0.3 * fx_rand(floor(1.7 * g));
  vec3 n;
  if (uColor < 0.5) n = vec3(0.7 * fx_noise(g) + shared_);
  else n = 0.7 * vec3(fx_noise(g), fx_noise(g + 31.7), fx_noise(g + 57.3)) + shared_;
  float l = fx_luma(c);
  float w = 1.0;
  if (uResponse > 0.5 && uResponse <= 1.5) w = 1.2 - l;
  else if (uResponse > 1.5) w = 4.0 * l * (1.0 - l) + 0.2;
  return vec4(c + (n - 0.5) * uAmount * w * 1.6, 1.0);
}
