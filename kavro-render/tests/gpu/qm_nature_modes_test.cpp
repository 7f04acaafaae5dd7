// The engine's particle and nature programs on the software device against CPU references of the same small picture:
// particles of every shape, and the skies, flames, surfaces and weather driven by the programs' seeded noise.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/qm_references.h"
#include "gpu/support.h"
#include "kavro_qm/effects/types.h"

namespace kavro_render::gpu {
namespace {
namespace nature_modes {

using namespace qm_testing;

// The particle shapes' signed distances, negative inside.
double heart_distance(V2 v) {
    // Mirroring x lets one half stand for both. Above the line x + y = 1 the edge is a circle
    // round (0.25, 0.75) whose radius, a quarter of the square root of 2, takes it through the
    // notch (0, 1) and the side point (0.5, 0.5), so the two pieces join there.
    v[0] = std::abs(v[0]);
    if (v[1] + v[0] > 1) return len({v[0] - 0.25, v[1] - 0.75}) - 0.35355;
    // m is the foot of the point on the diagonal x = y, held at the origin for points below the
    // tip. The nearer of the notch and the diagonal gives the length, and the side of the diagonal
    // gives the sign: (0, 0.5) has m = 0.25 and comes out at about -0.354.
    const double m = 0.5 * std::max(v[0] + v[1], 0.0);
    const V2 a{v[0], v[1] - 1}, b{v[0] - m, v[1] - m};
    return std::sqrt(std::min(dot2(a, a), dot2(b, b))) * sign(v[0] - v[1]);
}
// Folds the plane over the lines with normals k1 and k2, so the five arms land on one, then
// measures to a single edge. r is the radius of the tips and f the inner corners' share of it:
// with 0.95 and 0.45 the centre gives -0.4275, which is 0.45 * 0.95.
double star_distance(V2 v, double r, double f) {
    const V2 k1{0.809017, -0.587785}, k2{-0.809017, -0.587785};
    v[0] = std::abs(v[0]);
    double t = 2 * std::max(dot2(k1, v), 0.0);
    v = {v[0] - t * k1[0], v[1] - t * k1[1]};
    t = 2 * std::max(dot2(k2, v), 0.0);
    v = {v[0] - t * k2[0], v[1] - t * k2[1]};
    v[0] = std::abs(v[0]);
    // Moves the tip to the origin, so ba can run from it to the inner corner. This has to follow
    // the folds, which reflect about the star's centre.
    v[1] -= r;
    const V2 ba{f * 0.587785, f * 0.809017 - 1};
    const double h = std::clamp(dot2(v, ba) / dot2(ba, ba), 0.0, r);
    return len({v[0] - ba[0] * h, v[1] - ba[1] * h}) * sign(v[1] * ba[0] - v[0] * ba[1]);
}
// One reflection after the absolute values brings the six sides onto the flat one at y = r, which
// reaches kz * r to either side. r is therefore the distance from the centre to a side, not to a
// corner, and the centre gives -r.
double hexagon_distance(V2 v, double r) {
    const V2 k{-0.866025404, 0.5};
    const double kz = 0.577350269;
    v = {std::abs(v[0]), std::abs(v[1])};
    const double t = 2 * std::min(dot2(k, v), 0.0);
    v = {v[0] - t * k[0], v[1] - t * k[1]};
    v = {v[0] - std::clamp(v[0], -kz * r, kz * r), v[1] - r};
    return len(v) * sign(v[1]);
}

// A particle shape's cover and extra brightness at q in its own frame.
V2 particle_shape(int shape, V2 q, double variant, double stretch) {
    // q is measured in particle sizes, so 1 is the nominal edge. Several ramps here and below pass
    // smooth its larger edge first to get a falling ramp; a smooth that sorted or refused such
    // edges would change these references.
    const double r = len(q);
    switch (shape) {
        case 0:
            return {1 - smooth(0.85, 1, r), 0};
        case 1:
            return {std::exp(-2.5 * r * r), 0};
        case 2:
            return {1 - smooth(0.06, 0.2, std::abs(r - 0.8)), 0};
        case 3:
            return {1 - smooth(-0.03, 0.05, heart_distance({0.9 * q[0], 0.9 * (q[1] + 0.55)})), 0};
        case 4:
            return {1 - smooth(-0.03, 0.05, star_distance(q, 0.95, 0.45)), 0};
        case 5:
            return {
                std::clamp(0.04 / (std::abs(q[0] * q[1]) + 0.04) * std::exp(-1.6 * r) + std::exp(-6 * r * r), 0.0, 1.5),
                0};
        // A capsule lying along x with radius 0.35, whose half length is the stretch but at least
        // 1. Its cover climbs from a quarter at the tail (x = -l) to full at the head (x = l),
        // which gives the streak a direction.
        case 6: {
            const double l = std::max(1.0, stretch), d = len({std::max(std::abs(q[0]) - l, 0.0), q[1]}) - 0.35;
            return {(1 - smooth(-0.1, 0.12, d)) * (0.25 + 0.75 * smooth(-l, l, q[0])), 0};
        }
        // A box of half size 1 by 0.45, measured by the larger overshoot of its two axes. The
        // variant only shifts the brightness: 0 gives -0.3, 0.5 nothing and 1 gives +0.3.
        case 7: {
            const V2 b{std::abs(q[0]) - 1, std::abs(q[1]) - 0.45};
            return {1 - smooth(-0.05, 0.05, std::max(b[0], b[1])), 0.6 * (variant - 0.5)};
        }
        // An ellipse narrowed towards positive x: at (-1, 0) the distance is 0, but at (1, 0) it
        // is already 0.25, outside the shape. The second value darkens it by up to a quarter from
        // the centre outwards.
        case 8: {
            const double d = len({q[0], q[1] / 0.55}) - 1 + 0.25 * smooth(0.3, 1, q[0]);
            return {1 - smooth(-0.05, 0.08, d), -0.25 * smooth(0, 1, r)};
        }
        // The negative brightness draws a darker midrib along y = 0, fading out by |y| = 0.08 and
        // stopping at |x| = 0.9, short of the tips.
        case 9:
            return {1 - smooth(0.9, 1.05, len({q[0], q[1] / 0.48})),
                    -0.35 * smooth(0.08, 0, std::abs(q[1])) * (0.9 >= std::abs(q[0]) ? 1 : 0)};
        case 10:
            return {0.9 * std::exp(-3 * r * r) + 0.3 * (1 - smooth(0.25, 0.4, r)), 0};
        // Three parts are added: a bright rim at radius 0.88, a faint fill of 0.12 inside it, and
        // a round highlight up and to the left at (-0.35, 0.4).
        case 11: {
            const V2 hl{q[0] + 0.35, q[1] - 0.4};
            return {0.8 * (1 - smooth(0.05, 0.14, std::abs(r - 0.88))) + 0.12 * (1 - smooth(0.85, 0.95, r)) +
                        std::exp(-30 * dot2(hl, hl)),
                    0};
        }
        case 12: {
            const double h = hexagon_distance(q, 0.9);
            return {(1 - smooth(-0.06, 0.06, h)) * (0.55 + 0.45 * smooth(-0.25, 0, h)), 0};
        }
        // The string hangs from y = -1 to y = -2.6, well outside the unit shape, so the caller's
        // reach must stay larger than 2.6 sizes or the string would be cut. The larger of body and
        // string is taken, so their overlap does not add up.
        case 13: {
            const double body = 1 - smooth(0.95, 1.05, len({q[0] / 0.82, q[1]}));
            const double string =
                q[1] >= -2.6 && q[1] <= -1 ? 1 - smooth(0.02, 0.06, std::abs(q[0] + 0.05 * std::sin(6 * q[1]))) : 0;
            const V2 hl{q[0] + 0.3, q[1] - 0.35};
            return {std::max(body, 0.7 * string), 0.6 * std::exp(-14 * dot2(hl, hl))};
        }
        default:
            return {std::exp(-5 * r * r) + 0.35 * std::exp(-0.9 * r * r), 0.3 * std::exp(-12 * r * r)};
    }
}

// The reference takes the particles' places from the effect's own uniform array and redoes only
// the shading. The test therefore checks how the array is drawn, not whether the particles move
// correctly.
TEST(QmModes, ParticlesDrawEveryShapeWhereTheirArrayPlacesThem) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const char* shapes[] = {"dot",   "soft", "ring", "heart",  "star",    "sparkle", "streak", "confetti",
                            "petal", "leaf", "snow", "bubble", "hexagon", "balloon", "ember"};
    const char* blends[] = {"add", "screen", "normal"};
    struct Setup {
        int shape, blend;
    };
    std::vector<Setup> setups;
    // The number is both the index into the shape names and the case in particle_shape, so the two
    // orders must agree; 14, the ember, falls to its default case. All fifteen shapes use the
    // normal blend, and the dot and the star stand in for add and screen.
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
        // The numbers must agree with each other and with the moment draw_items draws at: 0.5 of 2
        // seconds is 0.25 of the clip, and frame 15 at 30 a second. The input points into the
        // item's layer, so the item has to outlive it.
        kavro_qm::effects::FrameInput in{&layer.values, 0.5, 2, 0.25, 15, 30, layer.seed, {QW, QH}};
        const auto passes = layer.prim->passes(in);
        ASSERT_EQ(passes.size(), 1u);
        const auto& slots = passes[0].uniforms.front().second;
        // That is room for 64 records of 12 floats. The reference reads the first 24 records, 288
        // floats, through a raw pointer, so a shorter array must stop the test here.
        ASSERT_EQ(slots.size(), 768u);
        const auto want = at_uv(pic, [&](const Texel& texel, V2 uv) {
            const Rgb c = sample(texel, uv);
            const V2 p = to_aspect(uv);
            Rgb add{}, over = c;
            for (std::size_t i = 0; i < 24; ++i) {
                // As used below, a record holds the centre (0, 1), size (2), turn (3), colour (4
                // to 6), opacity (7), stretch (8) and variant (9). A change to the effect's
                // packing has to be repeated here.
                const float* a = &slots[i * 12];
                // Besides dropping particles too faint to matter, this keeps a size of zero from
                // reaching the division that makes q.
                if (a[7] < 0.003f || a[2] <= 0) continue;
                const V2 d{p[0] - a[0], p[1] - a[1]};
                // The half width of the square in which a particle is drawn, the last term being
                // three times the 0.3 glow. With a stretch of 1 or less it is 3 + 1.2 + 0.9 = 5.1
                // sizes, where the glow has sunk to a few hundred-millionths.
                const double reach = a[2] * (3 + 1.2 * std::max(1.0, double(a[8])) + 3 * 0.3);
                if (std::abs(d[0]) > reach || std::abs(d[1]) > reach) continue;
                // Undoes the particle's turn and size, in that order after the centre is
                // subtracted, to reach the frame particle_shape expects.
                const V2 t = rot(d, -a[3]), q{t[0] / a[2], t[1] / a[2]};
                const V2 cb = particle_shape(setup.shape, q, a[9], a[8]);
                const double glow = 0.5 * 0.3 * std::exp(-0.6 * dot2(q, q));
                const Rgb col{a[4], a[5], a[6]}, pc = scaled(col, 1 + cb[1]);
                // Both results are built in one pass. The sum does not depend on the order of the
                // particles, but the layered picture does: later records cover earlier ones, so
                // the loop must run in array order. The glow is added on top of the layer, in the
                // particle's plain colour without the shape's extra brightness.
                add = plus(add, scaled(pc, (cb[0] + glow) * a[7]));
                over = plus(mix(over, pc, std::clamp(cb[0] * a[7], 0.0, 1.0)), scaled(col, glow * a[7]));
            }
            if (setup.blend == 0) return plus(c, scaled(add, 0.9));
            if (setup.blend == 1) {
                Rgb o{};
                // The summed light can pass 1 where particles overlap, so it is clamped before the
                // screen; otherwise the second factor would turn negative and darken the picture.
                for (std::size_t k = 0; k < 3; ++k) o[k] = 1 - (1 - c[k]) * (1 - std::clamp(add[k] * 0.9, 0.0, 1.0));
                return o;
            }
            return mix(c, over, 0.9);
        });
        const auto unchanged = per_pixel(pic, [](auto c) { return c; });
        // Checks the reference itself before the device: if the particles hardly altered the
        // picture, for instance because the array came out empty, the match below would prove
        // little.
        EXPECT_LT(psnr(want, unchanged), 40) << "the particles show on the picture";
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {item}, &drew), want), 35);
        EXPECT_TRUE(drew);
    }
}
// The skies here: at speed 0.4 half a second in (their clock is 0.2), drifting at 30 degrees, laid over normally at
// density 0.9 in two colours; a cover gives the colour laid and how much of it at a place p and at q = 2 p.
const Rgb c1{0.85, 0.87, 0.9}, c2{0.42, 0.3, 1};
// The height goes both into the item and into the covers, so changing it here keeps the two in
// step. The clock is the item's 0.4 speed times half a second and has to be changed by hand along
// with it.
constexpr double sky_clock = 0.2, height = 0.2;
// The unit vector of 30 degrees, about (0.87, 0.5). It must match the \"direction\" given in
// sky_case.
const V2 dir{std::cos(PI / 6), std::sin(PI / 6)};
using Cover = std::function<std::pair<Rgb, double>(V2 p, V2 q)>;

// Pairs the drawn item with a reference built from the cover f. The covers need not stay below 1:
// smoke can reach 1.2, which times the density 0.9 is 1.08, so the product is clamped before the
// mix.
Case sky_case(const Picture& pic, const char* mode, const Cover& f) {
    return {mode,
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
                      // The factor 2 is the item's \"scale\"; the two must change together.
                      const auto [col, cover] = f(p, mul2(p, 2));
                      return mix(sample(texel, uv), col, std::clamp(cover * 0.9, 0.0, 1.0));
                  }),
            35};
}

// The surfaces here: amount 0.8 in a paper tint, their sheen clock at 0.5, turned 20 degrees, `scale` times the
// first size; a surface gives the colour at a pixel's uv and its place p (divided by the scale).
const Rgb tint{0.91, 0.86, 0.75};
constexpr double amount = 0.8;
using Surface = std::function<Rgb(const Texel&, V2 uv, V2 p)>;

// Dividing p by the scale enlarges the pattern: at scale 8 the place (0.4, 0) reads the pattern at
// (0.05, 0). uv stays undivided, so the picture itself is sampled where it was.
Case surface_case(const Picture& pic, const char* mode, const Surface& f, double scale = 1) {
    return {mode,
            item_of("texture", {{"mode", S(mode)},
                                {"amount", amount},
                                {"scale", scale},
                                {"color", std::vector<double>{tint[0], tint[1], tint[2]}},
                                {"speed", 1.0},
                                {"angle", 20.0}}),
            at_uv(pic, [f, scale](const Texel& texel, V2 uv) { return f(texel, uv, mul2(to_aspect(uv), 1 / scale)); }),
            35};
}

// The weather here: at speed 1 half a second in, density 0.8, 10 degrees, a cold white at opacity 0.9.
const Rgb white{0.9, 0.92, 1};

// The references repeat these settings as plain numbers (0.8 density, 0.3 wind, 0.5 for the clock,
// the size as a divisor), so a change here must be carried into each of them. The bound is a
// parameter because some modes match the device less closely than others.
Case weather_case(const Picture& pic, const char* mode, double size, std::function<Rgb(const Texel&, V2)> f,
                  double bound) {
    return {mode,
            item_of("weather", {{"mode", S(mode)},
                                {"density", 0.8},
                                {"speed", 1.0},
                                {"angle", 10.0},
                                {"size", size},
                                {"color", std::vector<double>{white[0], white[1], white[2]}},
                                {"opacity", 0.9},
                                {"wind", 0.3}}),
            at_uv(pic, std::move(f)), bound};
}

TEST(QmModes, NoiseDrivenSkiesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double T = sky_clock;
    const auto sky = [&](const char* mode, const Cover& f) { cases.push_back(sky_case(pic, mode, f)); };
    // Two noise layers drift in opposite directions, the finer one 1.4 times as fast. The height
    // term leaves 0.35 of the cover above p[1] = 0.2 and rises to all of it at the bottom edge,
    // -0.5.
    sky("fog", [&](V2 p, V2 q) {
        const double v = 0.7 * n.fbm(add2(add2(q, mul2(dir, T)), {0, 0.05 * T})) +
                         0.3 * n.fbm(add2(add2(mul2(q, 2.1), mul2(dir, -1.4 * T)), {3, 3}));
        return std::pair{c1, smooth(0.25, 0.85, v) * (0.35 + 0.65 * smooth(height, -0.5, p[1]))};
    });
    // Scaling x by 0.6 and y by 1.2 makes the clouds twice as wide as they are tall. The cover
    // starts at p[1] = -0.1 and is full at the top edge, 0.5.
    sky("clouds", [&](V2 p, V2 q) {
        const double v = n.fbm(add2({q[0] * 0.6, q[1] * 1.2}, mul2(dir, T)));
        return std::pair{mix(scaled(c1, 0.85), c1, smooth(0.4, 0.9, v)),
                         smooth(0.4, 0.8, v) * smooth(-0.5 * height, 0.5, p[1])};
    });
    // The noise is read at a place that two other noises have already displaced, which curls it
    // into filaments. Both the cover and the colour mix use the displaced place w, so the colours
    // follow the same folds.
    sky("nebula", [&](V2, V2 q) {
        const V2 w = add2(
            q, mul2({n.fbm3(add2(q, {0.05 * T, 0.05 * T})), n.fbm3(add2(q, {5.2 - 0.05 * T, 5.2 - 0.05 * T}))}, 1.5));
        const double v = n.fbm(w), m = n.fbm(add2(mul2(w, 1.7), {9, 9}));
        return std::pair{scaled(mix(c1, c2, smooth(0.3, 0.8, m)), 0.4 + 1.2 * v), smooth(0.25, 0.85, v)};
    });
    sky("caustics", [&](V2, V2 q) {
        // Returns how much farther the second nearest cell point is than the nearest. It is 0 on
        // the border between two cells, which is where the bright caustic lines belong.
        const auto edge = [&](V2 x, double s) {
            const V2 base{std::floor(x[0]), std::floor(x[1])}, fr{fract(x[0]), fract(x[1])};
            // Any start above the largest possible distance will do: a point lies at most 1.95
            // away on each axis, under 2.8 in all.
            double near = 8, second = 8;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    // The point circles with the clock s at a radius of 0.45 round the middle of
                    // its cell. It stays between 0.05 and 0.95 of that cell, so it cannot wander
                    // off into the next one.
                    const V2 r = n.rand2({base[0] + i, base[1] + j});
                    const V2 centre{i + 0.5 + 0.45 * std::sin(0.9 * s + 2 * PI * r[0]),
                                    j + 0.5 + 0.45 * std::sin(0.9 * s + 2 * PI * r[1])};
                    const double dist = len({fr[0] - centre[0], fr[1] - centre[1]});
                    // The old nearest must move to second before it is overwritten; the other way
                    // round both would hold the new distance and the border would vanish.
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
        const double e2 = edge(add2(add2(mul2(q, 5.3), mul2(bend, -0.6)), {11, 11}), 1.3 * T);
        // Where both nets have a border the cover is 0.7 * 1.4 = 0.98, and it falls off quickly to
        // either side, faster for the finer net.
        return std::pair{c1, 0.7 * (std::exp(-11 * e1) + 0.4 * std::exp(-15 * e2))};
    });
    sky("puff", [&](V2 p, V2 q) {
        // 0.25 is the part of the clip that has passed, so the puff has grown to a radius of
        // 0.325. The floor of 0.05 keeps the division sound for a puff that has barely started.
        const double r = len(p) / std::max(0.05, 1.1 * 0.25 + 0.05);
        const V2 w = add2(
            q, mul2({n.fbm3(add2(mul2(q, 1.3), {0.3 * T, 0.3 * T})), n.fbm3(add2(mul2(q, 1.3), {-0.3 * T, -0.3 * T}))},
                    0.8));
        // The noise pushes the edge in and out by up to 0.4 of the radius. The last factor fades
        // the puff after 0.6 of the clip, so at 0.25 it is 1.
        return std::pair{c1, smooth(1, 0.3, r + 0.8 * (n.fbm(w) - 0.5)) * (1 - smooth(0.6, 1, 0.25))};
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenFlamesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Fire at speed 1 (its clock is 0.5), following the clip (a quarter through).
    const Rgb hot{1, 0.88, 0.54}, cool{1, 0.24, 0};
    const double FT = 0.5, fheight = 0.35, fscale = 3;
    // Maps heat to colour in four steps: black to a dark ember at 0.35, the cool colour at 0.7,
    // the hot one at 0.9 and white at 1. For example 0.8 is halfway from cool to hot, (1, 0.56,
    // 0.27). Above 1 the last mix would run past white, so lit clamps first.
    const auto heat = [&](double f) {
        const Rgb dark = scaled(cool, 0.25);
        if (f < 0.35) return scaled(dark, f / 0.35);
        if (f < 0.7) return mix(dark, cool, (f - 0.35) / 0.35);
        if (f < 0.9) return mix(cool, hot, (f - 0.7) / 0.2);
        return mix(hot, {1, 1, 1}, (f - 0.9) / 0.1);
    };
    // y is the distance from the burning edge and q the place in the noise; they are separate so
    // the modes can bend flames round other shapes. With average noise (0.5) the heat is 1 at the
    // base and 0 at fheight. Subtracting the clock from the second coordinate makes the pattern
    // climb.
    const auto flame = [&](V2 q, double y) {
        const double v = 0.65 * n.fbm({q[0] * fscale, 1.3 * q[1] * fscale - 2.2 * FT}) +
                         0.35 * n.fbm({2.3 * q[0] * fscale + 4, 2 * q[1] * fscale - 3.1 * FT});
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
    // The picture is darkened first and the fire's light added after, so the darkening never dims
    // the flames. Heat below 0.15 adds nothing.
    const auto lit = [&](Rgb c, double f, double dark) {
        return plus(scaled(c, 1 - dark), scaled(heat(std::clamp(f, 0.0, 1.0)), smooth(0.15, 0.6, f)));
    };
    fire("flames", [&](Rgb c, V2 p) { return lit(c, flame(p, p[1] + 0.5), 0); });
    fire("frame", [&](Rgb c, V2 p) {
        const V2 e{ASPECT / 2 - std::abs(p[0]), 0.5 - std::abs(p[1])};
        const double d = std::min(e[0], e[1]);
        // Beside the left and right edges the axes are swapped, so the noise runs along the edge
        // there as it does at the top and bottom. sign(p[0]) * p[0] is the distance from the
        // middle, which serves as the height.
        const V2 q = e[0] < e[1] ? V2{p[1], sign(p[0]) * p[0]} : p;
        // Multiplying d by 1.4 shortens the flames: average noise dies out 0.25 from the edge
        // instead of 0.35. The picture is darkened over a wider band, up to 0.42 from the edge.
        return lit(c, flame(mul2(q, 1.6), 1.4 * d), 0.6 * smooth(1.2 * fheight, 0, d));
    });
    fire("ring", [&](Rgb c, V2 p) {
        // Lays the flames round a circle of radius 0.28 (0.8 * fheight), with the angle as the way
        // along. The doubled absolute distance makes them burn to both sides, down to nothing
        // about 0.175 away.
        const double r = len(p), a = std::atan2(p[1], p[0]);
        return lit(c, flame({0.9 * a, -(r - 0.6 * fheight)}, 2 * std::abs(r - 0.8 * fheight)), 0);
    });
    fire("blast", [&](Rgb c, V2 p) {
        // burn is the same quarter of the clip that the item follows through its \"progress\". The
        // fireball's edge grows with it, to 0.275 here, while the central flash fades as 1 - burn.
        const double burn = 0.25, big = 1.1 * burn, r = len(p);
        const double v = n.fbm(add2(mul2(p, fscale), {0.4 * FT, 0.4 * FT}));
        const double body = smooth(big, 0.3 * big, r + 0.25 * (v - 0.5));
        return lit(c, body * (1.2 - 0.6 * burn) + 1.5 * std::exp(-30 * r * r) * (1 - burn), 0);
    });
    fire("scorch", [&](Rgb c, V2 p) {
        const double v = n.fbm(add2(mul2(p, 0.8 * fscale), {7, 7}));
        // The char comes first so that the embers added next keep their full colour.
        c = scaled(c, 1 - 0.75 * smooth(0.55, 0.75, v));
        // A rising and a falling ramp multiplied leave a thin band of noise values from 0.52 to
        // 0.62 with its peak at 0.56, so the glow follows the rim where the char begins.
        return plus(c, scaled(cool, smooth(0.52, 0.56, v) * smooth(0.62, 0.56, v) * 0.6));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenSurfacesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double a = amount, ST = 0.5, angle = 20 * PI / 180;
    const auto surface = [&](const char* mode, const Surface& f) { cases.push_back(surface_case(pic, mode, f)); };
    surface("paper", [&](const Texel& texel, V2 uv, V2 p) {
        // The first noise is read at 220 across but only 60 down, so its fibres run lengthwise;
        // the second, even one adds blotches. The result tints the picture by multiplying it,
        // hence the mix from white.
        const double fibre = 0.5 * n.fbm({p[0] * 220, p[1] * 60}) + 0.5 * n.fbm(mul2(p, 30));
        const Rgb c = sample(texel, uv), k = mix({1, 1, 1}, scaled(tint, 0.85 + 0.3 * fibre), 0.8 * a);
        return Rgb{c[0] * k[0], c[1] * k[1], c[2] * k[2]};
    });
    surface("canvas", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = mul2(p, 260);
        // The product of two waves lies between 0 and 1 and peaks where threads cross. At amount
        // 0.8 the brightness runs from 0.824 in the gaps to 1.08 on the crossings, before the fine
        // grain of up to 0.048 either way.
        const double weave = (0.5 * std::sin(q[0]) + 0.5) * (0.5 * std::sin(q[1] + 1.57) + 0.5);
        return scaled(sample(texel, uv), 1 - 0.22 * a + 0.32 * a * weave + 0.12 * a * (n.noise(mul2(p, 600)) - 0.5));
    });
    surface("metal", [&](const Texel& texel, V2 uv, V2 p) {
        const V2 q = rot(p, angle);
        // Each noise varies hundreds of times faster across the turned x axis than along it, which
        // draws it out into long brush lines.
        const double brush = 0.7 * n.noise({3 * q[0], 900 * q[1]}) + 0.3 * n.noise({9 * q[0], 2400 * q[1]});
        // The sheen is a soft bar across the brushing whose middle swings with the clock; at 0.5
        // it stands at about 0.29.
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
        // The holographic colour is screened on, then a little more is added only where the
        // picture is brighter than 0.6, so highlights shimmer most.
        return plus(mix(c, screen, 0.55 * a), scaled(holo, 0.12 * a * smooth(0.6, 1, luma(c))));
    });
    surface("crystal", [&](const Texel& texel, V2 uv, V2 p) {
        // Two rectangular grids, the second shifted by half a step both ways, hold the centres of
        // a hexagon tiling: 1.732 is the square root of 3. The nearer of the two centres decides
        // which hexagon a pixel belongs to, and g is its offset from that centre.
        const V2 q = mul2(p, 6), r{1, 1.732}, h{0.5, 0.866};
        const V2 ga{glsl_mod(q[0], r[0]) - h[0], glsl_mod(q[1], r[1]) - h[1]};
        const V2 gb{glsl_mod(q[0] - h[0], r[0]) - h[0], glsl_mod(q[1] - h[1], r[1]) - h[1]};
        const V2 g = dot2(ga, ga) < dot2(gb, gb) ? ga : gb;
        const V2 off = mul2(g, 0.05 * a);
        // Red is displaced a little more than green and blue a little less, which splits the
        // colours towards each facet's rim. q - g is the facet's centre, so its brightness, 0.9 to
        // 1.1, is one value for the whole facet.
        return scaled(Rgb{sample(texel, add2(uv, mul2(off, 1.1)))[0], sample(texel, add2(uv, off))[1],
                          sample(texel, add2(uv, mul2(off, 0.9)))[2]},
                      0.9 + 0.2 * n.rand({q[0] - g[0], q[1] - g[1]}));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenSnowAndStarsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Snow in four layers of cells, blown by the wind, and stars that twinkle.
    const auto weather = [&](const char* mode, double size, std::function<Rgb(V2)> light) {
        cases.push_back(weather_case(
            pic, mode, size,
            [light](const Texel& texel, V2 uv) { return screened(sample(texel, uv), light(to_aspect(uv)), 0, 0.9); },
            33));
    };
    weather("snow", 3, [&](V2 p) {
        Rgb l{};
        for (int layer = 0; layer < 4; ++layer) {
            // The divisor is the flake size, 3. The cells number about 2.3, 4, 5.7 and 7.3 to a
            // unit, so later layers have smaller, denser flakes and look farther away.
            const double sc = (7 + 5 * layer) / 3.0;
            const V2 q{p[0] * sc + 2 * 0.3 * std::sin(0.7 * 0.5 + layer),
                       p[1] * sc + 0.12 * 0.5 * (0.6 + 0.25 * layer) * sc};
            const V2 cell{std::floor(q[0]), std::floor(q[1])};
            // The density leaves about a fifth of the cells empty. Shifting the cell by a multiple
            // of the layer gives each layer its own hashes; without it the layers would repeat one
            // pattern.
            if (n.rand(add2(cell, {7.0 * layer, 7.0 * layer})) > 0.8) continue;
            // A flake sits between 0.2 and 0.8 of its cell, sways by at most 0.045 and has a
            // radius of at most 0.13. It therefore never crosses the cell's border, and looking at
            // one cell per pixel is enough. Larger values here would cut flakes off.
            V2 pos = add2({0.2, 0.2}, mul2(n.rand2(add2(cell, {3.0 * layer, 3.0 * layer})), 0.6));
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
            // This rnd is the cell's hash and hides the renderer of the same name, which
            // expect_cases uses outside this lambda.
            const double rnd = n.rand(add2(cell, {11.0 * layer, 11.0 * layer}));
            if (rnd > 0.6 * 0.8) continue;
            const V2 pos = add2({0.15, 0.15}, mul2(n.rand2(add2(cell, {double(layer), double(layer)})), 0.7));
            const V2 dd{fract(q[0]) - pos[0], fract(q[1]) - pos[1]};
            // The cube makes bright stars rare: a hash of 0.5 gives only 0.3, and the 0.85 needed
            // for spikes takes a hash above about 0.933.
            const double d = len(dd), b0 = n.rand(add2(cell, {4, 4})), b = 0.8 * b0 * b0 * b0 + 0.2;
            // The cell's hash also shifts the phase, and a second one sets the rate, so the stars
            // do not twinkle together.
            const double tw = 0.6 + 0.4 * std::sin(0.5 * (2 + 4 * n.rand(add2(cell, {6, 6}))) + 30 * rnd);
            const double spikes = b > 0.85 ? 0.012 / (40 * std::abs(dd[0] * dd[1]) + 0.012) * std::exp(-9 * d) : 0;
            l = plus(l, scaled(white, (smooth(0.07 * b + 0.015, 0, d) + spikes) * b * tw * 2.2));
        }
        return l;
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, ShardsAndPrismStripesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double T = 0.5;
    const double a = amount;
    const auto surface = [&](const char* mode, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back(surface_case(pic, mode, [f](const Texel& texel, V2 uv, V2) { return f(texel, uv); }));
    };
    // Finds the two nearest of the scattered points, one in each cell, and keeps the cell of the
    // nearest as the shard's identity. The shift and brightness are hashed from that identity, so
    // a shard moves as one piece of glass.
    surface("shattered", [&](const Texel& texel, V2 uv) {
        const V2 q = mul2(to_aspect(uv), 3.5), base{std::floor(q[0]), std::floor(q[1])};
        double b1 = 9, b2 = 9;
        V2 id = base;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const V2 cc{base[0] + i, base[1] + j};
                const double dist = len({q[0] - cc[0] - n.rand2(cc)[0], q[1] - cc[1] - n.rand2(cc)[1]});
                if (dist < b1)
                    b2 = b1, b1 = dist, id = cc;
                else if (dist < b2)
                    b2 = dist;
            }
        }
        // Where the two distances are nearly equal the pixel lies between two shards; the crack
        // fades out once they differ by 0.04.
        const double crack = 1 - smooth(0, 0.04, b2 - b1);
        const V2 r = n.rand2(add2(id, {7, 7})), off{(r[0] - 0.5) * 0.04 * a, (r[1] - 0.5) * 0.04 * a};
        const Rgb shard = scaled(sample(texel, add2(uv, off)), 0.85 + 0.3 * n.rand(add2(id, {2, 2})));
        return mix(shard, {1, 1, 1}, 0.85 * crack * std::min(a, 1.0));
    });
    // Cuts the turned picture into bands 0.1 wide and slides each sideways by up to 0.012. Red and
    // blue are read 0.0032 to either side of green, and the hue moves 0.13 per band, with fract
    // bringing it back into 0 to 1 for negative bands too.
    surface("prism", [&](const Texel& texel, V2 uv) {
        const V2 q = rot(to_aspect(uv), 20 * PI / 180);
        const double band = std::floor(10 * q[0]);
        const V2 off{(n.rand({band, band * 0.618 + 3.1}) - 0.5) * 0.03 * a, 0};
        const Rgb o{sample(texel, add2(add2(uv, off), {0.004 * a, 0}))[0], sample(texel, add2(uv, off))[1],
                    sample(texel, add2(add2(uv, off), {-0.004 * a, 0}))[2]};
        return plus(o, scaled(hsv_to_rgb({fract(0.13 * band + 0.1 * T), 0.6, 1}), 0.08 * a));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenRainWarpAndSandMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double T = 0.5, density = 0.8, angle = 10 * PI / 180;
    const auto weather = [&](const char* mode, double size, std::function<Rgb(const Texel&, V2)> f, double bound = 35) {
        cases.push_back(weather_case(pic, mode, size, std::move(f), bound));
    };
    weather(
        "rain", 3,
        [&](const Texel& texel, V2 uv) {
            const V2 p = to_aspect(uv);
            Rgb l{};
            for (int layer = 0; layer < 3; ++layer) {
                // Each layer leans 0.03 radians more than the one before and has more columns: 20,
                // 35 and 50 to a unit.
                V2 q = rot(p, angle + 0.03 * layer);
                q[0] = q[0] * (60 + 45 * layer) / 3;
                const double col = std::floor(q[0]), rnd = n.rand({col, double(layer)});
                // At density 0.8 the limit is 1.12, above what a hash reaches, so here each column
                // carries rain.
                if (rnd > 1.4 * density) continue;
                const double y =
                    fract(q[1] * (0.6 + 0.4 * layer) + T * (1.8 + 0.7 * layer) * (0.8 + 0.4 * rnd) + 13 * rnd);
                const double length = 0.18 + 0.1 * rnd;
                // The streak brightens from y = 0 up to its length and then ends at once; the step
                // is what makes that end sharp. The last factor keeps it to the middle of its
                // column.
                const double streak =
                    smooth(0, length, y) * (length >= y ? 1 : 0) * (1 - smooth(0.2, 0.45, std::abs(fract(q[0]) - 0.5)));
                l = plus(l, scaled(white, streak * (0.55 - 0.12 * layer)));
            }
            return screened(sample(texel, uv), l, 0, 0.9);
        },
        // Rain moves each column by 13 times its hash, so the hash's last bits (which the device may round
        // differently) show as a few codes along the streaks.
        28);
    weather("warp", 1, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // The angle is divided into 132 lanes (140 * 0.8 + 20), each with one streak flying
        // outwards from the centre.
        const double a = std::atan2(p[1], p[0]), r = len(p), lanes = 140 * density + 20;
        const double lane = (a / (2 * PI) + 0.5) * lanes, rnd = n.rand({std::floor(lane), 1});
        // Squaring the progress makes a streak speed up and stretch as it leaves: halfway, at sp =
        // 0.5, its head is at radius 0.4 and it is 0.175 long. The ramp from 0.03 to 0.15 in the
        // next step hides the centre, where the lanes crowd together.
        const double sp = fract(rnd + T * (0.35 + 0.6 * rnd)), head = 1.6 * sp * sp, length = 0.05 + 0.5 * sp * sp;
        const double streak = smooth(head - length, head, r) * (head >= r ? 1 : 0) *
                              smooth(0.35, 0, std::abs(fract(lane) - 0.5)) * smooth(0.03, 0.15, r);
        return screened(sample(texel, uv), scaled(white, streak * (0.6 + rnd)), 0, 0.9);
    });
    weather("sand", 1, [&](const Texel& texel, V2 uv) {
        // Across the wind the noise is read six times as densely as along it, so the grains become
        // short dashes. Multiplying two noises leaves grains only where both are high.
        const V2 p = to_aspect(uv), t = rot(p, 0.3 * angle), q{t[0] * 30 + 18 * T, t[1] * 6 * 30};
        const double v = n.noise(q) * n.noise(add2(mul2(q, 0.37), {3, 3}));
        const double grains = smooth(0.55 - 0.25 * density, 0.75, v), haze = n.fbm3(add2(mul2(p, 2), {0.6 * T, 0}));
        const Rgb c = mix(sample(texel, uv), scaled(white, 0.55 + 0.5 * haze), 0.45 * density * (0.6 + 0.4 * haze));
        return screened(c, scaled(white, 0.8 * grains), 0, 0.9);
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenHazesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double AT = sky_clock;
    const auto sky = [&](const char* mode, const Cover& f) { cases.push_back(sky_case(pic, mode, f)); };
    sky("mist", [&](V2 p, V2 q) {
        const double v = n.fbm(add2(mul2(q, 0.7), mul2(dir, 0.6 * AT)));
        return std::pair{c1, 0.6 * smooth(0.3, 0.9, v) * (0.6 + 0.4 * smooth(0.6, -0.4, p[1]))};
    });
    // The noise displaces the smoke only sideways, while subtracting the clock from the height
    // makes it rise.
    sky("smoke", [&](V2 p, V2 q) {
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
        // Twice the angle gives two arms, and adding the logarithm of the radius winds them into a
        // spiral. The floor of 0.01 keeps the logarithm finite at the centre.
        const double arms = 0.5 * std::sin(2 * a + 5 * std::log(std::max(r, 0.01)) - 0.6 * AT) + 0.5;
        const double v = n.fbm({2 * a + 0.05 * AT, 2 * r * 2 + 0.05 * AT});
        // The height sets how far the arms reach, but not below 0.2, so the division cannot blow
        // up. The last term is a bright core that does not depend on the arms or the noise.
        return std::pair{mix(c2, c1, std::exp(-4 * r)),
                         1.8 * arms * v * std::exp(-2.5 * r / std::max(0.2, height)) + 0.8 * std::exp(-40 * r * r)};
    });
    // Unlike the other skies here, this one has a floor: the cover is at least 0.8 * 0.35 = 0.28
    // wherever the noise is low.
    sky("haze", [&](V2, V2 q) {
        const double v = n.fbm(add2(mul2(q, 0.8), mul2(dir, 1.5 * AT)));
        return std::pair{c1, 0.8 * (0.35 + 0.65 * smooth(0.2, 0.9, v))};
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenPapersMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double T = 0.5;
    const double a = amount;
    const auto surface = [&](const char* mode, const Surface& f, double scale = 1) {
        cases.push_back(surface_case(pic, mode, f, scale));
    };
    surface("old-paper", [&](const Texel& texel, V2 uv, V2 p) {
        const double stain = n.fbm(mul2(p, 3)), spots = smooth(0.62, 0.75, n.fbm(add2(mul2(p, 9), {4, 4})));
        // The larger of the two ratios is 1 right at the picture's border, which holds because the
        // scale is 1 here and p is undivided. Adding the stain makes the darkened rim uneven.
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
            // Picks a checkerboard one unit of q to a square: in one half of the squares the
            // threads' shading varies along x, in the other along y, as in a plain weave.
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
        // The last step draws the result 0.24 of the way to its own grey, after the darkening, so
        // the pits lose colour too.
        return mix(o, {luma(o), luma(o), luma(o)}, 0.3 * a);
    });
    surface("grunge", [&](const Texel& texel, V2 uv, V2 p) {
        const double dirt = smooth(0.45, 0.85, n.fbm(mul2(p, 5))), grit = smooth(0.6, 0.9, n.noise(mul2(p, 160)));
        const double streak = smooth(0.75, 0.95, n.noise({40 * p[0], 2 * p[1]}));
        // Even with dirt, grit and streak all at 1 the darkening is 1.1 * 0.8 = 0.88, so the
        // factor stays above zero.
        const Rgb o = scaled(sample(texel, uv), 1 - (0.55 * dirt + 0.3 * grit + 0.25 * streak) * a);
        return mix(o, {o[0] * 0.95, o[1] * 0.88, o[2] * 0.75}, 0.35 * a);
    });
    surface("photocopy", [&](const Texel& texel, V2 uv, V2 p) {
        const Rgb c = sample(texel, uv);
        // Noise moves the brightness by up to 0.1 before the steep ramp from 0.35 to 0.55, so the
        // edge between ink and paper breaks up into grain.
        const double tone = smooth(0.35, 0.55, luma(c) + 0.2 * (n.noise(mul2(p, 500)) - 0.5));
        const double toner = n.noise(mul2(p, 700)) >= 0.93 ? 0.6 : 0;
        const double streak = 0.3 * smooth(0.85, 1, n.noise({3 * p[0], 400 * p[1]}));
        return mix(c, {tone * 0.97 - toner - streak, tone * 0.96 - toner - streak, tone * 0.93 - toner - streak}, a);
    });
    surface("plastic", [&](const Texel& texel, V2 uv, V2 p) {
        const double crinkle = n.fbm(add2(mul2(p, 8), {0.05 * T, 0.05 * T}));
        const double sheen = smooth(0.55, 0.75, crinkle) * smooth(0.55, 0.75, crinkle);
        // The second reading is taken 5 units away so that the shifts in x and y are independent;
        // with the same place for both, the picture would only slide along a diagonal.
        const V2 ofs{(n.noise(mul2(p, 10)) - 0.5) * 0.008 * a, (n.noise(add2(mul2(p, 10), {5, 5})) - 0.5) * 0.008 * a};
        return plus(scaled(sample(texel, add2(uv, ofs)), 0.95 + 0.05 * crinkle), scaled({1, 1, 1}, 0.45 * a * sheen));
    });
    surface("frosted", [&](const Texel& texel, V2 uv, V2 p) {
        // Rounding half the pixel position gives blocks of 2 by 2 pixels that share one random
        // shift, to which a smoother noise is added.
        const V2 r = n.rand2({std::floor(0.5 * uv[0] * QW), std::floor(0.5 * uv[1] * QH)});
        const V2 ofs{(r[0] - 0.5) * 0.02 * a + (n.noise(mul2(p, 80)) - 0.5) * 0.01 * a,
                     (r[1] - 0.5) * 0.02 * a + (n.noise(add2(mul2(p, 80), {3, 3})) - 0.5) * 0.01 * a};
        // The shift is in units of the picture's height, so its x part is divided by the aspect to
        // become uv. The haze lifts black to 0.08 and leaves white at 1.
        return plus(scaled(sample(texel, {uv[0] + ofs[0] / ASPECT, uv[1] + ofs[1]}), 0.92), {0.08, 0.08, 0.08});
    });
    expect_cases(*rnd, pic, cases);
}

}  // namespace nature_modes
}  // namespace
}  // namespace kavro_render::gpu
