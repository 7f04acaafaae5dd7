// Engine programs that move the picture, on the software device against CPU references of the same small picture:
// the warps (also those driven by seeded noise), mirrors, splits, RGB splits and pixel cells.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/qm_references.h"
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {
namespace distort_modes {

using namespace qm_testing;

// One row of settings for the warp program. The edge number plays two parts: it picks the name
// sent to the engine from the test's edges list, and it goes to sample_edge as the rule itself, so
// both must count in the same order.
struct Warp {
    const char* mode;
    double strength, radius, cx, cy, frequency, angle_deg;
    int edge;
};

// Works backwards: for a point of the output it finds the point of the picture to read, in centred
// coordinates. A factor below 1 therefore enlarges and one above 1 shrinks. A mode that matches no
// branch returns the picture unmoved.
Rgb warp_reference(const Texel& texel, V2 uv, const Warp& w) {
    V2 p = to_aspect(uv);
    const V2 c{w.cx, w.cy};
    const V2 d{p[0] - c[0], p[1] - c[1]};
    const double r = len(d), s = w.strength, a = w.angle_deg * PI / 180;
    double rim = 0;
    const std::string_view m = w.mode;
    if (m == "wave") {
        const V2 dir{std::cos(a), std::sin(a)};
        // The wave runs along dir but pushes at right angles to it. At 30 degrees dir is (0.866,
        // 0.5), so the shift is (-0.5 k, 0.866 k), with k at most 0.03 at strength 1.
        const double k = std::sin(2 * PI * ((p[0] * dir[0] + p[1] * dir[1]) * w.frequency)) * 0.03 * s;
        p = {p[0] - dir[1] * k, p[1] + dir[0] * k};
    } else if (m == "ripple") {
        // The push is along the radius and fades with distance. The floor of 0.05 keeps a tiny
        // radius from blowing up the exponent, and the floor under r makes the shift zero at the
        // very centre instead of 0 / 0.
        const double k = std::sin(2 * PI * (r * w.frequency)) * 0.018 * s * std::exp(-r / std::max(0.05, w.radius));
        p = {p[0] + k * d[0] / std::max(r, 0.0001), p[1] + k * d[1] / std::max(r, 0.0001)};
    } else if (m == "swirl") {
        // k falls from 1 at the centre to 0 at the radius, so the turn dies out smoothly there.
        // Strength 0.8 turns the centre by 0.8 * 3 = 2.4 radians.
        const double k = 1 - smooth(0, w.radius, r);
        const V2 q = rot(d, s * k * k * 3);
        p = {c[0] + q[0], c[1] + q[1]};
    } else if (m == "bulge") {
        // At the centre strength 0.6 gives f = 0.4, which reads closer in and enlarges 2.5 times;
        // -0.6 gives 1.6 and pinches. From the radius outwards k is 1 and f is 1, so nothing
        // moves.
        const double k = std::clamp(r / w.radius, 0.0, 1.0), f = 1 - s * (1 - k) * (1 - k);
        p = {c[0] + d[0] * f, c[1] + d[1] * f};
    } else if (m == "lens") {
        // Holding k at -0.85 or more keeps 1 + k away from zero; the case with strength -2 lands
        // on this limit. With the lens in the middle, rn is about 1 at the corners, where f is
        // then 1 and the picture stays put.
        const double k = std::max(s, -0.85), rn = std::hypot(d[0] / (0.5 * ASPECT), d[1] / 0.5) / 1.41421;
        const double f = (1 + k * rn * rn) / (1 + k);
        p = {c[0] + d[0] * f, c[1] + d[1] * f};
    } else if (m == "bend") {
        // x runs from -1 to 1 across the frame. Taking off 0.33, about the mean of x * x, balances
        // the bend: at strength 1 the middle shifts by -0.059 and the sides by 0.121.
        const double x = p[0] / (ASPECT / 2);
        p[1] += 0.18 * s * (x * x - 0.33);
    } else if (m == "magnifier") {
        // The reading jumps at the radius, from half the distance inside (strength 1) to the full
        // distance outside. The rim drawn below lies over that jump, strongest on the circle and
        // gone 0.012 away from it.
        if (r < w.radius) p = {c[0] + d[0] / (1 + s), c[1] + d[1] / (1 + s)};
        rim = smooth(0.012, 0, std::abs(r - w.radius));
    } else if (m == "keystone") {
        // With y counted upwards, strength 0.5 reads 1.2 times as wide at the top and 0.8 times at
        // the bottom, so the picture narrows towards the top and the edge rule fills its sides.
        p[0] *= 1 + 0.8 * s * p[1];
    }
    // Outside the magnifier rim is still 0, which leaves the sampled colour unmixed.
    return mix(sample_edge(texel, from_aspect(p), w.edge), {0.92, 0.92, 0.92}, 0.85 * rim);
}

TEST(QmModes, WarpsMoveThePictureAsTheirFormulasSay) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    // The order is the numbering that Warp::edge and sample_edge share; moving a name here would
    // set the engine and the reference to different rules.
    const char* edges[] = {"clamp", "mirror", "black", "repeat"};
    // The rows use all four edge rules between them, and take in a negative bulge and a lens
    // strength below the limit in warp_reference.
    const Warp warps[] = {{"wave", 1, 0.45, 0, 0, 3, 30, 1},          {"ripple", 1, 0.4, 0.1, 0, 6, 0, 0},
                          {"swirl", 0.8, 0.4, -0.1, 0.05, 6, 0, 1},   {"bulge", 0.6, 0.4, 0.2, 0, 6, 0, 0},
                          {"bulge", -0.6, 0.4, 0, 0, 6, 0, 1},        {"lens", 0.5, 0.45, 0, 0, 6, 0, 0},
                          {"lens", -2, 0.45, 0, 0, 6, 0, 2},          {"bend", 1, 0.45, 0, 0, 6, 0, 1},
                          {"magnifier", 1, 0.25, 0.1, 0.05, 6, 0, 0}, {"keystone", 0.5, 0.45, 0, 0, 6, 0, 3}};
    std::vector<Case> cases;
    for (const auto& w : warps) {
        // Speed is 0 because warp_reference has no term for time. The lambda holds w by reference,
        // which is sound as warps outlives the cases.
        cases.push_back({w.mode,
                         item_of("warp", {{"mode", S(w.mode)},
                                          {"strength", w.strength},
                                          {"radius", w.radius},
                                          {"cx", w.cx},
                                          {"cy", w.cy},
                                          {"frequency", w.frequency},
                                          {"angle", w.angle_deg},
                                          {"speed", 0.0},
                                          {"edge", S(edges[w.edge])}}),
                         at_uv(pic, [&](const Texel& texel, V2 uv) { return warp_reference(texel, uv, w); }), 35});
    }
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, MirrorsAndSplitsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // Six mirrored wedges about the centre, turned by 20 degrees, read with the mirror edge rule.
    cases.push_back({"kaleidoscope",
                     item_of("mirror", {{"mode", S("kaleido")}, {"segments", 6.0}, {"rotation", 20.0}, {"zoom", 1.2}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               // Folding the angle makes the wedges: after the turn, 10 and 50
                               // degrees both end at 20, one on either side of the wedge's middle
                               // at 30. glsl_mod must give a result from 0 up for the negative
                               // angles of atan2 too. The turn is not undone, so the wedge read
                               // lies along the x axis.
                               const V2 p = rot(to_aspect(uv), 20 * PI / 180);
                               const double seg = 2 * PI / 6;
                               const double a = std::abs(glsl_mod(std::atan2(p[1], p[0]), seg) - seg / 2);
                               const double l = len(p) / 1.2;
                               return sample_edge(texel, from_aspect({std::cos(a) * l, std::sin(a) * l}), 1);
                           }),
                     35});
    // Three strips, each showing the middle strip of the picture, with black gaps between them.
    for (const auto& [axis, index] : {std::pair{"horizontal", 0}, {"vertical", 1}}) {
        // index picks the coordinate that is cut, 0 for x and 1 for y. It is captured by an
        // initialiser because C++17 lambdas can't capture a structured binding by name.
        cases.push_back({axis,
                         item_of("mirror", {{"mode", S("split")}, {"count", 3.0}, {"gap", 0.02}, {"axis", S(axis)}}),
                         at_uv(pic,
                               [index = index](const Texel& texel, V2 uv) {
                                   // The limit 0.06 is the gap of 0.02 measured in strips, 0.02 *
                                   // 3, and it applies on both sides of a cut, so the black
                                   // between two strips is 0.04 of the frame.
                                   const double local = fract(uv[std::size_t(index)] * 3);
                                   if (std::min(local, 1 - local) < 0.06) return Rgb{0, 0, 0};
                                   V2 q = uv;
                                   // local from 0 to 1 maps to 1/3 to 2/3 of the picture, so the
                                   // middle strip is repeated at its own size, not squeezed.
                                   q[std::size_t(index)] = 0.5 + (local - 0.5) / 3;
                                   return sample_edge(texel, q, 1);
                               }),
                         35});
    }
    // Frames within frames, each darker, with a light frame line.
    cases.push_back(
        {"infinite", item_of("mirror", {{"mode", S("infinite")}, {"zoom", 0.7}}),
         at_uv(pic,
               [](const Texel& texel, V2 uv) {
                   const V2 p = to_aspect(uv);
                   // m is 1 on the frame's border and shrinks towards the centre in rectangles.
                   // For m = 0.6 the level is floor(1.43) = 1, so k = 0.7 and the point reads as
                   // 0.857 of the way out. The floor under m avoids log(0), and past level 7 the
                   // picture just goes on inwards.
                   const double m = std::max(std::abs(p[0]) / (ASPECT / 2), std::abs(p[1]) / 0.5);
                   const double level = std::clamp(std::floor(std::log(std::max(m, 0.0001)) / std::log(0.7)), 0.0, 7.0);
                   const double k = std::pow(0.7, level);
                   const V2 pp{p[0] / k, p[1] / k};
                   const double f = smooth(0.985, 1, std::max(std::abs(pp[0]) / (ASPECT / 2), std::abs(pp[1]) / 0.5));
                   const Rgb c = sample(texel, from_aspect(pp));
                   // Dimming comes before the frame line is mixed in, so the lines keep the same
                   // brightness at all depths while the picture loses 6 % a level.
                   const Rgb dim{c[0] * (1 - 0.06 * level), c[1] * (1 - 0.06 * level), c[2] * (1 - 0.06 * level)};
                   return mix(dim, {0.95, 0.95, 0.95}, 0.8 * f);
               }),
         35});
    // Still water below a line a tenth above the middle: the picture above it, mirrored, darker and bluer.
    cases.push_back({"reflection", item_of("mirror", {{"mode", S("reflection")}, {"offset", 0.1}, {"strength", 0.0}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               const double m = 0.6;
                               if (uv[1] >= m) return sample_edge(texel, uv, 1);
                               // Brightness falls from 1 at the water line to 0.55 half a frame
                               // below it; red and green are cut further on the return, which
                               // gives the blue cast.
                               const double dd = m - uv[1], k = 1 + (0.55 - 1) * smooth(0, 0.5, dd);
                               // Depths are stretched by 1.1: 0.2 below the line reads 0.22 above
                               // it, at 0.82. From a depth of about 0.36 the reading passes the
                               // picture's top, where sample, not sample_edge, decides the colour.
                               const Rgb c = sample(texel, {uv[0], m + 1.1 * dd});
                               return Rgb{c[0] * k * 0.85, c[1] * k * 0.92, c[2] * k};
                           }),
                     35});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, RgbSplitsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // RGB splits: red and blue read apart along a direction, from the centre, by zoom, or spread over a spectrum.
    const double amount = 0.03, phi = 30 * PI / 180;
    // The amount is in frame heights, so the x part is divided by the aspect to become a share of
    // the width. Without that the split would lean away from 30 degrees.
    const V2 off{std::cos(phi) / ASPECT * amount, std::sin(phi) * amount};
    // Green stays at the point itself; the callers choose where red and blue are read.
    const auto split = [](const Texel& texel, V2 uv, V2 red, V2 blue) {
        return Rgb{sample(texel, red)[0], sample(texel, uv)[1], sample(texel, blue)[2]};
    };
    cases.push_back(
        {"linear split", item_of("chroma", {{"mode", S("linear")}, {"amount", amount}, {"angle", 30.0}}),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   return split(texel, uv, {uv[0] + off[0], uv[1] + off[1]}, {uv[0] - off[0], uv[1] - off[1]});
               }),
         38});
    cases.push_back({"radial split", item_of("chroma", {{"mode", S("radial")}, {"amount", amount}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // The offset is the distance from the centre times k, which grows
                               // with that distance as well, so the split rises with its square:
                               // none at the centre, and 0.045 at the middle of the top edge (0.5
                               // * 0.09).
                               const double k = len(to_aspect(uv)) * 6 * amount;
                               const V2 o{(uv[0] - 0.5) * k, (uv[1] - 0.5) * k};
                               return split(texel, uv, {uv[0] + o[0], uv[1] + o[1]}, {uv[0] - o[0], uv[1] - o[1]});
                           }),
                     38});
    cases.push_back({"zoom split", item_of("chroma", {{"mode", S("zoom")}, {"amount", amount}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 dd{uv[0] - 0.5, uv[1] - 0.5};
                               // Here the split grows evenly with distance: red is read at 0.94 of
                               // the way out and so appears enlarged, blue at 1.06 and so appears
                               // shrunk.
                               return split(texel, uv, {0.5 + dd[0] * (1 - 2 * amount), 0.5 + dd[1] * (1 - 2 * amount)},
                                            {0.5 + dd[0] * (1 + 2 * amount), 0.5 + dd[1] * (1 + 2 * amount)});
                           }),
                     38});
    cases.push_back({"spectrum", item_of("chroma", {{"mode", S("spectrum")}, {"amount", amount}, {"angle", 30.0}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // Nine readings run from -off to +off. Red gathers at the start and
                               // blue at the end, the opposite way round from the linear split.
                               Rgb sum{}, weights{};
                               for (int i = 0; i <= 8; ++i) {
                                   const double f = i / 8.0, k = 2 * f - 1;
                                   const Rgb s = sample(texel, {uv[0] + off[0] * k, uv[1] + off[1] * k});
                                   for (std::size_t ch = 0; ch < 3; ++ch) {
                                       // The weights peak at f = 0, 0.5 and 1 for red, green and
                                       // blue. Red and blue lie at the ends and sum to 3.125 while
                                       // green sums to 5.25, so each channel must be divided by
                                       // its own sum to keep a flat colour unchanged.
                                       const double w = std::clamp(1.5 - 3 * std::abs(f - 0.5 * double(ch)), 0.0, 1.0);
                                       sum[ch] += s[ch] * w;
                                       weights[ch] += w;
                                   }
                               }
                               return Rgb{sum[0] / weights[0], sum[1] / weights[1], sum[2] / weights[2]};
                           }),
                     38});
    expect_cases(*rnd, pic, cases);
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, PixelCellsTakeTheColourAtTheirCentreAndTheirShape) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const char* shapes[] = {"square", "circle", "diamond", "brick"};
    const double size = 0.2, gap = 0.1;
    std::vector<Case> cases;
    // The number stands for the shape in the reference below, so the order of the names matters: 1
    // is the circle, 2 the diamond and 3 the brick, twice as wide as high.
    for (int shape = 0; shape < 4; ++shape) {
        cases.push_back(
            {shapes[shape], item_of("pixelate", {{"size", size}, {"shape", S(shapes[shape])}, {"gap", gap}}),
             at_uv(pic,
                   [&, shape](const Texel& texel, V2 uv) {
                       const V2 p = to_aspect(uv);
                       const V2 cell{shape == 3 ? 2 * size : size, size};
                       V2 g{p[0] / cell[0], p[1] / cell[1]};
                       // Odd rows of bricks move by half a brick. Rows below the centre have
                       // negative numbers, and glsl_mod still gives 1 for row -1, where C++'s own
                       // remainder would give -1.
                       const double shift = shape == 3 ? 0.5 * glsl_mod(std::floor(g[1]), 2) : 0;
                       g[0] += shift;
                       // The shift must come off again to find the centre in the picture. In a
                       // shifted row, x = 0.3 gives g = 0.75 + 0.5 = 1.25, and the centre is (1 +
                       // 0.5 - 0.5) * 0.4 = 0.4.
                       const V2 centre{(std::floor(g[0]) + 0.5 - shift) * cell[0], (std::floor(g[1]) + 0.5) * cell[1]};
                       const Rgb c = sample(texel, from_aspect(centre));
                       // Half the cell less its gap, 0.45 here, measured in cells. The masks reach
                       // 0 at this distance and soften inwards, so the gaps are black.
                       const double hs = 0.5 * (1 - gap);
                       const V2 local{fract(g[0]) - 0.5, fract(g[1]) - 0.5};
                       double mask = 1;
                       if (shape == 1)
                           mask = 1 - smooth(hs - 0.06, hs, len(local));
                       else if (shape == 2)
                           mask = 1 - smooth(hs - 0.06, hs, std::abs(local[0]) + std::abs(local[1]));
                       else
                           mask = (1 - smooth(hs - 0.03, hs, std::abs(local[0]))) *
                                  (1 - smooth(hs - 0.03, hs, std::abs(local[1])));
                       return Rgb{c[0] * mask, c[1] * mask, c[2] * mask};
                   }),
             35});
    }
    expect_cases(*rnd, pic, cases);
    // Colour levels: each channel of a cell's colour falls to one of three levels.
    const auto flat = testing::picture(9, QW, QH, [](std::uint32_t, std::uint32_t) {
        return std::array<std::uint8_t, 4>{77, 153, 230, 255};
    });
    const auto got = draw_items(*rnd, flat, {item_of("pixelate", {{"size", size}, {"levels", 3.0}})});
    // With three levels 77, 153 and 230 give floor(0.91), floor(1.8) and floor(2.71), halved to 0,
    // 0.5 and 1. Rounding to the nearest level would lift the first to 0.5, so the colour tells
    // the two apart.
    EXPECT_GE(psnr(got, per_pixel(flat, [](auto) { return Rgb{0, 0.5, 1}; })), 45);
}
TEST(QmModes, NoiseDrivenWarpsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Warps at speed 0.5 (their phase is 0.25), frequency 6, read with the mirror edge rule.
    const double phase = 0.25, F = 6, s = 1;
    // Adds a case for a mode from a function that moves one centred point. move is copied into the
    // inner lambda because the parameter ends with this call.
    const auto warp = [&](const char* mode, std::function<V2(V2)> move) {
        cases.push_back({mode,
                         item_of("warp", {{"mode", S(mode)},
                                          {"strength", s},
                                          {"radius", 0.45},
                                          {"frequency", F},
                                          {"speed", 0.5},
                                          {"edge", S("mirror")}}),
                         at_uv(pic, [move](const Texel& texel,
                                           V2 uv) { return sample_edge(texel, from_aspect(move(to_aspect(uv))), 1); }),
                         35});
    };
    warp("heat", [&](V2 p) {
        const double rise = 2 * phase;
        p[0] += (n.noise({p[0] * F, 0.6 * p[1] * F - rise}) - 0.5) * 0.02 * s;
        // p[0] has already been shifted by the line above, and this reading uses the shifted
        // value, so the order of the two lines is part of the formula.
        p[1] += (n.noise({0.7 * p[0] * F + 9, p[1] * F - rise}) - 0.5) * 0.012 * s;
        return p;
    });
    warp("liquid", [&](V2 p) {
        // Both offsets are worked out from the unmoved p before either is applied, unlike in the
        // heat warp.
        const V2 q{n.fbm3(add2(mul2(p, 0.35 * F), {0.3 * phase, 0})) - 0.5,
                   n.fbm3(add2(mul2(p, 0.35 * F), {7.3, -0.3 * phase})) - 0.5};
        return add2(p, mul2(q, 0.12 * s));
    });
    warp("melt", [&](V2 p) {
        // The noise varies with x alone, so whole columns slide together. Squaring col below makes
        // a few run far: 0.22 for col = 1 but 0.07 for 0.5, before the swing in time.
        const double col = 0.7 * n.noise({p[0] * F, 3}) + 0.3 * n.noise({3.1 * p[0] * F, 9});
        const double drip = s * (0.02 + 0.2 * col * col) * (0.6 + 0.4 * std::sin(phase + 6 * col));
        // Reading from higher up makes the picture hang down. The factor grows from 0.6 at the top
        // edge to 1.4 at the bottom.
        p[1] += drip * (0.6 + 0.8 * (0.5 - p[1]));
        return p;
    });
    warp("jelly", [&](V2 p) {
        // The wobble is full at the centre and gone from 0.75 frame heights out, where 0.6 *
        // len(p) reaches 0.45.
        const double fall = 1 - smooth(0, 0.45, 0.6 * len(p));
        return add2(p, mul2({std::sin(p[1] * F + 2 * PI * phase), std::sin(0.8 * p[0] * F + 2.6 * PI * phase)},
                            0.02 * s * fall));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, FragmentsShiftAndTurnTheirShards) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Voronoi shards of four cells a frame height whose sites wander with the clock (0.5 s), each moved and turned.
    cases.push_back({"fragment", item_of("mirror", {{"mode", S("fragment")}, {"strength", 1.0}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv), g = mul2(p, 4), cell{std::floor(g[0]), std::floor(g[1])};
                               V2 id = cell;
                               double best = 1e9;
                               // A site lies 0.1 to 0.9 of the way across its own cell, so the
                               // nearest one may belong to a neighbour; that is why the cells
                               // around are searched too.
                               for (int j = -1; j <= 1; ++j) {
                                   for (int i = -1; i <= 1; ++i) {
                                       const V2 c{cell[0] + i, cell[1] + j}, r = n.rand2(c);
                                       const V2 site{c[0] + 0.5 + 0.4 * std::sin(0.3 + 6.28 * r[0]),
                                                     c[1] + 0.5 + 0.4 * std::sin(0.3 + 6.28 * r[1])};
                                       const double dist = len({g[0] - site[0], g[1] - site[1]});
                                       // The winning cell's number is kept, not its site: it seeds
                                       // the shard's shift, turn and brightness, so all points of
                                       // a shard move as one piece.
                                       if (dist < best) best = dist, id = c;
                                   }
                               }
                               const V2 r = n.rand2(id), off{(r[0] - 0.5) * 0.12, (r[1] - 0.5) * 0.12};
                               const double turn = (n.rand(add2(id, {3, 3})) - 0.5) * 0.25;
                               // rot turns p about the middle of the frame, not about the shard's
                               // site, so the same turn carries outer shards further. The shift is
                               // added after the turn.
                               return scaled(sample_edge(texel, from_aspect(add2(rot(p, turn), off)), 1),
                                             0.9 + 0.2 * n.rand(add2(id, {9, 9})));
                           }),
                     35});
    expect_cases(*rnd, pic, cases);
}

}  // namespace distort_modes
}  // namespace
}  // namespace kavro_render::gpu
