// The engine's seeded damage and glyph programs on the software device against CPU references of the same small
// picture: film dust and scratches, tape snow, tracking, head switching, static and dropouts, glitch blocks and
// noise lines, drops on a window, scratched surfaces, crackling edges and sci-fi glyph rain.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/qm_references.h"
#include "gpu/support.h"
#include "kavro_qm/effects/registry.h"

namespace kavro_render::gpu {
namespace {
namespace damage_modes {

using namespace qm_testing;
using kavro_qm::effects::rand;

// Every pass here is drawn half a second into a two-second clip, layer seed 1.
constexpr double T = 0.5, SEED = 1;

Rgb grey(double v) { return {v, v, v}; }
V2 sub2(V2 a, V2 b) { return {a[0] - b[0], a[1] - b[1]}; }
V2 floor2(V2 a) { return {std::floor(a[0]), std::floor(a[1])}; }
V2 fract2(V2 a) { return {fract(a[0]), fract(a[1])}; }
V2 plus1(V2 a, double k) { return {a[0] + k, a[1] + k}; }

// Film at 18 frames a second is on film frame 9; nothing moves the picture or changes its brightness.
constexpr double FILM_FRAME = 9;

// The film's dust: specks and curled hairs in nine cells per frame height, dark, light or six in ten dark.
Rgb dusted(const Noise& n, Rgb c, V2 uv, double dust, int colour) {
    const V2 p9 = mul2(to_aspect(uv), 9), base = floor2(p9);
    const double b = FILM_FRAME;
    double s = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const V2 c0{base[0] + i, base[1] + j}, k{c0[0] + 3.7 * b, c0[1] + 1.3 * b};
            if (n.rand(k) > 0.45 * dust) continue;
            const V2 site = add2(c0, n.rand2(plus1(k, 5)));
            const V2 d = rot(sub2(p9, site), 6.28 * n.rand(plus1(k, 2)));
            const double hair = n.rand(plus1(k, 9)) >= 0.82 ? 1 : 0;
            const double speck = 0.04 + 0.12 * n.rand(plus1(k, 4)), r = speck + (0.012 - speck) * hair;
            const double stretch = 1 + 8 * hair, wob = 0.06 * (n.noise(add2(mul2(d, 9), k)) - 0.5);
            const double v =
                1 - smooth(0.6 * r, r, len({d[0] / stretch, d[1] + 0.08 * hair * std::sin(3 * d[0])}) + wob);
            s = std::max(s, v);
        }
    }
    const double dark = colour == 0 ? 1 : colour == 1 ? 0 : (n.rand(plus1(base, b)) >= 0.4 ? 1 : 0);
    return mix(c, mix({0.95, 0.93, 0.88}, {0.03, 0.03, 0.03}, dark), 0.85 * s);
}

// The film's four scratch slots of this moment, as the builder draws them from the seed: −1 for a dead slot.
std::array<double, 4> scratch_slots(double scratches) {
    const double epoch = std::floor(2.2 * T + 1e-9);
    std::array<double, 4> slots{};
    for (std::size_t j = 0; j < 4; ++j) {
        const double jj = double(j);
        const bool live = rand({epoch, jj, 64}, SEED) < scratches * (j < 2 ? 0.9 : 0.45);
        slots[j] = live ? rand({epoch, jj, 65}, SEED) + (2 * rand({FILM_FRAME, jj, 66}, SEED) - 1) * 0.002 : -1;
    }
    return slots;
}

// Thin wavy vertical scratches broken into dashes, light in the right half, dark in the left, on a picture `width`
// pixels wide.
Rgb scratched(const Noise& n, Rgb c, V2 uv, double scratches, double width = QW) {
    for (const double x : scratch_slots(scratches)) {
        if (x < 0) continue;
        const double w = std::abs(uv[0] - x - 0.0015 * std::sin(9 * uv[1] + 40 * x)) * width;
        const double line =
            (1 - smooth(0.4, 1.6, w)) * smooth(0.25, 0.6, n.noise({50 * x, 6 * uv[1] + 0.3 * FILM_FRAME}));
        c = mix(c, grey(x > 0.5 ? 0.95 : 0.05), line * (0.25 + 0.3 * scratches));
    }
    return c;
}

// A picture six times the size of the test picture, of the same aspect, where marks finer than one of the test
// picture's pixels cover several. Its pixel centres lie on its texels, so it is read there as it stands.
constexpr std::uint32_t LW = QW * 6, LH = QH * 6;

Picture large_picture() {
    return testing::picture(17, LW, LH, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 255 / (LW - 1)), std::uint8_t(60 + y * 150 / (LH - 1)),
                                           std::uint8_t(200 - x * 120 / (LW - 1)), 255};
    });
}

// A reference on the large picture from each pixel's colour and uv.
std::vector<std::uint8_t> at_large(const Picture& pic, const std::function<Rgb(Rgb, V2)>& f) {
    return per_xy(pic, [&](auto texel, int x, int y) {
        return f(Rgb{texel(x, y, 0), texel(x, y, 1), texel(x, y, 2)}, V2{(x + 0.5) / LW, 1 - (y + 0.5) / LH});
    });
}

TEST(QmModes, FilmDustAndScratchesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    ASSERT_GT(std::ranges::count_if(scratch_slots(1), [](double x) { return x >= 0; }), 0)
        << "the moment has live scratches";
    std::vector<Case> cases;
    const auto film = [&](const char* name, double dust, double scratches, int colour) {
        const char* colours[] = {"dark", "light", "mixed"};
        cases.push_back({name,
                         item_of("film", {{"fps", 18.0},
                                          {"dust", dust},
                                          {"scratches", scratches},
                                          {"dustColor", S(colours[colour])},
                                          {"flicker", 0.0},
                                          {"weave", 0.0},
                                          {"jitter", 0.0},
                                          {"burn", 0.0},
                                          {"frameLine", 0.0}}),
                         at_uv(pic,
                               [&n, dust, scratches, colour](const Texel& texel, V2 uv) {
                                   return scratched(n, dusted(n, sample(texel, uv), uv, dust, colour), uv, scratches);
                               }),
                         35});
    };
    film("dark dust", 1, 0, 0);
    film("light dust", 1, 0, 1);
    film("mixed dust and scratches", 0.8, 1, 2);
    film("scratches", 0, 1, 2);
    expect_cases(*rnd, pic, cases);

    // Six times larger, where the hairs among the specks are more than a pixel long (at the first size they are
    // finer than a pixel).
    const auto large = large_picture();
    const std::vector<Case> large_cases{
        {"large dust and scratches", cases[2].item,
         at_large(large, [&](Rgb c, V2 uv) { return scratched(n, dusted(n, c, uv, 0.8, 2), uv, 1, LW); }), 35}};
    expect_cases(*rnd, large, large_cases);
}

// A tape's settings; the tape's field clock is on step 15 (thirty fields a second).
struct Tape {
    double tracking, speed, jitter, noise, stat, head, roll, dropouts, interlace, tint_amount;
};
constexpr double FIELD = 15;
const Rgb tape_tint{1, 0.69, 0.48};

Rgb from_yiq(double y, double i, double q) {
    return {y + 0.956 * i + 0.621 * q, y - 0.272 * i - 0.647 * q, y - 1.106 * i + 1.703 * q};
}

// The tape worked out step by step: lines jittered, torn by the tracking band and at the bottom by head switching,
// soft luma and shifted chroma in YIQ, then snow, static, dropouts, interlace and tint.
Rgb taped(const Noise& n, const Tape& t, const Texel& texel, V2 uv) {
    const double b = FIELD, track_y = fract(0.23 * T * t.speed + 1.0 / 97);
    V2 q{uv[0], fract(uv[1] + std::fmod(0.5 * T * t.roll, 1))};
    const double line = std::floor(360 * q[1]);
    q[0] += (n.rand({line, b}) - 0.5) * 0.004 * t.jitter + (n.noise({40 * q[1], 0.3 * b}) - 0.5) * 0.006 * t.jitter;
    double bd = std::abs(q[1] - track_y);
    bd = std::min(bd, 1 - bd);
    const double band = 1 - smooth(0, 0.05 + 0.04 * t.tracking, bd);
    q[0] += band * t.tracking * (n.noise({60 * q[1], 0.7 * b}) - 0.35) * 0.07;
    const double head = smooth(0.035, 0, q[1]) * t.head;
    q[0] += head * (n.noise({120 * q[1], b}) - 0.2) * 0.06;
    // Softness 0.4, bleed 0.5, shift 0.004, saturation 0.85.
    const double sw = 0.0006 + 0.0028 * 0.4, cw = 0.002 + 0.012 * 0.5;
    Rgb sharp{}, chroma{};
    for (int i = -2; i <= 2; ++i) sharp = plus(sharp, scaled(sample(texel, {q[0] + i * sw / ASPECT, q[1]}), 0.2));
    for (int i = -4; i <= 4; ++i)
        chroma = plus(chroma, scaled(sample(texel, {q[0] + (i * cw / 4 + 0.004) / ASPECT, q[1]}), 1.0 / 9));
    Rgb c = from_yiq(0.299 * sharp[0] + 0.587 * sharp[1] + 0.114 * sharp[2],
                     (0.596 * chroma[0] - 0.274 * chroma[1] - 0.322 * chroma[2]) * 0.85,
                     (0.211 * chroma[0] - 0.523 * chroma[1] + 0.312 * chroma[2]) * 0.85);
    const double snow = n.rand({917 * uv[0] + b, 613 * uv[1] - b});
    c = mix(c, grey(snow), 0.35 * t.noise + 0.35 * band * t.tracking * (snow >= 0.6 ? 1 : 0) + 0.5 * head * snow);
    const double sn = n.rand(plus1({std::floor(uv[0] * 0.5 * QW), std::floor(uv[1] * 0.5 * QH)}, 1.7 * b));
    c = mix(c, {0.95 * sn, 0.97 * sn, sn}, std::clamp(t.stat, 0.0, 1.0));
    if (n.rand({0.37 * line, b}) < 0.012 * t.dropouts)
        c = mix(c, grey(0.92), 0.8 * smooth(0, 0.1, fract(1.3 * uv[0] + n.rand({line, b + 1}))));
    c = scaled(c, 1 - 0.25 * t.interlace * glsl_mod(std::floor(uv[1] * QH), 2));
    return mix(c, {1.25 * c[0] * tape_tint[0], 1.25 * c[1] * tape_tint[1], 1.25 * c[2] * tape_tint[2]}, t.tint_amount);
}

TEST(QmModes, TapeSnowTrackingStaticAndDropoutsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    ASSERT_LT(n.rand({0.37 * 12, FIELD}), 0.012) << "line 12 has a dropout at this moment";
    const auto tape = [&](const char* name, Tape t) {
        cases.push_back({name,
                         item_of("analog", {{"tracking", t.tracking},
                                            {"trackingSpeed", t.speed},
                                            {"jitter", t.jitter},
                                            {"bleed", 0.5},
                                            {"shift", 0.004},
                                            {"softness", 0.4},
                                            {"noise", t.noise},
                                            {"static", t.stat},
                                            {"saturation", 0.85},
                                            {"headSwitch", t.head},
                                            {"roll", t.roll},
                                            {"interlace", t.interlace},
                                            {"dropouts", t.dropouts},
                                            {"tint", std::vector<double>{tape_tint[0], tape_tint[1], tape_tint[2]}},
                                            {"tintAmount", t.tint_amount},
                                            {"signal", S("constant")}}),
                         at_uv(pic, [&n, t](const Texel& texel, V2 uv) { return taped(n, t, texel, uv); }), 35});
    };
    // The band a sixth of the way up (its speed 2 carries it from the seed's place), clear of the head noise.
    tape("snow, tracking and head switching", {0.8, 2, 0.5, 0.3, 0, 1, 0, 1, 0, 0});
    tape("band moving down", {1, -1.5, 0, 0, 0, 0, 0, 0, 0, 0});
    // Rolled 0.19 of the frame up, the sixth row from the top is on a line with a dropout.
    tape("rolled static under dropouts, interlace and tint", {0, 0, 0, 0, 0.7, 0, 0.75, 1, 0.6, 0.5});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, GlitchBlocksColourErrorsAndNoiseLinesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    // Step 5 at ten changes a second, never resting; no bands, no shake.
    const double step = 5, active = 0.55 + 0.45 * rand({step, 91}, SEED), key = std::fmod(SEED + 7 * step, 9973);
    std::vector<Case> cases;
    const auto glitch = [&](const char* name, double blocks, double colour_jump, double scan_noise, double rgb) {
        cases.push_back(
            {name,
             item_of("glitch", {{"intensity", 1.0},
                                {"rate", 10.0},
                                {"slices", 0.0},
                                {"offset", 0.0},
                                {"rgb", rgb},
                                {"bursts", 0.0},
                                {"blocks", blocks},
                                {"colorJump", colour_jump},
                                {"scanNoise", scan_noise},
                                {"shake", 0.0}}),
             at_uv(pic,
                   [&, blocks, colour_jump, scan_noise, rgb](const Texel& texel, V2 uv) {
                       const double split = 0.3 * rgb * active;
                       const V2 cell = floor2({uv[0] * 18, uv[1] * 10});
                       const bool corrupt = n.rand(plus1(cell, key)) < 0.22 * blocks * active;
                       V2 q = uv;
                       if (corrupt) {
                           const V2 r = n.rand2(plus1(cell, 1.3 * key));
                           q = add2(q, {(r[0] - 0.5) * 0.07, (r[1] - 0.5) * 0.025});
                       }
                       Rgb c{sample_edge(texel, {q[0] + split, q[1]}, 3)[0], sample_edge(texel, q, 3)[1],
                             sample_edge(texel, {q[0] - split, q[1]}, 3)[2]};
                       if (corrupt && n.rand(plus1(cell, key + 4)) < colour_jump)
                           c = n.rand(plus1(cell, 2)) > 0.5 ? Rgb{1 - c[0], 1 - c[1], 1 - c[2]} : Rgb{c[2], c[0], c[1]};
                       const double ln = std::floor(0.5 * uv[1] * QH);
                       if (n.rand({ln, key}) < 0.06 * scan_noise * active)
                           c = mix(c, grey(n.rand({300 * uv[0], ln + key})), 0.7);
                       return c;
                   }),
             35});
    };
    glitch("blocks and colour errors", 1, 0.8, 0, 0.01);
    glitch("blocks only moved", 1, 0, 0, 0);
    glitch("noise lines and a split", 0, 0, 1, 0.03);
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, DropsOnAWindowMatchTheirReference) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    // Drops three times the first size at density 0.8, speed 1, opacity 0.9.
    const double size = 3, density = 0.8, opacity = 0.9, uT = T;
    const auto window = at_uv(pic, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        V2 refr{};
        double hit = 0, rim = 0, shine = 0;
        for (int l = 0; l < 2; ++l) {
            const double sc = (9 + 9 * l) / size;
            const V2 q = mul2(p, sc), cell = floor2(q), f = fract2(q);
            const double slide = n.rand(plus1(cell, 5 + l)) >= 0.75 ? 1 : 0;
            V2 pos = plus1(mul2(n.rand2(plus1(cell, l)), 0.5), 0.25);
            pos[1] -= slide * 1.2 * fract(0.25 * uT * (0.5 + n.rand(cell)) + n.rand(plus1(cell, 2)));
            const V2 d{(f[0] - pos[0]) / 0.8, (f[1] - pos[1]) / 1.15};
            const double r = n.rand(plus1(cell, 9 + l)) <= density ? 0.08 + 0.12 * n.rand(plus1(cell, 3)) : 0;
            const double drop = r > 0 ? smooth(r, 0.8 * r, len(d)) : 0;
            refr = add2(refr, mul2(d, -drop * 0.09 / sc / std::max(r, 0.001)));
            hit = std::max(hit, drop);
            rim = std::max(rim, drop * smooth(0.45 * r, 0.95 * r, len(d)));
            shine = std::max(shine, drop * smooth(0.35 * r, 0, len({d[0] + 0.3 * r, d[1] - 0.35 * r})));
            const double trail = slide * smooth(0.03, 0, std::abs(f[0] - pos[0])) * (f[1] >= pos[1] ? 1 : 0) *
                                 smooth(pos[1] + 0.5, pos[1], f[1]);
            hit = std::max(hit, 0.4 * trail);
        }
        const Rgb c = sample(texel, uv), through = sample(texel, {uv[0] + refr[0] / ASPECT, uv[1] + refr[1]});
        Rgb o = mix(c, plus(scaled(through, 1.1), grey(0.05)), hit);
        o = plus(scaled(o, 1 - 0.45 * rim), grey(0.6 * shine));
        return mix(c, o, opacity);
    });
    const std::vector<Case> cases{{"window",
                                   item_of("weather", {{"mode", S("window")},
                                                       {"density", density},
                                                       {"speed", 1.0},
                                                       {"angle", 10.0},
                                                       {"size", size},
                                                       {"opacity", opacity},
                                                       {"wind", 0.3}}),
                                   window, 35}};
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, ScratchedSurfacesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    const auto rand1 = [&](double i) { return n.rand({i, i * 0.618 + 3.1}); };
    const double a = 0.9;
    const auto scratches = [&](Rgb c, V2 uv, double scale) {
        const V2 p = mul2(to_aspect(uv), 1 / scale);
        double s = 0;
        for (int i = 0; i < 6; ++i) {
            const double id = i;
            const V2 q = rot(sub2(p, plus1(n.rand2({id, 2}), -0.5)), 3.14 * rand1(id));
            const double w = std::abs(q[1] + 0.01 * std::sin(6 * q[0]));
            s += (1 - smooth(0.0008, 0.0025, w)) * (0.3 + 0.4 * rand1(id + 9) >= std::abs(q[0]) ? 1 : 0);
        }
        return mix(c, grey(0.92), std::clamp(s, 0.0, 1.0) * 0.7 * a);
    };
    const auto item = [&](double scale) {
        return item_of("texture", {{"mode", S("scratched")}, {"amount", a}, {"scale", scale}});
    };
    // Six scratches a fraction of a pixel wide at the first size, and a pixel wide at a larger scale.
    std::vector<Case> cases;
    for (const double scale : {1.0, 2.5}) {
        cases.push_back(
            {scale == 1 ? "scratched" : "scratched, larger", item(scale),
             at_uv(pic, [&, scale](const Texel& texel, V2 uv) { return scratches(sample(texel, uv), uv, scale); }),
             35});
    }
    expect_cases(*rnd, pic, cases);
    // On a picture six times larger the scratches are half a pixel wide and run unbroken across it.
    const auto large = large_picture();
    expect_cases(*rnd, large,
                 {{"scratched, large picture", item(1),
                   at_large(large, [&](Rgb c, V2 uv) { return scratches(c, uv, 1); }), 35}});
}

TEST(QmModes, CracklingEdgesMatchTheirReference) {
    KAVRO_NEED_GPU();
    const auto pic = tile_picture();
    const Noise n;
    const Rgb c1{1, 0.7, 0.4}, c2{0.3, 0.5, 1};
    const double intensity = 0.9;
    const auto crackle = at_uv(pic, [&](const Texel& texel, V2 uv) {
        const V2 px{1.5 / QW, 1.5 / QH};
        const double gx = lum(texel, {uv[0] + px[0], uv[1]}) - lum(texel, {uv[0] - px[0], uv[1]});
        const double gy = lum(texel, {uv[0], uv[1] + px[1]}) - lum(texel, {uv[0], uv[1] - px[1]});
        const double edge = smooth(0.08, 0.25, std::hypot(gx, gy));
        // A new crack pattern 18 times a second: step 9 half a second in.
        const double crack = n.noise(plus1(mul2(to_aspect(uv), 60), 7 * std::floor(18 * T))) >= 0.55 ? 1 : 0;
        return plus(sample(texel, uv), scaled(mix(c1, c2, crack), 1.2 * edge * (0.5 + crack) * intensity));
    });
    const std::vector<Case> cases{{"crackle",
                                   item_of("energy", {{"mode", S("crackle")},
                                                      {"color1", std::vector<double>{c1[0], c1[1], c1[2]}},
                                                      {"color2", std::vector<double>{c2[0], c2[1], c2[2]}},
                                                      {"intensity", intensity},
                                                      {"speed", 1.0}}),
                                   crackle, 35}};
    expect_cases(*rnd, pic, cases);
}

// Sci-fi rain of dot glyphs or binary digits in falling columns, at speed 1.1 (its clock reads 0.55), density 0.7,
// three times the first size, darkening the picture by 0.3 and lit at opacity 0.8.
Rgb rained(const Noise& n, bool binary, bool across, const Texel& texel, V2 uv) {
    const Rgb c1{0.2, 1, 0.5};
    const double uT = 0.55, scale = 2.8, density = 0.7;
    V2 q = to_aspect(uv);
    if (across) q = {q[1], q[0]};
    const V2 g{q[0] * 46 / scale, q[1] * 46 / scale * 0.72};
    const double col = std::floor(g[0]), r = n.rand({col, 1});
    Rgb light{};
    if (r < density) {
        const double h = fract(7 * r + uT * (0.4 + 0.9 * n.rand({col, 2})) * 0.25) * 1.6 - 0.3, y = 0.5 - q[1];
        const double trail = y < h ? std::exp(-5 * (h - y)) : 0;
        const V2 cell = floor2(g), f = fract2(g);
        const double id = std::floor(60 * n.rand(cell) + std::floor(T * (2 + 6 * n.rand(plus1(cell, 4)))));
        double symbol = 0;
        if (binary) {
            const double x = 2 * f[0] - 1, yy = 2 * f[1] - 1;
            symbol = n.rand({id, cell[1]}) >= 0.5 ? (std::abs(yy) <= 0.8 ? smooth(0.22, 0.16, std::abs(x)) : 0)
                                                  : smooth(0.2, 0.1, std::abs(len({x / 0.6, yy / 0.85}) - 0.85));
        } else {
            double dx = std::floor(f[0] * 5);
            const double dy = std::floor(f[1] * 7), ix = fract(f[0] * 5), iy = fract(f[1] * 7);
            if (Noise::hash(float(id), 9) >= 0.5) dx = 4 - dx;
            const bool lit = Noise::hash(float(3.7 * id + 1.31 * dx), float(2.17 * dy + id)) >= 0.5;
            symbol = lit && ix >= 0.12 && ix <= 0.88 && iy >= 0.1 && iy <= 0.9 ? 1 : 0;
        }
        const double glow = smooth(0.03, 0, std::abs(h - y));
        light = scaled(mix(c1, {0.85, 1, 0.9}, glow), symbol * (1.2 * trail + glow));
    }
    return plus(scaled(sample(texel, uv), 1 - 0.6 * 0.3), scaled(light, 0.8));
}

TEST(QmModes, SciFiGlyphAndBinaryRainMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    for (const bool binary : {false, true}) {
        for (const bool across : {false, true}) {
            cases.push_back({binary ? (across ? "binary across" : "binary") : (across ? "glyphs across" : "glyphs"),
                             item_of("scifi", {{"mode", S(binary ? "binary" : "rain")},
                                               {"color", std::vector<double>{0.2, 1, 0.5}},
                                               {"density", 0.7},
                                               {"speed", 1.1},
                                               {"scale", 2.8},
                                               {"opacity", 0.8},
                                               {"darken", 0.3},
                                               {"direction", S(across ? "horizontal" : "vertical")}}),
                             at_uv(pic, [&n, binary, across](const Texel& texel,
                                                             V2 uv) { return rained(n, binary, across, texel, uv); }),
                             35});
        }
    }
    expect_cases(*rnd, pic, cases);
}

}  // namespace damage_modes
}  // namespace
}  // namespace kavro_render::gpu
