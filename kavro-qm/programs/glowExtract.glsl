uniform float uSource;
uniform float uThreshold;
uniform float uKnee;
uniform float uTintMode;
uniform vec3 uTint;
uniform float uSat;
float sobel(vec2 uv, vec2 px) {
  float tl = fx_luma(fx_tex(uInput, uv + px * vec2(-1.0, 1.0)).rgb), t = fx_luma(fx_tex(uInput, uv + px * vec2(0.0, 1.0)).rgb);
  float tr = fx_luma(fx_tex(uInput, uv + px * vec2(1.0, 1.0)).rgb), l = fx_luma(fx_tex(uInput, uv + px * vec2(-1.0, 0.0)).rgb);
  float r = fx_luma(fx_tex(uInput, uv + px * vec2(1.0, 0.0)).rgb), bl = fx_luma(fx_tex(uInput, uv + px * vec2(-1.0, -1.0)).rgb);
  float b = fx_luma(fx_tex(uInput, uv + px * vec2(0.0, -1.0)).rgb), br = fx_luma(fx_tex(uInput, uv + px * vec2(1.0, -1.0)).rgb);
  float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
  float gy = (tl + 2.0 * t + tr) - (bl + 2.0 * b + br);
  return length(vec2(gx, gy));
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec3 o = c;
  if (uSource < 0.5) o = c * smoothstep(uThreshold - uKnee, uThreshold + uKnee, max(c.r, max(c.g, c.b)));
  else if (uSource < 1.5) o = c;
  else if (uSource < 2.5) {
    float e = smoothstep(uThreshold / 2.0, uThreshold / 2.0 + uKnee + 0.05, sobel(uv, 1.5 / uInputSize));
    o = mix(vec3(1.0), 1.6 * c, 0.5) * e;
  } else {
    float s = max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b));
    o = c * smoothstep(0.6 * uThreshold, 0.6 * uThreshold + uKnee + 0.05, s);
  }
  float mx = max(o.r, max(o.g, o.b));
  if (uTintMode > 0.5 && uTintMode < 1.5) o = vec3(mx) * uTint * 1.25;
  else if (uTintMode >= 1.5) o = mx * fx_hsv2rgb(vec3(fract(0.6 * uv.x + 0.4 * uv.y + 0.15 * uTime), 0.8, 1.0)) * 1.3;
  o = mix(vec3(fx_luma(o)), o, uSat);
  return vec4(max(o, 0.0), 1.0);
}
