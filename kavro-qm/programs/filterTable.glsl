uniform sampler2D uTable;
// A grade with a vignette or grain (uPlaced 1): the table holds its colour steps at full strength, and the pass works
// out the steps that read where and when a pixel lies, then mixes by the strength. Its values are plain uniforms, so
// one program serves every such grade.
uniform float uPlaced;
uniform vec4 uVignette;
uniform vec4 uGrain;
// The vignette's and the grain's terms for the drawn frame (`fx_gradePlaced`).
uniform vec4 uTerms[2];
uniform float uStrength;
vec4 effect(vec2 uv) {
  // Drawn at its input's size, a pixel reads its own texel: a fetch costs a fraction of a filtered read.
  vec4 src = uSameSize > 0.5 ? fx_straight(fx_texel(uInput, uv)) : texture2D(uInput, uv);
  vec3 c = fx_cube(uTable, src.rgb);
  if (uPlaced > 0.5) c = mix(src.rgb, fx_gradePlaced(c, uv, uVignette, uTerms[0], uGrain, uTerms[1]), uStrength);
  return vec4(c, src.a);
}
