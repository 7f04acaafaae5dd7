uniform sampler2D uTable;
// The table's slice of red node r (a whole number), read between its green rows and blue columns.
vec3 tSlice(float r, vec3 c) {
  return texture2D(uTable, vec2((r * 33.0 + c.b * 32.0 + 0.5) / 1089.0, (c.g * 32.0 + 0.5) / 33.0)).rgb;
}
vec4 effect(vec2 uv) {
  vec4 src = texture2D(uInput, uv);
  vec3 c = clamp(src.rgb, 0.0, 1.0);
  float r = c.r * 32.0;
  float r0 = min(floor(r), 31.0);
  return vec4(mix(tSlice(r0, c), tSlice(r0 + 1.0, c), r - r0), src.a);
}
