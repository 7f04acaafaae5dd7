uniform sampler2D uTable;
vec4 effect(vec2 uv) {
  vec4 src = texture2D(uInput, uv);
  return vec4(fx_cube(uTable, src.rgb), src.a);
}
