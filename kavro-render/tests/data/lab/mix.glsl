uniform float amount;
uniform highp vec3 tint;
uniform bool invert;
uniform sampler2D extra;
vec2 centre = vec2(0.5) * ratio;
vec4 transition(vec2 uv) {
  vec4 a = texture2D(extra, uv);
  return mix(getFromColor(uv), getToColor(uv), progress) * (invert ? 0.5 : 1.0) + a * amount;
}
