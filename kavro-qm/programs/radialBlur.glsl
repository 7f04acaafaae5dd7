uniform float uMode;
uniform float uCoarse;
uniform float uAmount;
uniform vec2 uCenter;
// One of the two passes of the blur along rays from the centre: 8 steps of 1/23 of the amount (fine), or 3 steps of
// 8/23 over the fine pass's result (coarse); together they reach the 24 steps 0, 1/23, …, 1 of the whole blur.
vec4 effect(vec2 uv) {
  vec2 c = fx_fromAspect(uCenter);
  float stride = uCoarse > 0.5 ? 8.0 / 23.0 : 1.0 / 23.0;
  int count = uCoarse > 0.5 ? 3 : 8;
  // A spin turns from half the angle back to half forward: the coarse pass starts half a turn back.
  float start = uCoarse > 0.5 ? -0.5 : 0.0;
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int i = 0; i < 8; i++) {
    if (i >= count) break;
    float f = float(i) * stride;
    vec2 q;
    if (uMode < 0.5) {
      // The coarse scales are measured from the middle fine step, so that scaling twice lands nearest the step
      // scaled once at every fine step.
      q = uCoarse > 0.5 ? c + (uv - c) * (1.0 - uAmount * (f + 3.5 / 23.0)) / max(1.0 - uAmount * 3.5 / 23.0, 0.05)
                        : c + (uv - c) * (1.0 - uAmount * f);
    } else {
      vec2 p = fx_toAspect(uv) - uCenter;
      q = fx_fromAspect(uCenter + fx_rot(p, uAmount * (f + start) * 1.2));
    }
    float w = 1.0 - 0.5 * f;
    sum += fx_tex(uInput, q).rgb * w;
    wsum += w;
  }
  return vec4(sum / wsum, 1.0);
}
