// Engine effects on the software device: each family's passes against a CPU reference of the same picture, the
// picture's orientation, mixing of items, and programs that cannot be drawn.

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "gpu/plans.h"
#include "gpu/support.h"
#include "kavro_core/effects.h"
#include "kavro_qm/effects/glitch.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/qm/glsl.h"

namespace kavro_render::gpu {
namespace {

using kavro_qm::effects::ResolvedItem;
using kavro_qm::effects::ResolvedLayer;
using kavro_qm::effects::Values;

constexpr std::uint32_t QW = 64, QH = 36;

// A fixed test picture: smooth colour ramps with a seeded speckle, opaque.
Picture test_picture() {
    std::uint32_t state = 12345;
    return testing::picture(7, QW, QH, [&](std::uint32_t x, std::uint32_t y) {
        state = state * 1664525u + 1013904223u;
        const int speckle = int(state >> 28);
        return std::array<std::uint8_t, 4>{std::uint8_t(std::min(255u, x * 4 + speckle)),
                                           std::uint8_t(std::min(255u, y * 7)), std::uint8_t(128 + speckle * 4), 255};
    });
}

ResolvedItem item_of(std::string_view prim, Values overrides, std::string blend = "normal", double opacity = 1) {
    auto p = kavro_qm::effects::by_id(prim);
    EXPECT_TRUE(p) << prim;
    Values values = kavro_qm::effects::resolve::param_defaults(p->params());
    for (auto& [k, v] : overrides) values[k] = v;
    return ResolvedItem{{ResolvedLayer{p, std::move(values), 1, 1}}, std::move(blend), opacity};
}

// The picture drawn through the items, read back.
std::vector<std::uint8_t> draw_items(Renderer& r, const Picture& picture, const std::vector<ResolvedItem>& items,
                                     bool* drew = nullptr) {
    auto e = r.begin();
    auto tex = r.upload(e, picture, 1);
    auto target = r.target(e, picture.width, picture.height);
    r.draw(e, target, nullptr, tex,
           LayerDraw::frame_filling(picture.width, picture.height, {0, 0, double(QW), double(QH)}), picture.width,
           picture.height, Colour{0, 0, 0, 0});
    const bool ok = r.qm_items(e, target, target, items, QmMoment{0.5, 2, 30, {}}, picture.width, picture.height);
    if (drew) *drew = ok;
    return r.finish_read(std::move(e), target);
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
            ++n;
        }
    }
    const double mse = sum / std::max<std::size_t>(n, 1);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A CPU reference that maps every pixel's colour (0..1) on its own.
template <class F>
std::vector<std::uint8_t> per_pixel(const Picture& p, F f) {
    std::vector<std::uint8_t> out(p.pixels->size());
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::array<double, 3> c{(*p.pixels)[i] / 255.0, (*p.pixels)[i + 1] / 255.0, (*p.pixels)[i + 2] / 255.0};
        const auto o = f(c);
        for (int k = 0; k < 3; ++k) out[i + k] = std::uint8_t(std::lround(std::clamp(o[k], 0.0, 1.0) * 255));
        out[i + 3] = 255;
    }
    return out;
}

double luma(const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

TEST(QmPasses, ColourAndBlurFamiliesMatchTheirReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto same = per_pixel(pic, [](auto c) { return c; });
    struct Case {
        const char* name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    const Case cases[] = {
        {"invert", item_of("colorStyle", {{"mode", S("invert")}}),
         per_pixel(pic,
                   [](auto c) {
                       return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]};
                   }),
         45},
        {"grayscale", item_of("colorStyle", {{"mode", S("grayscale")}}),
         per_pixel(pic,
                   [](auto c) {
                       return std::array<double, 3>{luma(c), luma(c), luma(c)};
                   }),
         45},
        {"exposure", item_of("adjust", {{"exposure", 1.0}}),
         per_pixel(pic,
                   [](auto c) {
                       return std::array<double, 3>{2 * c[0], 2 * c[1], 2 * c[2]};
                   }),
         45},
        {"half fill", item_of("fill", {{"color1", std::vector<double>{1, 0, 0}}, {"opacity", 0.5}}),
         per_pixel(pic,
                   [](auto c) {
                       return std::array<double, 3>{(c[0] + 1) / 2, c[1] / 2, c[2] / 2};
                   }),
         45},
        {"no vignette", item_of("vignette", {{"amount", 0.0}}), same, 45},
        {"no sharpening", item_of("sharpen", {{"amount", 0.0}}), same, 99},
        {"tiny blur", item_of("blur", {{"radius", 0.0005}}), same, 30},
        {"glow of nothing", item_of("glow", {{"intensity", 0.0}}), same, 45},
        {"zoom blur", item_of("radialBlur", {{"amount", 0.01}}), same, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool drew = false;
        const auto got = draw_items(*rnd, pic, {c.item}, &drew);
        EXPECT_TRUE(drew);
        EXPECT_GE(psnr(got, c.want), c.min_psnr);
    }
}

// A CPU reference made pixel by pixel from the picture's texels (x, y from the top, clamped at the edges).
template <class F>
std::vector<std::uint8_t> per_xy(const Picture& p, F f) {
    std::vector<std::uint8_t> out(p.pixels->size());
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, int(p.width) - 1), y = std::clamp(y, 0, int(p.height) - 1);
        return (*p.pixels)[(std::size_t(y) * p.width + std::size_t(x)) * 4 + std::size_t(c)] / 255.0;
    };
    for (int y = 0; y < int(p.height); ++y) {
        for (int x = 0; x < int(p.width); ++x) {
            const std::array<double, 3> o = f(texel, x, y);
            for (int k = 0; k < 3; ++k)
                out[(std::size_t(y) * p.width + std::size_t(x)) * 4 + std::size_t(k)] =
                    std::uint8_t(std::lround(std::clamp(o[std::size_t(k)], 0.0, 1.0) * 255));
            out[(std::size_t(y) * p.width + std::size_t(x)) * 4 + 3] = 255;
        }
    }
    return out;
}

TEST(QmPasses, DistortFamilyMatchesItsReferences) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    // A separation of 2 / 36 frame heights is two pixels along x: red comes from the right, blue from the left.
    const auto split = per_xy(pic, [](auto texel, int x, int y) {
        return std::array<double, 3>{texel(x + 2, y, 0), texel(x, y, 1), texel(x - 2, y, 2)};
    });
    // Cells of 4 pixels laid out from the frame's centre; each shows the texels around its centre.
    const auto cells = per_xy(pic, [](auto texel, int x, int y) {
        const int cx = 32 + int(std::floor((x - 32) / 4.0)) * 4 + 2, cy = 18 + int(std::floor((y - 18) / 4.0)) * 4 + 2;
        std::array<double, 3> o{};
        for (int k = 0; k < 3; ++k)
            o[std::size_t(k)] =
                (texel(cx - 1, cy - 1, k) + texel(cx, cy - 1, k) + texel(cx - 1, cy, k) + texel(cx, cy, k)) / 4;
        return o;
    });
    struct Case {
        const char* name;
        ResolvedItem item;
        std::vector<std::uint8_t> want;
        double min_psnr;
    };
    const Case cases[] = {
        {"rgb split", item_of("chroma", {{"amount", 2.0 / 36}}), split, 45},
        {"pixelate", item_of("pixelate", {{"size", 4.0 / 36}}), cells, 40},
        {"no split", item_of("chroma", {{"amount", 0.0}}), per_pixel(pic, [](auto c) { return c; }), 99},
        {"no grain", item_of("grain", {{"amount", 0.0}}), per_pixel(pic, [](auto c) { return c; }), 99},
        {"spectrum of nothing", item_of("chroma", {{"amount", 0.00001}, {"mode", S("spectrum")}}),
         per_pixel(pic, [](auto c) { return c; }), 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(psnr(draw_items(*rnd, pic, {c.item}), c.want), c.min_psnr);
    }
}

// The picture read between texels as a linear filter does (x, y in texels from the top left, clamped at the edges).
template <class Texel>
std::array<double, 3> bilinear(Texel texel, double x, double y) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    std::array<double, 3> o{};
    for (int k = 0; k < 3; ++k)
        o[std::size_t(k)] = (texel(x0, y0, k) * (1 - fx) + texel(x0 + 1, y0, k) * fx) * (1 - fy) +
                            (texel(x0, y0 + 1, k) * (1 - fx) + texel(x0 + 1, y0 + 1, k) * fx) * fy;
    return o;
}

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

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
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

TEST(QmPasses, LaterLayersSeeEarlierMomentsOfTheLayersBelow) {
    KAVRO_NEED_GPU();
    using S = std::string;
    // The current frame is black and every kept earlier frame white; the first layer inverts what it reads.
    auto e = rnd->begin();
    const auto black = testing::flat(21, QW, QH, {0, 0, 0, 255});
    const Tex white = rnd->upload(e, testing::flat(22, QW, QH, {255, 255, 255, 255}), 1);
    auto target = rnd->target(e, QW, QH);
    rnd->finish(std::move(e));
    const QmMoment moment{0.5, 2, 30, [&](double) { return std::optional<Tex>(white); }};
    auto two_layers = [](ResolvedItem a, const ResolvedItem& b) {
        a.layers.push_back(b.layers.front());
        return a;
    };
    const auto invert = item_of("colorStyle", {{"mode", S("invert")}});
    struct Case {
        const char* name;
        ResolvedItem item;
        double want;
    };
    const Case cases[] = {
        // Held at 0 s, the inverted white of then: black.
        {"remapped", two_layers(invert, item_of("timeRemap", {{"mode", S("stutter")}, {"fps", 1.0}})), 0},
        // The inverted frame now (white) beside the inverted frame 0.1 s before (black).
        {"echoed",
         two_layers(invert, item_of("echo", {{"taps", 1.0}, {"spacing", 0.1}, {"decay", 1.0}, {"mode", S("ghost")}})),
         127.5},
        {"now", invert, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto enc = rnd->begin();
        auto tex = rnd->upload(enc, black, 1);
        rnd->draw(enc, target, nullptr, tex, LayerDraw::frame_filling(QW, QH, {0, 0, double(QW), double(QH)}), QW, QH,
                  Colour{0, 0, 0, 0});
        EXPECT_TRUE(rnd->qm_items(enc, target, target, {c.item}, moment, QW, QH));
        const auto got = rnd->finish_read(std::move(enc), target);
        EXPECT_NEAR(testing::at(got, QW, 10, 10)[0], c.want, 2);
    }
}

TEST(QmPasses, PicturesPastTheLongestWorkingSideAreDrawnSmallerAndScaledBack) {
    KAVRO_NEED_GPU();
    using S = std::string;
    constexpr std::uint32_t W = 4400, H = 12;
    const auto ramp = testing::picture(23, W, H, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 255 / W), std::uint8_t(y * 20), 90, 255};
    });
    auto e = rnd->begin();
    auto tex = rnd->upload(e, ramp, 1);
    auto target = rnd->target(e, W, H);
    rnd->draw(e, target, nullptr, tex, LayerDraw::frame_filling(W, H, {0, 0, double(W), double(H)}), W, H,
              Colour{0, 0, 0, 0});
    EXPECT_TRUE(rnd->qm_items(e, target, target, {item_of("colorStyle", {{"mode", S("invert")}})},
                              QmMoment{0.5, 2, 30, {}}, W, H));
    const auto got = rnd->finish_read(std::move(e), target);
    ASSERT_EQ(got.size(), std::size_t{W} * H * 4);
    EXPECT_GE(psnr(got, per_pixel(ramp,
                                  [](auto c) {
                                      return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]};
                                  })),
              32);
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

TEST(QmPasses, GrainKeepsTheMeanAndMovesPerStep) {
    KAVRO_NEED_GPU();
    const auto grey = testing::flat(11, QW, QH, {128, 128, 128, 255});
    auto mean_and_spread = [](const std::vector<std::uint8_t>& rgba) {
        double sum = 0, sq = 0;
        const double n = double(rgba.size() / 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i], sq += double(rgba[i]) * rgba[i];
        const double mean = sum / n;
        return std::pair{mean, std::sqrt(std::max(sq / n - mean * mean, 0.0))};
    };
    const auto item = item_of("grain", {{"amount", 0.4}, {"size", 0.02}});
    const auto a = draw_items(*rnd, grey, {item});
    const auto [mean, spread] = mean_and_spread(a);
    EXPECT_NEAR(mean, 128, 12);
    EXPECT_GT(spread, 5);
    EXPECT_EQ(a, draw_items(*rnd, grey, {item})) << "the same moment draws the same grain";
    auto later = item;
    later.layers[0].speed = 1.2;  // 0.6 s instead of 0.5 s: another grain step at 24 a second
    EXPECT_NE(a, draw_items(*rnd, grey, {later}));
}

TEST(QmPasses, ProgramsSeeThePictureBottomUp) {
    KAVRO_NEED_GPU();
    using S = std::string;
    // A linear fill along 90° runs from the second colour at the picture's bottom to the first at its top.
    const auto pic = testing::flat(9, QW, QH, {0, 0, 0, 255});
    const auto got = draw_items(*rnd, pic,
                                {item_of("fill", {{"fill", S("linear")},
                                                  {"color1", std::vector<double>{1, 1, 1}},
                                                  {"color2", std::vector<double>{0, 0, 0}}})});
    EXPECT_GT(testing::at(got, QW, QW / 2, 1)[0], 220);
    EXPECT_LT(testing::at(got, QW, QW / 2, QH - 2)[0], 35);
    // A blurred band keeps its middle rows sharp and blurs far rows.
    const auto blurred =
        draw_items(*rnd, test_picture(), {item_of("blur", {{"radius", 0.1}, {"mask", S("band")}, {"focusSize", 0.3}})});
    const auto pic2 = test_picture();
    EXPECT_TRUE(testing::near(
        testing::at(blurred, QW, 20, QH / 2),
        {double((*pic2.pixels)[(QH / 2 * QW + 20) * 4]), double((*pic2.pixels)[(QH / 2 * QW + 20) * 4 + 1]),
         double((*pic2.pixels)[(QH / 2 * QW + 20) * 4 + 2]), 255},
        3));
}

TEST(QmPasses, TheSourceAlphaIsKeptWhereItWas) {
    KAVRO_NEED_GPU();
    using S = std::string;
    // The top half is half transparent white, the bottom half opaque black; inverted, the top half stays half
    // transparent (its straight colour black) and the bottom half turns opaque white.
    const auto pic = testing::picture(12, QW, QH, [](std::uint32_t, std::uint32_t y) {
        return y < QH / 2 ? std::array<std::uint8_t, 4>{255, 255, 255, 128} : std::array<std::uint8_t, 4>{0, 0, 0, 255};
    });
    const auto got = draw_items(*rnd, pic, {item_of("colorStyle", {{"mode", S("invert")}})});
    EXPECT_TRUE(testing::near(testing::at(got, QW, 10, 2), {0, 0, 0, 128}, 2));
    EXPECT_TRUE(testing::near(testing::at(got, QW, 10, QH - 3), {255, 255, 255, 255}, 2));
}

TEST(QmPasses, ItemsMixOverWhatWasThere) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    const auto got = draw_items(*rnd, pic, {item_of("colorStyle", {{"mode", S("invert")}}, "normal", 0.5)});
    EXPECT_GE(psnr(got, per_pixel(pic, [](auto) { return std::array<double, 3>{0.5, 0.5, 0.5}; })), 40);
    const auto multiplied =
        draw_items(*rnd, pic, {item_of("fill", {{"color1", std::vector<double>{0, 0, 0}}}, "multiply", 1)});
    EXPECT_GE(psnr(multiplied, per_pixel(pic, [](auto) { return std::array<double, 3>{0, 0, 0}; })), 45);
}

TEST(QmPasses, GradeDrawsThroughItsCurveTable) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    auto grade = kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(R"({"mono": {"amount": 1}})"));
    auto item = kavro_qm::grade::pack::filter_item(
        std::make_shared<const kavro_qm::grade::pack::Packed>(kavro_qm::grade::pack::pack_stage(grade, 1)));
    ASSERT_TRUE(item);
    const auto got = draw_items(*rnd, pic, {*item});
    EXPECT_GE(psnr(got, per_pixel(pic, [](auto c) { return std::array<double, 3>{luma(c), luma(c), luma(c)}; })), 40);
    auto curved =
        kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(R"({"curves": {"master": [[0, 1], [1, 0]]}})"));
    auto inverted = kavro_qm::grade::pack::filter_item(
        std::make_shared<const kavro_qm::grade::pack::Packed>(kavro_qm::grade::pack::pack_stage(curved, 1)));
    const auto got2 = draw_items(*rnd, pic, {*inverted});
    EXPECT_GE(psnr(got2, per_pixel(pic,
                                   [](auto c) {
                                       return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]};
                                   })),
              35);
}

// A primitive whose pass names a program that does not exist.
class Missing final : public kavro_qm::effects::Primitive {
  public:
    std::string_view id() const override { return "missing"; }
    const std::vector<kavro_qm::effects::ParamDef>& params() const override {
        static const std::vector<kavro_qm::effects::ParamDef> none;
        return none;
    }
    std::vector<kavro_qm::effects::PassSpec> passes(const kavro_qm::effects::FrameInput&) const override {
        return {kavro_qm::effects::PassSpec{"no-such-program", std::nullopt, {}, {}, {}}};
    }
};

TEST(QmPasses, AProgramThatCannotBeDrawnLeavesItsLayerOut) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = test_picture();
    ResolvedItem broken{{ResolvedLayer{std::make_shared<Missing>(), {}, 1, 1}}, "normal", 1};
    bool drew = true;
    const auto got = draw_items(*rnd, pic, {broken, item_of("colorStyle", {{"mode", S("invert")}})}, &drew);
    EXPECT_FALSE(drew);
    EXPECT_GE(psnr(got, per_pixel(pic,
                                  [](auto c) {
                                      return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]};
                                  })),
              45);
}

// Installs a library of three presets for one test and removes it afterwards.
struct InstalledPresets {
    InstalledPresets() {
        kavro_core::library::Library lib;
        for (const char* text : {
                 R"({"kind": "effect", "name": "Inverted", "appId": "qm:inverted", "data": {"preset": {"id": "inverted",
                    "category": "colorfx", "controls": [], "layers": [{"use": "colorStyle", "with": {"mode": "invert"}}]}}})",
                 R"({"kind": "effect", "name": "Broken", "appId": "qm:broken", "data": {"preset": {"id": "broken",
                    "category": "colorfx", "controls": [], "layers": [{"use": "nothing-of-the-sort"}]}}})",
                 R"({"kind": "filter", "name": "Mono", "appId": "qm:mono", "data": {"preset": {"id": "mono",
                    "category": "mono", "grade": {"mono": {"amount": 1}}}}})"}) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
                *kavro_core::library::kept_item_of(*kavro_core::json::parse(text))));
        }
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    ~InstalledPresets() { kavro_qm::library::set_library(nullptr); }
};

// The pass of a clip of that effect and intensity, at frame 15 of 30 a second, with further keys of its own.
std::optional<plan::FramePass> pass_of(std::string_view effect, double intensity, std::string_view more = "") {
    const auto text = fmt::format(R"({{"id": "e", "lane": 0, "start": 0, "end": 2, "effect": "{}", "intensity": {},
                                     "speed": 100, "applyTo": "all"{}{}}})",
                                  effect, intensity, more.empty() ? "" : ", ", more);
    auto clip = kavro_core::effects::read_effect_clip_text(text);
    EXPECT_TRUE(clip) << (clip ? "" : clip.error().message);
    if (!clip) return std::nullopt;
    return plan::frame_pass(*clip, 15, 30, [](std::string_view) { return nullptr; });
}

// The test picture as the only layer of a plan, with the given whole-frame passes.
std::vector<std::uint8_t> render_plan(Renderer& r, std::vector<plan::FramePass> looks,
                                      std::optional<plan::LayerLook> layer_look = std::nullopt) {
    testing::Pictures pictures;
    pictures.by_key[testing::still("/p.png").key()] = test_picture();
    auto p = testing::blank_plan(QW, QH);
    auto l = testing::layer_at(testing::still("/p.png"), 0, 0, QW, QH);
    l.look = std::move(layer_look);
    p.layers.push_back(std::move(l));
    p.all_looks = std::move(looks);
    return testing::frame_of(r.render(p, pictures.provider())).rgba;
}

TEST(QmPlans, EngineEffectsAndFiltersRenderInAPlan) {
    KAVRO_NEED_GPU();
    InstalledPresets presets;
    const auto pic = test_picture();
    const auto inverted = per_pixel(pic, [](auto c) { return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]}; });
    const auto grey = per_pixel(pic, [](auto c) { return std::array<double, 3>{luma(c), luma(c), luma(c)}; });

    auto effect = pass_of("qm:inverted", 100, R"("qm": {"values": {}, "seed": 3})");
    ASSERT_TRUE(effect);
    ASSERT_TRUE(std::holds_alternative<effects::QmDraw>(*effect));
    EXPECT_GE(psnr(render_plan(*rnd, {*effect}), inverted), 40);
    // At half intensity the effect is mixed half over the picture.
    auto half = pass_of("qm:inverted", 50);
    ASSERT_TRUE(half);
    EXPECT_GE(psnr(render_plan(*rnd, {*half}), per_pixel(pic,
                                                         [](auto) {
                                                             return std::array<double, 3>{0.5, 0.5, 0.5};
                                                         })),
              38);

    auto filter = pass_of("filter", 100, R"("kind": "filter", "filter": {"id": "qm:mono", "strength": 100})");
    ASSERT_TRUE(filter);
    EXPECT_GE(psnr(render_plan(*rnd, {*filter}), grey), 40);

    const auto props = *kavro_core::json::parse(R"({"filter": {"id": "qm:mono", "strength": 100}})");
    plan::LayerLook look;
    look.qm = plan::qm_filter_of(props.get_object());
    ASSERT_TRUE(look.qm);
    EXPECT_GE(psnr(render_plan(*rnd, {}, look), grey), 38);
}

TEST(QmPlans, EchoReadsTheFramesKeptBeforeIt) {
    KAVRO_NEED_GPU();
    InstalledPresets presets;
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(*kavro_core::library::kept_item_of(
        *kavro_core::json::parse(R"({"kind": "effect", "appId": "qm:trail", "data": {"preset": {"id": "trail",
            "category": "time", "controls": [], "layers": [{"use": "echo", "with": {"taps": 1, "spacing": 0.0333334,
            "decay": 1, "strength": 1, "mode": "ghost"}}]}}})"))));
    kavro_qm::library::set_library(
        std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    auto clip = kavro_core::effects::read_effect_clip_text(
        R"({"id": "trail-clip", "lane": 0, "start": 0, "end": 2, "effect": "qm:trail", "intensity": 100, "speed": 100,
            "applyTo": "all"})");
    ASSERT_TRUE(clip);
    // Frame n is a flat grey of 40 n; the echo shows the mean of it and the frame before.
    std::vector<int> seen;
    for (std::int64_t n = 0; n < 4; ++n) {
        auto pass = plan::frame_pass(*clip, n, 30, [](std::string_view) { return nullptr; });
        ASSERT_TRUE(pass);
        testing::Pictures pictures;
        const auto source = testing::still(fmt::format("/grey-{}.png", n));
        const auto grey = std::uint8_t(40 * n);
        pictures.by_key[source.key()] = testing::flat(100 + std::uint64_t(n), QW, QH, {grey, grey, grey, 255});
        auto p = testing::blank_plan(QW, QH);
        p.layers.push_back(testing::layer_at(source, 0, 0, QW, QH));
        p.all_looks = {*pass};
        seen.push_back(testing::at(testing::frame_of(rnd->render(p, pictures.provider())).rgba, QW, 5, 5)[0]);
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[0], 0, 1);
    EXPECT_NEAR(seen[1], 20, 1);
    EXPECT_NEAR(seen[2], 60, 1);
    EXPECT_NEAR(seen[3], 100, 1);
}

TEST(QmPlans, EffectsThatCannotBeDrawnLeaveTheRestOfTheFrame) {
    KAVRO_NEED_GPU();
    InstalledPresets presets;
    struct Case {
        const char* name;
        const char* effect;
        const char* more;
    };
    const Case cases[] = {
        {"unknown primitive", "qm:broken", ""},
        {"not in the library", "qm:elsewhere", ""},
        {"no filter of that name", "filter", R"("kind": "filter", "filter": {"id": "qm:elsewhere", "strength": 100})"},
        {"filter at strength 0", "filter", R"("kind": "filter", "filter": {"id": "qm:mono", "strength": 0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pass_of(c.effect, 100, c.more));
    }
    const auto inverted = per_pixel(test_picture(), [](auto c) {
        return std::array<double, 3>{1 - c[0], 1 - c[1], 1 - c[2]};
    });
    // Values out of range or of the wrong kind resolve to the preset's own.
    auto odd = pass_of("qm:inverted", 100, R"("qm": {"values": {"mode": 1e308, "x": null}, "seed": "nan"})");
    ASSERT_TRUE(odd);
    EXPECT_GE(psnr(render_plan(*rnd, {*odd}), inverted), 40);
}

}  // namespace
}  // namespace kavro_render::gpu

namespace kavro_render::qm::glsl {
namespace {

TEST(QmTranslation, UniformsSamplersAndWords) {
    const auto shader = QmShader::parse(R"(precision highp float;
  varying vec2 vUv;
uniform float uAmount;
uniform bool uOn;
uniform vec4 uP[64 * 3];
uniform mat3 uMats[8];
uniform vec3 uTint;
/*
uniform sampler2D uHidden;
*/
uniform sampler2D uBase;
vec4 pick(sampler2D s, vec2 uv) { return texture2D(s, uv); }
vec4 effect(vec2 uv) { float centroid = 1.0; float flat_ = 2.0; // the flat filter
  return pick(uBase, uv) * centroid * flat_ * uAmount * uP[1].x * uMats[1][0][0] * (uOn ? 1.0 : 0.5) * uTint.x; }
)");
    ASSERT_TRUE(shader) << shader.error().message;
    const auto& b = shader->built;
    EXPECT_EQ(b.samplers, (std::vector<std::string>{"uHidden", "uBase"}));
    EXPECT_EQ(b.members.at("uAmount").offset, 4u);
    EXPECT_TRUE(b.members.at("uOn").is_int);
    EXPECT_EQ(b.members.at("uP").count, 192u);
    EXPECT_EQ(b.members.at("uP").stride, 16u);
    EXPECT_EQ(b.members.at("uMats").stride, 48u);
    EXPECT_EQ(b.members.at("uMats").count, 8u);
    EXPECT_NE(b.text.find("#define uOn (_b_uOn != 0)"), std::string::npos);
    EXPECT_NE(b.text.find("vec4 pick(texture2D s, vec2 uv) { return _tx(s, uv); }"), std::string::npos);
    EXPECT_NE(b.text.find("_centroid"), std::string::npos);
    EXPECT_NE(b.text.find("flat_"), std::string::npos);
    EXPECT_EQ(b.text.find("_flat_"), std::string::npos);
    EXPECT_EQ(b.text.find("filter"), std::string::npos) << "comments go before reserved words are renamed";
    EXPECT_NE(build("varying vec2 other;\nvec4 effect(vec2 uv) { return vec4(1.0); }").text.find("varying vec2 other;"),
              std::string::npos);
    EXPECT_EQ(b.text.find("  varying vec2 vUv;"), std::string::npos);
}

TEST(QmTranslation, PackingRules) {
    const auto shader = QmShader::parse(
        "uniform vec3 a;\nuniform vec4 c;\nuniform vec2 d;\nuniform bool e;\n"
        "uniform vec4 arr[3];\nuniform mat3 m[2];\n"
        "vec4 effect(vec2 uv) { return c * a.x * d.x * arr[2] * m[1][0][0]; }\n");
    ASSERT_TRUE(shader) << shader.error().message;
    const auto& b = shader->built;
    auto f = [&](const std::vector<std::uint8_t>& bytes, std::uint32_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto bytes = uniform_bytes(b, {{"a", {2}},
                                         {"c", {0.5}},
                                         {"d", {1, 2}},
                                         {"e", {0.6f}},
                                         {"nobody", {1}},
                                         {"arr", {1, 2, 3, 4, 5}},
                                         {"m", std::vector<float>(18, 7)}});
    const auto& a = b.members.at("a");
    EXPECT_EQ((std::array<float, 3>{f(bytes, a.offset), f(bytes, a.offset + 4), f(bytes, a.offset + 8)}),
              (std::array<float, 3>{2, 2, 2}));
    const auto& c = b.members.at("c");
    EXPECT_EQ(f(bytes, c.offset + 12), 1);
    EXPECT_EQ(f(bytes, c.offset + 8), 0.5);
    std::int32_t e = 0;
    std::memcpy(&e, bytes.data() + b.members.at("e").offset, 4);
    EXPECT_EQ(e, 1);
    const auto& arr = b.members.at("arr");
    EXPECT_EQ(f(bytes, arr.offset + arr.stride), 5);
    const auto& m = b.members.at("m");
    EXPECT_EQ(f(bytes, m.offset + m.stride + 2 * 16 + 8), 7);
    EXPECT_EQ(bytes.size(), b.size);
    const auto empty = QmShader::parse("vec4 effect(vec2 uv) { return vec4(1.0); }");
    ASSERT_TRUE(empty) << empty.error().message;
    EXPECT_EQ(empty->built.size, 16u);
    EXPECT_NE(empty->built.text.find("#define smoothstep _fx_ss"), std::string::npos);
    EXPECT_FALSE(QmShader::parse("vec4 effect(vec2 uv) { return nonsense; }"));
}

}  // namespace
}  // namespace kavro_render::qm::glsl
