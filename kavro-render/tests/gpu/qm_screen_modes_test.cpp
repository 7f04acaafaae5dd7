// The engine's screen, print and graphics programs on the software device against CPU references of the same small
// picture: tubes, tapes, sharpening, print screens, drawings, frames, comic marks and sci-fi graphics.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/qm_references.h"
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {
namespace screen_modes {

using namespace qm_testing;

// The drawings and graphics here: two colours; drawings at strength 1 and threshold 0.25 with lines one texel wide,
// a radius of 0.06 and half scale; sci-fi graphics half a second in at speed 1.1 (at speed 1 a row of the grid's sun
// lies exactly on a band's edge).
const Rgb c1{0.9, 0.3, 0.1}, c2{0.2, 0.6, 0.9};
// The two colours again in the vector form that the items' values take. They are built from c1 and
// c2, so the program and its reference use the same numbers.
const std::vector<double> one{c1[0], c1[1], c1[2]}, two{c2[0], c2[1], c2[2]};
// One texel in uv units, 1/64 across and 1/36 down the frame.
const V2 d{1.0 / QW, 1.0 / QH};
// The half second times the speed of 1.1 that scifi_case passes. A change to either needs a change
// here, because the references take their time from this number.
constexpr double scifi_clock = 0.55;
using Draw = std::function<Rgb(const Texel&, V2)>;

// The edge strength of the drawings' Sobel operator at uv.
double edge_of(const Texel& texel, V2 uv) {
    // Luminance i texels along x and j along y from uv.
    const auto at = [&](double i, double j) { return lum(texel, {uv[0] + i * d[0], uv[1] + j * d[1]}); };
    // The weights 1, 2, 1 on each side add up to 4, so a luminance step of 0.1 between the two
    // outer columns gives gx = 0.4.
    const double gx = at(1, 1) + 2 * at(1, 0) + at(1, -1) - at(-1, 1) - 2 * at(-1, 0) - at(-1, -1);
    const double gy = at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1);
    // A gradient of 0.15 or less counts as no edge and one of 0.4 or more as a full edge, so the
    // step of 0.1 above already draws at full strength.
    return smooth(0.15, 0.4, std::hypot(gx, gy));
}

// Builds a case of the "stylize" item from shared values, with the mode doubling as the case's
// name. The reference f doesn't see these values: it writes the same numbers out itself, so a
// value changed here or in `more` must be changed in f too.
Case drawing_case(const Picture& pic, const char* mode, Values more, const Draw& f, double bound = 35) {
    Values v{{"mode", S(mode)}, {"strength", 1.0}, {"threshold", 0.25}, {"lineWidth", 1.0 / QH},
             {"color1", one},   {"color2", two},   {"radius", 0.06},    {"scale", 0.5},
             {"mix", 1.0},      {"cycle", 0.0}};
    // Assignment replaces a shared value or adds a new one; the sketch, for example, swaps the
    // scale of 0.5 for 0.47.
    for (auto& [k, x] : more) v[k] = x;
    return {mode, item_of("stylize", v), at_uv(pic, f), bound};
}

// Builds a case of the "scifi" item. The opacity of 0.8 comes back as a literal in the references,
// as the weight of the light or of the final mix, so the two must stay equal.
Case scifi_case(const Picture& pic, const char* mode, double scale, const Draw& f) {
    return {mode,
            item_of("scifi", {{"mode", S(mode)},
                              {"color", one},
                              {"color2", two},
                              {"speed", 1.1},
                              {"scale", scale},
                              {"opacity", 0.8},
                              {"darken", 0.3}}),
            at_uv(pic, f), 35};
}

// An unsharp mask at 1.5 of a radius in frame heights: the middle less eight reads around it, at the radius along
// the row and column (0.15 each) and on the diagonals (0.1 each).
Case sharpened(const Picture& pic, const char* name, double radius, double bound) {
    return {name, item_of("sharpen", {{"amount", 1.5}, {"radius", radius}}),
            at_uv(pic,
                  [radius](const Texel& texel, V2 uv) {
                      // This d is the radius, not the texel step of the same name outside.
                      // Dividing x by the aspect makes the reads equally far away on both axes,
                      // since uv spans a wider distance across than down.
                      const V2 d{radius / ASPECT, radius};
                      const Rgb c = sample(texel, uv);
                      Rgb b{};
                      // The eight weights add up to 4 × 0.15 + 4 × 0.1 = 1, so over a flat colour
                      // b equals c and the mask changes nothing. The first entry names the tuple
                      // type for the braced ones.
                      for (const auto& [dx, dy, w] : {std::tuple{1, 0, 0.15},
                                                      {-1, 0, 0.15},
                                                      {0, 1, 0.15},
                                                      {0, -1, 0.15},
                                                      {1, 1, 0.1},
                                                      {-1, -1, 0.1},
                                                      {1, -1, 0.1},
                                                      {-1, 1, 0.1}})
                          b = plus(b, scaled(sample(texel, {uv[0] + dx * d[0], uv[1] + dy * d[1]}), w));
                      // The difference from the surroundings is added 1.5 times: a middle of 0.6
                      // over surroundings of 0.5 becomes 0.75. The result may leave 0..1 at strong
                      // edges.
                      return Rgb{c[0] + (c[0] - b[0]) * 1.5, c[1] + (c[1] - b[1]) * 1.5, c[2] + (c[2] - b[2]) * 1.5};
                  }),
            bound};
}

// Flicker and scroll are both set to 0, so the reference needs no term for time.
TEST(QmModes, TubesMatchTheirReferences) {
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
                 // per_xy passes a lambda with a type of its own; wrapping it in Texel gives the
                 // type that the sampling helpers are used with here.
                 const Texel texel(texel_of);
                 const V2 uv = uv_of(x, y);
                 // Here c2 is the position from the middle, -1..1 on both axes, and hides the
                 // second colour.
                 V2 c2{2 * uv[0] - 1, 2 * uv[1] - 1};
                 // Each axis is stretched by the square of the other: the middle of a side stays
                 // at 1, while a corner moves from 1 to 1.09. Both new values are computed from
                 // the old pair before the assignment, so the second doesn't use the stretched
                 // first.
                 c2 = {c2[0] * (1 + 0.09 * c2[1] * c2[1]), c2[1] * (1 + 0.09 * c2[0] * c2[0])};
                 const V2 q{0.5 * c2[0] + 0.5, 0.5 * c2[1] + 0.5};
                 // Positions pushed past the picture's border fade to black within 0.006. A corner
                 // at 1.09 is therefore fully outside.
                 const double outside = smooth(1, 1.006, std::max(std::abs(c2[0]), std::abs(c2[1])));
                 // The convergence of 0.01 is in frame heights; the division turns it into a uv
                 // step along x.
                 const double cv = 0.01 / ASPECT;
                 // Red is read to one side and blue to the other, with green left in place, so
                 // edges get coloured fringes.
                 Rgb col{sample(texel, {q[0] + cv, q[1]})[0], sample(texel, q)[1], sample(texel, {q[0] - cv, q[1]})[2]};
                 // The scanlines follow the bent position q. Sixty lines over 36 rows means about
                 // 1.67 lines a row, so a pixel takes the wave's value at one point and not an
                 // average.
                 const double s = 0.5 + 0.5 * std::cos(q[1] * 60 * 2 * PI);
                 // The stripes go by the output column x and not by the bent position, so they
                 // stay straight while the picture bulges.
                 const Rgb stripe =
                     std::array<Rgb, 3>{Rgb{1, 0.7, 0.7}, Rgb{0.7, 1, 0.7}, Rgb{0.7, 0.7, 1}}[std::size_t(x % 3)];
                 // Falls off with the squared distance from the middle: about 0.62 at the middle
                 // of a side and about 0.09 in a corner, where both parts of c2 are 1.09.
                 const double v = 1 - (0.62 * c2[0]) * (0.62 * c2[0]) - (0.62 * c2[1]) * (0.62 * c2[1]);
                 for (std::size_t k = 0; k < 3; ++k) {
                     // Scanlines, stripes and vignette each have the form 1 + (effect - 1) ×
                     // strength, so a strength of 0 would leave the colour alone. For the
                     // scanlines at 0.5 this runs from 0.775 between lines to 1.075 on them.
                     col[k] *= (1 + (0.55 + 0.6 * s - 1) * 0.5) * (1 + (1.15 * stripe[k] - 1) * 0.6) *
                               (1 + 0.35 * 0.3) * (1 + (std::clamp(v, 0.0, 1.0) - 1) * 0.5);
                     col[k] *= 1 - outside;
                 }
                 return col;
             }),
         38});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, TapesAndSharpeningMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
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
                    // Both widths are in frame heights, 0.002 and 0.008, which is about 0.07 and
                    // 0.29 of a texel. The picture is softened by linear reads between neighbours
                    // more than by reaching distant ones.
                    const double sw = 0.0006 + 0.0028 * 0.5, cw = 0.002 + 0.012 * 0.5;
                    Rgb sharp{}, chroma{};
                    // Five equal reads of 0.2 keep the brightness of a flat area.
                    for (int i = -2; i <= 2; ++i)
                        sharp = plus(sharp, scaled(sample(texel, {uv[0] + i * sw / ASPECT, uv[1]}), 0.2));
                    // Nine equal reads from -cw to +cw, all moved by the shift of 0.004, so the
                    // colour lies beside the luma it belongs to.
                    for (int i = -4; i <= 4; ++i)
                        chroma = plus(chroma,
                                      scaled(sample(texel, {uv[0] + (i * cw / 4 + 0.004) / ASPECT, uv[1]}), 1.0 / 9));
                    const double Y = 0.299 * sharp[0] + 0.587 * sharp[1] + 0.114 * sharp[2];
                    const double I = (0.596 * chroma[0] - 0.274 * chroma[1] - 0.322 * chroma[2]) * 0.6;
                    const double Q = (0.211 * chroma[0] - 0.523 * chroma[1] + 0.312 * chroma[2]) * 0.6;
                    // Back to RGB from luma and chroma that came from different reads: detail
                    // stays fairly sharp while colour smears and shifts.
                    Rgb c{Y + 0.956 * I + 0.621 * Q, Y - 0.272 * I - 0.647 * Q, Y - 1.106 * I + 1.703 * Q};
                    // Rows are counted from the bottom by the program.
                    c = scaled(c, 1 - 0.125 * double((QH - 1 - y) % 2));
                    const Rgb tint{1, 0.7, 0.5};
                    // Half of the way to the tinted colour, which has a gain of 1.25. In all, red
                    // is multiplied by 1.125, green by 0.9375 and blue by 0.8125.
                    return mix(c, {1.25 * c[0] * tint[0], 1.25 * c[1] * tint[1], 1.25 * c[2] * tint[2]}, 0.5);
                }),
         38});
    // An unsharp mask about one pixel wide.
    cases.push_back(sharpened(pic, "sharpen", 0.03, 38));
    expect_cases(*rnd, pic, cases);
}

// Sharpening over strong edges, its reads falling between texels: less than a texel from the middle, one and a
// half texels (the reads either side weigh the two texels alike) and more than three texels.
TEST(QmModes, SharpeningBetweenTexelsMatchesItsReference) {
    KAVRO_NEED_GPU();
    const auto pic = tile_picture();
    std::vector<Case> cases;
    // Dividing by QH turns texels into the frame heights that sharpened takes. A radius of 1.5 /
    // 36 is 1.5 texels down and, after the division by the aspect, also 1.5 texels across.
    for (const auto& [name, texels] :
         {std::pair{"a third of a texel", 0.35}, {"one and a half texels", 1.5}, {"three and a half texels", 3.45}})
        cases.push_back(sharpened(pic, name, texels / QH, 40));
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, PrintScreensMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // Print screens nine pixels a cell, at 30 degrees.
    const Rgb ink{0.0784313725490196, 0.0784313725490196, 0.0784313725490196},
        paper{0.9490196078431372, 0.9254901960784314, 0.8745098039215686};
    const double cell = 0.25, theta = 30 * PI / 180;
    // Cover of one ink at p, 0..1: p is turned into the screen's own grid, and f is the offset
    // from the middle of its cell, in cells.
    const auto screen = [&](V2 p, double th, double v) {
        const V2 q = rot(p, th);
        const V2 f{fract(q[0] / cell) - 0.5, fract(q[1] / cell) - 0.5};
        // The root makes a dot's area, not its radius, grow in step with v. At v = 1 the radius is
        // 0.6 of a cell, so neighbouring dots merge but the corners, 0.71 from the middle, stay
        // open.
        const double r = 0.6 * std::sqrt(std::clamp(v, 0.0, 1.0));
        // The edge is 0.12 of a cell wide. At v = 0 that still leaves a faint speck, with half
        // cover at the very middle.
        return 1 - smooth(r - 0.06, r + 0.06, len(f));
    };
    // Raises contrast by 1.2 around the mid grey: 0.5 stays, 0.75 becomes 0.8, and 0.95 is cut at
    // 1.
    const auto tone = [](double v) { return std::clamp((v - 0.5) * 1.2 + 0.5, 0.0, 1.0); };
    // Adds a print case whose item sets mode, cell and angle alone; the other values are the
    // defaults that item_of fills in. The paper, ink and contrast in the references have to agree
    // with those defaults.
    const auto print = [&](const char* mode, std::function<Rgb(Rgb, V2)> f, double bound) {
        cases.push_back({mode, item_of("halftone", {{"mode", S(mode)}, {"cell", cell}, {"angle", 30.0}}),
                         at_uv(pic, [f](const Texel& texel, V2 uv) { return f(sample(texel, uv), to_aspect(uv)); }),
                         bound});
    };
    print(
        "color",
        [&](Rgb c, V2 p) {
            // Each ink covers what its channel lacks, so cyan follows 1 - red. The screens are
            // turned 0.26 radians, about 15 degrees, from one another so that their dots don't
            // coincide.
            const double cyan = screen(p, theta - 0.26, 1 - tone(c[0]));
            const double magenta = screen(p, theta + 0.26, 1 - tone(c[1]));
            const double yellow = screen(p, theta, 1 - tone(c[2]));
            // An ink takes away its own channel from the paper's colour; full cyan cover leaves no
            // red.
            return Rgb{paper[0] * (1 - cyan), paper[1] * (1 - magenta), paper[2] * (1 - yellow)};
        },
        35);
    print(
        "lines",
        [&](Rgb c, V2 p) {
            // f is 0 along the middle of a cell and 1 at its border, so comparing it with 1 - l
            // makes the inked share of the cell equal to the darkness. A tone of 0.25 inks up to f
            // = 0.75, softened by 0.1 either way.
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
            // One set of lines starts at a tone of 0.75 and the crossing set at 0.45. At 0.6 a
            // single set is drawn, 0.24 of the cell wide; at 0.4 both are, 0.36 wide. The edges
            // are hard, unlike those of the line screen.
            const bool inked = (0.6 * (1 - l) >= fa && l <= 0.75) || (0.6 * (1 - l) >= fb && l <= 0.45);
            return inked ? ink : paper;
        },
        30);
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, DrawingsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    const auto drawing = [&](const char* mode, Values more, const Draw& f) {
        cases.push_back(drawing_case(pic, mode, std::move(more), f));
    };
    drawing("neon", {}, [&](const Texel& texel, V2 uv) {
        return plus(scaled(sample(texel, uv), 0.25), scaled(c1, 1.6 * edge_of(texel, uv)));
    });
    drawing("engrave", {}, [&](const Texel& texel, V2 uv) {
        // The luminance difference along a diagonal, three texels on each axis. It is 0 over a
        // flat area, which then gets the even mix of both colours.
        const double em =
            lum(texel, {uv[0] + 1.5 * d[0], uv[1] + 1.5 * d[1]}) - lum(texel, {uv[0] - 1.5 * d[0], uv[1] - 1.5 * d[1]});
        // The mix reaches pure c2 at em = 1/6 and pure c1 at -1/6. It isn't clamped, so steeper
        // slopes go beyond the two colours.
        return scaled(mix(c2, c1, 0.5 - 3 * em), 0.85 + 0.3 * lum(texel, uv));
    });
    drawing("lowpoly", {}, [&](const Texel& texel, V2 uv) {
        // The base size of 0.05 over the scale of 0.5 gives cells a tenth of the frame height
        // wide.
        const double cs = 0.05 / 0.5;
        const V2 p = to_aspect(uv), q{p[0] / cs, p[1] / cs}, f{fract(q[0]), fract(q[1])};
        // The cell's diagonal splits it into two triangles. fract and floor round downwards, so
        // this also holds left of and below the middle, where the coordinates are negative.
        const bool upper = f[1] >= f[0];
        // The centre of the triangle, one third and two thirds of the way along the cell. The
        // single read there gives the whole triangle its colour.
        const V2 centroid{std::floor(q[0]) + (upper ? 0.33 : 0.67), std::floor(q[1]) + (upper ? 0.67 : 0.33)};
        return scaled(sample(texel, from_aspect({centroid[0] * cs, centroid[1] * cs})), upper ? 1.04 : 0.92);
    });
    drawing("oil", {}, [&](const Texel& texel, V2 uv) {
        // The step between reads. Three steps span 1.6 × 0.06 = 0.096 of the frame height, about
        // 3.5 texels.
        const V2 k{1.6 * 0.06 / ASPECT / 3, 1.6 * 0.06 / 3};
        Rgb best{};
        double least = 1e9;
        // Four squares of 4 × 4 reads, one towards each corner, sharing the middle row and column.
        // The one with the least variance gives the colour, so a pixel beside an edge takes its
        // colour from its own side and the edge stays sharp.
        for (const auto& [sx, sy] : {V2{-1, -1}, V2{1, -1}, V2{1, 1}, V2{-1, 1}}) {
            Rgb m{}, sq{};
            for (int j = 0; j <= 3; ++j) {
                for (int i = 0; i <= 3; ++i) {
                    const Rgb s = sample(texel, {uv[0] + sx * i * k[0], uv[1] + sy * j * k[1]});
                    // Gathers the mean and the mean of the squares; dividing by 16 here saves a
                    // later step.
                    for (std::size_t c = 0; c < 3; ++c) m[c] += s[c] / 16, sq[c] += s[c] * s[c] / 16;
                }
            }
            // Variance as the mean of the squares less the square of the mean. It may round to
            // slightly below 0 on flat colour, hence the absolute values.
            const double var =
                std::abs(sq[0] - m[0] * m[0]) + std::abs(sq[1] - m[1] * m[1]) + std::abs(sq[2] - m[2] * m[2]);
            // The strict comparison lets the first square in the list win a tie.
            if (var < least) least = var, best = m;
        }
        const double relief =
            lum(texel, {uv[0] + 2 * d[0], uv[1] + 2 * d[1]}) - lum(texel, {uv[0] - 2 * d[0], uv[1] - 2 * d[1]});
        return scaled(best, 1 + 0.8 * relief);
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, FramesAndComicMarksMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    // Frames: rounded corners of the whole frame in a colour, and a film strip with its sprocket holes.
    cases.push_back({"rounded", item_of("frame", {{"mode", S("rounded")}, {"radius", 0.1}, {"color", one}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               // The item's radius of 0.1 appears as 0.2 in this distance, which
                               // is in frame heights from the middle.
                               const double box = box_distance(to_aspect(uv), {ASPECT / 2, 0.5}, 0.2);
                               // The colour lies where the distance is positive. The transition is
                               // 0.002 of the height, under a tenth of a pixel, so the edge is
                               // nearly hard.
                               return mix(sample(texel, uv), c1, smooth(-0.001, 0.001, box));
                           }),
                     35});
    cases.push_back({"film strip", item_of("frame", {{"mode", S("film")}, {"size", 0.2}}),
                     at_uv(pic,
                           [](const Texel& texel, V2 uv) {
                               const V2 q = to_aspect(uv);
                               // The height of each black band: 0.06 plus a fifth of the item's
                               // size of 0.2, so 0.1 of the frame.
                               const double h = 0.06 + 0.2 * 0.2;
                               // Between the bands the whole picture is squeezed into the
                               // remaining 0.8 of the height: uv 0.1 reads from 0.5 - 0.4 / 0.8 =
                               // 0.
                               if (std::abs(q[1]) < 0.5 - h)
                                   return sample(texel, {uv[0], 0.5 + (uv[1] - 0.5) / (1 - 2 * h)});
                               // The offset from the nearest hole's middle. Holes repeat eight
                               // times per frame height, and the division by 8 returns x to frame
                               // heights so that the hole keeps its proportions. The absolute
                               // value serves both bands at once.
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
                                   const auto [colour, m] = f(to_aspect(uv));
                                   return mix(sample(texel, uv), colour, std::clamp(m * 0.8, 0.0, 1.0));
                               }),
                         35});
    };
    marks("burst", [&](V2 q) {
        // The turn is 10 degrees plus 20 a second for half a second. A full circle holds 40 × 0.25
        // = 10 pairs of sectors, a whole number, so the pattern closes without a seam where atan2
        // jumps from π to -π.
        const double a = std::atan2(q[1], q[0]) + 20 * PI / 180, s = (a / (2 * PI) + 0.5) * 40 * 0.25;
        // The middle is clear up to 0.12 of the height. At full cover a sector shows at 0.65 × 0.8
        // = 0.52.
        return std::pair{fract(s) < 0.5 ? c1 : c2, 0.65 * smooth(0.12, 0.2, len(q))};
    });
    marks("zoom", [&](V2 q) {
        // Rings lie 1 / 3.2 = 0.3125 of the height apart. Subtracting time moves them outwards; at
        // this moment one has its middle at (0.5 + 0.75) / 3.2, about 0.39.
        const double dist = len(q), rings = fract(dist * 40 * 0.08 - 1.5 * 0.5);
        return std::pair{c1, smooth(0.85, 1, 1 - std::abs(rings - 0.5) * 2) * smooth(0.12, 0.22, dist)};
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, SciFiGraphicsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    std::vector<Case> cases;
    const double T = scifi_clock;
    const auto scifi = [&](const char* mode, double scale, const Draw& f) {
        cases.push_back(scifi_case(pic, mode, scale, f));
    };
    scifi("grid", 1, [&](const Texel& texel, V2 uv) {
        const V2 q = to_aspect(uv);
        Rgb light{};
        // The floor. The middle line belongs to the other branch, so the division by -q[1] never
        // meets 0.
        if (q[1] < 0) {
            // Depth from the height below the horizon: 0.44 at the bottom edge, growing without
            // limit towards the horizon. The time added to z moves the cross lines.
            const double z = 0.22 / -q[1], gx = q[0] * z * 1.6, gy = (z + 1.5 * T) * 1.6;
            // smooth with its ends swapped falls from 1 at the line to 0 at 0.018 × z. The width
            // grows with z because cells shrink on the screen with distance.
            const double line = smooth(0.018 * z, 0, std::min(std::abs(fract(gx) - 0.5), std::abs(fract(gy) - 0.5)));
            // Lines keep full strength up to depth 1 and are gone at depth 9, about 0.024 below
            // the horizon, before they crowd together.
            light = scaled(c1, line * smooth(9, 1, z) * 1.3);
        } else {
            light = scaled(c2, smooth(0.35, 0, q[1]) * 0.35);
            double sun = 1 - smooth(0.165, 0.175, len({q[0], q[1] - 0.16}));
            // Cuts dark bands, 1/30 of the height apart, from the sun's lower part. The row at
            // q[1] = 1.5 / 36 gives 1.25 - 0.275 = 0.975 and is cut; at speed 1 it would give
            // exactly 1, where rounding decides between cut and lit.
            if (q[1] < 0.12 && fract(30 * q[1] - 0.5 * T) >= 0.5) sun = 0;
            light = plus(light, scaled(mix(c2, {1, 0.85, 0.3}, smooth(0, 0.2, q[1])), 0.9 * sun));
        }
        return plus(scaled(sample(texel, uv), 1 - 0.6 * 0.4), scaled(light, 0.8));
    });
    scifi("scanner", 1, [&](const Texel& texel, V2 uv) {
        // The bar's position falls with time and is 1 - 0.165 = 0.835 here. Its glow drops to
        // about a third within 0.016 of the height.
        const double at = uv[1] - (1 - fract(0.3 * T)), bar = std::exp(-4000 * at * at);
        // The trail lies on the side the bar has just left, which is the larger uv.
        const double trail = at > 0 ? std::exp(-9 * at) * 0.35 : 0;
        const V2 q = to_aspect(uv);
        const double gf = std::max(std::abs(fract(q[0] * 18) - 0.5), std::abs(fract(q[1] * 18) - 0.5));
        // The trail is faint at 0.3 and rises to 1.3 on the border lines of its grid.
        const Rgb light = scaled(c1, 1.5 * bar + trail * (0.3 + (gf >= 0.48 ? 1 : 0)));
        return plus(scaled(sample(texel, uv), 1 - 0.6 * 0.15), scaled(light, 0.8));
    });
    scifi("spectrum", 1, [&](const Texel& texel, V2 uv) {
        const Rgb c = sample(texel, uv);
        // The band's middle is at 0.1375 of the width now, and wraps to the start when it reaches
        // the end.
        const double at = uv[0] - fract(0.25 * T), band = std::exp(-300 * at * at);
        Rgb h = rgb_to_hsv(c);
        // The hue wraps with fract. The saturation is raised where it is low, so greys take colour
        // inside the band too, and the value may pass 1.
        h = {fract(h[0] + 0.5 * band + 0.2 * uv[1]), std::max(h[1], 0.8 * band), h[2] + 0.3 * band};
        // Pixels far from the band keep their colour; the shifted one takes over fully where band
        // reaches 0.5, within about 0.048 of its middle.
        const Rgb o = plus(mix(c, hsv_to_rgb(h), smooth(0, 0.5, band)),
                           scaled(hsv_to_rgb({fract(uv[1] + 0.2 * 0.5), 0.9, 1}), 0.5 * band));
        return mix(c, o, 0.8);
    });
    scifi("matrix", 4, [&](const Texel& texel, V2 uv) {
        // At scale 4 there are 22.5 lamps down the frame and 40 across, so each covers 1.6 pixels.
        const V2 cells{ASPECT * 90 / 4, 90.0 / 4}, g{uv[0] * cells[0], uv[1] * cells[1]};
        // One read at the lamp's middle colours the whole lamp.
        const Rgb s = sample(texel, {(std::floor(g[0]) + 0.5) / cells[0], (std::floor(g[1]) + 0.5) / cells[1]});
        const double led = smooth(0.45, 0.3, len({fract(g[0]) - 0.5, fract(g[1]) - 0.5}));
        const Rgb tint = mix({1, 1, 1}, scaled(c1, 1.2), 0.3);
        return mix(sample(texel, uv),
                   {s[0] * led * 1.35 * tint[0], s[1] * led * 1.35 * tint[1], s[2] * led * 1.35 * tint[2]}, 0.8);
    });
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, NoiseDrivenComicMarksMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    const double T = 0.5;
    // Comic marks drawn at the twelve-a-second step 6, turned to 20 degrees at half a second.
    const Rgb m1{0.9, 0.3, 0.1};
    // The step is floor(0.5 × 12) = 6 and the turn 10 + 20 × 0.5 degrees. The random numbers are
    // keyed by the step, so the marks hold still within one. The other three values are shared
    // with the item below.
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
    // Cover of the radial lines. A smaller `shorter` brings their inner ends nearer the middle.
    const auto rays = [&](V2 q, double shorter) {
        const double s = ((std::atan2(q[1], q[0]) + turn) / (2 * PI) + 0.5) * density_, line_no = std::floor(s);
        // One random number per sector sets both whether its line is drawn and how wide it is.
        const double r = n.rand({line_no, bucket}), w = (0.15 + 0.6 * r) * thick;
        const double line = smooth(w, 0.4 * w, std::abs(fract(s) - 0.5) * 2);
        // A line begins between 0.14 and 0.26 of the height from the middle, before `shorter`, if
        // the random number runs 0..1. The key bucket + 1 draws a second number, so the start
        // doesn't follow the width.
        const double start = clear * (0.35 + 0.3 * n.rand({line_no, bucket + 1})) * shorter;
        // Sectors with r under 0.25 stay empty, which makes the spacing irregular.
        return r < 0.25 ? 0 : line * smooth(start, start + 0.18, len(q));
    };
    marks("speed", [&](V2 q) { return rays(q, 1); });
    marks("focus", [&](V2 q) { return rays(q, 0.7); });
    marks("action", [&](V2 q) {
        const V2 rq = rot(q, turn);
        const double row = std::floor(rq[1] * density_ * 0.5), r = n.rand({row, bucket});
        // Each row gets its own offset and length from r. At half a second 2 × T is a whole
        // number, so the movement leaves the phase as it is at time 0.
        const double x = fract(0.4 * rq[0] + 7 * r + 2 * T), length = 0.25 + 0.5 * r;
        const double w = std::abs(fract(rq[1] * density_ * 0.5) - 0.5) * 2;
        // Rows with r of 0.55 or more stay empty. A mark fades in from x = 0 and ends abruptly at
        // its length.
        return r >= 0.55 ? (length >= x ? 1 : 0) * smooth(thick, 0.3 * thick, w) * smooth(0, length, x) : 0;
    });
    expect_cases(*rnd, pic, cases);
}

// The drawings' colour filters: a poster of n levels and the edge-keeping smoothing over 5 × 5 samples.
Rgb poster(Rgb c, double levels) {
    // The factor 0.9999 keeps full brightness in the top level: with 5 levels, 1 gives
    // floor(4.9995) / 4 = 1, where a plain product would give 5 / 4. The max avoids dividing by 0
    // for a single level.
    for (auto& v : c) v = std::floor(std::clamp(v, 0.0, 1.0) * levels * 0.9999) / std::max(1.0, levels - 1);
    return c;
}
Rgb smoothed(const Texel& texel, V2 uv, double r) {
    const Rgb centre = sample(texel, uv);
    Rgb sum{};
    double weights = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            // Half steps of r, so the reads reach r on each side, in frame heights.
            const Rgb s = sample(texel, {uv[0] + i * r / ASPECT * 0.5, uv[1] + j * r * 0.5});
            const Rgb dc{s[0] - centre[0], s[1] - centre[1], s[2] - centre[2]};
            // Samples count less the further their colour is from the middle's: a difference of
            // 0.1 in every channel weighs about 0.58, black against white practically nothing.
            // That is what keeps edges.
            const double w = std::exp(-18 * (dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2]));
            sum = plus(sum, scaled(s, w));
            weights += w;
        }
    }
    // The middle sample always weighs 1, so the sum can't be 0.
    return scaled(sum, 1 / weights);
}

TEST(QmModes, PaintedAndSketchedDrawingsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // The radius and scale repeat what drawing_case sets. The levels aren't set there, so 5 has to
    // agree with the default that item_of fills in.
    const double radius = 0.06, levels = 5, sc = 0.5;
    // Hatched at 0.47 of the size: at half size every ninth diagonal of pixels lies exactly on a hatch line's edge.
    cases.push_back(drawing_case(pic, "sketch", {{"scale", 0.47}}, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // Hides the outer scale and must equal the 0.47 passed to the item.
        const double sc = 0.47;
        const double l = lum(texel, uv);
        // One direction of hatching starts at a luminance of 0.55, the crossing one below at 0.3,
        // so the darkest parts are hatched twice.
        const double h1 = l <= 0.55 && 0.45 >= fract(140 * (p[0] + p[1]) / sc) ? 1 : 0;
        const double h2 = l <= 0.3 && 0.45 >= fract(140 * (p[0] - p[1]) / sc) ? 1 : 0;
        const double pencil = std::clamp(edge_of(texel, uv) + 0.35 * (h1 + h2), 0.0, 1.0);
        const double grain = 0.08 * n.noise(mul2(p, 900));
        return mix({c2[0] - grain, c2[1] - grain, c2[2] - grain}, c1, 0.85 * pencil);
    }));
    cases.push_back(drawing_case(
        pic, "toon", {},
        [&](const Texel& texel, V2 uv) {
            Rgb h = rgb_to_hsv(smoothed(texel, uv, radius));
            // Brightness goes to 0.65 of the way up its band: 0.5 becomes 2.65 / 5 = 0.53. Full
            // brightness would give 5.65 / 5, hence the limit of 1.
            h = {h[0], std::min(1.0, 1.3 * h[1]), std::min(1.0, (std::floor(h[2] * levels) + 0.65) / levels)};
            return mix(hsv_to_rgb(h), c1, edge_of(texel, uv));
        },
        30));
    cases.push_back(drawing_case(
        pic, "cartoon", {},
        [&](const Texel& texel, V2 uv) {
            const Rgb sm = smoothed(texel, uv, radius);
            // One level more than the poster's five, with about a third of the smooth colour kept
            // to soften the steps.
            return mix(mix(sm, poster(scaled(sm, 1.05), levels + 1), 0.65), c1, 0.9 * edge_of(texel, uv));
        },
        30));
    cases.push_back(drawing_case(pic, "watercolor", {}, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // Moves the read by noise so that colours run over their outlines. The second noise is
        // read (7, 7) away, so y doesn't simply repeat x.
        const V2 wander{(n.noise(mul2(p, 30)) - 0.5) * 1.5 * radius / ASPECT,
                        (n.noise(add2(mul2(p, 30), {7, 7})) - 0.5) * 1.5 * radius};
        const Rgb sm = smoothed(texel, add2(uv, wander), 1.5 * radius);
        Rgb o = scaled(mix(c2, sm, 0.85), 0.88 + 0.18 * n.fbm3(mul2(p, 60 / sc)));
        // Pigment gathers at edges: they darken, while the next line lets bright areas fade into
        // the paper colour c2.
        o = mix(o, scaled(o, 0.62), 0.7 * edge_of(texel, uv));
        return mix(o, c2, 0.6 * smooth(0.75, 1, luma(sm)));
    }));
    cases.push_back(drawing_case(pic, "crayon", {}, [&](const Texel& texel, V2 uv) {
        // Noise is squeezed to 360 cycles along one turned axis and 44 along the other, which
        // draws it out into strokes.
        const V2 r = rot(to_aspect(uv), 0.7), q{r[0] * 180 / sc, r[1] * 22 / sc};
        const double stroke = 0.6 * n.noise(q) + 0.4 * n.noise(mul2(q, 2.3));
        const Rgb pc = poster(sample(texel, uv), levels);
        // Dark colours add to the stroke value and so cover more of the paper than light ones.
        const double cover = smooth(0.25, 0.65, stroke + 0.3 * (1 - luma(pc)));
        return mix(mix(c2, scaled(pc, 1.1), cover), c1, 0.7 * edge_of(texel, uv));
    }));
    cases.push_back(drawing_case(pic, "rainbow-edges", {{"cycle", 0.2}}, [&](const Texel& texel, V2 uv) {
        const V2 p = to_aspect(uv);
        // The cycle of 0.2 over half a second turns the hue by 0.1.
        const Rgb rb = hsv_to_rgb({fract(0.6 * p[0] + 0.4 * p[1] + 0.2 * 0.5), 0.85, 1});
        return mix(scaled(sample(texel, uv), 0.15), rb, edge_of(texel, uv));
    }));
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, FilmBurnsItsEdgesAndRollsItsFrameLine) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // Film frame 9 at 18 frames a second, half a second in; no dust, scratches, weave, jumps or flicker.
    const double bucket = 9;
    cases.push_back({"burn and frame line",
                     item_of("film", {{"fps", 18.0},
                                      {"dust", 0.0},
                                      {"scratches", 0.0},
                                      {"flicker", 0.0},
                                      {"weave", 0.0},
                                      {"jitter", 0.0},
                                      {"burn", 0.6},
                                      {"frameLine", 0.7}}),
                     at_uv(pic,
                           [&](const Texel& texel, V2 uv) {
                               Rgb c = sample(texel, uv);
                               const V2 p = to_aspect(uv);
                               // 0 in the middle and 1 along the whole border, whatever the
                               // aspect.
                               const double m = std::max(std::abs(p[0]) / (ASPECT / 2), std::abs(p[1]) / 0.5);
                               const double edge = smooth(
                                   0.55, 1.05,
                                   m + 0.25 * (n.noise(add2(mul2(uv, 6), {0.05 * bucket, 0.05 * bucket})) - 0.5));
                               // The burn lifts red, lowers green and takes most of the blue,
                               // weighted by the item's 0.6.
                               c = mix(c, {c[0] * 1.4 + 0.25, c[1] * 0.7 + 0.08, c[2] * 0.3}, edge * 0.6);
                               c = scaled(c, 1 - 0.8 * 0.6 * smooth(0.92, 1.1, m));
                               // A dark line at uv 0.02, fading out within 0.02. The row middle at
                               // 0.5 / 36 = 0.014 is darkened to about half; the next, at 0.042,
                               // is already out of reach.
                               return scaled(c, 1 - 0.9 * 0.7 * (1 - smooth(0, 0.02, std::abs(fract(uv[1]) - 0.02))));
                           }),
                     35});
    expect_cases(*rnd, pic, cases);
}

TEST(QmModes, SciFiHexesDataAndHologramsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Noise n;
    std::vector<Case> cases;
    // T runs at the item's speed while raw is in plain seconds; the hologram needs both. The
    // density isn't set by scifi_case, so it has to agree with the default.
    const double T = scifi_clock, raw = 0.5, density = 0.6;
    const auto over = [](const Rgb& c, const Rgb& light) { return plus(scaled(c, 1 - 0.6 * 0.3), scaled(light, 0.8)); };
    cases.push_back(scifi_case(pic, "hex", 1, [&](const Texel& texel, V2 uv) {
        const V2 q = mul2(to_aspect(uv), 14), r{1, 1.732}, h{0.5, 0.866};
        // Hexagon middles form two rectangular grids, offset by half a cell. ga and gb are the
        // offsets from the nearest middle in each.
        const V2 ga{glsl_mod(q[0], r[0]) - h[0], glsl_mod(q[1], r[1]) - h[1]};
        const V2 gb{glsl_mod(q[0] - h[0], r[0]) - h[0], glsl_mod(q[1] - h[1], r[1]) - h[1]};
        // The nearer of the two is the hexagon that holds the pixel. Subtracting its offset gives
        // the same middle across the hexagon, which keys its pulse.
        const V2 g = dot2(ga, ga) < dot2(gb, gb) ? ga : gb, centre{q[0] - g[0], q[1] - g[1]};
        const double edge =
            smooth(0.06, 0, std::abs(std::max(0.866 * std::abs(g[0]) + 0.5 * std::abs(g[1]), std::abs(g[1])) - 0.48));
        const double pulse = 0.5 + 0.5 * std::sin(2 * T - 0.4 * len(centre) + 3 * n.rand(centre));
        return over(sample(texel, uv), scaled(mix(c1, c2, pulse), edge * (0.3 + 0.7 * pulse)));
    }));
    cases.push_back(scifi_case(pic, "data", 1, [&](const Texel& texel, V2 uv) {
        const V2 q = to_aspect(uv);
        // r is used twice: it sets the row's speed, and rows where it exceeds the density stay
        // dark. The keys 5 and 6 keep it apart from the draw that picks the direction.
        const double at = q[1] * 28, row = std::floor(at), r = n.rand({row, 5});
        const double x = q[0] * 40 + T * (6 + 12 * r) * (n.rand({row, 6}) > 0.5 ? 1 : -1), cell = std::floor(x);
        const bool on = n.rand({cell, row}) >= 0.5 && density >= r;
        const bool block = fract(x) >= 0.15 && 0.75 >= fract(x) && fract(at) >= 0.3 && 0.7 >= fract(at);
        const Rgb light = on && block ? scaled(mix(c1, c2, n.rand({cell, row + 1})), 0.9) : Rgb{};
        return over(sample(texel, uv), light);
    }));
    cases.push_back(scifi_case(pic, "hologram", 1, [&](const Texel& texel, V2 uv) {
        const double line = std::floor(uv[1] * QH / 3);
        // Groups of three rows jump sideways by up to 0.01, but only in the twelfths of a second
        // whose random number reaches 0.96. These steps use raw time.
        const double jitter =
            n.rand({std::floor(12 * raw), 3}) >= 0.96 ? 0.02 * (n.rand({line, std::floor(30 * raw)}) - 0.5) : 0;
        const Rgb s = sample(texel, {uv[0] + jitter, uv[1]});
        // The scan wave moves on 1.4 radians a row, about four and a half rows a wave, and drifts
        // with T.
        const double scan = 0.65 + 0.35 * std::sin(1.4 * uv[1] * QH - 8 * T);
        const double band = smooth(0.06, 0, std::abs(fract(0.6 * uv[1] - 0.3 * T) - 0.5));
        const double flicker = 0.85 + 0.15 * n.rand({std::floor(20 * raw), 1});
        const Rgb h = plus(scaled(c1, (1.3 * luma(s) + 0.08) * scan * flicker), scaled(c1, 0.3 * band));
        return mix(sample(texel, uv), h, 0.8);
    }));
    expect_cases(*rnd, pic, cases);
}

}  // namespace screen_modes
}  // namespace
}  // namespace kavro_render::gpu
