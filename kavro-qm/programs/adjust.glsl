uniform float uExposure;
uniform float uBrightness;
uniform float uContrast;
uniform float uSaturation;
uniform float uVibrance;
uniform float uHue;
uniform float uTemp;
uniform float uTint;
uniform float uGamma;
uniform float uFade;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  c = c * pow(2.0, uExposure);
  c = c + uBrightness;
  c = (c - 0.5) * uContrast + 0.5;
  c += vec3(0.09 * uTemp - 0.03 * uTint, 0.07 * uTint, -0.09 * uTemp - 0.03 * uTint);
  c = mix(vec3(fx_luma(c)), c, uSaturation);
  float s = max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b));
  c = mix(vec3(fx_luma(c)), c, 1.0 + uVibrance * (1.0 - clamp(s, 0.0, 1.0)));
  if (abs(uHue) > 0.0005) {
    vec3 h = fx_rgb2hsv(clamp(c, 0.0, 1.0));
    h.x = fract(h.x + uHue / TAU);
    c = fx_hsv2rgb(h);
  }
  c = pow(max(c, 0.0), vec3(1.0 / uGamma));
  c = uFade + c * (1.0 - uFade);
  return vec4(c, 1.0);
}
