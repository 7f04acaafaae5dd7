// The engine's colour programs on the software device, look by look: every colour style, the adjustments with all
// their steps at once, each blend and gradient of the colour fill and a vignette, against CPU references worked
// out pixel by pixel from the same small picture.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "gpu/qm_support.h"
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {
namespace colour_looks {

using namespace qm_testing;
using Rgb = std::array<double, 3>;
using S = std::string;

Rgb grey(double v) { return {v, v, v}; }
double dot(const Rgb& a, const Rgb& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Rgb clamp01(const Rgb& c) {
    return {std::clamp(c[0], 0.0, 1.0), std::clamp(c[1], 0.0, 1.0), std::clamp(c[2], 0.0, 1.0)};
}

// Each channel is a byte divided by 255; the shadow colour is 27, 31, 107. The tests pass no
// colours for duotone, tritone or tint, so these have to equal what the programs use by default.
const Rgb SHADOWS{0.10588235294117647, 0.12156862745098039, 0.4196078431372549};
const Rgb MIDS{0.9098039215686274, 0.27058823529411763, 0.47843137254901963};
const Rgb HIGHS{1, 0.9137254901960784, 0.6588235294117647};

// A colour style at its defaults: 4 levels, threshold 0.5 with softness 0.05, kept hue 0 within 30 degrees.
Rgb style(const char* mode, const Rgb& c) {
    // A string_view makes each == below compare the text; on the bare char pointer it would
    // compare addresses.
    const std::string_view m = mode;
    const double l = luma(c);
    if (m == "sepia")
        return {dot(c, {0.393, 0.769, 0.189}), dot(c, {0.349, 0.686, 0.168}), dot(c, {0.272, 0.534, 0.131})};
    if (m == "posterize") {
        Rgb o{};
        // The 0.9999 keeps full white in the top level: 1.0 gives floor(3.9996) = 3, then 3/3 = 1,
        // where a plain 4 would give 4/3. An input of exactly 0.5 falls to the lower level, 1/3.
        for (std::size_t i = 0; i < 3; ++i) o[i] = std::floor(std::clamp(c[i], 0.0, 1.0) * 4 * 0.9999) / 3;
        return o;
    }
    if (m == "threshold") return grey(smooth(0.45, 0.551, l));
    if (m == "duotone") return mix(SHADOWS, HIGHS, smooth(0, 1, l));
    // The halves meet at MIDS, so there is no jump at luma 0.5. Luma 0.25 is half way from SHADOWS
    // to MIDS.
    if (m == "tritone") return l < 0.5 ? mix(SHADOWS, MIDS, 2 * l) : mix(MIDS, HIGHS, 2 * l - 1);
    if (m == "solarize") {
        Rgb o = c;
        for (auto& v : o) v = v >= 0.5 ? 1 - v : v;
        return o;
    }
    if (m == "thermal") {
        const Rgb ramp[5] = {{0.02, 0, 0.12}, {0.18, 0.05, 0.6}, {0.85, 0.05, 0.45}, {1, 0.45, 0}, {1, 0.95, 0.35}};
        // Five stops make four segments. Luma 0.5 gives x = 2.1, a tenth of the way from ramp[2]
        // to ramp[3]. Once luma passes about 0.952, x stays at 4; the cap of 3 on k then reaches
        // ramp[4] with a fraction of 1 and never reads past the array.
        const double x = std::clamp(1.05 * l, 0.0, 1.0) * 4;
        const auto k = std::size_t(std::min(std::floor(x), 3.0));
        return mix(ramp[k], ramp[k + 1], x - double(k));
    }
    if (m == "infrared") {
        // Measures how far green stands above the stronger of red and blue, full at an excess of a
        // third. Greys get 0; (0.2, 0.5, 0.3) gets 0.6.
        const double leaf = std::clamp(3 * (c[1] - std::max(c[0], c[2])), 0.0, 1.0);
        const Rgb o{0.9 * c[1] + 0.3 * leaf + 0.2 * c[0], 0.55 * c[0] + 0.5 * leaf, 0.6 * c[2] + 0.4 * leaf};
        return mix(o, {1, 0.85, 0.92}, 0.55 * leaf);
    }
    if (m == "xray") {
        const double x = std::pow(1 - l, 1.6);
        return {0.82 * x + 0.02, 0.93 * x + 0.04, 1.1 * x + 0.08};
    }
    if (m == "negative") return {(1 - c[0]) + 0.1, (1 - c[1]) * 0.72 + 0.04, (1 - c[2]) * 0.48};
    if (m == "cross") {
        const Rgb o{smooth(-0.05, 1.05, 1.1 * c[0]), 1.05 * smooth(-0.02, 1, c[1]), 0.75 * c[2] + 0.12};
        return mix(o, {o[0] * 1.05, o[1] * 1.02, o[2] * 0.85}, l);
    }
    if (m == "bleach") {
        Rgb over{};
        // The branch depends on the pixel's luma, not on the channel, so all three channels of a
        // pixel take the same formula.
        for (std::size_t i = 0; i < 3; ++i) over[i] = l < 0.5 ? 2 * c[i] * l : 1 - 2 * (1 - c[i]) * (1 - l);
        Rgb o = mix(c, over, 0.7);
        // The luma is taken again from the blended colour; the l from above belongs to the
        // untouched picture.
        o = mix(grey(luma(o)), o, 0.45);
        for (auto& v : o) v = (v - 0.5) * 1.18 + 0.5;
        return o;
    }
    // The hue stops at 0.85 of a turn, so white does not come round to the red of black.
    if (m == "rainbow") return hsv_to_rgb({fract(0.85 * l), 0.8, 0.35 + 0.65 * l});
    if (m == "splash") {
        const Rgb h = rgb_to_hsv(c);
        // Shortest way round the hue circle to red, in turns: hue 0.95 gives |fract(1.45) - 0.5| =
        // 0.05, not 0.95.
        const double d = std::abs(fract(h[0] + 0.5) - 0.5);
        const double range = 30.0 / 360;
        // Colour is kept whole up to 15 degrees and is gone at 30. The saturation factor drops
        // near-greys, whose hue means little.
        const double keep = (1 - smooth(0.5 * range, range, d)) * smooth(0.12, 0.3, h[1]);
        return mix(grey(l), c, keep);
    }
    if (m == "tint") return scaled(MIDS, 0.15 + 1.15 * l);
    // Any name not matched above ends here, so a new style needs its own branch before this line.
    return {c[1], c[2], c[0]};  // channels
}

// Only the mode is passed for each style, so this also pins the defaults written into style().
TEST(QmColourLooks, EveryColourStyleMatchesItsReference) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    for (const char* mode : {"sepia", "posterize", "threshold", "duotone", "tritone", "solarize", "thermal", "infrared",
                             "xray", "negative", "cross", "bleach", "rainbow", "splash", "tint", "channels"}) {
        SCOPED_TRACE(mode);
        bool drew = false;
        const auto got = draw_items(*rnd, pic, {item_of("colorStyle", {{"mode", S(mode)}})}, &drew);
        EXPECT_TRUE(drew);
        EXPECT_GE(psnr(got, per_pixel(pic, [&](const Rgb& c) { return style(mode, c); })), 40);
    }
    // Half strength lies half way between the picture and the look.
    const auto half = draw_items(*rnd, pic, {item_of("colorStyle", {{"mode", S("thermal")}, {"mix", 0.5}})});
    EXPECT_GE(psnr(half, per_pixel(pic, [](const Rgb& c) { return mix(c, style("thermal", c), 0.5); })), 40);
}

TEST(QmColourLooks, AdjustmentsApplyEveryStepInTurn) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    // The reference below repeats these numbers by hand; a value changed here has to be changed
    // there too.
    const Values values{{"exposure", 0.3}, {"brightness", 0.04}, {"contrast", 1.2},    {"saturation", 0.7},
                        {"vibrance", 0.4}, {"hue", 40.0},        {"temperature", 0.3}, {"tint", -0.2},
                        {"gamma", 1.3},    {"fade", 0.1}};
    const auto got = draw_items(*rnd, pic, {item_of("adjust", values)});
    const auto want = per_pixel(pic, [](Rgb c) {
        // Exposure counts in stops, a gain of 2^0.3 or about 1.231, and contrast turns about 0.5.
        // An input of 0.5 becomes about 0.656 after brightness and 0.687 after contrast.
        for (auto& v : c) v = (v * std::pow(2.0, 0.3) + 0.04 - 0.5) * 1.2 + 0.5;
        // With temperature 0.3 and tint -0.2, red moves by +0.033, green by -0.014 and blue by
        // -0.021.
        c[0] += 0.09 * 0.3 - 0.03 * -0.2, c[1] += 0.07 * -0.2, c[2] += -0.09 * 0.3 - 0.03 * -0.2;
        c = mix(grey(luma(c)), c, 0.7);
        const double s = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        // Vibrance lifts dull colours more than strong ones: a channel spread of 0.25 gives a gain
        // of 1.3, a spread of 1 leaves the colour alone.
        c = mix(grey(luma(c)), c, 1 + 0.4 * (1 - std::clamp(s, 0.0, 1.0)));
        // The steps before can push channels outside 0 to 1, so they are clamped before the hue is
        // taken.
        Rgb h = rgb_to_hsv(clamp01(c));
        h[0] = fract(h[0] + 40.0 / 360);
        c = hsv_to_rgb(h);
        // The max keeps a negative base out of pow, which would give NaN. Fade lifts black to 0.1
        // and leaves white at 1.
        for (auto& v : c) v = 0.1 + std::pow(std::max(v, 0.0), 1 / 1.3) * 0.9;
        return c;
    });
    EXPECT_GE(psnr(got, want), 40);
}

// The programs' blend of a top colour over a picture colour, by the blend's number.
Rgb blend(const Rgb& b, const Rgb& t, int mode) {
    Rgb o{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = b[i], y = t[i];
        switch (mode) {
            case 1:
                o[i] = 1 - (1 - x) * (1 - y);
                break;
            case 2:
                o[i] = x * y;
                break;
            case 3:
                // Overlay picks its half by the picture colour x, while soft light in case 7 picks
                // by the top colour y.
                o[i] = x < 0.5 ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y);
                break;
            case 4:
                o[i] = std::min(x + y, 1.0);
                break;
            case 5:
                o[i] = std::max(x, y);
                break;
            case 6:
                o[i] = std::min(x, y);
                break;
            case 7:
                // Both halves give x at y = 0.5, so the blend has no step there.
                o[i] = y < 0.5 ? 2 * x * y + x * x * (1 - 2 * y)
                               : std::sqrt(std::max(x, 0.0)) * (2 * y - 1) + 2 * x * (1 - y);
                break;
            case 8:
                o[i] = std::abs(x - y);
                break;
            case 9:
                // The 0.001 floor avoids dividing by zero when the top channel is 1.
                o[i] = std::min(x / std::max(1 - y, 0.001), 1.0);
                break;
            default:
                o[i] = y;
        }
    }
    return o;
}

TEST(QmColourLooks, FillsBlendAndShadeAcrossTheFrame) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const double aspect = double(QW) / QH;
    const Rgb top{0.9, 0.45, 0.2}, second{0.1, 0.3, 0.8};
    // A point of the frame as the programs see it: centred, in frame heights, y up.
    const auto place = [&](int x, int y) {
        // The halves added to x and y take the pixel's centre. The frame's edges lie at ±aspect/2
        // and ±0.5, which is why later lines divide by those to get 1 at an edge.
        return std::array<double, 2>{((x + 0.5) / QW - 0.5) * aspect, 0.5 - (y + 0.5) / QH};
    };
    const auto at = [](auto texel, int x, int y) { return Rgb{texel(x, y, 0), texel(x, y, 1), texel(x, y, 2)}; };
    // The order has to follow the case numbers in blend(): the loop index picks both the name sent
    // to the program and the reference formula.
    const char* blends[] = {"normal",  "screen", "multiply",   "overlay",    "add",
                            "lighten", "darken", "soft-light", "difference", "dodge"};
    for (int b = 0; b < 10; ++b) {
        SCOPED_TRACE(blends[b]);
        const auto got = draw_items(*rnd, pic,
                                    {item_of("fill", {{"color1", std::vector<double>{top[0], top[1], top[2]}},
                                                      {"blend", S(blends[b])},
                                                      {"opacity", 0.8}})});
        EXPECT_GE(psnr(got, per_pixel(pic, [&](const Rgb& c) { return mix(c, blend(c, top, b), 0.8); })), 40);
    }
    // The lambdas hold the colours and helpers of this test by reference, so a Gradient must not
    // outlive it.
    struct Gradient {
        const char* fill;
        std::function<Rgb(double, double)> colour;  // at a point
        // The fill's weight over the picture: 0 leaves the picture, 1 hides it.
        std::function<double(double, double)> cover;
    };
    const double angle = 30 * std::numbers::pi / 180, dx = std::cos(angle), dy = std::sin(angle);
    // The frame's extent along the gradient direction. Dividing by it makes along() run from 0 at
    // one corner to 1 at the opposite one, here (aspect/2, 0.5).
    const double span = std::abs(dx) * aspect + std::abs(dy);
    const auto along = [&](double px, double py) { return (px * dx + py * dy) / span + 0.5; };
    const Gradient gradients[] = {
        {"linear", [&](double px, double py) { return mix(second, top, std::clamp(fract(along(px, py)), 0.0, 1.0)); },
         [](double, double) { return 1.0; }},
        {"radial",
         [&](double px, double py) {
             // Starts from the first colour at the centre, whereas linear starts from the second.
             // The second colour is complete at about 1.07 half-frames out, so only towards the
             // corners.
             return mix(top, second, smooth(0, 0.75, 0.7 * std::hypot(px / (aspect / 2), py / 0.5)));
         },
         [](double, double) { return 1.0; }},
        {"rainbow",
         [&](double px, double py) {
             return hsv_to_rgb({fract(0.9 * along(px, py)), 0.75, 1});
         },
         [](double, double) { return 1.0; }},
        {"edges", [&](double, double) { return top; },
         [&](double px, double py) {
             // The larger of the two distances gives rectangular bands: nothing up to 0.55 of the
             // way out, full cover at the border.
             return smooth(0.55, 1, std::max(std::abs(px) / (aspect / 2), std::abs(py) / 0.5));
         }},
    };
    for (const auto& g : gradients) {
        SCOPED_TRACE(g.fill);
        // No opacity is passed, so the reference expects the fill at full strength by default.
        // Rainbow and edges also receive the second colour, though their references ignore it.
        const auto got = draw_items(*rnd, pic,
                                    {item_of("fill", {{"fill", S(g.fill)},
                                                      {"color1", std::vector<double>{top[0], top[1], top[2]}},
                                                      {"color2", std::vector<double>{second[0], second[1], second[2]}},
                                                      {"angle", 30.0}})});
        const auto want = per_xy(pic, [&](auto texel, int x, int y) {
            const auto [px, py] = place(x, y);
            return mix(at(texel, x, y), g.colour(px, py), std::clamp(g.cover(px, py), 0.0, 1.0));
        });
        EXPECT_GE(psnr(got, want), 40);
    }
    // A vignette off centre, coloured: a superellipse distance between a rounded rectangle and an ellipse.
    const Rgb rim{0.2, 0, 0.3};
    const auto got = draw_items(*rnd, pic,
                                {item_of("vignette", {{"amount", 0.8},
                                                      {"size", 0.5},
                                                      {"softness", 0.4},
                                                      {"roundness", 0.3},
                                                      {"cx", 0.1},
                                                      {"cy", -0.05},
                                                      {"color", std::vector<double>{rim[0], rim[1], rim[2]}}})});
    const auto want = per_xy(pic, [&](auto texel, int x, int y) {
        const auto [px, py] = place(x, y);
        // The centre is subtracted, so cy = -0.05 turns into + 0.05; with y up, it lies below the
        // middle.
        const double qx = std::abs(px - 0.1) / (aspect / 2), qy = std::abs(py + 0.05) / 0.5;
        // Roundness moves the exponent from 6, nearly a rectangle, to 2, an ellipse; 0.3 gives
        // 4.8.
        const double n = 6 + (2 - 6) * 0.3, d = std::pow(std::pow(qx, n) + std::pow(qy, n), 1 / n);
        // The rim fades in from size 0.5 to size plus softness, 0.9. The amount caps it at 0.8, so
        // a fifth of the picture remains even in the corners.
        return mix(at(texel, x, y), rim, std::clamp(smooth(0.5, 0.9, d) * 0.8, 0.0, 1.0));
    });
    EXPECT_GE(psnr(got, want), 40);
}

}  // namespace colour_looks
}  // namespace
}  // namespace kavro_render::gpu
