// Engine program modes on the software device against CPU references of the same small picture: the warps,
// mirrors, splits and pixel shapes that move the picture, and the lights, print screens and graphics drawn from the
// picture's place alone (the modes built on seeded noise are held by the families' own tests).

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "gpu/qm_support.h"
#include "gpu/support.h"
#include "kavro_qm/effects/types.h"

namespace kavro_render::gpu {
namespace {
namespace modes {

using namespace qm_testing;
using Rgb = std::array<double, 3>;
using V2 = std::array<double, 2>;
using S = std::string;
using Texel = std::function<double(int, int, int)>;

constexpr double PI = std::numbers::pi;
// The cast comes before the division, which keeps the fraction should both sizes be whole numbers.
constexpr double ASPECT = double(QW) / QH;

// Takes the sign of y, as the shading language's mod does, where std::fmod takes that of x: for
// -0.5 and 2 this gives 1.5, not -0.5. The mirror edge, the wedges and the brick rows all meet
// negative values and rely on it.
double glsl_mod(double x, double y) { return x - y * std::floor(x / y); }
// Turns counter-clockwise for a positive angle, as y points up in these coordinates. Undoing a
// turn takes the negated angle.
V2 rot(const V2& p, double a) {
    return {std::cos(a) * p[0] - std::sin(a) * p[1], std::sin(a) * p[0] + std::cos(a) * p[1]};
}
double len(const V2& p) { return std::hypot(p[0], p[1]); }

// The programs' coordinates of pixel (x, y) counted from the top: uv with v up, and the centred place in frame
// heights.
V2 uv_of(int x, int y) { return {(x + 0.5) / QW, 1 - (y + 0.5) / QH}; }
// One unit is the frame height in both directions, so len measures true distance and circles come
// out round. x runs from -ASPECT / 2 to ASPECT / 2 and y from -0.5 to 0.5.
V2 to_aspect(const V2& uv) { return {(uv[0] - 0.5) * ASPECT, uv[1] - 0.5}; }
// Exact inverse of to_aspect. A warp goes through both: it moves the place in heights and then
// reads the picture in uv.
V2 from_aspect(const V2& p) { return {p[0] / ASPECT + 0.5, p[1] + 0.5}; }

// The picture read at uv by the linear filter, coordinates clamped to the picture.
Rgb sample(const Texel& texel, V2 uv) {
    // Places outside the picture read its border, so a reference that samples beyond the edge gets
    // the edge colour stretched outward unless sample_edge handles the edge first.
    uv = {std::clamp(uv[0], 0.0, 1.0), std::clamp(uv[1], 0.0, 1.0)};
    // The half texel turns a uv place into texel positions counted at centres, and 1 - v turns the
    // upward axis into rows from the top. For pixel (0, 0), uv_of and this line together give
    // exactly (0, 0), so an unmoved pixel reads its own texel.
    return bilinear(texel, uv[0] * QW - 0.5, (1 - uv[1]) * QH - 0.5);
}

// The picture read with an edge rule: 0 clamp, 1 mirror, 2 black outside, 3 repeat.
Rgb sample_edge(const Texel& texel, V2 uv, int edge) {
    // Folds the coordinate back and forth with period 2: 1.2 becomes 0.8 and -0.3 becomes 0.3.
    if (edge == 1) {
        for (auto& v : uv) v = 1 - std::abs(1 - std::abs(glsl_mod(v, 2)));
    } else if (edge == 2) {
        // Strict comparisons, so a place exactly on the border still shows the picture.
        if (uv[0] < 0 || uv[0] > 1 || uv[1] < 0 || uv[1] > 1) return {0, 0, 0};
    } else if (edge == 3) {
        // Each coordinate keeps its fraction, so 1.25 reads 0.25. The filter still clamps
        // afterwards, so the two sides of the seam are not blended together.
        uv = {fract(uv[0]), fract(uv[1])};
    }
    return sample(texel, uv);
}

// A CPU reference worked out from each pixel's uv and the picture.
std::vector<std::uint8_t> at_uv(const Picture& pic, const std::function<Rgb(const Texel&, V2)>& f) {
    // Wraps the reader handed in by per_xy into the one Texel type, so references can be ordinary
    // functions. The image is complete on return; lambdas passed here may therefore capture locals
    // by reference.
    return per_xy(pic, [&](auto texel, int x, int y) { return f(Texel(texel), uv_of(x, y)); });
}

// One mode to check: the item for the device, the image it should give, and the lowest PSNR
// accepted against it. With a peak of 255, 40 dB is a root mean square error of about 2.6 codes,
// 35 dB about 4.5 and 28 dB about 10.
struct Case {
    // Kept as a bare pointer, so it has to name text that outlives the case; the tests pass string
    // literals or pointers to them.
    const char* name;
    ResolvedItem item;
    std::vector<std::uint8_t> want;
    double min_psnr;
};

// Checks each case three ways: the reference differs from the plain picture, the device's image is
// close to the reference, and something was drawn. The checks are EXPECTs, so one failing mode
// does not hide the next.
void expect_cases(Renderer& renderer, const Picture& pic, const std::vector<Case>& cases) {
    const auto unchanged = per_pixel(pic, [](auto c) { return c; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a mode with too weak a setting would prove nothing: its reference would
        // nearly equal the picture, and a program that did nothing would pass the closeness check.
        EXPECT_LT(psnr(c.want, unchanged), 40) << "the mode shows on the picture";
        bool drew = false;
        // draw_items has to set the flag itself, as it starts out false; the check below then
        // rejects an image that was returned without a draw.
        EXPECT_GE(psnr(draw_items(renderer, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
}

// A warp mode's move of the place p; `rim` and `extra` as the program adds them.
struct Warp {
    const char* mode;
    // The centre is in frame heights from the middle with y up, the radius is in heights and the
    // angle in degrees. Bulge divides by the radius, so that mode needs one above zero.
    double strength, radius, cx, cy, frequency, angle_deg;
    // Index into the test's list of edge names and also the number sample_edge branches on. The
    // two orders have to stay the same.
    int edge;
};

// Works out where pixel uv reads the picture from. Scaling the place toward the centre therefore
// enlarges the picture, and moving the place up moves the picture down. A mode without a branch
// would leave p alone, and expect_cases would then fail it as not showing.
Rgb warp_reference(const Texel& texel, V2 uv, const Warp& w) {
    V2 p = to_aspect(uv);
    const V2 c{w.cx, w.cy};
    const V2 d{p[0] - c[0], p[1] - c[1]};
    const double r = len(d), s = w.strength, a = w.angle_deg * PI / 180;
    double rim = 0;
    // A view makes the comparisons below compare the text; comparing the pointers would depend on
    // where the literals are stored.
    const std::string_view m = w.mode;
    if (m == "wave") {
        const V2 dir{std::cos(a), std::sin(a)};
        // The wave runs along dir and pushes at right angles to it, by 0.03 heights at strength 1.
        // The item's speed is 0, so no phase appears in the sine.
        const double k = std::sin(2 * PI * ((p[0] * dir[0] + p[1] * dir[1]) * w.frequency)) * 0.03 * s;
        p = {p[0] - dir[1] * k, p[1] + dir[0] * k};
    } else if (m == "ripple") {
        // Rings about the centre that weaken with distance. The floor of 0.05 keeps the decay
        // finite for a tiny radius.
        const double k = std::sin(2 * PI * (r * w.frequency)) * 0.018 * s * std::exp(-r / std::max(0.05, w.radius));
        // d over r is the outward direction. At the centre itself both are zero, and the floor of
        // 0.0001 gives no move instead of 0 / 0.
        p = {p[0] + k * d[0] / std::max(r, 0.0001), p[1] + k * d[1] / std::max(r, 0.0001)};
    } else if (m == "swirl") {
        const double k = 1 - smooth(0, w.radius, r);
        // The turn is strongest at the centre, 0.8 * 3 = 2.4 radians for the case below, and falls
        // to nothing at the radius, so the swirl joins the still picture without a seam.
        const V2 q = rot(d, s * k * k * 3);
        p = {c[0] + q[0], c[1] + q[1]};
    } else if (m == "bulge") {
        // At the centre the factor is 1 - s: strength 0.6 reads at 0.4 of the distance and
        // enlarges, -0.6 reads at 1.6 and shrinks. From the radius outward k is 1, the factor is 1
        // and the picture stays put.
        const double k = std::clamp(r / w.radius, 0.0, 1.0), f = 1 - s * (1 - k) * (1 - k);
        p = {c[0] + d[0] * f, c[1] + d[1] * f};
    } else if (m == "lens") {
        // The floor of -0.85 keeps 1 + k at 0.15 or more, so the division below cannot reach zero.
        // The case with strength -2 goes through it. rn is 1 in the frame's corners, where the
        // factor is 1 for each strength.
        const double k = std::max(s, -0.85), rn = std::hypot(d[0] / (0.5 * ASPECT), d[1] / 0.5) / 1.41421;
        // Example for the floored strength: at the centre the factor is 1 / 0.15, about 6.7, so
        // much of the frame reads from outside the picture and the edge rule shows.
        const double f = (1 + k * rn * rn) / (1 + k);
        p = {c[0] + d[0] * f, c[1] + d[1] * f};
    } else if (m == "bend") {
        const double x = p[0] / (ASPECT / 2);
        // x is -1 to 1 across the frame. Subtracting 0.33, nearly the mean of x squared, balances
        // the bend: at strength 1 the middle column moves by -0.059 and the sides by 0.121.
        p[1] += 0.18 * s * (x * x - 0.33);
    } else if (m == "magnifier") {
        // Inside the radius the place is drawn in by 1 + s, so strength 1 shows the picture at
        // twice its size. The step at the radius is sharp, and the light rim covers it.
        if (r < w.radius) p = {c[0] + d[0] / (1 + s), c[1] + d[1] / (1 + s)};
        rim = smooth(0.012, 0, std::abs(r - w.radius));
    } else if (m == "keystone") {
        // The width scale changes with height: at strength 0.5 the top row reads 1.2 times as wide
        // and the bottom row 0.8 times.
        p[0] *= 1 + 0.8 * s * p[1];
    }
    // The edge rule sees the moved place, not the pixel's own. The rim is 0 except in the
    // magnifier, so the mix leaves the other modes as they were read.
    return mix(sample_edge(texel, from_aspect(p), w.edge), {0.92, 0.92, 0.92}, 0.85 * rim);
}

TEST(QmModes, WarpsMoveThePictureAsTheirFormulasSay) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    // Same order as the numbers in sample_edge; the setups below use each of the four at least
    // once.
    const char* edges[] = {"clamp", "mirror", "black", "repeat"};
    // Bulge appears with both signs, as does lens, and the lens of -2 lies past the limit in its
    // formula. Fields follow the order of Warp: strength, radius, centre, frequency, angle, edge.
    const Warp warps[] = {{"wave", 1, 0.45, 0, 0, 3, 30, 1},          {"ripple", 1, 0.4, 0.1, 0, 6, 0, 0},
                          {"swirl", 0.8, 0.4, -0.1, 0.05, 6, 0, 1},   {"bulge", 0.6, 0.4, 0.2, 0, 6, 0, 0},
                          {"bulge", -0.6, 0.4, 0, 0, 6, 0, 1},        {"lens", 0.5, 0.45, 0, 0, 6, 0, 0},
                          {"lens", -2, 0.45, 0, 0, 6, 0, 2},          {"bend", 1, 0.45, 0, 0, 6, 0, 1},
                          {"magnifier", 1, 0.25, 0.1, 0.05, 6, 0, 0}, {"keystone", 0.5, 0.45, 0, 0, 6, 0, 3}};
    std::vector<Case> cases;
    for (const auto& w : warps) {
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

TEST(QmModes, MirrorsSplitsAndShiftsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // Six mirrored wedges about the centre, turned by 20 degrees, read with the mirror edge rule.
    cases.push_back({"kaleidoscope",
                     item_of("mirror", {{"mode", S("kaleido")}, {"segments", 6.0}, {"rotation", 20.0}, {"zoom", 1.2}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               const V2 p = rot(to_aspect(uv), 20 * PI / 180);
                               const double seg = 2 * PI / 6;
                               // Folds each angle into half a wedge. With wedges of 60 degrees, 70
                               // becomes 10 and then |10 - 30| = 20, and 50 becomes |50 - 30| = 20
                               // too, so neighbours mirror each other. atan2 gives negative
                               // angles, which need glsl_mod.
                               const double a = std::abs(glsl_mod(std::atan2(p[1], p[0]), seg) - seg / 2);
                               // A zoom of 1.2 shortens the distance that is read, which enlarges
                               // the picture.
                               const double l = len(p) / 1.2;
                               return sample_edge(texel, from_aspect({std::cos(a) * l, std::sin(a) * l}), 1);
                           }),
                     35});
    // Three strips, each showing the middle strip of the picture, with black gaps between them.
    for (const auto& [axis, index] : {std::pair{"horizontal", 0}, {"vertical", 1}}) {
        cases.push_back({axis,
                         item_of("mirror", {{"mode", S("split")}, {"count", 3.0}, {"gap", 0.02}, {"axis", S(axis)}}),
                         at_uv(pic,
                               [index = index](const Texel& texel, V2 uv) {
                                   // Place within the strip, 0 to 1. Index 0 cuts the frame along
                                   // u, so "horizontal" gives strips side by side, and index 1
                                   // stacks them.
                                   const double local = fract(uv[std::size_t(index)] * 3);
                                   // The gap of 0.02 is in parts of the frame and local in parts
                                   // of a strip, hence 0.02 * 3 = 0.06. Each strip gives up that
                                   // much on both sides, so two neighbours leave 0.04 of the frame
                                   // black between them.
                                   if (std::min(local, 1 - local) < 0.06) return Rgb{0, 0, 0};
                                   V2 q = uv;
                                   // Maps 0 to 1 onto the middle third, 1/3 to 2/3. The other
                                   // coordinate is left alone, so nothing is squeezed.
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
                   const double m = std::max(std::abs(p[0]) / (ASPECT / 2), std::abs(p[1]) / 0.5);
                   // Counts how many times the frame shrinks by 0.7 before it passes inside this
                   // pixel. m = 1 gives 0 and m = 0.5 gives 1.94, so level 1. The floor under m
                   // keeps the logarithm finite at the centre and the clamp ends the nesting at 7.
                   const double level = std::clamp(std::floor(std::log(std::max(m, 0.0001)) / std::log(0.7)), 0.0, 7.0);
                   const double k = std::pow(0.7, level);
                   // Scales the place back up to full size, so each nested frame shows the whole
                   // picture: at level 1 a place at 0.5 is read at 0.714.
                   const V2 pp{p[0] / k, p[1] / k};
                   // 1 at the very border of each nested frame and 0 from 1.5 percent inside it,
                   // which draws the light line.
                   const double f = smooth(0.985, 1, std::max(std::abs(pp[0]) / (ASPECT / 2), std::abs(pp[1]) / 0.5));
                   const Rgb c = sample(texel, from_aspect(pp));
                   const Rgb dim{c[0] * (1 - 0.06 * level), c[1] * (1 - 0.06 * level), c[2] * (1 - 0.06 * level)};
                   return mix(dim, {0.95, 0.95, 0.95}, 0.8 * f);
               }),
         35});
    // Still water below a line a tenth above the middle: the picture above it, mirrored, darker and bluer.
    cases.push_back({"reflection", item_of("mirror", {{"mode", S("reflection")}, {"offset", 0.1}, {"strength", 0.0}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               // The middle, 0.5, plus the item's offset of 0.1. The strength is
                               // 0, so the water has no ripples to add to the place.
                               const double m = 0.6;
                               if (uv[1] >= m) return sample_edge(texel, uv, 1);
                               // Darkens from 1 at the water line to 0.55 half a frame below it.
                               const double dd = m - uv[1], k = 1 + (0.55 - 1) * smooth(0, 0.5, dd);
                               // Reads as far above the line as the pixel is below, times 1.1.
                               // From 0.364 below the line on, this passes the picture's top and
                               // the sampler repeats the top edge.
                               const Rgb c = sample(texel, {uv[0], m + 1.1 * dd});
                               return Rgb{c[0] * k * 0.85, c[1] * k * 0.92, c[2] * k};
                           }),
                     35});
    // RGB splits: red and blue read apart along a direction, from the centre, by zoom, or spread over a spectrum.
    const double amount = 0.03, phi = 30 * PI / 180;
    // The amount is a length in frame heights, so the x part is divided by ASPECT; otherwise the
    // split would lean away from 30 degrees.
    const V2 off{std::cos(phi) / ASPECT * amount, std::sin(phi) * amount};
    // Green stays at the pixel, while red and blue come from two other places. The split modes
    // below differ just in how they choose those two.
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
                               // The shift is the distance from the centre times a factor that
                               // itself grows with that distance, so it rises with the square and
                               // is zero in the middle. At a distance of 0.5 the factor is 0.09.
                               const double k = len(to_aspect(uv)) * 6 * amount;
                               const V2 o{(uv[0] - 0.5) * k, (uv[1] - 0.5) * k};
                               return split(texel, uv, {uv[0] + o[0], uv[1] + o[1]}, {uv[0] - o[0], uv[1] - o[1]});
                           }),
                     38});
    cases.push_back({"zoom split", item_of("chroma", {{"mode", S("zoom")}, {"amount", amount}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // Red is read at 0.94 of the distance from the centre and blue at
                               // 1.06, so this split grows in step with the distance, slower at
                               // the edge than the radial one.
                               const V2 dd{uv[0] - 0.5, uv[1] - 0.5};
                               return split(texel, uv, {0.5 + dd[0] * (1 - 2 * amount), 0.5 + dd[1] * (1 - 2 * amount)},
                                            {0.5 + dd[0] * (1 + 2 * amount), 0.5 + dd[1] * (1 + 2 * amount)});
                           }),
                     38});
    cases.push_back({"spectrum", item_of("chroma", {{"mode", S("spectrum")}, {"amount", amount}, {"angle", 30.0}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               Rgb sum{}, weights{};
                               for (int i = 0; i <= 8; ++i) {
                                   const double f = i / 8.0, k = 2 * f - 1;
                                   const Rgb s = sample(texel, {uv[0] + off[0] * k, uv[1] + off[1] * k});
                                   for (std::size_t ch = 0; ch < 3; ++ch) {
                                       // Each channel has a flat-topped weight centred at f = 0,
                                       // 0.5 or 1 that reaches zero half the range away. Red
                                       // weighs the first taps 1, 1, 0.75, 0.375 and then 0.
                                       const double w = std::clamp(1.5 - 3 * std::abs(f - 0.5 * double(ch)), 0.0, 1.0);
                                       sum[ch] += s[ch] * w;
                                       weights[ch] += w;
                                   }
                               }
                               // The weight sums differ, 3.125 for red and blue but 5.25 for
                               // green, so each channel is divided by its own. A shared divisor
                               // would tint flat areas.
                               return Rgb{sum[0] / weights[0], sum[1] / weights[1], sum[2] / weights[2]};
                           }),
                     38});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, PixelCellsTakeTheColourAtTheirCentreAndTheirShape) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const char* shapes[] = {"square", "circle", "diamond", "brick"};
    const double size = 0.2, gap = 0.1;
    std::vector<Case> cases;
    for (int shape = 0; shape < 4; ++shape) {
        cases.push_back(
            {shapes[shape], item_of("pixelate", {{"size", size}, {"shape", S(shapes[shape])}, {"gap", gap}}),
             at_uv(pic,
                   [&, shape](const Texel& texel, V2 uv) {
                       const V2 p = to_aspect(uv);
                       // Bricks are twice as wide as high; the other shapes use square cells.
                       // Sizes are in frame heights, so cells stay square whatever the aspect.
                       const V2 cell{shape == 3 ? 2 * size : size, size};
                       V2 g{p[0] / cell[0], p[1] / cell[1]};
                       // Moves alternate rows by half a brick. Rows below the middle have negative
                       // numbers, and glsl_mod still yields 0 or 1 for them.
                       const double shift = shape == 3 ? 0.5 * glsl_mod(std::floor(g[1]), 2) : 0;
                       g[0] += shift;
                       // The shift is taken out again after the floor. It decides which brick a
                       // pixel belongs to, but the colour has to be read at the brick's real
                       // centre in the picture.
                       const V2 centre{(std::floor(g[0]) + 0.5 - shift) * cell[0], (std::floor(g[1]) + 0.5) * cell[1]};
                       const Rgb c = sample(texel, from_aspect(centre));
                       const double hs = 0.5 * (1 - gap);
                       const V2 local{fract(g[0]) - 0.5, fract(g[1]) - 0.5};
                       // Cover of the shape inside its cell, which the colour is multiplied by, so
                       // the gaps are black. With a gap of 0.1 the half size is 0.45, and a circle
                       // fades from 0.39 to 0.45 of a cell. Square and brick share the last
                       // branch.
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
        // Chosen to tell falling from rounding: 77 / 255 = 0.30 has to give 0 although 0.5 is
        // nearer. 0.6 gives 0.5 and 0.9 gives 1.
        return std::array<std::uint8_t, 4>{77, 153, 230, 255};
    });
    const auto got = draw_items(*rnd, flat, {item_of("pixelate", {{"size", size}, {"levels", 3.0}})});
    EXPECT_GE(psnr(got, per_pixel(flat, [](auto) { return Rgb{0, 0.5, 1}; })), 45);
}

// The light program's last steps: the light scaled by the intensity, the picture darkened, and the two screened.
Rgb screened(Rgb c, Rgb light, double dark, double intensity) {
    Rgb o{};
    for (std::size_t k = 0; k < 3; ++k) {
        // An intensity above 1 deepens the light but not the darkening, as the clamp holds it at
        // dark. The base so stays at zero or above while dark is at most 1.
        const double base = c[k] * (1 - dark * std::clamp(intensity, 0.0, 1.0));
        // Screening multiplies what is missing from white. The light is clamped first, so the
        // result lies between the base and 1: base 0.5 with light 0.5 at intensity 0.9 gives 1 -
        // 0.5 * 0.55 = 0.725.
        o[k] = 1 - (1 - base) * (1 - std::clamp(light[k] * intensity, 0.0, 1.0));
    }
    return o;
}

// Each reference restates a mode's formula with the clock and the parameters put in as numbers.
// The helpers light and energy hold the shared parameters; a change there has to be followed in
// the constants used by the lambdas.
TEST(QmModes, LightsAndEnergiesDrawnFromThePlaceAlone) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Rgb c1{1, 0.7, 0.4}, c2{0.3, 0.5, 1};
    const std::vector<double> one{c1[0], c1[1], c1[2]}, two{c2[0], c2[1], c2[2]};
    // Half a second in at speed 1: the light's clock T is 0.5.
    const double T = 0.5, size = 0.5, intensity = 0.9;
    const V2 pos{-0.3, 0.15};
    // Parameters in more replace the defaults of the same name or join them, as "threshold" does
    // for the streaks.
    const auto light = [&](const char* mode, Values more = {}) {
        Values v{{"mode", S(mode)}, {"color1", one}, {"color2", two}, {"intensity", intensity},
                 {"speed", 1.0},    {"angle", 20.0}, {"x", pos[0]},   {"y", pos[1]},
                 {"size", size},    {"count", 4.0},  {"darken", 0.0}, {"blend", S("screen")}};
        // Runs after the defaults are filled in; the other way round the defaults would overwrite
        // the caller's values.
        for (auto& [k, x] : more) v[k] = x;
        return item_of("light", v);
    };
    const auto picture = [](const Texel& texel, V2 uv) { return sample(texel, uv); };
    std::vector<Case> cases;
    cases.push_back(
        {"flare", light("flare"),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   const V2 p = to_aspect(uv);
                   // The source drifts round the place by at most 0.06 each way. The ghosts below
                   // are placed from s and not from pos, so they drift with it.
                   const V2 s{pos[0] + 0.06 * std::sin(0.4 * T), pos[1] + 0.06 * std::cos(0.31 * T)};
                   const V2 d{p[0] - s[0], p[1] - s[1]};
                   const double d2 = d[0] * d[0] + d[1] * d[1];
                   const double core = std::exp(-d2 / (0.004 * size + 0.0005)), halo = std::exp(-d2 / (0.06 * size));
                   const double streak = std::exp(-160 * std::abs(d[1])) * std::exp(-1.6 * std::abs(d[0]) / size);
                   // A thin ring of radius 0.32 * 0.5 = 0.16 about the source; 0.012 away from it
                   // the ring has fallen to 1/e of its peak of 0.25.
                   const double rw = (std::sqrt(d2) - 0.32 * size) / 0.012, ring = 0.25 * std::exp(-rw * rw);
                   Rgb l = plus(scaled({1, 1, 1}, 1.5 * core), scaled(c1, 0.35 * halo + 0.9 * streak + ring));
                   for (int k = 1; k <= 5; ++k) {
                       // The fraction of multiples of 0.618 scatters the radii between 0.02 and
                       // 0.045 without a random number: the first ghost gets 0.035 and the fifth
                       // 0.022.
                       const double gr = 0.02 + 0.025 * fract(0.618 * k);
                       const V2 g{s[0] * (1 - 0.45 * k), s[1] * (1 - 0.45 * k)};
                       l = plus(l, scaled(mix(c2, c1, fract(0.37 * k)),
                                          smooth(gr, 0.6 * gr, len({p[0] - g[0], p[1] - g[1]})) * 0.22));
                   }
                   return screened(picture(texel, uv), l, 0, intensity);
               }),
         40});
    cases.push_back({"spotlight", light("spotlight"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               const V2 s{0.3 * ASPECT * std::sin(0.5 * T), 0.2 * std::cos(0.37 * T)};
                               // Gives 1 in the middle and 0 outside. The same value brightens the
                               // picture inside and, turned round, darkens it outside, so the two
                               // meet in one soft edge.
                               const double spot = smooth(0.5 * size, 0.275 * size, len({p[0] - s[0], p[1] - s[1]}));
                               return screened(scaled(picture(texel, uv), 1 + 0.15 * spot), scaled(c1, 0.06 * spot),
                                               0.85 * (1 - spot), intensity);
                           }),
                     40});
    cases.push_back({"lasers", light("lasers"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               Rgb l{};
                               for (int i = 0; i < 4; ++i) {
                                   const bool even = i % 2 == 0;
                                   // Even beams start in the bottom left corner and odd ones in
                                   // the bottom right, and the sign at the end of the angle
                                   // mirrors their swing.
                                   const V2 o{even ? -ASPECT / 2 : ASPECT / 2, -0.5};
                                   const double a = (even ? 0.4 : PI - 0.4) +
                                                    0.35 * std::sin(T * (1 + 0.2 * i) + i) * (even ? 1 : -1);
                                   const V2 bd{std::cos(a), std::sin(a)}, v{p[0] - o[0], p[1] - o[1]};
                                   const double across = std::abs(-v[0] * bd[1] + v[1] * bd[0]);
                                   // Two layers: a bright core that falls to 1/e within 0.0006
                                   // heights at this size, much narrower than the glow, which does
                                   // so at 0.017.
                                   const double beam =
                                       1.5 * std::exp(-900 * across / size) + 0.25 * std::exp(-60 * across);
                                   if (v[0] * bd[0] + v[1] * bd[1] >= 0)
                                       l = plus(l, scaled(mix(c1, c2, fract(0.5 * i)), beam));
                               }
                               return screened(picture(texel, uv), l, 0, intensity);
                           }),
                     38});
    cases.push_back({"rainbow", light("rainbow"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               const double r = len({p[0] - pos[0], p[1] - pos[1] + 0.9});
                               const double band = (r - 0.75 * size - 0.35) / (0.18 * size);
                               // Fades the inner and outer 15 percent of the band. Outside the
                               // band this is 0, so the clamped hue there does not matter.
                               const double a = smooth(0, 0.15, band) * smooth(1, 0.85, band);
                               return screened(
                                   picture(texel, uv),
                                   scaled(hsv_to_rgb({0.8 * std::clamp(1 - band, 0.0, 1.0), 0.8, 1}), 0.55 * a), 0,
                                   intensity);
                           }),
                     40});
    cases.push_back({"tunnel", light("tunnel"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               const double r = len(p);
                               // The factor works out at 5 times the natural logarithm, so the
                               // ring pattern repeats for each 1.22 times in radius, and the
                               // subtracted clock moves it outward.
                               const double rings = fract(2.5 * std::log(std::max(r, 0.001)) * 2 - T);
                               const double line = smooth(0.12, 0, std::abs(rings - 0.5)) * smooth(0.02, 0.2, r);
                               // Three colour turns round the centre. A whole number is needed:
                               // atan2 jumps by a full turn on the left side, and a sine of 3
                               // times the angle comes out the same on both sides of the jump.
                               const Rgb l = scaled(mix(c1, c2, 0.5 + 0.5 * std::sin(3 * std::atan2(p[1], p[0]) + T)),
                                                    1.2 * line);
                               return screened(picture(texel, uv), l, 0.4 * (1 - smooth(0, 0.5, r)), intensity);
                           }),
                     38});
    cases.push_back({"streaks", light("streaks", {{"threshold", 0.5}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 dir{std::cos(20 * PI / 180), std::sin(20 * PI / 180)};
                               Rgb acc{};
                               // Seventeen taps over 0.15 heights each way along the 20 degree
                               // line. The two at the ends have weight 0.
                               for (int i = -8; i <= 8; ++i) {
                                   const double k = i / 8.0;
                                   const V2 off{dir[0] * k * 0.3 * size, dir[1] * k * 0.3 * size};
                                   const Rgb s = sample(texel, {uv[0] + off[0] / ASPECT, uv[1] + off[1]});
                                   acc = plus(acc, scaled(s, smooth(0.5, 1, luma(s)) * (1 - std::abs(k))));
                               }
                               // Half white and half the first colour, (1, 0.85, 0.7), so the
                               // streaks keep much of the picture's own colour.
                               const Rgb tint = mix({1, 1, 1}, c1, 0.5);
                               return screened(
                                   picture(texel, uv),
                                   {0.45 * acc[0] * tint[0], 0.45 * acc[1] * tint[1], 0.45 * acc[2] * tint[2]}, 0,
                                   intensity);
                           }),
                     38});
    // Energy is added to the picture; its clocks at speed 1 and 0.5 s in are both 0.5.
    const double width = 0.01, esize = 0.4;
    const auto energy = [&](const char* mode) {
        return item_of("energy", {{"mode", S(mode)},
                                  {"color1", one},
                                  {"color2", two},
                                  {"intensity", intensity},
                                  {"speed", 1.0},
                                  {"width", width},
                                  {"x", pos[0]},
                                  {"y", pos[1]},
                                  {"size", esize},
                                  {"rate", 1.2},
                                  {"distort", 1.0}});
    };
    // Scales the light but not the picture, and does not clamp, so bright spots may pass 1 before
    // they are stored as bytes.
    const auto added = [&](const Rgb& c, const Rgb& l) { return plus(c, scaled(l, intensity)); };
    cases.push_back(
        {"shockwave", energy("shockwave"),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   // A quarter strike of the clock times the rate 1.2 gives phase 0.3, and the
                   // radius grows to 2.6 * esize = 1.04 at the end of a run. The light is scaled
                   // by 1 - f, 0.7 here, so a ring is gone before the next starts.
                   const double f = fract(0.5 * 0.5 * 1.2), big = 2.6 * esize * f;
                   const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
                   const double r = len(d), w = (r - big) / (6 * width + 0.01), ring = std::exp(-w * w);
                   const V2 off{d[0] / std::max(r, 0.0001) * ring * 0.03, d[1] / std::max(r, 0.0001) * ring * 0.03};
                   // Reads against the outward direction, so the picture is pushed out by up to
                   // 0.03 heights where the ring passes.
                   const Rgb c = sample(texel, {uv[0] - off[0] / ASPECT, uv[1] - off[1]});
                   const Rgb l =
                       scaled(mix(c1, c2, 0.5 + 0.5 * std::sin(3 * std::atan2(d[1], d[0]) + T)), ring * (1 - f));
                   return added(c, l);
               }),
         38});
    cases.push_back({"pulse", energy("pulse"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               const double r = len({p[0] - pos[0], p[1] - pos[1]});
                               // Narrow rings that travel outward and weaken with distance;
                               // exp(-6.25 * r) at this size.
                               const double pulse =
                                   smooth(0.7, 1, std::sin(40 * r / esize - 6 * T)) * std::exp(-2.5 * r / esize);
                               const Rgb l = plus(scaled(mix(c1, c2, r), pulse),
                                                  scaled(c1, 0.8 * std::exp(-r * r / (0.01 * esize))));
                               return added(picture(texel, uv), l);
                           }),
                     38});
    cases.push_back({"grid", energy("grid"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               Rgb l{};
                               const double y = p[1] - 0.05;
                               if (y < 0) {
                                   const double z = 0.25 / -y;
                                   // Adding the clock to the depth moves the floor toward the
                                   // viewer; x is spread by the same depth, which makes the lines
                                   // meet at the horizon.
                                   const V2 g{p[0] * z, z + 2 * T};
                                   const double fx = std::abs(fract(2 * g[0] / esize) - 0.5),
                                                fy = std::abs(fract(2 * g[1] / esize) - 0.5);
                                   // Compares the nearer of the two line directions with a width
                                   // that grows with depth, and dims the lines toward the frame's
                                   // bottom.
                                   const double line = smooth(0.04 * z, 0, std::min(fx, fy)) * smooth(-0.5, -0.02, y);
                                   l = scaled(c1, 1.2 * line * smooth(8, 1, z));
                               }
                               // The horizon's glow is added on both sides of the line at 0.05,
                               // also above it, where the floor gives nothing.
                               return added(picture(texel, uv),
                                            plus(l, scaled(c2, 0.6 * std::exp(-18 * std::abs(p[1] - 0.05)))));
                           }),
                     35});
    cases.push_back({"sweep", energy("sweep"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // Needs just the x place: the line is upright and swings over 0.45
                               // of the width each way. At T 0.5 it stands at 0.27 * ASPECT.
                               const double x = 0.45 * ASPECT * std::sin(1.3 * T), d = std::abs(to_aspect(uv)[0] - x);
                               return added(picture(texel, uv),
                                            scaled(c1, width / (d + width) + 0.3 * std::exp(-30 * d)));
                           }),
                     40});
    expect_cases(*rnd, pic, cases);
}

double lum(const Texel& texel, V2 uv) { return luma(sample(texel, uv)); }
// Signed distance to a box of half size b with corners of radius r, negative inside. The box is
// first shrunk by r and the result lowered by r, which rounds the corners. For half size (1, 0.5)
// and r = 0.2 the sharp corner itself gives 0.28 - 0.2 = 0.08, so it lies outside.
double box_distance(V2 q, V2 b, double r) {
    const V2 e{std::abs(q[0]) - b[0] + r, std::abs(q[1]) - b[1] + r};
    // The first term is the distance outside the shrunk box and the second the depth inside it;
    // one of the two is zero at each point.
    return len({std::max(e[0], 0.0), std::max(e[1], 0.0)}) + std::min(std::max(e[0], e[1]), 0.0) - r;
}

TEST(QmModes, TubesTapesAndPrintScreensMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // A tube with every part at once but the flicker: bulge, convergence, scanlines, phosphor stripes, glow, corners.
    cases.push_back(
        {"tube",
         item_of("crt", {{"curvature", 0.5},
                         {"scanlines", 0.5},
                         {"lines", 60.0},
                         {"mask", 0.6},
                         {"glow", 0.3},
                         {"vignette", 0.5},
                         {"flicker", 0.0},
                         {"convergence", 0.01},
                         {"scroll", 0.0}}),
         per_xy(
             pic,
             [](auto texel_of, int x, int y) {
                 const Texel texel(texel_of);
                 const V2 uv = uv_of(x, y);
                 V2 c2{2 * uv[0] - 1, 2 * uv[1] - 1};
                 // Both components are worked out from the old c2, as the braces are evaluated
                 // before the assignment. Written as two statements, the second would see the bent
                 // x. The bend is nil on the axes and strongest in the corners.
                 c2 = {c2[0] * (1 + 0.09 * c2[1] * c2[1]), c2[1] * (1 + 0.09 * c2[0] * c2[0])};
                 const V2 q{0.5 * c2[0] + 0.5, 0.5 * c2[1] + 0.5};
                 // 0 on the glass and 1 from 0.6 percent beyond its edge, which blackens the bent
                 // corners below.
                 const double outside = smooth(1, 1.006, std::max(std::abs(c2[0]), std::abs(c2[1])));
                 const double cv = 0.01 / ASPECT;
                 // Red is read a little to the right and blue to the left, by the convergence of
                 // 0.01 heights.
                 Rgb col{sample(texel, {q[0] + cv, q[1]})[0], sample(texel, q)[1], sample(texel, {q[0] - cv, q[1]})[2]};
                 // Sixty lines over the picture's height, taken from the bent place q, so the
                 // scanlines curve with the tube.
                 const double s = 0.5 + 0.5 * std::cos(q[1] * 60 * 2 * PI);
                 // The stripes follow the pixel column on the screen and do not bend. That is why
                 // this reference is built with per_xy, which hands over x and y.
                 const Rgb stripe =
                     std::array<Rgb, 3>{Rgb{1, 0.7, 0.7}, Rgb{0.7, 1, 0.7}, Rgb{0.7, 0.7, 1}}[std::size_t(x % 3)];
                 // Falls with the square of the distance: 1 in the middle and 0.23 at c2 = (1, 1).
                 const double v = 1 - (0.62 * c2[0]) * (0.62 * c2[0]) - (0.62 * c2[1]) * (0.62 * c2[1]);
                 for (std::size_t k = 0; k < 3; ++k) {
                     col[k] *= (1 + (0.55 + 0.6 * s - 1) * 0.5) * (1 + (1.15 * stripe[k] - 1) * 0.6) *
                               (1 + 0.35 * 0.3) * (1 + (std::clamp(v, 0.0, 1.0) - 1) * 0.5);
                     col[k] *= 1 - outside;
                 }
                 return col;
             }),
         38});
    // A tape without noise: soft luma, wider shifted chroma at lower saturation, darker alternate rows, a tint.
    cases.push_back(
        {"tape",
         item_of("analog", {{"tracking", 0.0},
                            {"jitter", 0.0},
                            {"bleed", 0.5},
                            {"shift", 0.004},
                            {"softness", 0.5},
                            {"noise", 0.0},
                            {"static", 0.0},
                            {"saturation", 0.6},
                            {"headSwitch", 0.0},
                            {"roll", 0.0},
                            {"interlace", 0.5},
                            {"dropouts", 0.0},
                            {"tint", std::vector<double>{1, 0.7, 0.5}},
                            {"tintAmount", 0.5}}),
         per_xy(pic,
                [](auto texel_of, int x, int y) {
                    const Texel texel(texel_of);
                    const V2 uv = uv_of(x, y);
                    // Half spacing of the sharpness taps, 0.002 heights, and reach of the colour
                    // taps, 0.008, both for the setting 0.5.
                    const double sw = 0.0006 + 0.0028 * 0.5, cw = 0.002 + 0.012 * 0.5;
                    Rgb sharp{}, chroma{};
                    // Five equal taps for brightness. The colour sum below uses nine over a wider
                    // span, all moved right by the shift of 0.004, which makes colour smear past
                    // the shapes.
                    for (int i = -2; i <= 2; ++i)
                        sharp = plus(sharp, scaled(sample(texel, {uv[0] + i * sw / ASPECT, uv[1]}), 0.2));
                    for (int i = -4; i <= 4; ++i)
                        chroma = plus(chroma,
                                      scaled(sample(texel, {uv[0] + (i * cw / 4 + 0.004) / ASPECT, uv[1]}), 1.0 / 9));
                    const double Y = 0.299 * sharp[0] + 0.587 * sharp[1] + 0.114 * sharp[2];
                    const double I = (0.596 * chroma[0] - 0.274 * chroma[1] - 0.322 * chroma[2]) * 0.6;
                    const double Q = (0.211 * chroma[0] - 0.523 * chroma[1] + 0.312 * chroma[2]) * 0.6;
                    Rgb c{Y + 0.956 * I + 0.621 * Q, Y - 0.272 * I - 0.647 * Q, Y - 1.106 * I + 1.703 * Q};
                    // Rows are counted from the bottom by the program.
                    c = scaled(c, 1 - 0.125 * double((QH - 1 - y) % 2));
                    const Rgb tint{1, 0.7, 0.5};
                    // Half way to the tinted copy: red ends up at 1.125 times, green at 0.94 and
                    // blue at 0.81.
                    return mix(c, {1.25 * c[0] * tint[0], 1.25 * c[1] * tint[1], 1.25 * c[2] * tint[2]}, 0.5);
                }),
         38});
    // An unsharp mask about one pixel wide.
    cases.push_back(
        {"sharpen", item_of("sharpen", {{"amount", 1.5}, {"radius", 0.03}}),
         at_uv(pic,
               [](const Texel& texel, V2 uv) {
                   const V2 d{0.03 / ASPECT, 0.03};
                   const Rgb c = sample(texel, uv);
                   Rgb b{};
                   // The eight weights sum to 1, so in a flat area b equals c and the mask adds
                   // nothing. Another sum would brighten or darken the whole picture.
                   for (const auto& [dx, dy, w] : {std::tuple{1, 0, 0.15},
                                                   {-1, 0, 0.15},
                                                   {0, 1, 0.15},
                                                   {0, -1, 0.15},
                                                   {1, 1, 0.1},
                                                   {-1, -1, 0.1},
                                                   {1, -1, 0.1},
                                                   {-1, 1, 0.1}})
                       b = plus(b, scaled(sample(texel, {uv[0] + dx * d[0], uv[1] + dy * d[1]}), w));
                   // Adds 1.5 times the difference from the blurred copy. No clamp here, so values
                   // on strong edges may leave 0 to 1.
                   return Rgb{c[0] + (c[0] - b[0]) * 1.5, c[1] + (c[1] - b[1]) * 1.5, c[2] + (c[2] - b[2]) * 1.5};
               }),
         38});
    // Print screens nine pixels a cell, at 30 degrees.
    const Rgb ink{0.0784313725490196, 0.0784313725490196, 0.0784313725490196},
        paper{0.9490196078431372, 0.9254901960784314, 0.8745098039215686};
    const double cell = 0.25, theta = 30 * PI / 180;
    // One ink's dots on a grid turned by th, with 1 where there is ink. The square root makes the
    // dot's area follow the tone. The largest radius is 0.6 of a cell and a cell's corner is 0.707
    // away, so full tone still leaves paper in the corners.
    const auto screen = [&](V2 p, double th, double v) {
        const V2 q = rot(p, th);
        const V2 f{fract(q[0] / cell) - 0.5, fract(q[1] / cell) - 0.5};
        const double r = 0.6 * std::sqrt(std::clamp(v, 0.0, 1.0));
        return 1 - smooth(r - 0.06, r + 0.06, len(f));
    };
    // Raises the contrast about the middle grey: 0.1 becomes 0.02, and tones below 0.083 or above
    // 0.917 are cut to pure black or white.
    const auto tone = [](double v) { return std::clamp((v - 0.5) * 1.2 + 0.5, 0.0, 1.0); };
    // Hands f the picture's colour and the centred place. The item leaves out ink and paper, so
    // the two colours above have to be the program's own defaults.
    const auto print = [&](const char* mode, std::function<Rgb(Rgb, V2)> f, double bound) {
        cases.push_back({mode, item_of("halftone", {{"mode", S(mode)}, {"cell", cell}, {"angle", 30.0}}),
                         at_uv(pic, [f](const Texel& texel, V2 uv) { return f(sample(texel, uv), to_aspect(uv)); }),
                         bound});
    };
    print(
        "color",
        [&](Rgb c, V2 p) {
            // Each ink prints what its channel lacks, hence 1 - tone. The screens stand about 15
            // degrees to either side of the yellow one, so that the dots do not fall on each
            // other.
            const double cyan = screen(p, theta - 0.26, 1 - tone(c[0]));
            const double magenta = screen(p, theta + 0.26, 1 - tone(c[1]));
            const double yellow = screen(p, theta, 1 - tone(c[2]));
            // Cyan takes light from red, magenta from green and yellow from blue, so bare paper is
            // left where no ink falls.
            return Rgb{paper[0] * (1 - cyan), paper[1] * (1 - magenta), paper[2] * (1 - yellow)};
        },
        35);
    print(
        "lines",
        [&](Rgb c, V2 p) {
            const double l = tone(luma(c)), f = 2 * std::abs(fract(rot(p, theta)[1] / cell) - 0.5);
            return mix(paper, ink, 1 - smooth((1 - l) - 0.1, (1 - l) + 0.1, f));
        },
        35);
    print(
        "hatch",
        [&](Rgb c, V2 p) {
            const double l = tone(luma(c));
            const double fa = 2 * std::abs(fract(rot(p, theta)[1] / cell) - 0.5);
            const double fb = 2 * std::abs(fract(rot(p, -theta)[1] / cell) - 0.5);
            // Darker tones get a second set of lines across the first: one set from 0.75 down,
            // both from 0.45 down. The test has no soft edge, so a pixel is wholly ink or wholly
            // paper.
            const bool inked = (0.6 * (1 - l) >= fa && l <= 0.75) || (0.6 * (1 - l) >= fb && l <= 0.45);
            return inked ? ink : paper;
        },
        30);
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, DrawingsFramesAndGraphicsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Rgb c1{0.9, 0.3, 0.1}, c2{0.2, 0.6, 0.9};
    const std::vector<double> one{c1[0], c1[1], c1[2]}, two{c2[0], c2[1], c2[2]};
    std::vector<Case> cases;
    // Drawings: the edge strength of a Sobel operator one texel wide, at threshold 0.25.
    const V2 d{1.0 / QW, 1.0 / QH};
    // Returns the edge strength in the first component; the second is a filler. Weights of 1, 2
    // and 1 on each side sum to 4, so a brightness step of 0.1 between the two sides gives 0.4,
    // which is already full strength.
    const auto edge_of = [d](const Texel& texel, V2 uv) {
        const auto at = [&](double i, double j) { return lum(texel, {uv[0] + i * d[0], uv[1] + j * d[1]}); };
        const double gx = at(1, 1) + 2 * at(1, 0) + at(1, -1) - at(-1, 1) - 2 * at(-1, 0) - at(-1, -1);
        const double gy = at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1);
        return V2{smooth(0.15, 0.4, std::hypot(gx, gy)), 0};
    };
    // The "lineWidth" of one picture row matches the one-texel step d used by the references.
    // Changing one without the other makes the edges differ.
    const auto drawing = [&](const char* mode, Values more, std::function<Rgb(const Texel&, V2)> f) {
        Values v{{"mode", S(mode)}, {"strength", 1.0}, {"threshold", 0.25}, {"lineWidth", 1.0 / QH},
                 {"color1", one},   {"color2", two},   {"radius", 0.06},    {"scale", 0.5},
                 {"mix", 1.0},      {"cycle", 0.0}};
        for (auto& [k, x] : more) v[k] = x;
        cases.push_back({mode, item_of("stylize", v), at_uv(pic, f), 35});
    };
    // The picture is dimmed to a quarter so that the coloured edges stand out, then the edge light
    // is added.
    drawing("neon", {}, [&](const Texel& texel, V2 uv) {
        return plus(scaled(sample(texel, uv), 0.25), scaled(c1, 1.6 * edge_of(texel, uv)[0]));
    });
    drawing("engrave", {}, [&](const Texel& texel, V2 uv) {
        // Brightness difference over three texels along the diagonal, as if lit from a corner. A
        // flat area gives 0 and so the even mix of both colours.
        const double em =
            lum(texel, {uv[0] + 1.5 * d[0], uv[1] + 1.5 * d[1]}) - lum(texel, {uv[0] - 1.5 * d[0], uv[1] - 1.5 * d[1]});
        return scaled(mix(c2, c1, 0.5 - 3 * em), 0.85 + 0.3 * lum(texel, uv));
    });
    drawing("lowpoly", {}, [&](const Texel& texel, V2 uv) {
        // The cell is the fixed 0.05 divided by the scale of 0.5, a tenth of the frame height.
        const double cs = 0.05 / 0.5;
        const V2 p = to_aspect(uv), q{p[0] / cs, p[1] / cs}, f{fract(q[0]), fract(q[1])};
        // The cell's rising diagonal splits it into two triangles. Each takes one colour, read
        // near its own centre of mass: one and two thirds of the way, rounded to 0.33 and 0.67.
        const bool upper = f[1] >= f[0];
        const V2 centroid{std::floor(q[0]) + (upper ? 0.33 : 0.67), std::floor(q[1]) + (upper ? 0.67 : 0.33)};
        return scaled(sample(texel, from_aspect({centroid[0] * cs, centroid[1] * cs})), upper ? 1.04 : 0.92);
    });
    drawing("oil", {}, [&](const Texel& texel, V2 uv) {
        // Three steps of this size reach 1.6 times the radius of 0.06, so 0.096 heights, in each
        // direction.
        const V2 k{1.6 * 0.06 / ASPECT / 3, 1.6 * 0.06 / 3};
        Rgb best{};
        double least = 1e9;
        // Averages four square patches that share the pixel as their corner and keeps the most
        // even one. Colours are so taken from one side of an edge, which smooths areas without
        // blurring their borders.
        for (const auto& [sx, sy] : {V2{-1, -1}, V2{1, -1}, V2{1, 1}, V2{-1, 1}}) {
            Rgb m{}, sq{};
            for (int j = 0; j <= 3; ++j) {
                for (int i = 0; i <= 3; ++i) {
                    const Rgb s = sample(texel, {uv[0] + sx * i * k[0], uv[1] + sy * j * k[1]});
                    // Collects the mean and the mean of the squares over the sixteen taps; both
                    // are needed for the variance below.
                    for (std::size_t c = 0; c < 3; ++c) m[c] += s[c] / 16, sq[c] += s[c] * s[c] / 16;
                }
            }
            // The abs covers flat patches, where rounding can make the difference slightly
            // negative.
            const double var =
                std::abs(sq[0] - m[0] * m[0]) + std::abs(sq[1] - m[1] * m[1]) + std::abs(sq[2] - m[2] * m[2]);
            // A strict comparison, so among equal patches the first wins. Both assignments belong
            // to the if, joined by the comma.
            if (var < least) least = var, best = m;
        }
        const double relief =
            lum(texel, {uv[0] + 2 * d[0], uv[1] + 2 * d[1]}) - lum(texel, {uv[0] - 2 * d[0], uv[1] - 2 * d[1]});
        return scaled(best, 1 + 0.8 * relief);
    });
    // Frames: rounded corners of the whole frame in a colour, and a film strip with its sprocket holes.
    cases.push_back({"rounded", item_of("frame", {{"mode", S("rounded")}, {"radius", 0.1}, {"color", one}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // The item's radius of 0.1 corresponds to corners of 0.2 frame
                               // heights here. The box is the whole frame.
                               const double box = box_distance(to_aspect(uv), {ASPECT / 2, 0.5}, 0.2);
                               // The distance is negative inside, so the picture stays there and
                               // the colour fills just the cut corners, across an edge of 0.002.
                               return mix(sample(texel, uv), c1, smooth(-0.001, 0.001, box));
                           }),
                     35});
    cases.push_back({"film strip", item_of("frame", {{"mode", S("film")}, {"size", 0.2}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               const V2 q = to_aspect(uv);
                               // Height of each dark bar, 0.1 of the frame for the size 0.2.
                               const double h = 0.06 + 0.2 * 0.2;
                               // The middle 0.8 of the frame shows the full height of the picture,
                               // squeezed, so nothing is cut off by the bars.
                               if (std::abs(q[1]) < 0.5 - h)
                                   return sample(texel, {uv[0], 0.5 + (uv[1] - 0.5) / (1 - 2 * h)});
                               // Repeats one hole eight times per frame height along x. Taking the
                               // abs of y serves both bars at once, with the hole in the middle of
                               // the bar at 0.45.
                               const V2 hole{(fract(q[0] * 8) - 0.5) / 8, std::abs(q[1]) - (0.5 - h / 2)};
                               return mix({0.92, 0.9, 0.85}, {0.06, 0.05, 0.04},
                                          smooth(-0.002, 0.002, box_distance(hole, {0.018, 0.22 * h}, 0.006)));
                           }),
                     35});
    // Comic marks at half a second: alternate burst sectors outside a clear middle, and rings moving out.
    const auto marks = [&](const char* mode, std::function<std::pair<Rgb, double>(V2)> f) {
        cases.push_back({mode,
                         item_of("lines", {{"mode", S(mode)},
                                           {"color", one},
                                           {"color2", two},
                                           {"density", 40.0},
                                           {"clear", 0.4},
                                           {"angle", 10.0},
                                           {"spin", 20.0},
                                           {"opacity", 0.8}}),
                         at_uv(pic,
                               [f](const Texel& texel, V2 uv) {
                                   // The pair holds a colour and its cover; the cover is scaled by
                                   // the opacity of 0.8 and clamped before it is mixed in.
                                   const auto [colour, m] = f(to_aspect(uv));
                                   return mix(sample(texel, uv), colour, std::clamp(m * 0.8, 0.0, 1.0));
                               }),
                         35});
    };
    marks("burst", [&](V2 q) {
        // Turned by 20 degrees: the angle of 10 plus half a second at a spin of 20 a second. A
        // full circle holds 40 * 0.25 = 10 repeats, each half one colour and half the other.
        const double a = std::atan2(q[1], q[0]) + 20 * PI / 180, s = (a / (2 * PI) + 0.5) * 40 * 0.25;
        return std::pair{fract(s) < 0.5 ? c1 : c2, 0.65 * smooth(0.12, 0.2, len(q))};
    });
    marks("zoom", [&](V2 q) {
        // Rings are 1 / 3.2 = 0.31 heights apart, and the subtracted time moves them outward.
        const double dist = len(q), rings = fract(dist * 40 * 0.08 - 1.5 * 0.5);
        return std::pair{c1, smooth(0.85, 1, 1 - std::abs(rings - 0.5) * 2) * smooth(0.12, 0.22, dist)};
    });
    // Sci-fi graphics at half a second and speed 1.1 (at speed 1 a row of the sun lies exactly on a band's edge).
    const double T = 0.55;
    // The speed of 1.1 in this item and T = 0.55 belong together, being speed times half a second.
    const auto scifi = [&](const char* mode, double scale, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back({mode,
                         item_of("scifi", {{"mode", S(mode)},
                                           {"color", one},
                                           {"color2", two},
                                           {"speed", 1.1},
                                           {"scale", scale},
                                           {"opacity", 0.8},
                                           {"darken", 0.3}}),
                         at_uv(pic, f), 35});
    };
    scifi("grid", 1, [&](const Texel& texel, V2 uv) {
        const V2 q = to_aspect(uv);
        Rgb light{};
        if (q[1] < 0) {
            // Depth under the horizon at y = 0: the smaller the height, the farther away. The
            // branch above keeps zero out of the division.
            const double z = 0.22 / -q[1], gx = q[0] * z * 1.6, gy = (z + 1.5 * T) * 1.6;
            // The width grows with depth, so the lines that run away from the viewer keep one
            // width on the screen.
            const double line = smooth(0.018 * z, 0, std::min(std::abs(fract(gx) - 0.5), std::abs(fract(gy) - 0.5)));
            light = scaled(c1, line * smooth(9, 1, z) * 1.3);
        } else {
            light = scaled(c2, smooth(0.35, 0, q[1]) * 0.35);
            double sun = 1 - smooth(0.165, 0.175, len({q[0], q[1] - 0.16}));
            // Cuts dark bars through the sun's lower part, half of each thirtieth of the height.
            // The edge is hard, so a row lying exactly on it could fall either way.
            if (q[1] < 0.12 && fract(30 * q[1] - 0.5 * T) >= 0.5) sun = 0;
            // The sun goes from the second colour at the horizon to a warm yellow at 0.2 above it.
            light = plus(light, scaled(mix(c2, {1, 0.85, 0.3}, smooth(0, 0.2, q[1])), 0.9 * sun));
        }
        return plus(scaled(sample(texel, uv), 1 - 0.6 * 0.4), scaled(light, 0.8));
    });
    scifi("scanner", 1, [&](const Texel& texel, V2 uv) {
        // The bar moves down as the clock runs. At T 0.55 it stands at 1 - 0.165 = 0.835 of the
        // height, and it falls to 1/e within 0.016.
        const double at = uv[1] - (1 - fract(0.3 * T)), bar = std::exp(-4000 * at * at);
        // A trail just above the bar, which is the side it has come from.
        const double trail = at > 0 ? std::exp(-9 * at) * 0.35 : 0;
        const V2 q = to_aspect(uv);
        const double gf = std::max(std::abs(fract(q[0] * 18) - 0.5), std::abs(fract(q[1] * 18) - 0.5));
        const Rgb light = scaled(c1, 1.5 * bar + trail * (0.3 + (gf >= 0.48 ? 1 : 0)));
        return plus(scaled(sample(texel, uv), 1 - 0.6 * 0.15), scaled(light, 0.8));
    });
    scifi("spectrum", 1, [&](const Texel& texel, V2 uv) {
        const Rgb c = sample(texel, uv);
        // A soft upright band that moves to the right, at 0.1375 of the width for this clock.
        const double at = uv[0] - fract(0.25 * T), band = std::exp(-300 * at * at);
        Rgb h = rgb_to_hsv(c);
        // Reads h on the right while the new value is still being built, so the three parts all
        // come from the picture's own hue, saturation and value.
        h = {fract(h[0] + 0.5 * band + 0.2 * uv[1]), std::max(h[1], 0.8 * band), h[2] + 0.3 * band};
        // Away from the band the first mix returns the plain picture; without it the hue shift by
        // height would colour the whole frame.
        const Rgb o = plus(mix(c, hsv_to_rgb(h), smooth(0, 0.5, band)),
                           scaled(hsv_to_rgb({fract(uv[1] + 0.2 * 0.5), 0.9, 1}), 0.5 * band));
        return mix(c, o, 0.8);
    });
    scifi("matrix", 4, [&](const Texel& texel, V2 uv) {
        // The scale of 4 makes 90 / 4 = 22.5 cells per height, and the width has ASPECT times as
        // many, so the cells are square.
        const V2 cells{ASPECT * 90 / 4, 90.0 / 4}, g{uv[0] * cells[0], uv[1] * cells[1]};
        const Rgb s = sample(texel, {(std::floor(g[0]) + 0.5) / cells[0], (std::floor(g[1]) + 0.5) / cells[1]});
        // A round lamp, full up to 0.3 of a cell from its centre and dark from 0.45, coloured by
        // the picture at the cell's middle.
        const double led = smooth(0.45, 0.3, len({fract(g[0]) - 0.5, fract(g[1]) - 0.5}));
        const Rgb tint = mix({1, 1, 1}, scaled(c1, 1.2), 0.3);
        return mix(sample(texel, uv),
                   {s[0] * led * 1.35 * tint[0], s[1] * led * 1.35 * tint[1], s[2] * led * 1.35 * tint[2]}, 0.8);
    });
    expect_cases(*rnd, pic, cases);
}

// Gives 0 for 0, so a point exactly on an outline gets distance 0 in the functions below.
double sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double dot2(V2 a, V2 b) { return a[0] * b[0] + a[1] * b[1]; }

// The particle shapes' signed distances, negative inside.
double heart_distance(V2 v) {
    // The shape is symmetric, so one half is enough; the same step opens the star and the hexagon.
    v[0] = std::abs(v[0]);
    // The upper lobe is a circle about (0.25, 0.75) with radius 0.35355, a quarter of the square
    // root of 2.
    if (v[1] + v[0] > 1) return len({v[0] - 0.25, v[1] - 0.75}) - 0.35355;
    // The nearest point on the straight side is the foot on the line x = y, held at the tip when
    // it would fall below it.
    const double m = 0.5 * std::max(v[0] + v[1], 0.0);
    const V2 a{v[0], v[1] - 1}, b{v[0] - m, v[1] - m};
    // The smaller of the distances to the notch at (0, 1) and to the side, negative where y is
    // greater than x, which is inside.
    return std::sqrt(std::min(dot2(a, a), dot2(b, b))) * sign(v[0] - v[1]);
}
double star_distance(V2 v, double r, double f) {
    const V2 k1{0.809017, -0.587785}, k2{-0.809017, -0.587785};
    v[0] = std::abs(v[0]);
    double t = 2 * std::max(dot2(k1, v), 0.0);
    v = {v[0] - t * k1[0], v[1] - t * k1[1]};
    t = 2 * std::max(dot2(k2, v), 0.0);
    v = {v[0] - t * k2[0], v[1] - t * k2[1]};
    v[0] = std::abs(v[0]);
    v[1] -= r;
    // After the tip is moved to the origin, this is the direction of the edge toward the inner
    // corner; f sets how deep that corner lies.
    const V2 ba{f * 0.587785, f * 0.809017 - 1};
    // Clamped to the edge's length, so points past either end measure to the end point.
    const double h = std::clamp(dot2(v, ba) / dot2(ba, ba), 0.0, r);
    // The cross product tells on which side of the edge the point lies and gives the distance its
    // sign.
    return len({v[0] - ba[0] * h, v[1] - ba[1] * h}) * sign(v[1] * ba[0] - v[0] * ba[1]);
}
// r is the distance from the middle to a flat side, not to a corner: the point (0, r) gives 0 and
// the middle gives -r. Flat sides are at the top and bottom.
double hexagon_distance(V2 v, double r) {
    const V2 k{-0.866025404, 0.5};
    const double kz = 0.577350269;
    v = {std::abs(v[0]), std::abs(v[1])};
    const double t = 2 * std::min(dot2(k, v), 0.0);
    v = {v[0] - t * k[0], v[1] - t * k[1]};
    // The sideways part is clamped to the side's half length, so beyond a corner the distance is
    // measured to that corner.
    v = {v[0] - std::clamp(v[0], -kz * r, kz * r), v[1] - r};
    return len(v) * sign(v[1]);
}

// A particle shape's cover and extra brightness at q in its own frame.
V2 particle_shape(int shape, V2 q, double variant, double stretch) {
    const double r = len(q);
    // The numbers are the places in the particle test's list of shape names; 14, "ember", is
    // served by default. A new shape has to be put into both at the same place.
    switch (shape) {
        case 0:
            return {1 - smooth(0.85, 1, r), 0};
        case 1:
            return {std::exp(-2.5 * r * r), 0};
        case 2:
            return {1 - smooth(0.06, 0.2, std::abs(r - 0.8)), 0};
        case 3:
            // heart_distance has its tip at the origin, so the place is raised by 0.55 to centre
            // the heart and scaled by 0.9 to fit it in.
            return {1 - smooth(-0.03, 0.05, heart_distance({0.9 * q[0], 0.9 * (q[1] + 0.55)})), 0};
        case 4:
            return {1 - smooth(-0.03, 0.05, star_distance(q, 0.95, 0.45)), 0};
        case 5:
            return {
                std::clamp(0.04 / (std::abs(q[0] * q[1]) + 0.04) * std::exp(-1.6 * r) + std::exp(-6 * r * r), 0.0, 1.5),
                0};
        case 6: {
            // A line with round ends, 0.35 thick and as long as the stretch, at least 1. The cover
            // below rises from a quarter at the tail to full at the head.
            const double l = std::max(1.0, stretch), d = len({std::max(std::abs(q[0]) - l, 0.0), q[1]}) - 0.35;
            return {(1 - smooth(-0.1, 0.12, d)) * (0.25 + 0.75 * smooth(-l, l, q[0])), 0};
        }
        case 7: {
            const V2 b{std::abs(q[0]) - 1, std::abs(q[1]) - 0.45};
            // The larger of the two distances gives a rectangle 1 by 0.45. The variant makes a
            // piece up to 0.3 brighter or darker.
            return {1 - smooth(-0.05, 0.05, std::max(b[0], b[1])), 0.6 * (variant - 0.5)};
        }
        case 8: {
            // An ellipse whose right end is pulled in by up to 0.25, with a darker rim through the
            // second value.
            const double d = len({q[0], q[1] / 0.55}) - 1 + 0.25 * smooth(0.3, 1, q[0]);
            return {1 - smooth(-0.05, 0.08, d), -0.25 * smooth(0, 1, r)};
        }
        case 9:
            // The second value darkens a vein along the middle, which stops at 0.9 before the
            // leaf's tip.
            return {1 - smooth(0.9, 1.05, len({q[0], q[1] / 0.48})),
                    -0.35 * smooth(0.08, 0, std::abs(q[1])) * (0.9 >= std::abs(q[0]) ? 1 : 0)};
        case 10:
            return {0.9 * std::exp(-3 * r * r) + 0.3 * (1 - smooth(0.25, 0.4, r)), 0};
        case 11: {
            const V2 hl{q[0] + 0.35, q[1] - 0.4};
            // Three parts: a rim at 0.88, a faint film inside it, and a highlight up and to the
            // left.
            return {0.8 * (1 - smooth(0.05, 0.14, std::abs(r - 0.88))) + 0.12 * (1 - smooth(0.85, 0.95, r)) +
                        std::exp(-30 * dot2(hl, hl)),
                    0};
        }
        case 12: {
            const double h = hexagon_distance(q, 0.9);
            return {(1 - smooth(-0.06, 0.06, h)) * (0.55 + 0.45 * smooth(-0.25, 0, h)), 0};
        }
        case 13: {
            const double body = 1 - smooth(0.95, 1.05, len({q[0] / 0.82, q[1]}));
            // The string hangs from the body down to -2.6, far outside the unit circle, which is
            // why the particle test's reach has to be several sizes.
            const double string =
                q[1] >= -2.6 && q[1] <= -1 ? 1 - smooth(0.02, 0.06, std::abs(q[0] + 0.05 * std::sin(6 * q[1]))) : 0;
            const V2 hl{q[0] + 0.3, q[1] - 0.35};
            return {std::max(body, 0.7 * string), 0.6 * std::exp(-14 * dot2(hl, hl))};
        }
        default:
            return {std::exp(-5 * r * r) + 0.35 * std::exp(-0.9 * r * r), 0.3 * std::exp(-12 * r * r)};
    }
}

TEST(QmModes, ParticlesDrawEveryShapeWhereTheirArrayPlacesThem) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    // Same order as the cases of particle_shape, which is called with the index into this list.
    const char* shapes[] = {"dot",   "soft", "ring", "heart",  "star",    "sparkle", "streak", "confetti",
                            "petal", "leaf", "snow", "bubble", "hexagon", "balloon", "ember"};
    const char* blends[] = {"add", "screen", "normal"};
    struct Setup {
        int shape, blend;
    };
    std::vector<Setup> setups;
    // Each shape is drawn once with the normal blend; the other two blends are then checked with
    // one shape each.
    for (int shape = 0; shape < 15; ++shape) setups.push_back({shape, 2});
    setups.push_back({0, 0});
    setups.push_back({4, 1});
    for (const auto& setup : setups) {
        SCOPED_TRACE(::testing::Message() << shapes[setup.shape] << ", " << blends[setup.blend]);
        const auto item = item_of("particles", {{"count", 24.0},
                                                {"size", 0.07},
                                                {"sizeVar", 0.3},
                                                {"speed", 0.1},
                                                {"spin", 0.2},
                                                {"stretch", 0.8},
                                                {"colorMode", S("rainbow")},
                                                {"shape", S(shapes[setup.shape])},
                                                {"glow", 0.3},
                                                {"opacity", 0.9},
                                                {"blend", S(blends[setup.blend])}});
        // The particle array of the moment the pass is drawn at: half a second into a two-second clip, seed 1.
        const auto& layer = item.layers.front();
        // Time 0.5 of 2 seconds, so a quarter through, and frame 15 at 30 a second. These numbers
        // describe one moment and have to be changed together, and they have to match the moment
        // draw_items draws.
        kavro_qm::effects::FrameInput in{&layer.values, 0.5, 2, 0.25, 15, 30, layer.seed, {QW, QH}};
        const auto passes = layer.prim->passes(in);
        // ASSERT, since the next line indexes the pass and would read past the end if there were
        // none.
        ASSERT_EQ(passes.size(), 1u);
        const auto& slots = passes[0].uniforms.front().second;
        // Room for 64 particles of twelve numbers, of which the count of 24 fills the first 288.
        // The loop below steps through with plain pointers and depends on this size.
        ASSERT_EQ(slots.size(), 768u);
        const auto want = at_uv(pic, [&](const Texel& texel, V2 uv) {
            const Rgb c = sample(texel, uv);
            const V2 p = to_aspect(uv);
            // Both blends are gathered in one loop: add sums light from zero, and over lays
            // particles on the picture.
            Rgb add{}, over = c;
            for (std::size_t i = 0; i < 24; ++i) {
                // Layout as read here: place in 0 and 1, size in 2, turn in 3, colour in 4 to 6,
                // opacity in 7, stretch in 8 and variant in 9.
                const float* a = &slots[i * 12];
                // Skips faded particles and those without a size; the second test also keeps zero
                // out of the divisions below.
                if (a[7] < 0.003f || a[2] <= 0) continue;
                const V2 d{p[0] - a[0], p[1] - a[1]};
                // Half side of the square a particle may touch: its body, its stretch and its
                // glow. With a stretch up to 1 that is 3 + 1.2 + 0.9 = 5.1 sizes, enough for the
                // balloon's string.
                const double reach = a[2] * (3 + 1.2 * std::max(1.0, double(a[8])) + 3 * 0.3);
                if (std::abs(d[0]) > reach || std::abs(d[1]) > reach) continue;
                // Turns the place back by the particle's angle and divides by its size, so the
                // shape formulas work in one upright frame of unit size.
                const V2 t = rot(d, -a[3]), q{t[0] / a[2], t[1] / a[2]};
                const V2 cb = particle_shape(setup.shape, q, a[9], a[8]);
                const double glow = 0.5 * 0.3 * std::exp(-0.6 * dot2(q, q));
                const Rgb col{a[4], a[5], a[6]}, pc = scaled(col, 1 + cb[1]);
                add = plus(add, scaled(pc, (cb[0] + glow) * a[7]));
                // Depends on the order of the array, as a later particle covers an earlier one.
                // The sum in add does not.
                over = plus(mix(over, pc, std::clamp(cb[0] * a[7], 0.0, 1.0)), scaled(col, glow * a[7]));
            }
            if (setup.blend == 0) return plus(c, scaled(add, 0.9));
            if (setup.blend == 1) {
                Rgb o{};
                // The gathered light is clamped before screening, so many overlapping particles
                // reach white and do not pass it.
                for (std::size_t k = 0; k < 3; ++k) o[k] = 1 - (1 - c[k]) * (1 - std::clamp(add[k] * 0.9, 0.0, 1.0));
                return o;
            }
            return mix(c, over, 0.9);
        });
        const auto unchanged = per_pixel(pic, [](auto c) { return c; });
        // The same three checks as expect_cases makes, written out here because the reference is
        // built from the pass's own array for each setup.
        EXPECT_LT(psnr(want, unchanged), 40) << "the particles show on the picture";
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {item}, &drew), want), 35);
        EXPECT_TRUE(drew);
    }
}

// The programs' seeded hash and value noise, worked in single precision as the programs work them, for layer seed 1.
struct Noise {
    // Added to each lattice point before hashing, so that another seed would read another part of
    // the same pattern.
    float sx, sy;  // the seed's offset

    Noise() {
        std::uint32_t x = 1;
        // Scrambles the seed's bits. The order of the steps matters, and the multiplications wrap
        // at 32 bits, which unsigned arithmetic defines.
        x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
        // Keeps the scrambled number below 1000 in steps of a hundredth, small enough for single
        // precision to hold its fraction.
        const auto seed = float((x % 100000) / 100.0);
        sx = f(seed * 0.1031f) * 41.3f, sy = f(seed * 0.0973f) * 29.7f;
    }
    static float f(float v) { return v - std::floor(v); }
    // Maps a place to a number between 0 and 1. Just the fractions of large products survive, so
    // the last bits count: worked in double precision it would give other numbers, not slightly
    // better ones.
    static float hash(float px, float py) {
        float qx = f(px * 0.1031f), qy = f(py * 0.1031f), qz = f(px * 0.1031f);
        const float d = qx * (qy + 33.33f) + qy * (qz + 33.33f) + qz * (qx + 33.33f);
        qx += d, qy += d, qz += d;
        return f((qx + qy) * qz);
    }
    // Converts to float first and adds the seed after, so the sum rounds in single precision.
    [[nodiscard]] double rand(V2 p) const { return hash(float(p[0]) + sx, float(p[1]) + sy); }
    // The second number is the hash of a place 17.17 further along both axes, so the two differ.
    [[nodiscard]] V2 rand2(V2 p) const { return {rand(p), rand({p[0] + 17.17, p[1] + 17.17})}; }
    // Smooth noise: hashes at the four whole-numbered corners round the place, blended by eased
    // fractions. The result stays between the corner values, and at a whole-numbered place it is
    // that corner's own hash.
    [[nodiscard]] double noise(V2 p) const {
        const auto px = float(p[0]), py = float(p[1]);
        const float ix = std::floor(px), iy = std::floor(py), fx = px - ix, fy = py - iy;
        // Eases the fraction so that the slope is zero at each corner and the cells join without
        // creases.
        const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
        const auto r = [&](float dx, float dy) { return hash(ix + dx + sx, iy + dy + sy); };
        const float a = r(0, 0), b = r(1, 0), c = r(0, 1), d = r(1, 1);
        // Blends along x at the bottom and at the top, then between the two along y.
        return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
    }
    [[nodiscard]] double fbm(V2 p) const {
        double sum = 0, a = 0.5;
        // The noise is read before the place is moved on. Weights are 0.5, 0.25 down to 0.03125,
        // so the sum stays below 0.97 and is not scaled up to 1; the limits in the references
        // below count on that.
        for (int i = 0; i < 5; ++i) sum += a * noise(p), p = {p[0] * 2.03 + 17.1, p[1] * 2.03 + 9.2}, a *= 0.5;
        return sum;
    }
    [[nodiscard]] double fbm3(V2 p) const {
        double sum = 0, a = 0.5;
        for (int i = 0; i < 3; ++i) sum += a * noise(p), p = {p[0] * 2.07 + 11.3, p[1] * 2.07 + 5.7}, a *= 0.5;
        // 0.875 is the sum of the three weights, so this one does cover 0 to 1, unlike fbm.
        return sum / 0.875;
    }
};

V2 add2(V2 a, V2 b) { return {a[0] + b[0], a[1] + b[1]}; }
V2 mul2(V2 a, double k) { return {a[0] * k, a[1] * k}; }

TEST(QmModes, NoiseDrivenSkiesFlamesAndSurfacesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    const Rgb c1{0.85, 0.87, 0.9}, c2{0.42, 0.3, 1};
    std::vector<Case> cases;
    // Atmosphere at speed 0.4, half a second in (its clock is 0.2), drifting at 30 degrees, laid over normally.
    const double T = 0.2, density = 0.9, height = 0.2;
    const V2 dir{std::cos(PI / 6), std::sin(PI / 6)};
    // f gets the frame's place p, for what depends on height, and q, which is p times the item's
    // scale of 2, for the noise. It returns a colour and its cover, and the density of 0.9 is
    // applied to the cover here.
    const auto sky = [&](const char* mode, std::function<std::pair<Rgb, double>(V2 p, V2 q)> f) {
        cases.push_back({mode,
                         item_of("atmosphere", {{"mode", S(mode)},
                                                {"density", density},
                                                {"scale", 2.0},
                                                {"speed", 0.4},
                                                {"direction", 30.0},
                                                {"color1", std::vector<double>{c1[0], c1[1], c1[2]}},
                                                {"color2", std::vector<double>{c2[0], c2[1], c2[2]}},
                                                {"height", height},
                                                {"blend", S("normal")}}),
                         at_uv(pic,
                               [f](const Texel& texel, V2 uv) {
                                   const V2 p = to_aspect(uv);
                                   const auto [col, cover] = f(p, mul2(p, 2));
                                   return mix(sample(texel, uv), col, std::clamp(cover * 0.9, 0.0, 1.0));
                               }),
                         35});
    };
    sky("fog", [&](V2 p, V2 q) {
        // Two sheets of noise that drift in opposite directions, so the fog changes its shape
        // instead of sliding as one. The second value below makes it thicker toward the ground.
        const double v = 0.7 * n.fbm(add2(add2(q, mul2(dir, T)), {0, 0.05 * T})) +
                         0.3 * n.fbm(add2(add2(mul2(q, 2.1), mul2(dir, -1.4 * T)), {3, 3}));
        return std::pair{c1, smooth(0.25, 0.85, v) * (0.35 + 0.65 * smooth(height, -0.5, p[1]))};
    });
    sky("clouds", [&](V2 p, V2 q) {
        // y is stretched twice as much as x before the noise is read, so clouds come out about
        // twice as wide as they are high.
        const double v = n.fbm(add2({q[0] * 0.6, q[1] * 1.2}, mul2(dir, T)));
        return std::pair{mix(scaled(c1, 0.85), c1, smooth(0.4, 0.9, v)),
                         smooth(0.4, 0.8, v) * smooth(-0.5 * height, 0.5, p[1])};
    });
    sky("nebula", [&](V2, V2 q) {
        // Moves the place by other noise before reading it, which draws the even noise out into
        // wisps. The offset of 5.2 keeps the two shifts from being equal.
        const V2 w = add2(
            q, mul2({n.fbm3(add2(q, {0.05 * T, 0.05 * T})), n.fbm3(add2(q, {5.2 - 0.05 * T, 5.2 - 0.05 * T}))}, 1.5));
        const double v = n.fbm(w), m = n.fbm(add2(mul2(w, 1.7), {9, 9}));
        return std::pair{scaled(mix(c1, c2, smooth(0.3, 0.8, m)), 0.4 + 1.2 * v), smooth(0.25, 0.85, v)};
    });
    sky("caustics", [&](V2, V2 q) {
        // Difference between the distances to the nearest and second nearest of a set of moving
        // points. It is 0 on the border between two points' areas, so the exponentials below light
        // up the borders as a net.
        const auto edge = [&](V2 x, double s) {
            const V2 base{std::floor(x[0]), std::floor(x[1])}, fr{fract(x[0]), fract(x[1])};
            // 8 is farther than the nearest points found in the nine cells, so both values are
            // replaced in the search.
            double near = 8, second = 8;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const V2 r = n.rand2({base[0] + i, base[1] + j});
                    // Each point circles by 0.45 about its cell's middle and so stays within its
                    // own cell.
                    const V2 centre{i + 0.5 + 0.45 * std::sin(0.9 * s + 2 * PI * r[0]),
                                    j + 0.5 + 0.45 * std::sin(0.9 * s + 2 * PI * r[1])};
                    const double dist = len({fr[0] - centre[0], fr[1] - centre[1]});
                    // The old nearest becomes the second before it is overwritten; in the other
                    // order both would end up equal and the border would be everywhere.
                    if (dist < near)
                        second = near, near = dist;
                    else if (dist < second)
                        second = dist;
                }
            }
            return second - near;
        };
        const V2 bend{n.noise(add2(mul2(q, 1.7), {0.25 * T, 0.25 * T})) - 0.5,
                      n.noise(add2(mul2(q, 1.7), {5 - 0.2 * T, 5 - 0.2 * T})) - 0.5};
        const double e1 = edge(add2(mul2(q, 3.2), mul2(bend, 0.9)), T);
        // A second, finer net, bent the other way and moving 1.3 times as fast, laid over the
        // first at 0.4 of its strength.
        const double e2 = edge(add2(add2(mul2(q, 5.3), mul2(bend, -0.6)), {11, 11}), 1.3 * T);
        return std::pair{c1, 0.7 * (std::exp(-11 * e1) + 0.4 * std::exp(-15 * e2))};
    });
    sky("puff", [&](V2 p, V2 q) {
        // Distance in units of the puff's radius, which grows with the clip: a quarter through it
        // is 0.275 + 0.05 = 0.325.
        const double r = len(p) / std::max(0.05, 1.1 * 0.25 + 0.05);
        const V2 w = add2(
            q, mul2({n.fbm3(add2(mul2(q, 1.3), {0.3 * T, 0.3 * T})), n.fbm3(add2(mul2(q, 1.3), {-0.3 * T, -0.3 * T}))},
                    0.8));
        // The last factor clears the puff from 0.6 of the clip onward; a quarter through, it is
        // still 1.
        return std::pair{c1, smooth(1, 0.3, r + 0.8 * (n.fbm(w) - 0.5)) * (1 - smooth(0.6, 1, 0.25))};
    });
    // Fire at speed 1 (its clock is 0.5), following the clip (a quarter through).
    const Rgb hot{1, 0.88, 0.54}, cool{1, 0.24, 0};
    const double FT = 0.5, fheight = 0.35, fscale = 3;
    // Colour ramp from black through a dark and the full cool colour to hot and then white, with
    // stops at 0.35, 0.7, 0.9 and 1. Neighbouring pieces meet at the stops. It expects 0 to 1, and
    // lit clamps for it.
    const auto heat = [&](double f) {
        const Rgb dark = scaled(cool, 0.25);
        if (f < 0.35) return scaled(dark, f / 0.35);
        if (f < 0.7) return mix(dark, cool, (f - 0.35) / 0.35);
        if (f < 0.9) return mix(cool, hot, (f - 0.7) / 0.2);
        return mix(hot, {1, 1, 1}, (f - 0.9) / 0.1);
    };
    // y is the height above the fire's base and q the place in the noise; they are apart so that a
    // fire can start from any line. The noise is read lower as time goes on, so the flames rise.
    const auto flame = [&](V2 q, double y) {
        const double v = 0.65 * n.fbm({q[0] * fscale, 1.3 * q[1] * fscale - 2.2 * FT}) +
                         0.35 * n.fbm({2.3 * q[0] * fscale + 4, 2 * q[1] * fscale - 3.1 * FT});
        // Without noise the heat is 1 at the base and 0 at the fire's height of 0.35. The noise
        // moves it by up to 0.65 either way.
        return std::clamp(1 - y / fheight + 1.3 * (v - 0.5), 0.0, 1.2);
    };
    const auto fire = [&](const char* mode, std::function<Rgb(Rgb, V2)> f) {
        cases.push_back({mode,
                         item_of("fire", {{"mode", S(mode)},
                                          {"intensity", 1.0},
                                          {"height", fheight},
                                          {"speed", 1.0},
                                          {"scale", fscale},
                                          {"hot", std::vector<double>{hot[0], hot[1], hot[2]}},
                                          {"cool", std::vector<double>{cool[0], cool[1], cool[2]}},
                                          {"progress", 1.0}}),
                         at_uv(pic, [f](const Texel& texel, V2 uv) { return f(sample(texel, uv), to_aspect(uv)); }),
                         35});
    };
    const auto lit = [&](Rgb c, double f, double dark) {
        // The picture is darkened first and the fire's light added. The ramp hides heat below
        // 0.15, so the picture shows through unchanged between the tongues.
        return plus(scaled(c, 1 - dark), scaled(heat(std::clamp(f, 0.0, 1.0)), smooth(0.15, 0.6, f)));
    };
    fire("flames", [&](Rgb c, V2 p) { return lit(c, flame(p, p[1] + 0.5), 0); });
    fire("frame", [&](Rgb c, V2 p) {
        const V2 e{ASPECT / 2 - std::abs(p[0]), 0.5 - std::abs(p[1])};
        const double d = std::min(e[0], e[1]);
        // Near the left and right sides the axes are swapped, so the noise runs along that side.
        // The sign makes the second part the distance from the middle on both sides.
        const V2 q = e[0] < e[1] ? V2{p[1], sign(p[0]) * p[0]} : p;
        // The picture itself is dimmed by up to 0.6 at the border, fading out 0.42 inward.
        return lit(c, flame(mul2(q, 1.6), 1.4 * d), 0.6 * smooth(1.2 * fheight, 0, d));
    });
    fire("ring", [&](Rgb c, V2 p) {
        const double r = len(p), a = std::atan2(p[1], p[0]);
        // The angle takes the place of x and the distance that of height, which bends the flames
        // round a circle of radius 0.28.
        return lit(c, flame({0.9 * a, -(r - 0.6 * fheight)}, 2 * std::abs(r - 0.8 * fheight)), 0);
    });
    fire("blast", [&](Rgb c, V2 p) {
        // Burn is the quarter of the clip that has passed. The ball's radius follows it, 0.275
        // here, while the white flash in the middle fades as 1 - burn.
        const double burn = 0.25, big = 1.1 * burn, r = len(p);
        const double v = n.fbm(add2(mul2(p, fscale), {0.4 * FT, 0.4 * FT}));
        const double body = smooth(big, 0.3 * big, r + 0.25 * (v - 0.5));
        return lit(c, body * (1.2 - 0.6 * burn) + 1.5 * std::exp(-30 * r * r) * (1 - burn), 0);
    });
    fire("scorch", [&](Rgb c, V2 p) {
        const double v = n.fbm(add2(mul2(p, 0.8 * fscale), {7, 7}));
        c = scaled(c, 1 - 0.75 * smooth(0.55, 0.75, v));
        // Two ramps that meet at 0.56 leave a narrow glowing band from 0.52 to 0.62, on the edge
        // of the charred part.
        return plus(c, scaled(cool, smooth(0.52, 0.56, v) * smooth(0.62, 0.56, v) * 0.6));
    });
    // Surfaces at amount 0.8, their sheen clock at 0.5.
    const Rgb tint{0.91, 0.86, 0.75};
    const double a = 0.8, ST = 0.5, angle = 20 * PI / 180;
    const auto surface = [&](const char* mode, std::function<Rgb(const Texel&, V2, V2)> f) {
        cases.push_back({mode,
                         item_of("texture", {{"mode", S(mode)},
                                             {"amount", a},
                                             {"scale", 1.0},
                                             {"color", std::vector<double>{tint[0], tint[1], tint[2]}},
                                             {"speed", 1.0},
                                             {"angle", 20.0}}),
                         at_uv(pic, [f](const Texel& texel, V2 uv) { return f(texel, uv, to_aspect(uv)); }), 35});
    };
    surface("paper", [&](const Texel& texel, V2 uv, V2 p) {
        // Stretching x more than y makes fibres about four times longer upright than they are
        // wide; a coarser even noise is added for half the weight.
        const double fibre = 0.5 * n.fbm({p[0] * 220, p[1] * 60}) + 0.5 * n.fbm(mul2(p, 30));
        const Rgb c = sample(texel, uv), k = mix({1, 1, 1}, scaled(tint, 0.85 + 0.3 * fibre), 0.8 * a);
        return Rgb{c[0] * k[0], c[1] * k[1], c[2] * k[2]};
    });
    surface("canvas", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = mul2(p, 260);
        // Product of two raised sines, one for each thread direction, so the weave is brightest
        // where two threads cross.
        const double weave = (0.5 * std::sin(q[0]) + 0.5) * (0.5 * std::sin(q[1] + 1.57) + 0.5);
        return scaled(sample(texel, uv), 1 - 0.22 * a + 0.32 * a * weave + 0.12 * a * (n.noise(mul2(p, 600)) - 0.5));
    });
    surface("metal", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = rot(p, angle);
        // The noise changes 300 times faster across the brushing than along it, which gives long
        // fine scratches at the item's angle.
        const double brush = 0.7 * n.noise({3 * q[0], 900 * q[1]}) + 0.3 * n.noise({9 * q[0], 2400 * q[1]});
        // The sheen's middle swings with the clock, to 0.6 * sin(0.5) = 0.29 along the brushing.
        const double band = 3 * (q[0] - 0.6 * std::sin(ST));
        const Rgb c = sample(texel, uv);
        const Rgb metal =
            plus(scaled(tint, luma(c) * (0.75 + 0.45 * brush)), scaled({1, 1, 1}, 0.35 * std::exp(-band * band)));
        return mix(c, metal, 0.85 * a);
    });
    surface("holo", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = rot(p, angle);
        const double h = fract(1.3 * q[0] + 0.7 * q[1] + 0.6 * n.fbm3(mul2(p, 4)) + 0.3 * ST);
        const Rgb holo = hsv_to_rgb({h, 0.55, 1}), c = sample(texel, uv);
        Rgb screen{};
        for (std::size_t k = 0; k < 3; ++k) screen[k] = 1 - (1 - c[k]) * (1 - holo[k]);
        // The extra tint is given only where the picture is brighter than 0.6, so highlights
        // shimmer most.
        return plus(mix(c, screen, 0.55 * a), scaled(holo, 0.12 * a * smooth(0.6, 1, luma(c))));
    });
    surface("crystal", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = mul2(p, 6), r{1, 1.732}, h{0.5, 0.866};
        // Two grids of rectangles, moved by half a cell against each other. The nearer centre of
        // the two divides the plane into hexagons.
        const V2 ga{glsl_mod(q[0], r[0]) - h[0], glsl_mod(q[1], r[1]) - h[1]};
        const V2 gb{glsl_mod(q[0] - h[0], r[0]) - h[0], glsl_mod(q[1] - h[1], r[1]) - h[1]};
        const V2 g = dot2(ga, ga) < dot2(gb, gb) ? ga : gb;
        const V2 off = mul2(g, 0.05 * a);
        // q minus g is the hexagon's centre, so the whole cell gets one brightness. The offset
        // grows toward the cell's edge like a small lens, a little more for red and less for blue.
        return scaled(Rgb{sample(texel, add2(uv, mul2(off, 1.1)))[0], sample(texel, add2(uv, off))[1],
                          sample(texel, add2(uv, mul2(off, 0.9)))[2]},
                      0.9 + 0.2 * n.rand({q[0] - g[0], q[1] - g[1]}));
    });
    // Weather at speed 1: snow in four layers of cells, blown by the wind, and stars that twinkle.
    const Rgb white{0.9, 0.92, 1};
    // Takes just the light at a place; the opacity of 0.9 and the screening over the picture are
    // shared here.
    const auto weather = [&](const char* mode, double size, std::function<Rgb(V2)> light) {
        cases.push_back({mode,
                         item_of("weather", {{"mode", S(mode)},
                                             {"density", 0.8},
                                             {"speed", 1.0},
                                             {"angle", 10.0},
                                             {"size", size},
                                             {"color", std::vector<double>{white[0], white[1], white[2]}},
                                             {"opacity", 0.9},
                                             {"wind", 0.3}}),
                         at_uv(pic,
                               [light](const Texel& texel, V2 uv) {
                                   const Rgb c = sample(texel, uv), l = light(to_aspect(uv));
                                   Rgb o{};
                                   for (std::size_t k = 0; k < 3; ++k)
                                       o[k] = 1 - (1 - c[k]) * (1 - std::clamp(l[k] * 0.9, 0.0, 1.0));
                                   return o;
                               }),
                         33});
    };
    weather("snow", 3, [&](V2 p) {
        Rgb l{};
        for (int layer = 0; layer < 4; ++layer) {
            // Cells per frame height: 2.3, 4, 5.7 and 7.3 for the size of 3, so the first layer
            // has the largest flakes and seems nearest.
            const double sc = (7 + 5 * layer) / 3.0;
            const V2 q{p[0] * sc + 2 * 0.3 * std::sin(0.7 * 0.5 + layer),
                       p[1] * sc + 0.12 * 0.5 * (0.6 + 0.25 * layer) * sc};
            const V2 cell{std::floor(q[0]), std::floor(q[1])};
            // A cell holds a flake when its hash is at most the density of 0.8. The offset by
            // layer keeps the layers from having the same empty cells.
            if (n.rand(add2(cell, {7.0 * layer, 7.0 * layer})) > 0.8) continue;
            V2 pos = add2({0.2, 0.2}, mul2(n.rand2(add2(cell, {3.0 * layer, 3.0 * layer})), 0.6));
            // The sway is at most 0.045, so a flake's centre stays at least 0.155 from its cell's
            // border. The largest radius is 0.13, so no flake is cut off at a border.
            pos[0] += 0.15 * 0.3 * std::sin(0.5 * (1 + n.rand(cell)) + layer);
            const double r = (0.06 + 0.07 * n.rand(add2(cell, {2, 2}))) * (1 - 0.12 * layer);
            const double d = len({fract(q[0]) - pos[0], fract(q[1]) - pos[1]});
            l = plus(l, scaled(white, smooth(r, 0.25 * r, d) * (0.95 - 0.15 * layer)));
        }
        return l;
    });
    weather("stars", 2, [&](V2 p) {
        Rgb l{};
        for (int layer = 0; layer < 3; ++layer) {
            const double sc = (18 + 22 * layer) / 2.0;
            const V2 q{p[0] * sc + 0.03 * 0.5 * (layer + 1), p[1] * sc};
            const V2 cell{std::floor(q[0]), std::floor(q[1])};
            // A local number that hides the renderer of the same name within this lambda;
            // expect_cases below still gets the renderer.
            const double rnd = n.rand(add2(cell, {11.0 * layer, 11.0 * layer}));
            if (rnd > 0.6 * 0.8) continue;
            const V2 pos = add2({0.15, 0.15}, mul2(n.rand2(add2(cell, {double(layer), double(layer)})), 0.7));
            const V2 dd{fract(q[0]) - pos[0], fract(q[1]) - pos[1]};
            // The cube makes bright stars rare: spikes need b above 0.85, so a hash above 0.93.
            const double d = len(dd), b0 = n.rand(add2(cell, {4, 4})), b = 0.8 * b0 * b0 * b0 + 0.2;
            const double tw = 0.6 + 0.4 * std::sin(0.5 * (2 + 4 * n.rand(add2(cell, {6, 6}))) + 30 * rnd);
            // Small products of the two offsets lie along the axes, which draws a cross through
            // the star, and the exponential ends its arms.
            const double spikes = b > 0.85 ? 0.012 / (40 * std::abs(dd[0] * dd[1]) + 0.012) * std::exp(-9 * d) : 0;
            l = plus(l, scaled(white, (smooth(0.07 * b + 0.015, 0, d) + spikes) * b * tw * 2.2));
        }
        return l;
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenWarpsLightsEnergiesAndShardsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Warps at speed 0.5 (their phase is 0.25), frequency 6, read with the mirror edge rule.
    const double phase = 0.25, F = 6, s = 1;
    // move gives the place to read from for a given pixel, in frame heights; the edge rule and the
    // sampling are shared here.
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
        // Reads p[0] after the line above has changed it. Exchanging the two lines, or working
        // both from the old place, gives a different picture.
        p[1] += (n.noise({0.7 * p[0] * F + 9, p[1] * F - rise}) - 0.5) * 0.012 * s;
        return p;
    });
    warp("liquid", [&](V2 p) {
        // Each shift is noise less one half, so it goes both ways, up to 0.06 heights.
        const V2 q{n.fbm3(add2(mul2(p, 0.35 * F), {0.3 * phase, 0})) - 0.5,
                   n.fbm3(add2(mul2(p, 0.35 * F), {7.3, -0.3 * phase})) - 0.5};
        return add2(p, mul2(q, 0.12 * s));
    });
    warp("melt", [&](V2 p) {
        // Both noises are read at a fixed second coordinate, so a whole column shares one value
        // and runs down together.
        const double col = 0.7 * n.noise({p[0] * F, 3}) + 0.3 * n.noise({3.1 * p[0] * F, 9});
        const double drip = s * (0.02 + 0.2 * col * col) * (0.6 + 0.4 * std::sin(phase + 6 * col));
        // Reads from higher up, which moves the picture down. The factor goes from 0.6 at the top
        // to 1.4 at the bottom, so the lower part runs farther.
        p[1] += drip * (0.6 + 0.8 * (0.5 - p[1]));
        return p;
    });
    warp("jelly", [&](V2 p) {
        // The wobble is full in the middle and has died out 0.75 heights away.
        const double fall = 1 - smooth(0, 0.45, 0.6 * len(p));
        return add2(p, mul2({std::sin(p[1] * F + 2 * PI * phase), std::sin(0.8 * p[0] * F + 2.6 * PI * phase)},
                            0.02 * s * fall));
    });
    // Lights at speed 1 (their clock is 0.5), screened over the picture.
    const Rgb c1{1, 0.7, 0.4}, c2{0.3, 0.5, 1};
    const std::vector<double> one{c1[0], c1[1], c1[2]}, two{c2[0], c2[1], c2[2]};
    const double T = 0.5, size = 0.5, intensity = 0.9;
    const V2 pos{-0.3, 0.15};
    // Each f returns just the light before the intensity. The intensity is captured by name, as it
    // is a local const double and not a constexpr.
    const auto light = [&](const char* mode, std::function<Rgb(V2)> f) {
        cases.push_back(
            {mode,
             item_of("light", {{"mode", S(mode)},
                               {"color1", one},
                               {"color2", two},
                               {"intensity", intensity},
                               {"speed", 1.0},
                               {"angle", 20.0},
                               {"x", pos[0]},
                               {"y", pos[1]},
                               {"size", size},
                               {"count", 4.0},
                               {"darken", 0.0},
                               {"blend", S("screen")}}),
             at_uv(pic, [f, intensity](const Texel& texel,
                                       V2 uv) { return screened(sample(texel, uv), f(to_aspect(uv)), 0, intensity); }),
             35});
    };
    light("leak", [&](V2 p) {
        const V2 dir{std::cos(20 * PI / 180), std::sin(20 * PI / 180)};
        // g measures the place along the leak's direction from 0 to 1 across the frame, whatever
        // the angle.
        const double span = std::abs(dir[0]) * ASPECT + std::abs(dir[1]), g = dot2(p, dir) / span + 0.5;
        const double v = n.fbm3(add2(mul2(p, 1.6), {0.25 * T, -0.13 * T}));
        const double body = smooth(0.35, 1.05, g + 0.7 * (v - 0.5)) * (0.65 + 0.35 * std::sin(0.9 * T + 3 * v));
        // The colour reads its own noise, at another scale and offset, so it does not simply
        // follow the leak's brightness.
        const Rgb col = mix(c1, c2, smooth(0.3, 0.8, n.fbm3(add2(mul2(p, 1.1), {4 - 0.1 * T, 4 - 0.1 * T}))));
        return scaled(col, 1.4 * body * body);
    });
    light("rays", [&](V2 p) {
        const V2 d{p[0] - pos[0], p[1] - pos[1]};
        const double a = std::atan2(d[1], d[0]), r = len(d);
        const double na = n.noise({6 * a * 2, 0.35 * T}), nb = n.noise({17 * a, 5 - 0.25 * T});
        const double rays = 0.75 * smooth(0.35, 1, na) + 0.35 * smooth(0.55, 1, nb);
        // Falls by 4.4 per height at this size; the floor of 0.1 keeps a tiny size from dividing
        // by nearly zero.
        const double fall = std::exp(-2.2 * r / std::max(0.1, size)) * smooth(0, 0.12, r);
        return plus(scaled(c1, 0.75 * rays * fall), scaled(c1, 0.5 * std::exp(-r * r / (0.012 * size))));
    });
    light("aurora", [&](V2 p) {
        const double wave = n.fbm3({1.4 * p[0] + 0.1 * T, 0.15 * T});
        const double yc = 0.18 + 0.22 * (wave - 0.5) + 0.3 * pos[1];
        const double curtain = std::exp(-7 * std::abs(p[1] - yc)) * smooth(-0.3, yc, p[1]);
        // The wave from the curtain's line also moves the upright rays, so folds and rays shift
        // together.
        const double rays = 0.5 + 0.5 * n.noise({22 * p[0] + 8 * wave, 0.4 * T});
        return scaled(mix(c1, c2, smooth(yc - 0.1, yc + 0.25, p[1])), 1.3 * curtain * rays);
    });
    light("beams", [&](V2 p) {
        Rgb l{};
        for (int i = 0; i < 4; ++i) {
            const V2 o{((i + 0.5) / 4 - 0.5) * 0.9 * ASPECT, 0.62};
            // Each lamp swings at its own pace, 0.8 to 1.1 times the clock, and starts at its own
            // phase, by at most 0.55 radians from straight down.
            const double sw = 0.55 * std::sin(T * (0.8 + 0.3 * n.rand({double(i), i * 0.618 + 3.1})) + 1.7 * i);
            const V2 bd{std::sin(sw), -std::cos(sw)}, v{p[0] - o[0], p[1] - o[1]};
            const double along = dot2(v, bd), across = std::abs(-v[0] * bd[1] + v[1] * bd[0]);
            const double cone =
                smooth(0.05 + 0.22 * size * along, 0, across) * (along >= 0 ? 1 : 0) * std::exp(-0.9 * along);
            l = plus(l, scaled(mix(c1, c2, fract(0.5 * i)), 0.6 * cone));
        }
        // A weak even light that fills the room, about 0.04 in each channel before the intensity.
        return plus(l, scaled(plus(c1, c2), 0.03));
    });
    light("disco", [&](V2 p) {
        // 14 / 0.5 = 28 cells per frame height. The turn is done first, so the later shift runs
        // along the turned axis.
        V2 q = mul2(rot(p, 0.15 * T), 14 / size);
        q[0] += 1.5 * T;
        const V2 cell{std::floor(q[0]), std::floor(q[1])}, f{fract(q[0]) - 0.5, fract(q[1]) - 0.5};
        const double r = 0.18 + 0.12 * n.rand(cell);
        const double dot = smooth(r, 0.4 * r, len(f)) * (n.rand(add2(cell, {3, 3})) >= 0.35 ? 1 : 0);
        const double tw = 0.5 + 0.5 * std::sin(6 * T + 6.28 * n.rand(add2(cell, {5, 5})));
        return scaled(hsv_to_rgb({n.rand(add2(cell, {9, 9})), 0.55, 1}), dot * tw * 1.3);
    });
    // Energies at speed 1, added to the picture.
    const double width = 0.01, esize = 0.4;
    // Unlike the lights, f gets the reader and uv and returns the finished colour, because some of
    // these modes also move or brighten the picture.
    const auto energy = [&](const char* mode, double rate, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back({mode,
                         item_of("energy", {{"mode", S(mode)},
                                            {"color1", one},
                                            {"color2", two},
                                            {"intensity", intensity},
                                            {"speed", 1.0},
                                            {"count", 2.0},
                                            {"width", width},
                                            {"x", pos[0]},
                                            {"y", pos[1]},
                                            {"size", esize},
                                            {"rate", rate},
                                            {"distort", 1.0}}),
                         at_uv(pic, f), 35});
    };
    const auto added = [&](const Texel& texel, V2 uv, const Rgb& l) {
        return plus(sample(texel, uv), scaled(l, intensity));
    };
    // A quarter strike a second: 0.5 s in, the first strike is an eighth of the way through.
    energy("lightning", 0.25, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        const double ph = 0.125;
        const auto bolt = [&](V2 at, double x0, double k, double amp) {
            // The second and third noises are finer and weaker, 0.45 and 0.18 of the first, so the
            // bolt has large bends with small kinks on them.
            const double x = x0 + amp * (n.noise({6 * at[1], k}) - 0.5) +
                             0.45 * amp * (n.noise({17 * at[1], k + 3}) - 0.5) +
                             0.18 * amp * (n.noise({45 * at[1], k + 7}) - 0.5);
            return std::abs(at[0] - x);
        };
        Rgb l{};
        double flash = 0;
        for (int i = 0; i < 2; ++i) {
            // The strike's number is 0, as 0.5 * 0.25 has not reached 1. The hash decides for each
            // bolt whether it appears in this strike.
            if (n.rand({0, double(i)}) > 0.65) continue;
            const double env = std::exp(-7 * ph) * (0.6 + 0.4 * (fract(10 * ph) >= 0.5 ? 1 : 0));
            const double x0 = (n.rand({0, i + 10.0}) - 0.5) * 0.8 * ASPECT, top = 0.45;
            // The lower end is hashed between -0.5, the frame's bottom, and 0.1, so some bolts end
            // in the air.
            const double bot = -0.5 + 0.6 * n.rand({0, i + 20.0});
            if (p[1] >= bot && p[1] <= 0.5) {
                const double d = bolt(p, x0, i, 0.22);
                double db = bolt({p[0] + 0.06, p[1]}, x0 + 0.05, i, 0.3);
                if (p[1] <= (top + bot) / 2) db += 10;
                l = plus(l, scaled(mix(c1, {1, 1, 1}, 0.5), (width / (d + width) + 0.6 * width / (db + width)) * env));
            }
            flash = std::max(flash, env);
        }
        const Rgb c = sample(texel, uv);
        // The flash mixes in a brighter, tinted picture by 0.45 * flash * 0.9, which at the
        // strength of 0.25 is about a tenth.
        return plus(mix(c, plus(scaled(c, 1.4), scaled(c1, 0.25)), 0.45 * flash * intensity), scaled(l, intensity));
    });
    energy("plasma", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 q = mul2(to_aspect(uv), 3 / esize);
        double v = std::sin(2 * q[0] + T) + std::sin(2.3 * q[1] - 1.2 * T) + std::sin(1.7 * (q[0] + q[1]) + 0.8 * T) +
                   std::sin(3 * len(q) - 1.5 * T);
        // Four sines sum to between -4 and 4; this brings them to 0 to 1 for the colour mix.
        v = 0.25 * v + 0.5;
        const double g = smooth(0.4, 0.95, n.fbm3(add2(mul2(q, 0.6), {0.1 * T, 0.1 * T})) + 0.3 * v);
        return added(texel, uv, scaled(mix(c1, c2, v), 0.9 * g));
    });
    energy("aura", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        const double d = std::min(ASPECT / 2 - std::abs(p[0]), 0.5 - std::abs(p[1]));
        const double v = n.fbm3({3 * std::atan2(p[1], p[0]), 0.8 * T});
        // The glow falls by 18 to 48 per height from the border, depending on the noise, so its
        // inner edge is ragged.
        const double g = std::exp(-d * (12 / esize) * (0.6 + v));
        return added(texel, uv, scaled(mix(c1, c2, v), g * (0.75 + 0.25 * std::sin(3 * T))));
    });
    energy("portal", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
        const double r = len(d) / esize, a = std::atan2(d[1], d[0]);
        const double swirl = n.fbm3({2 * a + 1.5 * T - 4 * r, 3 * r});
        // A ring at 0.55 of the size, 0.22 heights from the place, with a strength that the
        // swirl's noise changes along it.
        const double rr = (r - 0.55) / 0.08, ring = std::exp(-rr * rr) * (0.6 + swirl);
        const V2 w = add2(d, mul2({std::cos(a + T), std::sin(a + T)}, swirl * 0.04));
        const Rgb seen = sample(texel, from_aspect(add2(pos, rot(w, (0.55 - r) * 4))));
        const Rgb k = mix({1, 1, 1}, c2, 0.4);
        const Rgb c = mix(sample(texel, uv), {seen[0] * k[0], seen[1] * k[1], seen[2] * k[2]}, smooth(0.55, 0.45, r));
        return plus(c, scaled(mix(c1, c2, swirl), 1.4 * ring * intensity));
    });
    energy("beam", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // Flickers between 0.85 and 1 along the beam, from noise that runs with eight times the
        // clock.
        const double d = std::abs(p[0] - pos[0]), flick = 0.85 + 0.15 * n.noise({20 * p[1], 8 * T});
        return added(
            texel, uv,
            scaled(plus(scaled(c1, 3 * width / (d + 3 * width)), scaled({1, 1, 1}, std::exp(-400 * d))), flick));
    });
    energy("core", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
        const double r = len(d) / esize, v = n.fbm3(add2(mul2(d, 8), {0.6 * T, 0.6 * T}));
        // A coloured body, a noisy halo and a small white middle; the colour goes from the first
        // in the centre to the second outside.
        const Rgb l =
            plus(scaled(mix(c2, c1, std::exp(-4 * r)), 1.2 * std::exp(-6 * r * r) + 0.6 * v * std::exp(-2 * r)),
                 scaled({1, 1, 1}, std::exp(-60 * r * r)));
        return added(texel, uv, l);
    });
    // Shattered glass and prism stripes at amount 0.8.
    const double a = 0.8;
    const auto surface = [&](const char* mode, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back(
            {mode,
             item_of("texture", {{"mode", S(mode)}, {"amount", a}, {"scale", 1.0}, {"speed", 1.0}, {"angle", 20.0}}),
             at_uv(pic, f), 35});
    };
    // Finds the two nearest of one hashed point per cell, and remembers the cell of the nearest as
    // the shard's identity.
    surface("shattered", [&](const Texel& texel, V2 uv) {
        const V2 q = mul2(to_aspect(uv), 3.5), base{std::floor(q[0]), std::floor(q[1])};
        double b1 = 9, b2 = 9;
        V2 id = base;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const V2 cc{base[0] + i, base[1] + j};
                const double dist = len({q[0] - cc[0] - n.rand2(cc)[0], q[1] - cc[1] - n.rand2(cc)[1]});
                // Shifting the old nearest into b2 has to come before b1 is replaced, and the
                // identity changes along with it.
                if (dist < b1)
                    b2 = b1, b1 = dist, id = cc;
                else if (dist < b2)
                    b2 = dist;
            }
        }
        // On the border between two shards both distances are equal, so the crack is where their
        // difference is below 0.04.
        const double crack = 1 - smooth(0, 0.04, b2 - b1);
        // All pixels of a shard share id and so the same offset, up to 0.016, which makes the
        // pieces look broken apart.
        const V2 r = n.rand2(add2(id, {7, 7})), off{(r[0] - 0.5) * 0.04 * a, (r[1] - 0.5) * 0.04 * a};
        const Rgb shard = scaled(sample(texel, add2(uv, off)), 0.85 + 0.3 * n.rand(add2(id, {2, 2})));
        return mix(shard, {1, 1, 1}, 0.85 * crack * std::min(a, 1.0));
    });
    surface("prism", [&](const Texel& texel, V2 uv) {
        const V2 q = rot(to_aspect(uv), 20 * PI / 180);
        const double band = std::floor(10 * q[0]);
        // Hashed from the stripe's number alone, so the whole stripe moves as one, by up to 0.012
        // sideways.
        const V2 off{(n.rand({band, band * 0.618 + 3.1}) - 0.5) * 0.03 * a, 0};
        // Red and blue are read 0.0032 to either side of green, for a thin fringe of colour.
        const Rgb o{sample(texel, add2(add2(uv, off), {0.004 * a, 0}))[0], sample(texel, add2(uv, off))[1],
                    sample(texel, add2(add2(uv, off), {-0.004 * a, 0}))[2]};
        return plus(o, scaled(hsv_to_rgb({fract(0.13 * band + 0.1 * T), 0.6, 1}), 0.08 * a));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenWeatherHazesPapersAndMarksMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // The same screening as screened does, without its darkening and with the opacity in place of
    // the intensity.
    const auto screen_over = [](const Rgb& c, const Rgb& l, double opacity) {
        Rgb o{};
        for (std::size_t k = 0; k < 3; ++k) o[k] = 1 - (1 - c[k]) * (1 - std::clamp(l[k] * opacity, 0.0, 1.0));
        return o;
    };
    // Weather at speed 1 (0.5 s in), density 0.8, its light screened at opacity 0.9.
    const Rgb white{0.9, 0.92, 1};
    const double T = 0.5, density = 0.8, angle = 10 * PI / 180;
    // f returns the finished colour, as sand also changes the picture below its light. The bound
    // can be lowered for a mode whose hash shows more.
    const auto weather = [&](const char* mode, double size, std::function<Rgb(const Texel&, V2)> f, double bound = 35) {
        cases.push_back({mode,
                         item_of("weather", {{"mode", S(mode)},
                                             {"density", density},
                                             {"speed", 1.0},
                                             {"angle", 10.0},
                                             {"size", size},
                                             {"color", std::vector<double>{white[0], white[1], white[2]}},
                                             {"opacity", 0.9},
                                             {"wind", 0.3}}),
                         at_uv(pic, f), bound});
    };
    weather(
        "rain", 3,
        [&](const Texel& texel, V2 uv) {
            const V2 p = to_aspect(uv);
            Rgb l{};
            for (int layer = 0; layer < 3; ++layer) {
                // Each layer leans 0.03 radians more than the last and has more columns, 20, 35
                // and 50 per height, so they do not line up.
                V2 q = rot(p, angle + 0.03 * layer);
                q[0] = q[0] * (60 + 45 * layer) / 3;
                const double col = std::floor(q[0]), rnd = n.rand({col, double(layer)});
                // At a density of 0.8 the limit is 1.12, above each value the hash gives, so no
                // column is skipped here.
                if (rnd > 1.4 * density) continue;
                const double y =
                    fract(q[1] * (0.6 + 0.4 * layer) + T * (1.8 + 0.7 * layer) * (0.8 + 0.4 * rnd) + 13 * rnd);
                const double length = 0.18 + 0.1 * rnd;
                // Brightens along the drop's length and stops at its head; the last factor keeps
                // the drop in the middle of its column.
                const double streak =
                    smooth(0, length, y) * (length >= y ? 1 : 0) * (1 - smooth(0.2, 0.45, std::abs(fract(q[0]) - 0.5)));
                l = plus(l, scaled(white, streak * (0.55 - 0.12 * layer)));
            }
            return screen_over(sample(texel, uv), l, 0.9);
        },
        // Rain moves each column by 13 times its hash, so the hash's last bits (which the device may round
        // differently) show as a few codes along the streaks.
        28);
    weather("warp", 1, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // 140 * 0.8 + 20 = 132 lanes. The number is whole, so the lanes close up where atan2 jumps
        // from one half turn to the other.
        const double a = std::atan2(p[1], p[0]), r = len(p), lanes = 140 * density + 20;
        const double lane = (a / (2 * PI) + 0.5) * lanes, rnd = n.rand({std::floor(lane), 1});
        // Squaring the phase makes a streak start slowly at the centre, speed up and grow longer
        // on its way out.
        const double sp = fract(rnd + T * (0.35 + 0.6 * rnd)), head = 1.6 * sp * sp, length = 0.05 + 0.5 * sp * sp;
        const double streak = smooth(head - length, head, r) * (head >= r ? 1 : 0) *
                              smooth(0.35, 0, std::abs(fract(lane) - 0.5)) * smooth(0.03, 0.15, r);
        return screen_over(sample(texel, uv), scaled(white, streak * (0.6 + rnd)), 0.9);
    });
    weather("sand", 1, [&](const Texel& texel, V2 uv) {
        // The noise is six times finer across the wind than along it, so the grains are drawn out,
        // and the clock moves them along.
        const V2 p = to_aspect(uv), t = rot(p, 0.3 * angle), q{t[0] * 30 + 18 * T, t[1] * 6 * 30};
        // The product of two noises is high just where both are, which leaves sparse grains
        // instead of an even pattern.
        const double v = n.noise(q) * n.noise(add2(mul2(q, 0.37), {3, 3}));
        const double grains = smooth(0.55 - 0.25 * density, 0.75, v), haze = n.fbm3(add2(mul2(p, 2), {0.6 * T, 0}));
        // The haze covers the picture first and the grains are then screened over both.
        const Rgb c = mix(sample(texel, uv), scaled(white, 0.55 + 0.5 * haze), 0.45 * density * (0.6 + 0.4 * haze));
        return screen_over(c, scaled(white, 0.8 * grains), 0.9);
    });
    // Hazes at speed 0.4 (their clock is 0.2), laid over normally at density 0.9.
    const Rgb c1{0.85, 0.87, 0.9}, c2{0.42, 0.3, 1};
    const double AT = 0.2, height = 0.2;
    const V2 dir{std::cos(PI / 6), std::sin(PI / 6)};
    // Like the helper of the same name in the test of skies and flames: p serves the height, q the
    // noise, and the cover is multiplied by the density.
    const auto sky = [&](const char* mode, std::function<std::pair<Rgb, double>(V2 p, V2 q)> f) {
        cases.push_back({mode,
                         item_of("atmosphere", {{"mode", S(mode)},
                                                {"density", 0.9},
                                                {"scale", 2.0},
                                                {"speed", 0.4},
                                                {"direction", 30.0},
                                                {"color1", std::vector<double>{c1[0], c1[1], c1[2]}},
                                                {"color2", std::vector<double>{c2[0], c2[1], c2[2]}},
                                                {"height", height},
                                                {"blend", S("normal")}}),
                         at_uv(pic,
                               [f](const Texel& texel, V2 uv) {
                                   const V2 p = to_aspect(uv);
                                   const auto [col, cover] = f(p, mul2(p, 2));
                                   return mix(sample(texel, uv), col, std::clamp(cover * 0.9, 0.0, 1.0));
                               }),
                         35});
    };
    sky("mist", [&](V2 p, V2 q) {
        const double v = n.fbm(add2(mul2(q, 0.7), mul2(dir, 0.6 * AT)));
        return std::pair{c1, 0.6 * smooth(0.3, 0.9, v) * (0.6 + 0.4 * smooth(0.6, -0.4, p[1]))};
    });
    sky("smoke", [&](V2 p, V2 q) {
        // x is bent by noise read at a slowly changing height, and y is moved by the clock so that
        // the smoke rises.
        const V2 r{q[0] + 1.6 * n.fbm3(add2(mul2(q, 0.8), {0, -0.6 * AT})), q[1] - 0.8 * AT};
        const double v = n.fbm(r);
        return std::pair{mix(c1, scaled(c1, 0.6), v), 1.2 * smooth(0.3, 0.8, v) * smooth(height, -0.6, p[1])};
    });
    sky("steam", [&](V2 p, V2 q) {
        const double v = n.fbm({2 * q[0] + 0.4 * std::sin(2 * q[1] + AT), q[1] - 1.2 * AT});
        return std::pair{c1, 0.9 * smooth(0.5, 0.95, v) * smooth(height, -0.6, p[1])};
    });
    sky("galaxy", [&](V2 p, V2) {
        const double r = len(p), a = std::atan2(p[1], p[0]);
        // Two spiral arms: the angle counted twice plus the logarithm of the radius. Twice is a
        // whole number, so the arms have no seam, and the floor of 0.01 keeps the logarithm
        // finite.
        const double arms = 0.5 * std::sin(2 * a + 5 * std::log(std::max(r, 0.01)) - 0.6 * AT) + 0.5;
        const double v = n.fbm({2 * a + 0.05 * AT, 2 * r * 2 + 0.05 * AT});
        return std::pair{mix(c2, c1, std::exp(-4 * r)),
                         1.8 * arms * v * std::exp(-2.5 * r / std::max(0.2, height)) + 0.8 * std::exp(-40 * r * r)};
    });
    sky("haze", [&](V2, V2 q) {
        const double v = n.fbm(add2(mul2(q, 0.8), mul2(dir, 1.5 * AT)));
        // Never less than 0.28 before the density, so the haze veils the whole frame and the noise
        // just varies it.
        return std::pair{c1, 0.8 * (0.35 + 0.65 * smooth(0.2, 0.9, v))};
    });
    // Papers and surfaces at amount 0.8.
    const Rgb tint{0.91, 0.86, 0.75};
    const double a = 0.8;
    // The place is divided by the scale before f sees it, so a larger scale enlarges the pattern.
    // uv is handed on unscaled for reading the picture.
    const auto surface = [&](const char* mode, std::function<Rgb(const Texel&, V2, V2)> f, double scale = 1) {
        cases.push_back(
            {mode,
             item_of("texture", {{"mode", S(mode)},
                                 {"amount", a},
                                 {"scale", scale},
                                 {"color", std::vector<double>{tint[0], tint[1], tint[2]}},
                                 {"speed", 1.0},
                                 {"angle", 20.0}}),
             at_uv(pic, [f, scale](const Texel& texel, V2 uv) { return f(texel, uv, mul2(to_aspect(uv), 1 / scale)); }),
             35});
    };
    surface("old-paper", [&](const Texel& texel, V2 uv, V2 p) {
        const double stain = n.fbm(mul2(p, 3)), spots = smooth(0.62, 0.75, n.fbm(add2(mul2(p, 9), {4, 4})));
        // The darkening toward the border starts earlier where the stain is strong, so the edge is
        // uneven.
        const double edge =
            smooth(0.6, 1.1, std::max(std::abs(p[0]) / (ASPECT / 2), std::abs(p[1]) / 0.5) + 0.2 * stain);
        const Rgb paper = scaled(tint, (0.75 + 0.35 * stain) * (1 - 0.25 * spots) * (1 - 0.45 * edge));
        const Rgb c = sample(texel, uv);
        const Rgb sepia{luma(c) * 1.05, luma(c) * 0.92, luma(c) * 0.75};
        return mix(c, {1.1 * sepia[0] * paper[0], 1.1 * sepia[1] * paper[1], 1.1 * sepia[2] * paper[2]}, 0.85 * a);
    });
    surface(
        "fabric",
        [&](const Texel& texel, V2 uv, V2 p) {
            const V2 q = mul2(p, 480);
            // True on the squares of a checkerboard one unit wide, which decides whether the
            // thread running across or the one running up lies on top.
            const bool along = (fract(0.5 * q[0]) >= 0.5) == (fract(0.5 * q[1]) >= 0.5);
            const double w = along ? std::sin(3.14 * q[0]) : std::sin(3.14 * q[1]);
            return scaled(sample(texel, uv), 1 - 0.15 * a + 0.18 * a * w + 0.15 * a * (n.noise(mul2(p, 900)) - 0.5));
        },
        // Woven eight times larger: at the first size its threads are finer than the pixels.
        8);
    surface("concrete", [&](const Texel& texel, V2 uv, V2 p) {
        const double v = 0.6 * n.fbm(mul2(p, 40)) + 0.4 * n.noise(mul2(p, 300));
        const double pits = smooth(0.7, 0.8, n.noise(mul2(p, 120)));
        const Rgb c = sample(texel, uv), o = mix(c, scaled(c, (0.7 + 0.6 * v) * (1 - 0.4 * pits)), a);
        // Takes 0.24 of the colour out after the stone's grain is applied, so the result looks
        // greyer as well as rougher.
        return mix(o, {luma(o), luma(o), luma(o)}, 0.3 * a);
    });
    surface("grunge", [&](const Texel& texel, V2 uv, V2 p) {
        const double dirt = smooth(0.45, 0.85, n.fbm(mul2(p, 5))), grit = smooth(0.6, 0.9, n.noise(mul2(p, 160)));
        // The noise changes twenty times faster sideways than upward, giving long upright runs.
        const double streak = smooth(0.75, 0.95, n.noise({40 * p[0], 2 * p[1]}));
        const Rgb o = scaled(sample(texel, uv), 1 - (0.55 * dirt + 0.3 * grit + 0.25 * streak) * a);
        return mix(o, {o[0] * 0.95, o[1] * 0.88, o[2] * 0.75}, 0.35 * a);
    });
    surface("photocopy", [&](const Texel& texel, V2 uv, V2 p) {
        const Rgb c = sample(texel, uv);
        // A narrow ramp about 0.45 turns the picture nearly black and white, and the fine noise
        // moves that limit by up to 0.1.
        const double tone = smooth(0.35, 0.55, luma(c) + 0.2 * (n.noise(mul2(p, 500)) - 0.5));
        const double toner = n.noise(mul2(p, 700)) >= 0.93 ? 0.6 : 0;
        const double streak = 0.3 * smooth(0.85, 1, n.noise({3 * p[0], 400 * p[1]}));
        // Toner specks and streaks are subtracted from the tone and can bring it below zero in the
        // dark parts.
        return mix(c, {tone * 0.97 - toner - streak, tone * 0.96 - toner - streak, tone * 0.93 - toner - streak}, a);
    });
    surface("plastic", [&](const Texel& texel, V2 uv, V2 p) {
        const double crinkle = n.fbm(add2(mul2(p, 8), {0.05 * T, 0.05 * T}));
        const double sheen = smooth(0.55, 0.75, crinkle) * smooth(0.55, 0.75, crinkle);
        // The surface's unevenness also bends the picture a little, by up to 0.0032 in uv, besides
        // the sheen added below.
        const V2 ofs{(n.noise(mul2(p, 10)) - 0.5) * 0.008 * a, (n.noise(add2(mul2(p, 10), {5, 5})) - 0.5) * 0.008 * a};
        return plus(scaled(sample(texel, add2(uv, ofs)), 0.95 + 0.05 * crinkle), scaled({1, 1, 1}, 0.45 * a * sheen));
    });
    surface("frosted", [&](const Texel& texel, V2 uv, V2 p) {
        // Half the pixel's position, rounded down, gives one random offset for each two by two
        // pixels, so the frost has a visible grain.
        const V2 r = n.rand2({std::floor(0.5 * uv[0] * QW), std::floor(0.5 * uv[1] * QH)});
        const V2 ofs{(r[0] - 0.5) * 0.02 * a + (n.noise(mul2(p, 80)) - 0.5) * 0.01 * a,
                     (r[1] - 0.5) * 0.02 * a + (n.noise(add2(mul2(p, 80), {3, 3})) - 0.5) * 0.01 * a};
        // 0.92 of the picture plus 0.08 keeps white at white and lifts black to a milky grey.
        return plus(scaled(sample(texel, {uv[0] + ofs[0] / ASPECT, uv[1] + ofs[1]}), 0.92), {0.08, 0.08, 0.08});
    });
    // Comic marks drawn at the twelve-a-second step 6, turned to 20 degrees at half a second.
    const Rgb m1{0.9, 0.3, 0.1};
    // 12 steps a second for 0.5 s is step 6, and 10 degrees plus half a second at 20 a second is
    // 20. The underscore keeps density_ apart from the weather's density above.
    const double bucket = 6, turn = 20 * PI / 180, density_ = 40, clear = 0.4, thick = 0.35;
    const auto marks = [&](const char* mode, std::function<double(V2)> f) {
        cases.push_back({mode,
                         item_of("lines", {{"mode", S(mode)},
                                           {"color", std::vector<double>{m1[0], m1[1], m1[2]}},
                                           {"density", density_},
                                           {"clear", clear},
                                           {"thickness", thick},
                                           {"rate", 12.0},
                                           {"angle", 10.0},
                                           {"spin", 20.0},
                                           {"opacity", 0.8}}),
                         at_uv(pic,
                               [&, f](const Texel& texel, V2 uv) {
                                   return mix(sample(texel, uv), m1, std::clamp(f(to_aspect(uv)) * 0.8, 0.0, 1.0));
                               }),
                         35});
    };
    // Lines pointing at the middle. The step number goes into the hash, so at each step the lines
    // are drawn anew, and shorter scales how much of the middle stays clear.
    const auto rays = [&](V2 q, double shorter) {
        const double s = ((std::atan2(q[1], q[0]) + turn) / (2 * PI) + 0.5) * density_, line_no = std::floor(s);
        const double r = n.rand({line_no, bucket}), w = (0.15 + 0.6 * r) * thick;
        const double line = smooth(w, 0.4 * w, std::abs(fract(s) - 0.5) * 2);
        // Lines begin between 0.14 and 0.26 from the centre, each at its own distance; the focus
        // mode multiplies that by 0.7.
        const double start = clear * (0.35 + 0.3 * n.rand({line_no, bucket + 1})) * shorter;
        // Lines with a hash below 0.25 are left out, which breaks up the even spacing.
        return r < 0.25 ? 0 : line * smooth(start, start + 0.18, len(q));
    };
    marks("speed", [&](V2 q) { return rays(q, 1); });
    marks("focus", [&](V2 q) { return rays(q, 0.7); });
    marks("action", [&](V2 q) {
        const V2 rq = rot(q, turn);
        // Twenty rows per height, turned to the marks' angle; each row gets its own hash for this
        // step.
        const double row = std::floor(rq[1] * density_ * 0.5), r = n.rand({row, bucket});
        const double x = fract(0.4 * rq[0] + 7 * r + 2 * T), length = 0.25 + 0.5 * r;
        const double w = std::abs(fract(rq[1] * density_ * 0.5) - 0.5) * 2;
        // Rows with a hash of 0.55 or more carry a dash that brightens along its length and ends
        // sharply at the front.
        return r >= 0.55 ? (length >= x ? 1 : 0) * smooth(thick, 0.3 * thick, w) * smooth(0, length, x) : 0;
    });
    expect_cases(*rnd, pic, cases);
}

}  // namespace modes
}  // namespace
}  // namespace kavro_render::gpu
