// The packed grade worked out for one pixel on the CPU, step for step as the "filterGrade" program works it out on
// the GPU (in single precision, as the GPU does), so that frames graded either way look the same.
#include "kavro_qm/grade/pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "detail/grade_table.h"
#include "kavro_os/fnv.h"

namespace kavro_qm::grade::pack {

namespace {

// Slots of the packed grade, four floats each.
enum Slot : std::size_t {
    // Exposure as a linear gain, the brightness exponent, the contrast exponent, and the level
    // where the highlight shoulder starts. These numbers must agree with the slot calls in
    // pack_stage.
    TONE = 0,
    REGIONS = 1,
    // Three linear gains, then a flag that is 1 when temperature or tint is set.
    WB = 2,
    COLOR = 3,
    // Weights of the black and white mix; w belongs to another step and is 1 when some hue band is
    // adjusted.
    MONO = 4,
    // First of eight slots, 5 to 12, one for each hue band.
    HSL = 5,
    LIFT = 13,
    GAMMA = 14,
    GAIN = 15,
    SPLIT_SHADOW = 16,
    SPLIT_HIGH = 17,
    // First of three rows, 18 to 20; the w of the first row switches the mixer on.
    MIX0 = 18,
    GRAIN = 21,
    VIGNETTE = 22,
    // Curves present, strength, tone steps present, and whether the grade does anything at all.
    FLAGS = 23,
};

struct Vec4 {
    float x, y, z, w;
};

Vec4 slot(const Packed& p, std::size_t k) {
    const float* s = &p.slots[k * 4];
    return {s[0], s[1], s[2], s[3]};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Decodes an sRGB channel to linear light; enc goes the other way. Both raise negative input to 0,
// which keeps pow away from a negative base.
float lin(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float enc(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
// Bends each half about 0.5, which stays fixed. With e = 2, 0.25 goes to 0.125 and 0.75 to 0.875.
// x must lie in 0..1, or pow gets a negative base and gives NaN.
float contrast(float x, float e) {
    return x < 0.5f ? 0.5f * std::pow(x / 0.5f, e) : 1.0f - 0.5f * std::pow((1.0f - x) / 0.5f, e);
}
float luma(const Rgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
float chroma(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
// The modulo of the shading language: x − y · floor(x / y).
float mod(float x, float y) { return x - y * std::floor(x / y); }
float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float dot(const Rgb& a, const Vec4& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }

// Moves a colour towards luma `l` until every channel is inside 0..1.
Rgb fit(const Rgb& c, float l) {
    // The channel furthest outside sets k for all three, which keeps their proportions about luma.
    // For {1.2, 0.5, 0.3} and l = 0.5, k = 0.5 / 0.7 = 0.714, giving about {1, 0.5, 0.357}. The
    // small thresholds avoid dividing by almost nothing.
    const float y = clamp01(l);
    float k = 1;
    for (const float v : c) {
        if (v > 1 && v - y > 0.000001f)
            k = std::min(k, (1 - y) / (v - y));
        else if (v < 0 && y - v > 0.000001f)
            k = std::min(k, y / (y - v));
    }
    return {y + (c[0] - y) * k, y + (c[1] - y) * k, y + (c[2] - y) * k};
}
Rgb fit(const Rgb& c) { return fit(c, luma(c)); }

Rgb to_hsl(const Rgb& c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const float l = (mx + mn) / 2, d = mx - mn;
    // A grey has no hue, and d would be a divisor of about 0 below.
    if (d < 0.000001f) return {0, 0, l};
    // The added term keeps the divisor above 0 at black and white, and the minimum holds s to 1.
    const float s = std::min(1.0f, d / (1 - std::abs(2 * l - 1) + 0.000001f));
    float h = 0;
    if (mx == c[0])
        h = mod((c[1] - c[2]) / d, 6);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2;
    else
        h = (c[0] - c[1]) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
    return {h, s, l};
}

// Takes a hue outside 0..360, as a shifted one may be, because mod wraps it. For h = 120, s = 1, l
// = 0.5: C = 1, hp = 2, X = 0, which gives pure green.
Rgb from_hsl(float h, float s, float l) {
    const float C = (1 - std::abs(2 * l - 1)) * s;
    const float hp = mod(h, 360) / 60;
    const float X = C * (1 - std::abs(mod(hp, 2) - 1));
    Rgb c = hp < 1   ? Rgb{C, X, 0}
            : hp < 2 ? Rgb{X, C, 0}
            : hp < 3 ? Rgb{0, C, X}
            : hp < 4 ? Rgb{0, X, C}
            : hp < 5 ? Rgb{X, 0, C}
                     : Rgb{C, 0, X};
    for (float& v : c) v += l - C / 2;
    return c;
}

constexpr std::array<float, 8> CENTRES = {0, 30, 60, 120, 180, 240, 270, 300};

// How much of hue band k a hue is in: 1 at the band's centre, easing to 0 at its neighbours'.
float band(float h, std::size_t k) {
    // Neighbours wrap round the circle and are unevenly spaced, so each side has its own width. A
    // hue of 45 is halfway between the centres 30 and 60 and gets 0.5 from each; the weights of
    // the two bands around a hue add up to 1.
    const float c = CENTRES[k];
    const float left = mod(c - CENTRES[k == 0 ? 7 : k - 1] + 360, 360);
    const float right = mod(CENTRES[k == 7 ? 0 : k + 1] - c + 360, 360);
    // Signed distance by the shorter way round: h = 350 and c = 0 give mod(890, 360) - 180 = -10.
    const float d = mod(h - c + 540, 360) - 180;
    const float t = clamp01(std::abs(d) / (d < 0 ? left : right));
    return 1 - t * t * (3 - 2 * t);
}

// The curve table's level at entry i of a row (0 red, 1 green, 2 blue).
float curve_at(const std::vector<std::uint8_t>& lut, std::size_t row, std::size_t i) {
    // The level is 16 bits, high byte first, as curve_lut writes it.
    const std::uint8_t* t = &lut[(row * 256 + i) * 4];
    return static_cast<float>(t[0] * 256 + t[1]) / 65535;
}
float curve(const std::vector<std::uint8_t>& lut, std::size_t row, float x) {
    const float p = clamp01(x) * 255;
    const float i = std::floor(p);
    const auto k = static_cast<std::size_t>(i);
    // The upper neighbour stops at entry 255, as one further would read the next channel's row.
    // For x = 0.5, p is 127.5 and the result is midway between entries 127 and 128.
    const float a = curve_at(lut, row, k), b = curve_at(lut, row, std::min<std::size_t>(k + 1, 255));
    return a + (b - a) * (p - i);
}

Rgb clamped(Rgb c) {
    for (float& v : c) v = clamp01(v);
    return c;
}

Rgb tone_steps(const Packed& p, Rgb c) {
    const Vec4 tone = slot(p, TONE), wb = slot(p, WB);
    // Gains are applied in linear light. With neither exposure nor white balance set, the decoding
    // and encoding are skipped, so the colour takes no rounding from them.
    if (tone.x != 1 || wb.w > 0.5f) {
        const std::array<float, 3> gains = {wb.x, wb.y, wb.z};
        for (std::size_t i = 0; i < 3; ++i) c[i] = enc(lin(c[i]) * tone.x * gains[i]);
    }
    // Levels above k bend towards 1 without reaching it in exact arithmetic, so highlights keep
    // some separation. With k = 0.8, a level of 1 becomes 0.8 + 0.2 · (1 - 1/e) = 0.926. The test
    // on tone.w also keeps 1 - k from being 0.
    if (tone.w < 1) {
        const float k = tone.w;
        for (float& v : c)
            if (v > k) v = k + (1 - k) * (1 - std::exp(-(v - k) / (1 - k)));
    }
    // The powers below need channels in 0..1.
    c = clamped(c);
    if (slot(p, FLAGS).z <= 0.5f) return c;
    if (tone.y != 1)
        for (float& v : c) v = std::pow(v, tone.y);
    if (tone.z != 1)
        for (float& v : c) v = contrast(v, tone.z);
    const Vec4 rg = slot(p, REGIONS);
    if (rg.x != 0 || rg.y != 0 || rg.z != 0 || rg.w != 0) {
        const float L = luma(c), iL = 1 - L;
        // The factor 9.48 brings the peak of L · (1 - L)³, at L = 0.25, to 1, so shadows of 1 add
        // 0.28 there. Highlights mirror this at 0.75; whites and blacks weigh most at the very
        // ends.
        const float d = 0.28f * (rg.y * 9.48f * L * iL * iL * iL + rg.x * 9.48f * L * L * L * iL) +
                        rg.z * 0.2f * L * L * L * L + rg.w * 0.2f * iL * iL * iL * iL;
        const float target = clamp01(L + d);
        const float ratio = target / std::max(L, 0.0001f);
        const float w = smoothstep(0.01f, 0.06f, L);
        // Scaling by the ratio keeps hue and saturation, but near black the ratio grows out of
        // hand, so the shift is added there instead. The two blend between luma 0.01 and 0.06.
        for (float& v : c) v = (v + d) * (1 - w) + v * ratio * w;
        c = fit(c, target);
    }
    return clamped(c);
}

Rgb colour_steps(const Packed& p, Rgb c) {
    const Vec4 col = slot(p, COLOR);
    if (col.x != 0 || col.y != 0) {
        const float L = luma(c);
        float f = 1 + col.x;
        // Raising vibrance favours dull colours and does up to half as much around hue 25. At
        // chroma 0.2, away from that hue, 0.5 gives a factor of 1 + 0.5 · 0.8 = 1.4. Lowering it
        // takes most from vivid colours.
        if (col.y > 0) {
            const float h = to_hsl(c)[0];
            const float dh = std::abs(mod(h - 25 + 540, 360) - 180);
            const float skin = (1 - smoothstep(0, 35, dh)) * smoothstep(0.02f, 0.1f, chroma(c));
            f *= 1 + col.y * (1 - chroma(c)) * (1 - 0.5f * skin);
        } else if (col.y < 0) {
            f *= 1 + col.y * (0.4f + 0.6f * chroma(c));
        }
        c = fit({L + (c[0] - L) * f, L + (c[1] - L) * f, L + (c[2] - L) * f}, L);
    }
    const Vec4 mono = slot(p, MONO);
    if (mono.w > 0.5f) {
        // Near grey a tiny channel difference swings the hue widely, so the band shifts fade out
        // with chroma and stop at 0.02.
        const float gate = smoothstep(0.02f, 0.16f, chroma(c));
        if (gate > 0) {
            const Rgb hsl = to_hsl(c);
            Rgb acc{0, 0, 0};
            for (std::size_t k = 0; k < 8; ++k) {
                const float b = band(hsl[0], k);
                const Vec4 s = slot(p, HSL + k);
                acc[0] += b * s.x, acc[1] += b * s.y, acc[2] += b * s.z;
            }
            const Rgb o = from_hsl(hsl[0] + acc[0] * gate, clamp01(hsl[1] * (1 + acc[1] * gate)),
                                   clamp01(hsl[2] + acc[2] * 0.2f * gate));
            c = fit(o);
        }
    }
    // All three rows read the colour from before the mix, since the new one is complete before it
    // is assigned.
    if (slot(p, MIX0).w > 0.5f) c = fit({dot(c, slot(p, MIX0)), dot(c, slot(p, MIX0 + 1)), dot(c, slot(p, MIX0 + 2))});
    if (col.w > 0) {
        // The weights apply to the mixed and band-shifted colour, so those steps still shape a
        // black and white picture.
        const float m = clamp01(dot(c, mono));
        for (float& v : c) v += (m - v) * col.w;
    }
    return c;
}

Rgb finishing_steps(const Packed& p, Rgb c) {
    if (slot(p, FLAGS).x > 0.5f) {
        // Curves flagged without a table are read through the identity table.
        const auto& lut = p.lut ? *p.lut : *identity_lut();
        for (std::size_t i = 0; i < 3; ++i) c[i] = curve(lut, i, c[i]);
    }
    if (slot(p, LIFT).w > 0.5f) {
        const Vec4 lift = slot(p, LIFT), gamma = slot(p, GAMMA), gain = slot(p, GAIN);
        const std::array<float, 3> lf = {lift.x, lift.y, lift.z}, gm = {gamma.x, gamma.y, gamma.z},
                                   gn = {gain.x, gain.y, gain.z};
        // Black becomes the lift and white the gain before the exponent is applied. The floor at 0
        // matters because a negative base with a fractional exponent gives NaN.
        for (std::size_t i = 0; i < 3; ++i) c[i] = std::pow(std::max(c[i] * gn[i] + lf[i] * (1 - c[i]), 0.0f), gm[i]);
        c = fit(c);
    }
    if (slot(p, SPLIT_HIGH).w > 0.5f) {
        const Vec4 sh = slot(p, SPLIT_SHADOW), hi = slot(p, SPLIT_HIGH);
        // A positive balance counts the pixel as brighter and so favours the highlight tint. At m
        // = 0.5 both tints weigh 0.25.
        const float m = clamp01(luma(c) + sh.w * 0.35f);
        const float s = (1 - m) * (1 - m), h = m * m;
        c = fit({c[0] + sh.x * s + hi.x * h, c[1] + sh.y * s + hi.y * h, c[2] + sh.z * s + hi.z * h});
    }
    const float fade = slot(p, COLOR).z;
    // At full fade black rises to 0.24 and white drops to 0.95.
    if (fade > 0)
        for (float& v : c) v = v + fade * 0.24f * (1 - v) * (1 - v) - fade * 0.05f * v * v;
    return clamped(c);
}

}  // namespace

// Vignette and grain depend on where a pixel lies, so a grade with either cannot be held in a
// table indexed by colour alone.
bool colour_only(const Packed& p) {
    const Vec4 flags = slot(p, FLAGS);
    return flags.w > 0.5f && flags.y > 0 && slot(p, VIGNETTE).x == 0 && !(slot(p, GRAIN).x > 0);
}

// Strength becomes 1 because it has to blend in after the vignette and grain, outside the table.
// Grades that differ in strength alone therefore give the same result here and can share a table.
std::optional<Packed> colour_steps_of(const Packed& p) {
    const Vec4 flags = slot(p, FLAGS);
    if (!(flags.w > 0.5f && flags.y > 0)) return std::nullopt;
    Packed c = p;
    c.slots[VIGNETTE * 4] = 0;
    c.slots[GRAIN * 4] = 0;
    c.slots[FLAGS * 4 + 1] = 1;
    return c;
}

// Terms 0 to 3 serve the vignette and 4 to 6 the grain; a part that is off leaves its terms at 0.
std::vector<float> placed_terms(const Packed& p, const effects::FrameInput& in) {
    std::vector<float> terms(8, 0.0f);
    const Vec4 vg = slot(p, VIGNETTE), gr = slot(p, GRAIN);
    if (vg.x != 0) {
        // The distance from the centre is the frame's, |2p| ÷ √2, eased towards the circle's, |2 (p.x · aspect, p.y)|
        // ÷ √(aspect² + 1), by (roundness + 1) ÷ 2; the smooth step then reads (distance - midpoint) ÷ feather. The
        // aspect is the drawn frame's, as the programs' own `uAspect` holds it.
        const double aspect = double(effects::drawn_aspect(in.size[0], in.size[1])), round = (double(vg.w) + 1) * 0.5;
        const double feather = vg.z;
        terms[0] = static_cast<float>(2 * (1 - round) / (std::sqrt(2.0) * feather));
        terms[1] = static_cast<float>(2 * round / (std::sqrt(aspect * aspect + 1) * feather));
        terms[2] = static_cast<float>(vg.y / feather);
        terms[3] = static_cast<float>(aspect * aspect);
    }
    if (gr.x > 0) {
        // Worked in single precision with the very steps the device took when the program worked them out at every
        // pixel (it scales the size by 1 ÷ 1080 first), so that the grain's cells and their noise stay exactly
        // where they were: a cell size one rounding off moves the cell edges it brings to a pixel centre.
        const float resolution_y = static_cast<float>(std::max(in.size[1], 1u));
        const float per_height = gr.y * (1.0f / 1080.0f);
        // A cell is never smaller than one pixel: size 2 gives 4 pixels at height 2160, but at 360
        // the computed 0.67 is raised to 1.
        terms[4] = std::max(1.0f, resolution_y * per_height);
        const float steps = static_cast<float>(in.time) * 24.0f;
        // The grain changes 24 times a second, so 0.5 s is step 12. The small addition catches a
        // product that rounded to just under a whole step.
        const float frame = std::floor(steps + 0.000001f);
        const float fx = frame * 13.17f, fy = frame * 7.31f;
        const float sx = gr.w * 3.71f, sy = gr.w * 1.93f;
        terms[5] = fx + sx;
        terms[6] = fy + sy;
    }
    return terms;
}

// p must be the original grade, not the copy from colour_steps_of, in which both amounts are 0 and
// the strength is 1.
void add_placed_steps(const Packed& p, const effects::FrameInput& in, effects::PassSpec& pass) {
    const auto values = [&p](std::size_t k) { return std::vector<float>(&p.slots[k * 4], &p.slots[k * 4] + 4); };
    pass.uniforms.emplace_back("uPlaced", std::vector<float>{1.0f});
    pass.uniforms.emplace_back("uVignette", values(VIGNETTE));
    pass.uniforms.emplace_back("uGrain", values(GRAIN));
    pass.uniforms.emplace_back("uTerms", placed_terms(p, in));
    pass.uniforms.emplace_back("uStrength", std::vector<float>{slot(p, FLAGS).y});
}

// Blends from the clamped input to the graded colour by strength, so 0.5 lands halfway. Vignette
// and grain are left out.
Rgb grade_colour(const Packed& p, Rgb colour) {
    const Rgb c = clamped(colour);
    const float strength = slot(p, FLAGS).y;
    const Rgb g = finishing_steps(p, colour_steps(p, tone_steps(p, c)));
    return {c[0] + (g[0] - c[0]) * strength, c[1] + (g[1] - c[1]) * strength, c[2] + (g[2] - c[2]) * strength};
}

std::string table_key(const Packed& p) {
    // FNV-1a over the slots' bytes and the curves' key.
    std::uint64_t h = kavro_os::fnv::fnv1a_64_bytes(p.slots.data(), sizeof(float) * p.slots.size());
    // The first hash seeds the second, which makes the key depend on the curves as well as the
    // slots.
    h = kavro_os::fnv::fnv1a_64(p.lut_key, h);
    return fmt::format("grade-table:{:016x}", h);
}

// Gives null unless colour_only holds. The lock is free while a table is worked out, so two
// threads may build the same one at once; their contents are equal.
std::shared_ptr<const std::vector<std::uint8_t>> colour_table(const Packed& packed) {
    if (!colour_only(packed)) return nullptr;
    static std::mutex mutex;
    // Tables made so far, newest last: a project shows a handful of filters at a time.
    static std::vector<std::pair<Packed, std::shared_ptr<const std::vector<std::uint8_t>>>> made;
    constexpr std::size_t MOST = 8;
    {
        const std::lock_guard lock(mutex);
        for (auto it = made.begin(); it != made.end(); ++it) {
            if (!(it->first == packed)) continue;
            // Copied before the rotation, after which `it` refers to another entry. Moving the
            // entry to the end makes the front the least recently used.
            auto table = it->second;
            std::rotate(it, it + 1, made.end());
            return table;
        }
    }
    constexpr std::uint32_t n = TABLE_NODES;
    auto texels = std::make_shared<std::vector<std::uint8_t>>(std::size_t{n} * n * n * 4);
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t g = 0; g < n; ++g) {
            for (std::uint32_t b = 0; b < n; ++b) {
                const float k = static_cast<float>(n - 1);
                const Rgb c = grade_colour(
                    packed, {static_cast<float>(r) / k, static_cast<float>(g) / k, static_cast<float>(b) / k});
                // Green picks the row, red a tile of n texels within it, and blue the texel in the
                // tile. With n = 3, r = 1, g = 2, b = 0 is texel 21: row 2, column 3 of an image 9
                // wide. A reader of the texture must use the same layout.
                std::uint8_t* t = &(*texels)[(std::size_t{g} * n * n + std::size_t{r} * n + b) * 4];
                for (std::size_t i = 0; i < 3; ++i)
                    t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255));
                t[3] = 255;
            }
        }
    }
    std::shared_ptr<const std::vector<std::uint8_t>> table = std::move(texels);
    const std::lock_guard lock(mutex);
    // Dropping the entry releases the cache's share alone; a pass still holding the table keeps it
    // alive.
    if (made.size() == MOST) made.erase(made.begin());
    made.emplace_back(packed, table);
    return table;
}

}  // namespace kavro_qm::grade::pack
