// The engine's light and energy programs on the software device against CPU references of the same small picture:
// lights and energies drawn from the place alone, and those driven by the programs' seeded noise.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/qm_references.h"
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {
namespace light_modes {

using namespace qm_testing;

// The scene every light and energy here is drawn in: two colours, half a second in at speed 1 (the clocks read
// 0.5), a size and an intensity, and a place left of and above the centre.
const Rgb c1{1, 0.7, 0.4}, c2{0.3, 0.5, 1};
// The item's parameters are plain lists while the references use Rgb, so both are built from the
// same two constants. A colour changed in c1 or c2 then reaches the program and its reference
// together.
const std::vector<double> one{c1[0], c1[1], c1[2]}, two{c2[0], c2[1], c2[2]};
// T is not handed to any item. It restates speed 1 at half a second, so a change of "speed" in
// light_item or energy_item has to be made here too, and also in the shockwave's literal 0.5 and
// the lightning's 0.125.
constexpr double T = 0.5, size = 0.5, intensity = 0.9, width = 0.01, esize = 0.4;
// Measured like the result of to_aspect: the centre is zero, the unit is the frame height and y
// points up. It is not a uv place.
constexpr V2 pos{-0.3, 0.15};

Rgb picture(const Texel& texel, V2 uv) { return sample(texel, uv); }

// Gives each light mode one shared set of parameters, so a case names just its mode and what
// differs. The count of 4 and the angle of 20 degrees are written out again as literals in the
// references that use them.
ResolvedItem light_item(const char* mode, Values more = {}) {
    Values v{{"mode", S(mode)}, {"color1", one}, {"color2", two}, {"intensity", intensity},
             {"speed", 1.0},    {"angle", 20.0}, {"x", pos[0]},   {"y", pos[1]},
             {"size", size},    {"count", 4.0},  {"darken", 0.0}, {"blend", S("screen")}};
    // A key that is already present is replaced and a new one is added. The streaks and sparkle
    // cases add "threshold" this way, as it has no entry above.
    for (auto& [k, x] : more) v[k] = x;
    return item_of("light", v);
}

// The rate is left to the caller because it decides how far a strike or wave has come: 1.2 puts
// the shockwave at 0.3 of its run, and 0.25 puts the lightning at an eighth. The count of 2 is the
// number of bolts and of arcs in the references.
ResolvedItem energy_item(const char* mode, double rate) {
    return item_of("energy", {{"mode", S(mode)},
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
                              {"distort", 1.0}});
}

TEST(QmModes, FlaresSpotlightsAndLasersMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    cases.push_back(
        {"flare", light_item("flare"),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   const V2 p = to_aspect(uv);
                   // The source circles slowly about the place. At T 0.5 it is moved by 0.06 *
                   // sin(0.2) = 0.012 and 0.06 * cos(0.155) = 0.059, to about (-0.288, 0.209).
                   const V2 s{pos[0] + 0.06 * std::sin(0.4 * T), pos[1] + 0.06 * std::cos(0.31 * T)};
                   const V2 d{p[0] - s[0], p[1] - s[1]};
                   const double d2 = d[0] * d[0] + d[1] * d[1];
                   // With size 0.5 the divisors are 0.0025 and 0.03, so the core falls to 1/e at
                   // 0.05 frame heights and the halo at about 0.17. The added 0.0005 keeps the
                   // core's divisor above zero for a size of zero.
                   const double core = std::exp(-d2 / (0.004 * size + 0.0005)), halo = std::exp(-d2 / (0.06 * size));
                   // Falls 160 per height across the line but just 1.6 / size along it, which
                   // leaves a thin horizontal streak: 1/e at 0.006 up or down and at 0.31
                   // sideways.
                   const double streak = std::exp(-160 * std::abs(d[1])) * std::exp(-1.6 * std::abs(d[0]) / size);
                   const double rw = (std::sqrt(d2) - 0.32 * size) / 0.012, ring = 0.25 * std::exp(-rw * rw);
                   Rgb l = plus(scaled({1, 1, 1}, 1.5 * core), scaled(c1, 0.35 * halo + 0.9 * streak + ring));
                   // Five ghosts lie on the line through the source and the frame's centre. The
                   // factor 1 - 0.45 * k runs 0.55, 0.1, -0.35, -0.8, -1.25, so from the third on
                   // they stand on the side opposite the source.
                   for (int k = 1; k <= 5; ++k) {
                       const double gr = 0.02 + 0.025 * fract(0.618 * k);
                       const V2 g{s[0] * (1 - 0.45 * k), s[1] * (1 - 0.45 * k)};
                       l = plus(l, scaled(mix(c2, c1, fract(0.37 * k)),
                                          smooth(gr, 0.6 * gr, len({p[0] - g[0], p[1] - g[1]})) * 0.22));
                   }
                   // The light goes in without the intensity, because screened applies it.
                   // Multiplying here as well would count it twice.
                   return screened(picture(texel, uv), l, 0, intensity);
               }),
         40});
    cases.push_back({"spotlight", light_item("spotlight"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               // The spot follows the clock and ignores the item's place: at T 0.5
                               // it stands at 0.074 * ASPECT and 0.197.
                               const V2 s{0.3 * ASPECT * std::sin(0.5 * T), 0.2 * std::cos(0.37 * T)};
                               // The larger edge comes first, so the value falls with distance:
                               // full within 0.1375 of the spot's centre and gone at 0.25.
                               const double spot = smooth(0.5 * size, 0.275 * size, len({p[0] - s[0], p[1] - s[1]}));
                               // Outside the spot the darkening is 0.85 * 0.9 = 0.765, so 0.235 of
                               // the picture is left. That is the mode's own darkening, as the
                               // item's "darken" is 0.
                               return screened(scaled(picture(texel, uv), 1 + 0.15 * spot), scaled(c1, 0.06 * spot),
                                               0.85 * (1 - spot), intensity);
                           }),
                     40});
    cases.push_back({"lasers", light_item("lasers"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               Rgb l{};
                               for (int i = 0; i < 4; ++i) {
                                   const bool even = i % 2 == 0;
                                   const V2 o{even ? -ASPECT / 2 : ASPECT / 2, -0.5};
                                   // Even beams rise from the left corner at 0.4 radians and odd
                                   // ones mirror them from the right. The swing is at most 0.35,
                                   // so a beam keeps at least 0.05 radians above the horizontal.
                                   // Beam 0 stands at 0.4 + 0.35 * sin(0.5), about 0.57.
                                   const double a = (even ? 0.4 : PI - 0.4) +
                                                    0.35 * std::sin(T * (1 + 0.2 * i) + i) * (even ? 1 : -1);
                                   const V2 bd{std::cos(a), std::sin(a)}, v{p[0] - o[0], p[1] - o[1]};
                                   // The direction has length one, so the cross product is the
                                   // distance from the beam's line with no division.
                                   const double across = std::abs(-v[0] * bd[1] + v[1] * bd[0]);
                                   const double beam =
                                       1.5 * std::exp(-900 * across / size) + 0.25 * std::exp(-60 * across);
                                   // Drops the half of the line behind the source. From the two
                                   // bottom corners, with the beams pointing inward, the whole
                                   // frame lies ahead, so here each pixel passes. The mix factor
                                   // alternates between 0 and 0.5.
                                   if (v[0] * bd[0] + v[1] * bd[1] >= 0)
                                       l = plus(l, scaled(mix(c1, c2, fract(0.5 * i)), beam));
                               }
                               return screened(picture(texel, uv), l, 0, intensity);
                           }),
                     38});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, RainbowsTunnelsAndStreaksMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    cases.push_back({"rainbow", light_item("rainbow"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               // The bow's centre is 0.9 below the place, at (-0.3, -0.75), under
                               // the frame's lower edge, so just the upper part of the circle is
                               // seen.
                               const double r = len({p[0] - pos[0], p[1] - pos[1] + 0.9});
                               // Runs from 0 at the inner edge, radius 0.725, to 1 at the outer
                               // edge, 0.815. Hue falls from 0.8 to 0 over the same span, which
                               // puts red outside.
                               const double band = (r - 0.75 * size - 0.35) / (0.18 * size);
                               const double a = smooth(0, 0.15, band) * smooth(1, 0.85, band);
                               return screened(
                                   picture(texel, uv),
                                   scaled(hsv_to_rgb({0.8 * std::clamp(1 - band, 0.0, 1.0), 0.8, 1}), 0.55 * a), 0,
                                   intensity);
                           }),
                     40});
    cases.push_back({"tunnel", light_item("tunnel"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 p = to_aspect(uv);
                               const double r = len(p);
                               // Rings are even in the logarithm of the radius, each about 1.22
                               // times the one inside it. At T 0.5 they lie near 0.45, 0.55 and
                               // 0.67. The floor of 0.001 keeps the logarithm finite at the
                               // centre.
                               const double rings = fract(2.5 * std::log(std::max(r, 0.001)) * 2 - T);
                               // The second factor removes the rings inside radius 0.02 and lets
                               // them grow until 0.2, where they would otherwise crowd together
                               // toward the centre.
                               const double line = smooth(0.12, 0, std::abs(rings - 0.5)) * smooth(0.02, 0.2, r);
                               const Rgb l = scaled(mix(c1, c2, 0.5 + 0.5 * std::sin(3 * std::atan2(p[1], p[0]) + T)),
                                                    1.2 * line);
                               return screened(picture(texel, uv), l, 0.4 * (1 - smooth(0, 0.5, r)), intensity);
                           }),
                     38});
    cases.push_back({"streaks", light_item("streaks", {{"threshold", 0.5}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const V2 dir{std::cos(20 * PI / 180), std::sin(20 * PI / 180)};
                               Rgb acc{};
                               for (int i = -8; i <= 8; ++i) {
                                   const double k = i / 8.0;
                                   const V2 off{dir[0] * k * 0.3 * size, dir[1] * k * 0.3 * size};
                                   // The offset is in frame heights, so its x part is divided by
                                   // ASPECT to become a uv step. Without that the streak would
                                   // have the wrong angle and length.
                                   const Rgb s = sample(texel, {uv[0] + off[0] / ASPECT, uv[1] + off[1]});
                                   // Only samples brighter than the threshold of 0.5 add light,
                                   // and the weight falls from 1 in the middle to 0 at both end
                                   // taps, so the streak fades out rather than stopping.
                                   acc = plus(acc, scaled(s, smooth(0.5, 1, luma(s)) * (1 - std::abs(k))));
                               }
                               const Rgb tint = mix({1, 1, 1}, c1, 0.5);
                               return screened(
                                   picture(texel, uv),
                                   {0.45 * acc[0] * tint[0], 0.45 * acc[1] * tint[1], 0.45 * acc[2] * tint[2]}, 0,
                                   intensity);
                           }),
                     38});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, EnergiesDrawnFromThePlaceAloneMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // Energy is added to the picture.
    const auto energy = [](const char* mode) { return energy_item(mode, 1.2); };
    const auto added = [](const Rgb& c, const Rgb& l) { return plus(c, scaled(l, intensity)); };
    cases.push_back(
        {"shockwave", energy("shockwave"),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   // The wave is 0.3 of the way through its run, so the ring stands at 2.6 * 0.4 *
                   // 0.3 = 0.312 frame heights from the place.
                   const double f = fract(0.5 * 0.5 * 1.2), big = 2.6 * esize * f;
                   const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
                   const double r = len(d), w = (r - big) / (6 * width + 0.01), ring = std::exp(-w * w);
                   // The place's own pixel has no direction; the floor of 0.0001 turns its 0 / 0
                   // into 0. The offset is subtracted below, so the picture is read nearer the
                   // place and seems pushed outward by the ring.
                   const V2 off{d[0] / std::max(r, 0.0001) * ring * 0.03, d[1] / std::max(r, 0.0001) * ring * 0.03};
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
                               // The argument is 100 * r - 3, so crests are 0.063 apart and move
                               // outward as T grows. The lower edge of 0.7 keeps the tops of the
                               // sine and cuts the rest.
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
                                   // Depth of the floor seen at height y: 0.45 at the frame's
                                   // bottom and unbounded at the horizon. The strict test above
                                   // keeps y = 0 out of this division.
                                   const double z = 0.25 / -y;
                                   const V2 g{p[0] * z, z + 2 * T};
                                   const double fx = std::abs(fract(2 * g[0] / esize) - 0.5),
                                                fy = std::abs(fract(2 * g[1] / esize) - 0.5);
                                   // The threshold grows with z because a step across the screen
                                   // covers more floor farther away. Lines that run to the horizon
                                   // so keep a half width of 0.04 / 5 = 0.008 at each depth.
                                   const double line = smooth(0.04 * z, 0, std::min(fx, fy)) * smooth(-0.5, -0.02, y);
                                   // Fades the floor out by depth 8, which is 0.031 below the
                                   // horizon, before the lines get closer together than pixels can
                                   // show.
                                   l = scaled(c1, 1.2 * line * smooth(8, 1, z));
                               }
                               return added(picture(texel, uv),
                                            plus(l, scaled(c2, 0.6 * std::exp(-18 * std::abs(p[1] - 0.05)))));
                           }),
                     35});
    cases.push_back({"sweep", energy("sweep"),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               const double x = 0.45 * ASPECT * std::sin(1.3 * T), d = std::abs(to_aspect(uv)[0] - x);
                               // The first term is 1 on the line and one half at a distance of
                               // width, 0.01; the second adds a wide soft glow.
                               return added(picture(texel, uv),
                                            scaled(c1, width / (d + width) + 0.3 * std::exp(-30 * d)));
                           }),
                     40});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenLightsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    // Holds the noise for layer seed 1. The references below agree with the device only while the
    // items are drawn with that same seed.
    const Noise n;
    std::vector<Case> cases;
    // Lights screened over the picture.
    const auto lamp = [&](const char* mode, std::function<Rgb(V2)> f) {
        // f is copied into the inner lambda, and at_uv works the whole reference out before
        // push_back returns, so nothing here has to outlive the call.
        cases.push_back({mode, light_item(mode),
                         at_uv(pic, [f](const Texel& texel,
                                        V2 uv) { return screened(sample(texel, uv), f(to_aspect(uv)), 0, intensity); }),
                         35});
    };
    lamp("leak", [&](V2 p) {
        const V2 dir{std::cos(20 * PI / 180), std::sin(20 * PI / 180)};
        // The span is the frame's full extent along the direction, so g goes from 0 at one corner
        // to 1 at the opposite one at any angle.
        const double span = std::abs(dir[0]) * ASPECT + std::abs(dir[1]), g = dot2(p, dir) / span + 0.5;
        const double v = n.fbm3(add2(mul2(p, 1.6), {0.25 * T, -0.13 * T}));
        // Noise moves the leak's edge by up to 0.35 either way, and the sine makes the whole leak
        // breathe between 0.3 and 1.
        const double body = smooth(0.35, 1.05, g + 0.7 * (v - 0.5)) * (0.65 + 0.35 * std::sin(0.9 * T + 3 * v));
        const Rgb col = mix(c1, c2, smooth(0.3, 0.8, n.fbm3(add2(mul2(p, 1.1), {4 - 0.1 * T, 4 - 0.1 * T}))));
        return scaled(col, 1.4 * body * body);
    });
    lamp("rays", [&](V2 p) {
        const V2 d{p[0] - pos[0], p[1] - pos[1]};
        const double a = std::atan2(d[1], d[0]), r = len(d);
        const double na = n.noise({6 * a * 2, 0.35 * T}), nb = n.noise({17 * a, 5 - 0.25 * T});
        const double rays = 0.75 * smooth(0.35, 1, na) + 0.35 * smooth(0.55, 1, nb);
        // The second factor blanks the rays at the source, where they meet in a point, and the
        // soft glow added below fills that middle.
        const double fall = std::exp(-2.2 * r / std::max(0.1, size)) * smooth(0, 0.12, r);
        return plus(scaled(c1, 0.75 * rays * fall), scaled(c1, 0.5 * std::exp(-r * r / (0.012 * size))));
    });
    lamp("aurora", [&](V2 p) {
        const double wave = n.fbm3({1.4 * p[0] + 0.1 * T, 0.15 * T});
        // fbm3 lies between 0 and 1, so the curtain's line stays between 0.115 and 0.335. That
        // keeps it above -0.3, the lower edge of the ramp on the next line.
        const double yc = 0.18 + 0.22 * (wave - 0.5) + 0.3 * pos[1];
        const double curtain = std::exp(-7 * std::abs(p[1] - yc)) * smooth(-0.3, yc, p[1]);
        const double rays = 0.5 + 0.5 * n.noise({22 * p[0] + 8 * wave, 0.4 * T});
        return scaled(mix(c1, c2, smooth(yc - 0.1, yc + 0.25, p[1])), 1.3 * curtain * rays);
    });
    lamp("beams", [&](V2 p) {
        Rgb l{};
        for (int i = 0; i < 4; ++i) {
            // The lamps hang at 0.62, above the frame's top at 0.5, spread evenly over nine tenths
            // of its width. With no swing the direction below is (0, -1), straight down.
            const V2 o{((i + 0.5) / 4 - 0.5) * 0.9 * ASPECT, 0.62};
            const double sw = 0.55 * std::sin(T * (0.8 + 0.3 * n.rand({double(i), i * 0.618 + 3.1})) + 1.7 * i);
            const V2 bd{std::sin(sw), -std::cos(sw)}, v{p[0] - o[0], p[1] - o[1]};
            const double along = dot2(v, bd), across = std::abs(-v[0] * bd[1] + v[1] * bd[0]);
            // The cone's radius grows from 0.05 by 0.11 for each height travelled. Points behind
            // the lamp have a negative length along the beam and are dropped, otherwise the
            // exponential would brighten them.
            const double cone =
                smooth(0.05 + 0.22 * size * along, 0, across) * (along >= 0 ? 1 : 0) * std::exp(-0.9 * along);
            l = plus(l, scaled(mix(c1, c2, fract(0.5 * i)), 0.6 * cone));
        }
        return plus(l, scaled(plus(c1, c2), 0.03));
    });
    lamp("disco", [&](V2 p) {
        V2 q = mul2(rot(p, 0.15 * T), 14 / size);
        q[0] += 1.5 * T;
        const V2 cell{std::floor(q[0]), std::floor(q[1])}, f{fract(q[0]) - 0.5, fract(q[1]) - 0.5};
        // The radius is 0.18 to 0.3 of a cell, less than the half cell to its border, so a dot
        // never crosses into the next cell and no neighbours have to be looked up.
        const double r = 0.18 + 0.12 * n.rand(cell);
        // The shifts of 3, 5 and 9 cells draw further numbers from the one hash, so that size,
        // presence, twinkle and hue vary apart from each other. Cells that draw below 0.35 stay
        // dark.
        const double dot = smooth(r, 0.4 * r, len(f)) * (n.rand(add2(cell, {3, 3})) >= 0.35 ? 1 : 0);
        const double tw = 0.5 + 0.5 * std::sin(6 * T + 6.28 * n.rand(add2(cell, {5, 5})));
        return scaled(hsv_to_rgb({n.rand(add2(cell, {9, 9})), 0.55, 1}), dot * tw * 1.3);
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenLightningMatchesItsReference) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const auto energy = [&](const char* mode, double rate, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back({mode, energy_item(mode, rate), at_uv(pic, f), 35});
    };
    // A quarter strike a second: 0.5 s in, the first strike is an eighth of the way through.
    energy("lightning", 0.25, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        const double ph = 0.125;
        // Sideways distance from a jagged upright line. Three noises of rising frequency bend the
        // line, by at most 0.815 * amp, and k picks the noise rows so that each bolt has its own
        // shape.
        const auto bolt = [&](V2 at, double x0, double k, double amp) {
            const double x = x0 + amp * (n.noise({6 * at[1], k}) - 0.5) +
                             0.45 * amp * (n.noise({17 * at[1], k + 3}) - 0.5) +
                             0.18 * amp * (n.noise({45 * at[1], k + 7}) - 0.5);
            return std::abs(at[0] - x);
        };
        Rgb l{};
        double flash = 0;
        for (int i = 0; i < 2; ++i) {
            // The first coordinate is the number of the strike, 0 for the first one. A bolt whose
            // hash is above 0.65 is missing from this strike and adds neither light nor flash.
            if (n.rand({0, double(i)}) > 0.65) continue;
            // The strike dies away and flickers between 0.6 and 1. Here fract(1.25) = 0.25 is in
            // the dim half, so the strength is exp(-0.875) * 0.6, about 0.25.
            const double env = std::exp(-7 * ph) * (0.6 + 0.4 * (fract(10 * ph) >= 0.5 ? 1 : 0));
            const double x0 = (n.rand({0, i + 10.0}) - 0.5) * 0.8 * ASPECT, top = 0.45;
            const double bot = -0.5 + 0.6 * n.rand({0, i + 20.0});
            if (p[1] >= bot && p[1] <= 0.5) {
                const double d = bolt(p, x0, i, 0.22);
                double db = bolt({p[0] + 0.06, p[1]}, x0 + 0.05, i, 0.3);
                // The side branch exists above the bolt's middle. Below it the added distance of
                // 10 brings the branch's term to 0.0006 at most, so it vanishes without a second
                // formula.
                if (p[1] <= (top + bot) / 2) db += 10;
                l = plus(l, scaled(mix(c1, {1, 1, 1}, 0.5), (width / (d + width) + 0.6 * width / (db + width)) * env));
            }
            // The flash takes the strongest bolt, not the sum, so two bolts do not light the frame
            // twice. It lifts the picture first and the bolts are added on top.
            flash = std::max(flash, env);
        }
        const Rgb c = sample(texel, uv);
        return plus(mix(c, plus(scaled(c, 1.4), scaled(c1, 0.25)), 0.45 * flash * intensity), scaled(l, intensity));
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenEnergiesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const auto energy = [&](const char* mode, double rate, std::function<Rgb(const Texel&, V2)> f) {
        cases.push_back({mode, energy_item(mode, rate), at_uv(pic, f), 35});
    };
    const auto added = [](const Texel& texel, V2 uv, const Rgb& l) {
        return plus(sample(texel, uv), scaled(l, intensity));
    };
    energy("plasma", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 q = mul2(to_aspect(uv), 3 / esize);
        double v = std::sin(2 * q[0] + T) + std::sin(2.3 * q[1] - 1.2 * T) + std::sin(1.7 * (q[0] + q[1]) + 0.8 * T) +
                   std::sin(3 * len(q) - 1.5 * T);
        v = 0.25 * v + 0.5;
        const double g = smooth(0.4, 0.95, n.fbm3(add2(mul2(q, 0.6), {0.1 * T, 0.1 * T})) + 0.3 * v);
        return added(texel, uv, scaled(mix(c1, c2, v), 0.9 * g));
    });
    energy("aura", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // Distance to the nearest side of the frame, 0 on the border, so the glow hugs the edges
        // and reaches inward by an amount the noise changes with the angle.
        const double d = std::min(ASPECT / 2 - std::abs(p[0]), 0.5 - std::abs(p[1]));
        const double v = n.fbm3({3 * std::atan2(p[1], p[0]), 0.8 * T});
        const double g = std::exp(-d * (12 / esize) * (0.6 + v));
        return added(texel, uv, scaled(mix(c1, c2, v), g * (0.75 + 0.25 * std::sin(3 * T))));
    });
    energy("portal", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
        const double r = len(d) / esize, a = std::atan2(d[1], d[0]);
        const double swirl = n.fbm3({2 * a + 1.5 * T - 4 * r, 3 * r});
        const double rr = (r - 0.55) / 0.08, ring = std::exp(-rr * rr) * (0.6 + swirl);
        const V2 w = add2(d, mul2({std::cos(a + T), std::sin(a + T)}, swirl * 0.04));
        // The picture seen through the portal is turned by 2.2 radians at its centre and by
        // nothing at r = 0.55, where the ring lies and the blend to the plain picture ends.
        const Rgb seen = sample(texel, from_aspect(add2(pos, rot(w, (0.55 - r) * 4))));
        const Rgb k = mix({1, 1, 1}, c2, 0.4);
        const Rgb c = mix(sample(texel, uv), {seen[0] * k[0], seen[1] * k[1], seen[2] * k[2]}, smooth(0.55, 0.45, r));
        return plus(c, scaled(mix(c1, c2, swirl), 1.4 * ring * intensity));
    });
    energy("beam", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        const double d = std::abs(p[0] - pos[0]), flick = 0.85 + 0.15 * n.noise({20 * p[1], 8 * T});
        return added(
            texel, uv,
            scaled(plus(scaled(c1, 3 * width / (d + 3 * width)), scaled({1, 1, 1}, std::exp(-400 * d))), flick));
    });
    energy("core", 1.2, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv), d{p[0] - pos[0], p[1] - pos[1]};
        const double r = len(d) / esize, v = n.fbm3(add2(mul2(d, 8), {0.6 * T, 0.6 * T}));
        const Rgb l =
            plus(scaled(mix(c2, c1, std::exp(-4 * r)), 1.2 * std::exp(-6 * r * r) + 0.6 * v * std::exp(-2 * r)),
                 scaled({1, 1, 1}, std::exp(-60 * r * r)));
        return added(texel, uv, l);
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, SparklesAndArcsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Four short twinkling rays grown from every point brighter than the threshold.
    cases.push_back(
        {"sparkle", light_item("sparkle", {{"threshold", 0.5}}),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   const double reach = 0.05 * size;
                   Rgb acc{};
                   for (int i = -6; i <= 6; ++i) {
                       // The middle tap is left out, so a bright point does not light itself
                       // through this sum; the glow comes from its neighbours along the two
                       // diagonals.
                       if (i == 0) continue;
                       const double k = i / 6.0, w = (1 - std::abs(k)) * (1 - std::abs(k));
                       for (const double side : {1.0, -1.0}) {
                           // 0.7071 makes the diagonal step k * reach long, 0.025 at most. The
                           // sign of side chooses which of the two diagonals is read.
                           const Rgb s =
                               sample(texel, {uv[0] + 0.7071 * k * reach / ASPECT, uv[1] + side * 0.7071 * k * reach});
                           acc = plus(acc, scaled(s, smooth(0.5, 1, luma(s)) * w));
                       }
                   }
                   const double tw0 =
                       0.5 + 0.5 * std::sin(4 * T + 6.28 * n.rand({std::floor(24 * uv[0]), std::floor(24 * uv[1])}));
                   const Rgb tint = mix({1, 1, 1}, c1, 0.35);
                   const double tw = 0.35 + 0.65 * tw0 * tw0;
                   return screened(
                       picture(texel, uv),
                       {0.9 * tint[0] * acc[0] * tw, 0.9 * tint[1] * acc[1] * tw, 0.9 * tint[2] * acc[2] * tw}, 0,
                       intensity);
               }),
         // Every third row lies exactly on an edge of the twinkle's cells, where either cell may be read.
         30});
    const auto added = [](const Texel& texel, V2 uv, const Rgb& l) {
        return plus(sample(texel, uv), scaled(l, intensity));
    };
    // Two arcs across the frame at the place's height, reshaped 20 times a second and pinned at both ends.
    cases.push_back(
        {"arc", energy_item("arc", 1.2),
         at_uv(pic,
               [&](const Texel& texel, V2 uv) {
                   const V2 p = to_aspect(uv), a{-0.3 * ASPECT, pos[1]}, b{0.3 * ASPECT, pos[1]};
                   const V2 d{b[0] - a[0], b[1] - a[1]}, normal{-d[1] / len(d), d[0] / len(d)};
                   Rgb l{};
                   for (int i = 0; i < 2; ++i) {
                       // The shape is redrawn at each whole step of 20 a second: step 10 here. The
                       // second arc reads noise row 23, so the two do not run together.
                       const double k = std::floor(20 * 0.5) + 13 * i;
                       // Nearest point of the straight line between the ends. The clamp makes
                       // pixels beyond an end measure to that end rather than to the line drawn
                       // on.
                       const double tt = std::clamp(dot2({p[0] - a[0], p[1] - a[1]}, d) / dot2(d, d), 0.0, 1.0);
                       // Zero at both ends and 1 in the middle, so the noise cannot move the arc
                       // away from its two fixed points.
                       const double pin = std::sin(PI * tt);
                       const double off =
                           (n.noise({8 * tt, k}) - 0.5) * 0.15 * pin + (n.noise({25 * tt, k + 2}) - 0.5) * 0.04 * pin;
                       const double dist = len(
                           {p[0] - (a[0] + d[0] * tt + normal[0] * off), p[1] - (a[1] + d[1] * tt + normal[1] * off)});
                       l = plus(l, scaled(mix(c1, c2, i), width / (dist + width) * 0.8));
                   }
                   return added(texel, uv, l);
               }),
         35});
    expect_cases(*rnd, pic, cases);
}

}  // namespace light_modes
}  // namespace
}  // namespace kavro_render::gpu
