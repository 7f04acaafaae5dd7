uniform sampler2D uOverlay;
uniform float uOpacity;
uniform float uBlend;
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec4 o = texture2D(uOverlay, uv);
  vec3 top = fx_blend(c, o.rgb, uBlend);
  return vec4(mix(c, top, o.a * uOpacity), 1.0);
}
