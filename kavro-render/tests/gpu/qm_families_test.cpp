// Engine primitives on the software device, family by family: each against a CPU reference of the same small
// picture where one exists, and otherwise what it must leave as it was.

#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "gpu/qm_support.h"
#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/glitch.h"

namespace kavro_render::gpu {
namespace {

using namespace qm_testing;

TEST(QmPasses, WarpAndMirrorMatchTheirReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    // Rows count from the top here; the programs count them from the bottom, so "lower" is a larger y.
    const auto mirror_h = per_xy(pic, [](auto texel, int x, int y) {
        const int sx = x >= 32 ? 63 - x : x;
        return std::array<double, 3>{texel(sx, y, 0), texel(sx, y, 1), texel(sx, y, 2)};
    });
    const auto mirror_v = per_xy(pic, [](auto texel, int x, int y) {
        const int sy = y >= 18 ? 35 - y : y;
        return std::array<double, 3>{texel(x, sy, 0), texel(x, sy, 1), texel(x, sy, 2)};
    });
    // The top-left quarter holds the picture at half size, the other quarters its mirror images.
    const auto quad = per_xy(pic, [](auto texel, int x, int y) {
        const double sx = x < 32 ? 2 * x + 0.5 : 126.5 - 2 * x, sy = y < 18 ? 2 * y + 0.5 : 70.5 - 2 * y;
        return bilinear(texel, sx, sy);
    });
    // Two copies a side, each the whole picture at half size, none of them mirrored.
    const auto grid =
        per_xy(pic, [](auto texel, int x, int y) { return bilinear(texel, 2 * (x % 32) + 0.5, 2 * (y % 18) + 0.5); });
    // Stretched along x by a strength of 1: the middle half of the picture fills the frame.
    const auto stretch =
        per_xy(pic, [](auto texel, int x, int y) { return bilinear(texel, 15.75 + x / 2.0, double(y)); });
    struct Case {
        const char* name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    const Case cases[] = {
        {"mirror left to right", item_of("mirror", {{"mode", S("mirror-h")}}), mirror_h, 45},
        {"mirror top to bottom", item_of("mirror", {{"mode", S("mirror-v")}}), mirror_v, 45},
        {"four mirrors", item_of("mirror", {{"mode", S("quad")}}), quad, 40},
        {"grid of four", item_of("mirror", {{"mode", S("grid")}, {"count", 2.0}, {"gap", 0.0}}), grid, 40},
        {"stretch", item_of("warp", {{"mode", S("stretch")}, {"strength", 1.0}, {"edge", S("clamp")}}), stretch, 40},
        {"bulge of nothing", item_of("warp", {{"mode", S("bulge")}, {"strength", 0.0}}), same, 45},
        {"tunnel of nothing", item_of("warp", {{"mode", S("tunnel")}, {"strength", 0.0}}), same, 45},
        {"bend of nothing", item_of("warp", {{"mode", S("bend")}, {"strength", 0.0}}), same, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // A tunnel at any strength is mixed by its size alone: -0.5 and 0.5 draw the same picture.
    EXPECT_EQ(draw_items(*rnd, pic, {item_of("warp", {{"mode", S("tunnel")}, {"strength", -0.5}})}),
              draw_items(*rnd, pic, {item_of("warp", {{"mode", S("tunnel")}, {"strength", 0.5}})}));
}

TEST(QmPasses, TransformMovesThePictureAlongItsPose) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const Values still{{"motion", S("none")}, {"motionBlur", 0.0}, {"edge", S("clamp")}};
    auto with = [&](Values more) {
        Values v = still;
        for (auto& [k, x] : more) v[k] = x;
        return v;
    };
    // Moved 0.1 frame heights (3.6 pixels) to the right and 0.05 (1.8 pixels) up.
    const auto moved = per_xy(pic, [](auto texel, int x, int y) { return bilinear(texel, x - 3.6, y + 1.8); });
    // Zoomed twice about the centre.
    const auto zoomed = per_xy(
        pic, [](auto texel, int x, int y) { return bilinear(texel, 31.5 + (x - 31.5) / 2, 17.5 + (y - 17.5) / 2); });
    struct Case {
        const char* name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    const Case cases[] = {
        {"still", item_of("transform", still), per_pixel(pic, [](auto c) { return c; }), 45},
        {"moved", item_of("transform", with({{"offsetX", 0.1}, {"offsetY", 0.05}})), moved, 40},
        {"zoomed", item_of("transform", with({{"zoom", 2.0}})), zoomed, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // Every motion draws, with motion blur too.
    for (const auto& [motion, label] :
         std::get<kavro_qm::effects::SelectDef>(kavro_qm::effects::by_id("transform")->params().front().kind).options) {
        SCOPED_TRACE(motion);
        bool drew = false;
        (void)draw_items(*rnd, pic, {item_of("transform", {{"motion", motion}, {"motionBlur", 1.0}})}, &drew);
        EXPECT_TRUE(drew);
    }
}

TEST(QmPasses, HalftoneAndTextureMatchTheirReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    const std::array<double, 3> ink{0.1, 0.1, 0.3}, paper{0.9, 0.95, 0.8};
    // Cells of 4 / 36 frame heights are 4 pixels laid out from the frame's centre; rows count up from the bottom.
    const auto dots = per_xy(pic, [&](auto texel, int x, int y) {
        const std::array<double, 3> c{texel(x, y, 0), texel(x, y, 1), texel(x, y, 2)};
        const double l = std::clamp((luma(c) - 0.5) * 1.2 + 0.5, 0.0, 1.0);
        const double qx = (x + 0.5 - 32) / 4, qy = (17.5 - y) / 4;
        const double fx = qx - std::floor(qx) - 0.5, fy = qy - std::floor(qy) - 0.5;
        const double r = 0.6 * std::sqrt(1 - l);
        const double cover = 1 - smooth(r - 0.06, r + 0.06, std::hypot(fx, fy));
        std::array<double, 3> o{};
        for (std::size_t k = 0; k < 3; ++k) o[k] = paper[k] + (ink[k] - paper[k]) * cover;
        return o;
    });
    // LEDs of 4 × 4 pixels, each lit with the colour at its centre and dimmed towards its rim.
    const auto leds = per_xy(pic, [](auto texel, int x, int y) {
        const auto s = bilinear(texel, (x / 4) * 4 + 1.5, (y / 4) * 4 + 1.5);
        const double fx = (x % 4 + 0.5) / 4 - 0.5, fy = (y % 4 + 0.5) / 4 - 0.5;
        const double led = 1 - smooth(0.34, 0.48, std::hypot(fx, fy));
        return std::array<double, 3>{s[0] * (1.7 * led + 0.08), s[1] * (1.7 * led + 0.08), s[2] * (1.7 * led + 0.08)};
    });
    const auto veil = per_pixel(pic, [](auto c) {
        return std::array<double, 3>{0.92 * c[0] + 0.08, 0.92 * c[1] + 0.08, 0.92 * c[2] + 0.08};
    });
    const Values colours{{"ink", std::vector<double>{ink[0], ink[1], ink[2]}},
                         {"paper", std::vector<double>{paper[0], paper[1], paper[2]}}};
    auto with = [](Values v, Values more) {
        for (auto& [k, x] : more) v[k] = x;
        return v;
    };
    struct Case {
        std::string name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    std::vector<Case> cases = {
        {"ink dots", item_of("halftone", with(colours, {{"cell", 4.0 / 36}, {"angle", 0.0}})), dots, 35},
        {"led matrix", item_of("halftone", {{"mode", S("led")}, {"cell", 4.0 / 36}}), leds, 38},
        {"halftone mixed out", item_of("halftone", {{"mode", S("news")}, {"mix", 0.0}}), same, 45},
        {"frosted glass of nothing", item_of("texture", {{"mode", S("frosted")}, {"amount", 0.0}}), veil, 45},
    };
    // Surfaces other than plastic, frosted glass, shards and facets leave the picture as it was at no amount.
    for (const char* mode : {"paper", "old-paper", "canvas", "fabric", "concrete", "grunge", "scratched", "photocopy",
                             "metal", "holo", "prism"}) {
        cases.push_back(
            {fmt::format("{} of nothing", mode), item_of("texture", {{"mode", S(mode)}, {"amount", 0.0}}), same, 45});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
}

TEST(QmPasses, StylizeMatchesItsReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    const std::array<double, 3> line{0.1, 0.05, 0.2}, paper{0.95, 0.9, 0.85};
    const Values colours{{"color1", std::vector<double>{line[0], line[1], line[2]}},
                         {"color2", std::vector<double>{paper[0], paper[1], paper[2]}}};
    auto with = [&](Values more) {
        Values v = colours;
        for (auto& [k, x] : more) v[k] = x;
        return v;
    };
    auto mixed = [](const std::array<double, 3>& a, const std::array<double, 3>& b, double t) {
        return std::array<double, 3>{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    };
    // Sobel on luma one pixel apart (a line width of one frame height in 36), light lines on black.
    const auto edges = per_xy(pic, [](auto texel, int x, int y) {
        auto l = [&](int dx, int dy) {
            return luma({texel(x + dx, y + dy, 0), texel(x + dx, y + dy, 1), texel(x + dx, y + dy, 2)});
        };
        const double gx = l(1, -1) + 2 * l(1, 0) + l(1, 1) - l(-1, -1) - 2 * l(-1, 0) - l(-1, 1);
        const double gy = l(-1, -1) + 2 * l(0, -1) + l(1, -1) - l(-1, 1) - 2 * l(0, 1) - l(1, 1);
        const double e = smooth(0.15, 0.4, std::hypot(gx, gy));
        return std::array<double, 3>{e, e, e};
    });
    // Dark parts in the line colour, light parts a paper-tinted picture.
    const auto silhouette =
        per_pixel(pic, [&](auto c) { return mixed(line, mixed(paper, c, 0.35), smooth(0.45, 0.55, luma(c))); });
    // Two tones of wash between paper and line colour, with the edges left out (no strength).
    const auto ink = per_pixel(pic, [&](auto c) {
        const double wash = std::floor(std::clamp(luma(c), 0.0, 1.0) * 2 * 0.9999);
        return mixed(paper, line, 1 - 0.8 * wash);
    });
    struct Case {
        std::string name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    std::vector<Case> cases = {
        {"edges", item_of("stylize", {{"mode", S("edges")}, {"lineWidth", 1.0 / 36}}), edges, 35},
        {"silhouette", item_of("stylize", with({{"mode", S("silhouette")}, {"threshold", 0.5}})), silhouette, 40},
        {"ink in two tones", item_of("stylize", with({{"mode", S("ink")}, {"levels", 2.0}, {"strength", 0.0}})), ink,
         40},
    };
    // Mixed out, every style leaves the picture as it was.
    for (const auto& [value, label] :
         std::get<kavro_qm::effects::SelectDef>(kavro_qm::effects::by_id("stylize")->params().front().kind).options) {
        cases.push_back({"mixed out " + value, item_of("stylize", {{"mode", value}, {"mix", 0.0}}), same, 45});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // A flat picture has no edges and embosses to mid-grey.
    const auto flat = testing::flat(13, QW, QH, {90, 140, 200, 255});
    EXPECT_TRUE(
        testing::near(testing::at(draw_items(*rnd, flat, {item_of("stylize", {})}), QW, 20, 10), {0, 0, 0, 255}, 2));
    EXPECT_TRUE(
        testing::near(testing::at(draw_items(*rnd, flat, {item_of("stylize", {{"mode", S("emboss")}})}), QW, 20, 10),
                      {128, 128, 128, 255}, 2));
}

TEST(QmPasses, GlitchTearsBandsAsItsScheduleSays) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const Values only_tears{{"intensity", 1.0}, {"slices", 12.0},   {"offset", 0.2},    {"rgb", 0.0},  {"bursts", 0.0},
                            {"blocks", 0.0},    {"colorJump", 0.0}, {"scanNoise", 0.0}, {"shake", 0.0}};
    // The moment the test draws at (0.5 s into the clip, seed 1).
    const auto frame = kavro_qm::effects::glitch::glitch_frame({10, 1, 12, 0.2, 0, 0}, 1, 0.5);
    // Each row moves sideways by the shifts of the bands it lies in, coming back in from the other side.
    const auto torn = per_xy(pic, [&](auto texel, int x, int y) {
        const double v = 1 - (y + 0.5) / QH;
        double dx = 0;
        for (std::size_t j = 0; j < 12; ++j) {
            const auto* b = &frame.slices[j * 4];
            if (b[0] >= 0 && v >= b[0] && v <= b[1]) dx += b[2];
        }
        const double u = (x + 0.5) / QW + dx;
        const double sx = std::clamp((u - std::floor(u)) * QW - 0.5, 0.0, QW - 1.0);
        return bilinear(texel, sx, double(y));
    });
    const auto same = per_pixel(pic, [](auto c) { return c; });
    ASSERT_LT(psnr(torn, same), 30) << "the moment tears some bands";
    EXPECT_GE(psnr(draw_items(*rnd, pic, {item_of("glitch", only_tears)}), torn), 35);
    EXPECT_GE(psnr(draw_items(*rnd, pic, {item_of("glitch", {{"intensity", 0.0}})}), same), 45);
}

TEST(QmPasses, RetroScreensMatchTheirReferences) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    const Values plain_tube{{"curvature", 0.0}, {"scanlines", 0.0}, {"mask", 0.0},        {"glow", 0.0},
                            {"vignette", 0.0},  {"flicker", 0.0},   {"convergence", 0.0}, {"scroll", 0.0}};
    auto with = [](Values v, Values more) {
        for (auto& [k, x] : more) v[k] = x;
        return v;
    };
    // Nine dark-light cycles over the frame height: four rows each.
    const auto scanned = per_xy(pic, [](auto texel, int x, int y) {
        const double v = 1 - (y + 0.5) / QH, s = 0.5 + 0.5 * std::cos(v * 9 * 2 * M_PI);
        std::array<double, 3> o{};
        for (int k = 0; k < 3; ++k) o[std::size_t(k)] = texel(x, y, k) * (0.55 + 0.6 * s);
        return o;
    });
    const Values still_film{{"dust", 0.0},   {"scratches", 0.0}, {"flicker", 0.0},  {"weave", 0.0},
                            {"jitter", 0.0}, {"burn", 0.0},      {"frameLine", 0.0}};
    const Values clean_tape{{"tracking", 0.0},   {"jitter", 0.0}, {"bleed", 0.0},     {"shift", 0.0},
                            {"softness", 0.0},   {"noise", 0.0},  {"static", 0.0},    {"saturation", 1.0},
                            {"headSwitch", 0.0}, {"roll", 0.0},   {"interlace", 0.0}, {"dropouts", 0.0},
                            {"tintAmount", 0.0}};
    struct Case {
        const char* name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    const Case cases[] = {
        {"plain tube", item_of("crt", plain_tube), same, 45},
        {"scanlines", item_of("crt", with(plain_tube, {{"scanlines", 1.0}, {"lines", 9.0}})), scanned, 40},
        {"still film", item_of("film", still_film), same, 45},
        // The tape still softens a little along its lines: its narrowest taps are a fraction of a pixel apart.
        {"clean tape", item_of("analog", clean_tape), same, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // A curved tube pushes the frame's corners past its edge, into black, and keeps its middle.
    const auto curved = draw_items(*rnd, pic, {item_of("crt", with(plain_tube, {{"curvature", 1.0}}))});
    EXPECT_TRUE(testing::near(testing::at(curved, QW, 0, 0), {0, 0, 0, 255}, 2));
    const auto mid = testing::at(same, QW, QW / 2, QH / 2);
    EXPECT_TRUE(testing::near(testing::at(curved, QW, QW / 2, QH / 2),
                              {double(mid[0]), double(mid[1]), double(mid[2]), 255}, 6));
}

TEST(QmPasses, LightAndEnergyMatchTheirReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    // A sweep along x at speed 2, 0.5 s in: the band sits 0.3867 frame heights left of the centre, 0.065 wide.
    const std::array<double, 3> c1{1, 0.8, 0.5};
    const auto swept = per_xy(pic, [&](auto texel, int x, int y) {
        const std::array<double, 3> c{texel(x, y, 0), texel(x, y, 1), texel(x, y, 2)};
        const double aspect = double(QW) / QH, px = ((x + 0.5) / QW - 0.5) * aspect;
        const double pos = 0.35 * (aspect + 0.8) - (0.5 * aspect + 0.4), d = (px - pos) / 0.065;
        const double band = std::exp(-d * d) * (0.45 + 0.75 * smooth(0.1, 0.8, luma(c)));
        std::array<double, 3> o{};
        for (std::size_t k = 0; k < 3; ++k) o[k] = 1 - (1 - c[k]) * (1 - std::clamp(c1[k] * band, 0.0, 1.0));
        return o;
    });
    const auto darkened = per_pixel(pic, [](auto c) {
        return std::array<double, 3>{0.3 * c[0], 0.3 * c[1], 0.3 * c[2]};
    });
    struct Case {
        std::string name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    std::vector<Case> cases = {
        {"sweep",
         item_of("light", {{"mode", S("sweep")},
                           {"speed", 2.0},
                           {"size", 1.0},
                           {"angle", 0.0},
                           {"color1", std::vector<double>{c1[0], c1[1], c1[2]}}}),
         swept, 40},
        {"darkened without light", item_of("light", {{"intensity", 0.0}, {"darken", 1.0}}), darkened, 45},
    };
    // No light leaves the picture as it was, except under a spotlight, which always lifts what it lights.
    for (const char* mode : {"leak", "sweep", "flare", "rays", "beams", "disco", "lasers", "rainbow", "tunnel",
                             "aurora", "sparkle", "streaks"}) {
        for (const char* blend : {"screen", "add", "normal"})
            cases.push_back({fmt::format("{} light, {}", mode, blend),
                             item_of("light", {{"mode", S(mode)}, {"intensity", 0.0}, {"blend", S(blend)}}), same, 45});
    }
    // No energy leaves it too, except where a ring or a portal bends the picture.
    for (const char* mode :
         {"lightning", "arc", "plasma", "pulse", "grid", "sweep", "aura", "crackle", "beam", "core"}) {
        cases.push_back(
            {fmt::format("{} energy", mode), item_of("energy", {{"mode", S(mode)}, {"intensity", 0.0}}), same, 45});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // A portal with no energy still shows the picture twisted inside it.
    EXPECT_LT(
        psnr(draw_items(*rnd, pic, {item_of("energy", {{"mode", S("portal")}, {"intensity", 0.0}, {"distort", 1.0}})}),
             same),
        40);
}

TEST(QmPasses, NatureLeavesThePictureWhenItShowsNothing) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    struct Case {
        std::string name;
        ResolvedItem item;
    };
    std::vector<Case> cases;
    for (const char* mode : {"rain", "snow", "window", "stars", "warp"})
        cases.push_back({fmt::format("unseen {}", mode), item_of("weather", {{"mode", S(mode)}, {"opacity", 0.0}})});
    for (const char* mode : {"fog", "mist", "smoke", "clouds", "steam", "nebula", "galaxy", "caustics", "haze", "puff"})
        cases.push_back({fmt::format("no {}", mode), item_of("atmosphere", {{"mode", S(mode)}, {"density", 0.0}})});
    for (const char* blend : {"add", "screen", "normal"})
        cases.push_back({fmt::format("unseen particles, {}", blend),
                         item_of("particles", {{"opacity", 0.0}, {"blend", S(blend)}, {"shape", S("star")}})});
    cases.push_back({"no particles", item_of("particles", {{"count", 0.0}})});
    for (const char* mode : {"flames", "edge", "ring", "blast", "scorch"})
        cases.push_back({fmt::format("cold {}", mode), item_of("fire", {{"mode", S(mode)}, {"intensity", 0.0}})});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), same), 45);
        EXPECT_TRUE(drew);
    }
    // Blowing sand veils the picture whatever its opacity; a film burn burns without any glow (6 s into its
    // 8-second loop, most of the picture has burned through); large soft particles light it up.
    auto burning = item_of("fire", {{"mode", S("burn")}, {"intensity", 0.0}, {"progress", 0.0}});
    burning.layers[0].speed = 12;
    const auto particles = item_of("particles", {{"count", 64.0}, {"size", 0.1}, {"shape", S("soft")}});
    for (const auto& item :
         {item_of("weather", {{"mode", S("sand")}, {"opacity", 0.0}, {"density", 1.0}}), burning, particles}) {
        EXPECT_LT(psnr(draw_items(*rnd, pic, {item}), same), 40);
    }
}

TEST(QmPasses, GraphicsMatchTheirReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    const std::array<double, 3> red{0.8, 0.1, 0.1};
    const Values coloured{{"color", std::vector<double>{red[0], red[1], red[2]}}};
    auto with = [&](Values more) {
        Values v = coloured;
        for (auto& [k, x] : more) v[k] = x;
        return v;
    };
    auto framed = [&](auto inside) {
        return per_xy(pic, [&, inside](auto texel, int x, int y) {
            if (!inside(x, y)) return red;
            return std::array<double, 3>{texel(x, y, 0), texel(x, y, 1), texel(x, y, 2)};
        });
    };
    // Bars of 4 rows at the top and the bottom; a border 4 pixels wide all round.
    const auto letterbox = framed([](int, int y) { return y >= 4 && y < 32; });
    const auto border = framed([](int x, int y) { return x >= 4 && x < 60 && y >= 4 && y < 32; });
    struct Case {
        std::string name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    std::vector<Case> cases = {
        {"letterbox", item_of("frame", with({{"mode", S("letterbox")}, {"size", 8.0 / 36}})), letterbox, 45},
        {"border", item_of("frame", with({{"mode", S("border")}, {"size", 16.0 / 36}})), border, 45},
        {"whole picture over its blurred copy",
         item_of("frame", {{"mode", S("split-bg")}, {"scale", 1.0}, {"bgDim", 0.0}}), same, 45},
    };
    for (const char* mode : {"speed", "action", "burst", "focus", "zoom"})
        cases.push_back(
            {fmt::format("{} lines unseen", mode), item_of("lines", {{"mode", S(mode)}, {"opacity", 0.0}}), same, 45});
    // Unseen sci-fi graphics leave the picture as it was; the neon floor still darkens it by its own 0.4.
    const auto dimmed = per_pixel(pic, [](auto c) {
        return std::array<double, 3>{0.76 * c[0], 0.76 * c[1], 0.76 * c[2]};
    });
    for (const char* mode : {"rain", "binary", "grid", "hologram", "scanner", "data", "hex", "spectrum", "matrix"}) {
        cases.push_back({fmt::format("{} unseen", mode),
                         item_of("scifi", {{"mode", S(mode)}, {"opacity", 0.0}, {"darken", 0.0}}),
                         std::string_view(mode) == "grid" ? dimmed : same, 45});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}, &drew), c.want), c.min_psnr);
        EXPECT_TRUE(drew);
    }
    // Cards and photos lay the picture, smaller, over its dimmed and blurred copy.
    for (const char* mode : {"polaroid", "card", "stack", "film", "rounded"}) {
        SCOPED_TRACE(mode);
        bool drew = false;
        const auto got = draw_items(*rnd, pic, {item_of("frame", {{"mode", S(mode)}})}, &drew);
        EXPECT_TRUE(drew);
        EXPECT_LT(psnr(got, same), 40);
    }
}

TEST(QmPasses, EveryPrimitiveDrawsWithItsDefaults) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    for (const auto& prim : kavro_qm::effects::registry().prims) {
        SCOPED_TRACE(std::string(prim->id()));
        bool drew = false;
        const auto got = draw_items(*rnd, pic, {item_of(prim->id(), {})}, &drew);
        EXPECT_TRUE(drew) << "every program of the primitive builds and draws";
        EXPECT_EQ(got.size(), pic.pixels->size());
    }
}

// A canvas that paints only filled rectangles, in its fill colour as given by an "rgba(r,g,b,a)" text (kept
// premultiplied), over the pixels whose centres they cover.
class RectCanvas final : public kavro_qm::effects::Canvas {
  public:
    RectCanvas(std::uint32_t w, std::uint32_t h) : w_(w), h_(h), px_(std::size_t{w} * h * 4, 0) {}
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }
    void clear() override {
        std::fill(px_.begin(), px_.end(), std::uint8_t{0});
        fill_ = {0, 0, 0, 255};
    }
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void scale(double, double) override {}
    void set_fill_linear(double, double, double, double, const kavro_qm::effects::Stops&) override {}
    void set_fill_radial(double, double, double, const kavro_qm::effects::Stops&) override {}
    void set_fill_picture(std::vector<std::uint8_t>, std::uint32_t, std::uint32_t) override {}
    void rotate(double) override {}
    void set_fill_color(std::string_view css) override {
        float r = 0, g = 0, b = 0, a = 0;
        if (std::sscanf(std::string(css).c_str(), "rgba(%f,%f,%f,%f)", &r, &g, &b, &a) == 4)
            fill_ = {std::uint8_t(std::lround(r * a)), std::uint8_t(std::lround(g * a)),
                     std::uint8_t(std::lround(b * a)), std::uint8_t(std::lround(a * 255))};
    }
    void set_stroke_color(std::string_view) override {}
    void set_line_width(double) override {}
    void set_line_cap(kavro_qm::effects::LineCap) override {}
    void set_alpha(double) override {}
    void set_font(std::string_view) override {}
    void set_text_align(kavro_qm::effects::TextAlign) override {}
    void set_text_top(bool) override {}
    void set_shadow(std::string_view, double, double, double) override {}
    void begin_path() override {}
    void close_path() override {}
    void move_to(double, double) override {}
    void line_to(double, double) override {}
    void quad_to(double, double, double, double) override {}
    void bezier_to(double, double, double, double, double, double) override {}
    void ellipse(double, double, double, double, double, double, double, bool) override {}
    void rect(double, double, double, double) override {}
    void round_rect(double, double, double, double, double) override {}
    void fill(kavro_qm::effects::FillRule) override {}
    void stroke() override {}
    void fill_rect(double x, double y, double w, double h) override {
        for (std::uint32_t py = 0; py < h_; ++py) {
            for (std::uint32_t px = 0; px < w_; ++px) {
                if (px + 0.5 < x || px + 0.5 > x + w || py + 0.5 < y || py + 0.5 > y + h) continue;
                std::memcpy(&px_[(std::size_t{py} * w_ + px) * 4], fill_.data(), 4);
            }
        }
    }
    void stroke_rect(double, double, double, double) override {}
    void fill_text(std::string_view, double, double) override {}
    double measure(std::string_view) override { return 0; }
    std::vector<std::uint8_t> premultiplied() const override { return px_; }

  private:
    std::uint32_t w_, h_;
    std::vector<std::uint8_t> px_;
    std::array<std::uint8_t, 4> fill_{0, 0, 0, 255};
};

TEST(QmPasses, InterfaceOverlaysLayTheirPaintedPictureWhereItWasPainted) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    // The film camera's date imprint: seven-segment digits in the accent colour at 95 %, in the bottom right.
    const Values date{{"painter", S("date")}, {"scale", 2.0}};
    rnd->set_canvas_maker([](std::uint32_t w, std::uint32_t h) { return std::make_unique<RectCanvas>(w, h); });
    // What the canvas held once painted, for the reference: the same painter on a canvas of the frame's size.
    RectCanvas reference(QW, QH);
    {
        auto values = kavro_qm::effects::resolve::param_defaults(kavro_qm::effects::by_id("hud")->params());
        for (auto& [k, v] : date) values[k] = v;
        const kavro_qm::effects::FrameInput in{&values, 0.5, 2, 0.25, 15, 30, 1, {QW, QH}};
        ASSERT_TRUE(kavro_qm::effects::by_id("hud")->overlay(reference, in));
    }
    const auto overlay = unpremultiplied(reference.premultiplied());
    auto laid = [&](auto blend) {
        return per_xy(pic, [&](auto texel, int x, int y) {
            const std::size_t i = (std::size_t(y) * QW + std::size_t(x)) * 4;
            const double a = overlay[i + 3] / 255.0;
            std::array<double, 3> o{};
            for (int k = 0; k < 3; ++k) {
                const double c = texel(x, y, k), t = overlay[i + std::size_t(k)] / 255.0;
                o[std::size_t(k)] = c + (blend(c, t) - c) * a;
            }
            return o;
        });
    };
    std::size_t covered = 0, outside_corner = 0;
    for (std::uint32_t y = 0; y < QH; ++y) {
        for (std::uint32_t x = 0; x < QW; ++x) {
            if (overlay[(std::size_t{y} * QW + x) * 4 + 3] == 0) continue;
            ++covered;
            if (x < QW / 2 || y < QH / 2) ++outside_corner;
        }
    }
    ASSERT_GT(covered, 10u);
    EXPECT_EQ(outside_corner, 0u);
    const auto same = per_pixel(pic, [](auto c) { return c; });
    struct Case {
        double opacity;
        S blend;
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {{1, "normal", laid([](double, double t) { return t; })},
                          {1, "multiply", laid([](double c, double t) { return c * t; })},
                          {0, "normal", same}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.blend, c.opacity));
        Values values = date;
        values["opacity"] = c.opacity;
        values["blend"] = c.blend;
        auto item = item_of("hud", values);
        const auto got = draw_items(*rnd, pic, {item});
        EXPECT_GE(psnr(got, c.want), 40);
    }
    // Without a canvas from the host the layer leaves its input as it was.
    rnd->set_canvas_maker({});
    EXPECT_GE(psnr(draw_items(*rnd, pic, {item_of("hud", date)}), same), 45);
}

}  // namespace
}  // namespace kavro_render::gpu
