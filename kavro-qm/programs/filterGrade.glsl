uniform vec4 uA[24];
uniform vec4 uB[24];
// Each stage's vignette and grain terms for the drawn frame (`fx_gradePlaced`).
uniform vec4 uTermsA[2];
uniform vec4 uTermsB[2];
uniform sampler2D uCurveA;
uniform sampler2D uCurveB;
const int S_TONE = 0;
const int S_REGIONS = 1;
const int S_WB = 2;
const int S_COLOR = 3;
const int S_MONO = 4;
const int S_HSL = 5;
const int S_LIFT = 13;
const int S_GAMMA = 14;
const int S_GAIN = 15;
const int S_SPLIT_SHADOW = 16;
const int S_SPLIT_HIGH = 17;
const int S_MIX0 = 18;
const int S_MIX1 = 19;
const int S_MIX2 = 20;
const int S_GRAIN = 21;
const int S_VIGNETTE = 22;
const int S_FLAGS = 23;
// A level scaled by k in linear light, back in R'G'B' (decoded, times k, encoded), then rolled off above the shoulder
// s (s 1: no shoulder), with one logarithm and one exponential (the software device works out both paths of a
// branch). Where the level is decoded and encoded by the same rule the scaled level needs no power: by powers it is
// the straight line 1.055 · (c + 0.055) ÷ 1.055 · k^(1/2.4) − 0.055, by the linear part c · k. The scaled linear level
// base^2.4 · k is above 0.0031308 exactly where base is above (0.0031308 ÷ k)^(1/2.4). The two rules cross only for
// the darkest levels, which lie far below any shoulder, so the one exponential serves either the crossing or the
// shoulder: base^2.4 = 2^(2.4 · log2 base), x^(1/2.4) = 2^(log2 x ÷ 2.4), e^-x = 2^(-x · log2 e).
float gExposed(float c, float k, float s) {
  c = max(c, 0.0);
  bool curved = c > 0.04045;
  // Divisions by numbers known in advance are written as products: the device divides for every pixel.
  float base = (c + 0.055) * (1.0 / 1.055), straight = c * (k / 12.92);
  // (0.0031308 ÷ k)^(1/2.4) = 0.0031308^(1/2.4) ÷ k^(1/2.4): one power for both.
  float root = pow(k, 1.0 / 2.4);
  // Scaled up, a curved level stays curved and only a straight one can cross; scaled down, only a curved one can.
  // With k known in advance the other side of each choice is left out.
  bool down = k < 1.0;
  bool cross = down ? curved && base * root <= 0.0904738460 : !curved && straight > 0.0031308;
  float plain = curved ? 1.055 * base * root - 0.055 : 12.92 * straight;
  bool shoulder = s < 1.0 && !cross && plain > s;
  float l = log2(down ? base : straight);
  float e = exp2(shoulder ? (s - plain) * (1.4426950408889634 / (1.0 - s)) : down ? 2.4 * l : l * (1.0 / 2.4));
  if (shoulder) return s + (1.0 - s) * (1.0 - e);
  if (!cross) return plain;
  return down ? 12.92 * k * e : 1.055 * e - 0.055;
}
// x^e for x at least 0 and e above 0, as 2^(e · log2 x): the built-in power's own handling of 0 and of negative
// bases costs more on the software device, and 2^(e · log2 0) is 0 as well.
float gPow(float x, float e) { return exp2(e * log2(x)); }
vec3 gPow(vec3 x, vec3 e) { return exp2(e * log2(x)); }
// One power for either half (the software device works out both paths of a branch).
float gContrast(float x, float e) {
  float t = 0.5 * gPow(2.0 * min(x, 1.0 - x), e);
  return x < 0.5 ? t : 1.0 - t;
}
float gLuma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float gChroma(vec3 c) { return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)); }
// The distance of each channel from y shrunk just enough to bring every channel into 0..1: a channel v above 1
// allows (1 - y) ÷ (v - y) of it, one below 0 y ÷ (y - v). The first is smallest for the largest channel and the
// second for the smallest, so those two alone set the limit; of both, the smaller is found without dividing
// (n1 ÷ d1 < n2 ÷ d2 exactly when n1 · d2 < n2 · d1, the denominators being positive): one division in all.
vec3 gFit(vec3 c, float L) {
  float y = clamp(L, 0.0, 1.0);
  float hi = max(c.r, max(c.g, c.b)), lo = min(c.r, min(c.g, c.b));
  bool over = hi > 1.0 && hi - y > 0.000001, under = lo < 0.0 && y - lo > 0.000001;
  vec2 a = vec2(1.0 - y, hi - y), b = vec2(y, y - lo);
  vec2 q = over && (!under || a.x * b.y < b.x * a.y) ? a : under ? b : vec2(1.0);
  return y + (c - y) * (q.x / q.y);
}
// Hue, saturation and lightness, and 1 ÷ the chroma d (0 for a grey).
vec4 gToHsl(vec3 c) {
  float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));
  float l = (mx + mn) * 0.5, d = mx - mn;
  if (d < 0.000001) return vec4(0.0, 0.0, l, 0.0);
  // One division for both quotients: with r = 1 ÷ (d · a), d ÷ a is d² · r and 1 ÷ d is a · r.
  float a = 1.0 - abs(2.0 * l - 1.0) + 0.000001;
  float r = 1.0 / (d * a), inv = a * r;
  float s = min(1.0, d * d * r);
  // The hue from whichever channel is largest; the red sextant's remainder by 6 of a value in -1..1 is the value
  // itself, or the value plus 6 below 0.
  vec2 part = mx == c.r ? vec2(c.g - c.b, 0.0) : mx == c.g ? vec2(c.b - c.r, 2.0) : vec2(c.r - c.g, 4.0);
  float h = part.x * inv + part.y;
  if (h < 0.0) h += 6.0;
  h *= 60.0;
  return vec4(h, s, l, inv);
}
vec3 gFromHsl(float h, float s, float l) {
  float C = (1.0 - abs(2.0 * l - 1.0)) * s;
  float hp = mod(h, 360.0) * (1.0 / 60.0);
  float X = C * (1.0 - abs(mod(hp, 2.0) - 1.0));
  vec3 c;
  if (hp < 1.0) c = vec3(C, X, 0.0);
  else if (hp < 2.0) c = vec3(X, C, 0.0);
  else if (hp < 3.0) c = vec3(0.0, C, X);
  else if (hp < 4.0) c = vec3(0.0, X, C);
  else if (hp < 5.0) c = vec3(X, 0.0, C);
  else c = vec3(C, 0.0, X);
  return c + (l - C * 0.5);
}
// The stage's parameters are read where they lie: an array passed by value is copied whole for every pixel.
vec4 gS(int stage, int k) { return stage == 0 ? uA[k] : uB[k]; }
// The eight hue bands' adjustments weighed at the hue h: each band's weight is a smooth tent over its neighbours'
// centres (0, 30, 60, 120, 180, 240, 270 and 300 degrees), so a hue between two neighbouring centres lies in those two
// bands alone, weighed 1 - S(t) and 1 - S(1 - t) = S(t) with S(t) = t²(3 - 2t): one easing instead of eight tents.
vec3 gBands(float h, int stage) {
  float lo = 0.0, per = 1.0 / 30.0;
  vec3 a = gS(stage, S_HSL).xyz, b = gS(stage, S_HSL + 1).xyz;
  if (h >= 30.0) { lo = 30.0; a = b; b = gS(stage, S_HSL + 2).xyz; }
  if (h >= 60.0) { lo = 60.0; per = 1.0 / 60.0; a = b; b = gS(stage, S_HSL + 3).xyz; }
  if (h >= 120.0) { lo = 120.0; a = b; b = gS(stage, S_HSL + 4).xyz; }
  if (h >= 180.0) { lo = 180.0; a = b; b = gS(stage, S_HSL + 5).xyz; }
  if (h >= 240.0) { lo = 240.0; per = 1.0 / 30.0; a = b; b = gS(stage, S_HSL + 6).xyz; }
  if (h >= 270.0) { lo = 270.0; a = b; b = gS(stage, S_HSL + 7).xyz; }
  if (h >= 300.0) { lo = 300.0; per = 1.0 / 60.0; a = b; b = gS(stage, S_HSL).xyz; }
  float t = clamp((h - lo) * per, 0.0, 1.0);
  return mix(a, b, t * t * (3.0 - 2.0 * t));
}
// Band k's own weight at the hue h: 1 at its centre, easing to 0 at its neighbours' centres on either side. The
// remainder by 360 multiplies by 1 ÷ 360; where that rounds across a whole turn the hue lies half a turn away, past
// every band's reach either way.
float gTent(float h, float centre, float left, float right) {
  float x = h - centre + 540.0;
  float d = x - 360.0 * floor(x * (1.0 / 360.0)) - 180.0;
  float t = clamp(abs(d) * (d < 0.0 ? 1.0 / left : 1.0 / right), 0.0, 1.0);
  return 1.0 - t * t * (3.0 - 2.0 * t);
}
// The hue bands' adjustments weighed at the hue h. When at most two bands change anything (known in advance for a
// grade built into the program), each of them is weighed by its own tent and the others are left out: fewer steps
// than choosing the two bands around the hue.
vec3 gWeighedBands(float h, int stage) {
  int changing = 0;
  for (int k = 0; k < 8; k++)
    if (gS(stage, S_HSL + k).xyz != vec3(0.0)) changing++;
  if (changing > 2) return gBands(h, stage);
  vec3 acc = vec3(0.0);
  const float centre[8] = float[8](0.0, 30.0, 60.0, 120.0, 180.0, 240.0, 270.0, 300.0);
  const float left[8] = float[8](60.0, 30.0, 30.0, 60.0, 60.0, 60.0, 30.0, 30.0);
  const float right[8] = float[8](30.0, 30.0, 60.0, 60.0, 60.0, 30.0, 30.0, 60.0);
  for (int k = 0; k < 8; k++) {
    vec3 band = gS(stage, S_HSL + k).xyz;
    if (band != vec3(0.0)) acc += gTent(h, centre[k], left[k], right[k]) * band;
  }
  return acc;
}
// Whether any hue band turns its hues.
bool gHueShifted(int stage) {
  bool any = false;
  for (int k = 0; k < 8; k++) any = any || gS(stage, S_HSL + k).x != 0.0;
  return any;
}
// Texel i of a row holds the 16-bit levels of entries i and i + 1 (high and low bytes in red and green, then in blue
// and alpha): one read for both ends of the step. A byte b reads as b ÷ 255, so the level (256 high + low) ÷ 65535
// is (256 high' + low') · 255 ÷ 65535 of the read values, off by far less than a 16-bit step.
float gCurve(sampler2D t, float x, int row) {
  float p = clamp(x, 0.0, 1.0) * 255.0;
  float i = floor(p);
  vec4 v = fx_entry(t, clamp(int(i), 0, 255), row);
  vec2 q = (v.xz * 256.0 + v.yw) * (255.0 / 65535.0);
  return mix(q.x, q.y, p - i);
}
vec3 gColours(vec3 c, int stage) {
  vec4 tone = gS(stage, S_TONE), wb = gS(stage, S_WB), col = gS(stage, S_COLOR), flags = gS(stage, S_FLAGS);
  // A shoulder comes only with a raised exposure.
  if (tone.x != 1.0 || wb.w > 0.5 || tone.w < 1.0) {
    vec3 k = tone.x * wb.xyz;
    c = vec3(gExposed(c.r, k.x, tone.w), gExposed(c.g, k.y, tone.w), gExposed(c.b, k.z, tone.w));
  }
  c = clamp(c, 0.0, 1.0);
  if (flags.z > 0.5) {
    if (tone.y != 1.0) c = gPow(c, vec3(tone.y));
    if (tone.z != 1.0) c = vec3(gContrast(c.r, tone.z), gContrast(c.g, tone.z), gContrast(c.b, tone.z));
    vec4 rg = gS(stage, S_REGIONS);
    if (rg != vec4(0.0)) {
      float L = gLuma(c), iL = 1.0 - L;
      float d = 0.28 * (rg.y * 9.48 * L * iL * iL * iL + rg.x * 9.48 * L * L * L * iL) + rg.z * 0.2 * L * L * L * L +
                rg.w * 0.2 * iL * iL * iL * iL;
      float target = clamp(L + d, 0.0, 1.0);
      float ratio = target / max(L, 0.0001);
      float w = smoothstep(0.01, 0.06, L);
      c = (c + d) * (1.0 - w) + c * ratio * w;
      c = gFit(c, target);
    }
    c = clamp(c, 0.0, 1.0);
  }
  if (col.x != 0.0 || col.y != 0.0) {
    float L = gLuma(c);
    float f = 1.0 + col.x;
    if (col.y > 0.0) {
      float h = gToHsl(c).x;
      float dh = abs(mod(h - 25.0 + 540.0, 360.0) - 180.0);
      float skin = (1.0 - smoothstep(0.0, 35.0, dh)) * smoothstep(0.02, 0.1, gChroma(c));
      f *= 1.0 + col.y * (1.0 - gChroma(c)) * (1.0 - 0.5 * skin);
    } else if (col.y < 0.0) {
      f *= 1.0 + col.y * (0.4 + 0.6 * gChroma(c));
    }
    // A factor of at most 1 (no more saturation or vibrance) moves each channel towards the luma, within 0..1.
    c = col.x > 0.0 || col.y > 0.0 ? gFit(L + (c - L) * f, L) : L + (c - L) * f;
  }
  if (gS(stage, S_MONO).w > 0.5) {
    float gate = smoothstep(0.02, 0.16, gChroma(c));
    if (gate > 0.0) {
      vec4 hsl = gToHsl(c);
      vec3 acc = gWeighedBands(hsl.x, stage);
      float s = clamp(hsl.y * (1.0 + acc.y * gate), 0.0, 1.0), l = clamp(hsl.z + acc.z * 0.2 * gate, 0.0, 1.0);
      vec3 o;
      if (gHueShifted(stage)) {
        o = gFromHsl(hsl.x + acc.x * gate, s, l);
      } else {
        // At the same hue a colour is its lightness plus its chroma times a direction of that hue alone: the new
        // colour is the new lightness plus the old colour's distance from its lightness, scaled by the new chroma
        // over the old (which the gate keeps above 0.02).
        o = l + (c - hsl.z) * ((1.0 - abs(2.0 * l - 1.0)) * s * hsl.w);
      }
      // A lightness and saturation within 0..1 give channels within l ± (1 - |2l - 1|) ÷ 2, inside 0..1: fitting
      // the colour into range would leave it as it is, and a clamp takes off what rounding put past the ends.
      c = clamp(o, 0.0, 1.0);
    }
  }
  if (gS(stage, S_MIX0).w > 0.5) {
    vec3 m = vec3(dot(gS(stage, S_MIX0).xyz, c), dot(gS(stage, S_MIX1).xyz, c), dot(gS(stage, S_MIX2).xyz, c));
    c = gFit(m, gLuma(m));
  }
  if (col.w > 0.0) {
    float m = clamp(dot(c, gS(stage, S_MONO).xyz), 0.0, 1.0);
    c = mix(c, vec3(m), col.w);
  }
  if (flags.x > 0.5) {
    if (stage == 0) c = vec3(gCurve(uCurveA, c.r, 0), gCurve(uCurveA, c.g, 1), gCurve(uCurveA, c.b, 2));
    else c = vec3(gCurve(uCurveB, c.r, 0), gCurve(uCurveB, c.g, 1), gCurve(uCurveB, c.b, 2));
  }
  if (gS(stage, S_LIFT).w > 0.5) {
    vec3 y = c * gS(stage, S_GAIN).xyz + gS(stage, S_LIFT).xyz * (1.0 - c);
    vec3 g = gS(stage, S_GAMMA).xyz;
    c = max(y, 0.0);
    if (g != vec3(1.0)) c = gPow(c, g);
    // With every gain at most 1 each channel lies between its lift and its gain, at least 0 after the clip, and
    // stays within 0..1 through the power: fitting it into range would leave it as it is.
    if (any(greaterThan(gS(stage, S_GAIN).xyz, vec3(1.0)))) c = gFit(c, gLuma(c));
  }
  if (gS(stage, S_SPLIT_HIGH).w > 0.5) {
    float m = clamp(gLuma(c) + gS(stage, S_SPLIT_SHADOW).w * 0.35, 0.0, 1.0);
    c = c + gS(stage, S_SPLIT_SHADOW).xyz * (1.0 - m) * (1.0 - m) + gS(stage, S_SPLIT_HIGH).xyz * m * m;
    c = gFit(c, gLuma(c));
  }
  if (col.z > 0.0) c = c + col.z * 0.24 * (1.0 - c) * (1.0 - c) - col.z * 0.05 * c * c;
  return c;
}
vec3 gStage(vec3 c, vec2 uv, int stage) {
  vec4 vt = stage == 0 ? uTermsA[0] : uTermsB[0], gt = stage == 0 ? uTermsA[1] : uTermsB[1];
  return fx_gradePlaced(gColours(c, stage), uv, gS(stage, S_VIGNETTE), vt, gS(stage, S_GRAIN), gt);
}
vec4 effect(vec2 uv) {
  // Drawn at its input's size, a pixel reads its own texel: a fetch costs a fraction of a filtered read.
  vec4 src = uSameSize > 0.5 ? fx_straight(fx_texel(uInput, uv)) : texture2D(uInput, uv);
  vec3 c = src.rgb;
  if (uA[S_FLAGS].w > 0.5 && uA[S_FLAGS].y > 0.0) c = mix(c, gStage(c, uv, 0), uA[S_FLAGS].y);
  if (uB[S_FLAGS].w > 0.5) c = gStage(c, uv, 1);
  return vec4(c, src.a);
}
