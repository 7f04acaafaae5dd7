uniform sampler2D uBase;
uniform float uAmount;
uniform float uBlend;
vec4 effect(vec2 uv) {
  vec3 b = texture2D(uBase, uv).rgb;
  vec3 t = texture2D(uInput, uv).rgb;
  return vec4(mix(b, fx_blend(b, t, uBlend), uAmount), 1.0);
}
