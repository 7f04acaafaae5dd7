uniform sampler2D uBg;
uniform float uMode;
uniform float uSize;
uniform vec3 uColor;
uniform float uRadius;
uniform float uScale;
uniform float uRot;
uniform float uShadow;
uniform float uDim;
uniform float uFloat;
float sdRoundBox(vec2 q, vec2 b, float r) {
  vec2 e = abs(q) - b + r;
  return length(max(e, 0.0)) + min(max(e.x, e.y), 0.0) - r;
}
// A card with the picture on it at the point q: its colour, its mask and its shadow.
vec3 card(vec2 q, vec2 o, float rho, float s, float m, float mb, vec3 frameColour, float r, out float mask,
          out float shadow) {
  vec2 pp = fx_rot(q - o, -rho);
  vec2 hp = vec2(uAspect / 2.0, 0.5) * s;
  vec2 oc = vec2(0.0, -mb / 2.0);
  vec2 ob = vec2(hp.x + m, hp.y + m + mb / 2.0);
  mask = 1.0 - smoothstep(-0.0015, 0.0015, sdRoundBox(pp - oc, ob, r));
  shadow = 1.0 - smoothstep(-0.02, 0.06, sdRoundBox(pp - oc - vec2(0.01, -0.025), ob, r));
  float inside = 1.0 - smoothstep(-0.0015, 0.0015, sdRoundBox(pp, hp, max(0.0, r - m)));
  vec3 picture = fx_tex(uInput, fx_fromAspect(pp / max(s, 0.0001))).rgb;
  return mix(frameColour, picture, inside);
}
vec4 effect(vec2 uv) {
  vec3 c = texture2D(uInput, uv).rgb;
  vec2 q = fx_toAspect(uv);
  vec3 o = c;
  if (uMode < 0.5) {
    if (abs(q.y) >= 0.5 - uSize / 2.0) o = uColor;
  } else if (uMode < 1.5) {
    if (min(uAspect / 2.0 - abs(q.x), 0.5 - abs(q.y)) < uSize * 0.25) o = uColor;
  } else if (uMode < 2.5) {
    o = mix(c, uColor, smoothstep(-0.001, 0.001, sdRoundBox(q, vec2(uAspect / 2.0, 0.5), 2.0 * uRadius)));
  } else if (uMode < 3.5) {
    float h = 0.06 + 0.2 * uSize;
    if (abs(q.y) >= 0.5 - h) {
      vec2 hole = vec2((fract(q.x * 8.0) - 0.5) / 8.0, abs(q.y) - (0.5 - h / 2.0));
      float d = sdRoundBox(hole, vec2(0.018, 0.22 * h), 0.006);
      o = mix(vec3(0.92, 0.9, 0.85), vec3(0.06, 0.05, 0.04), smoothstep(-0.002, 0.002, d));
    } else {
      o = fx_tex(uInput, vec2(uv.x, 0.5 + (uv.y - 0.5) / max(1.0 - 2.0 * h, 0.0001))).rgb;
    }
  } else {
    vec3 bg = texture2D(uBg, uv).rgb * (1.0 - uDim);
    if (uMode >= 6.5) {
      vec2 pp = q / max(uScale, 0.0001);
      o = abs(pp.x) <= uAspect / 2.0 && abs(pp.y) <= 0.5 ? fx_tex(uInput, fx_fromAspect(pp)).rgb : bg;
    } else {
      float mask, shadow;
      vec3 front;
      if (uMode < 4.5) front = card(q, vec2(0.0, uFloat), uRot, 0.92 * uScale, 0.025, 0.12, vec3(0.97, 0.96, 0.93), 0.004, mask, shadow);
      else front = card(q, vec2(0.0, uFloat), 0.4 * uRot, uScale, 0.0, 0.0, uColor, uRadius, mask, shadow);
      bg *= 1.0 - shadow * uShadow * 0.6;
      if (uMode >= 5.5) {
        vec3 b1 = card(q, vec2(0.04, 0.02), uRot + 0.12, 0.95 * uScale, 0.018, 0.0, vec3(0.95), 0.01, mask, shadow);
        bg *= 1.0 - shadow * uShadow * 0.4;
        bg = mix(bg, b1 * 0.82, mask);
        vec3 b2 = card(q, vec2(-0.04, -0.01), uRot - 0.16, 0.95 * uScale, 0.018, 0.0, vec3(0.95), 0.01, mask, shadow);
        bg *= 1.0 - shadow * uShadow * 0.4;
        bg = mix(bg, b2 * 0.9, mask);
        front = card(q, vec2(0.0, uFloat), 0.3 * uRot, 0.95 * uScale, 0.018, 0.0, vec3(0.97), 0.01, mask, shadow);
      }
      o = mix(bg, front, mask);
    }
  }
  return vec4(o, 1.0);
}
