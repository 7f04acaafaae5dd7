// Engine effects on the software device: the colour, blur and distort passes against CPU references, the picture's
// orientation and alpha, earlier moments and large pictures, mixing of items, engine effects in a plan, programs
// that cannot be drawn, and the translation of engine programs. The other families are in qm_families_test.cpp.

#include <cmath>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "gpu/plans.h"
#include "gpu/qm_support.h"
#include "gpu/support.h"
#include "kavro_core/effects.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/library.h"
#include "kavro_qm/programs.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/effects.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/planner.h"
#include "kavro_render/qm/glsl.h"

namespace kavro_render::gpu {
namespace {

using namespace qm_testing;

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

// The Gaussian blur's two passes of 13 taps worked out at full size on the CPU, against the GPU's, which works a
// larger blur out at half or a quarter of the size and scales it back.
TEST(QmPasses, ABlurWorkedOutSmallerMatchesItsFullSizeReference) {
    KAVRO_NEED_GPU();
    const auto pic = test_picture();
    auto blurred = [&](double radius) {
        const double d = radius * QH / 6;  // pixels between taps, along either axis
        auto along = [&](const std::vector<double>& in, bool across) {
            std::vector<double> out(in.size());
            auto texel = [&](int x, int y, int k) {
                x = std::clamp(x, 0, int(QW) - 1), y = std::clamp(y, 0, int(QH) - 1);
                return in[(std::size_t(y) * QW + std::size_t(x)) * 3 + std::size_t(k)];
            };
            for (int y = 0; y < int(QH); ++y) {
                for (int x = 0; x < int(QW); ++x) {
                    std::array<double, 3> sum{};
                    double wsum = 0;
                    for (int i = -6; i <= 6; ++i) {
                        const double w = std::exp(-double(i * i) / 11.52);
                        const auto c = across ? bilinear(texel, x, y + i * d) : bilinear(texel, x + i * d, y);
                        for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += c[std::size_t(k)] * w;
                        wsum += w;
                    }
                    for (int k = 0; k < 3; ++k)
                        out[(std::size_t(y) * QW + std::size_t(x)) * 3 + std::size_t(k)] = sum[std::size_t(k)] / wsum;
                }
            }
            return out;
        };
        std::vector<double> planes(std::size_t{QW} * QH * 3);
        for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = (*pic.pixels)[i / 3 * 4 + i % 3] / 255.0;
        const auto both = along(along(planes, false), true);
        std::vector<std::uint8_t> out(pic.pixels->size(), 255);
        for (std::size_t i = 0; i < both.size(); ++i)
            out[i / 3 * 4 + i % 3] = std::uint8_t(std::lround(std::clamp(both[i], 0.0, 1.0) * 255));
        return out;
    };
    struct Case {
        const char* name;
        double radius;
        double min_psnr;
    };
    // 5.4, 10.8, 28.8 and 54 pixels on this 36-pixel-high picture.
    const Case cases[] = {{"at full size", 0.15, 55},
                          {"at half size", 0.3, 43},
                          {"a large one at half size", 0.8, 42},
                          {"at a quarter", 1.5, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = draw_items(*rnd, pic, {item_of("blur", {{"radius", c.radius}})});
        const double measured = psnr(got, blurred(c.radius));
        EXPECT_GE(measured, c.min_psnr);
        RecordProperty(c.name, std::to_string(measured));
    }
}

// The blur along rays from the centre worked out on the CPU in one go: 24 steps of a zoom or a spin, each read
// between texels.
std::vector<std::uint8_t> radial_reference(const Picture& pic, bool spin, double amount) {
    const double w = pic.width, h = pic.height;
    return per_xy(pic, [&](auto texel, int x, int y) {
        // From the centre, in frame heights with y up.
        const double px = (x - (w / 2 - 0.5)) / h, py = -(y - (h / 2 - 0.5)) / h;
        std::array<double, 3> sum{};
        double wsum = 0;
        for (int i = 0; i < 24; ++i) {
            const double f = i / 23.0, wt = 1 - 0.5 * f;
            double qx = px * (1 - amount * f), qy = py * (1 - amount * f);
            if (spin) {
                const double a = amount * (f - 0.5) * 1.2;
                qx = std::cos(a) * px - std::sin(a) * py, qy = std::sin(a) * px + std::cos(a) * py;
            }
            const auto c = bilinear(texel, w / 2 - 0.5 + qx * h, h / 2 - 0.5 - qy * h);
            for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += c[std::size_t(k)] * wt;
            wsum += wt;
        }
        for (auto& v : sum) v /= wsum;
        return sum;
    });
}

// A w × h picture with sharp edges: tiles of 24 pixels in ramps, with a light speckle.
Picture tiles_picture(std::uint32_t w, std::uint32_t h) {
    std::uint32_t state = 99;
    return testing::picture(8, w, h, [&](std::uint32_t x, std::uint32_t y) {
        state = state * 1664525u + 1013904223u;
        const auto speckle = std::uint8_t(state >> 29);
        const bool dark = ((x / 24) + (y / 24)) % 2 == 0;
        return std::array<std::uint8_t, 4>{std::uint8_t((dark ? 40 : 200) + speckle), std::uint8_t(x * 255 / w),
                                           std::uint8_t(y * 255 / h), 255};
    });
}

// The GPU's fine and coarse passes against the blur worked out in one go: on the small test picture, and on a
// picture of sharp tiles where the steps lie pixels apart, as at 1080p, so that the fine steps are worked out at
// half the size.
TEST(QmPasses, ARadialBlurInTwoPassesMatchesItsOneGoReference) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto small = test_picture(), wide = tiles_picture(480, 270);
    struct Case {
        const Picture* pic;
        const char* mode;
        double amount;
        double min_psnr;
    };
    const Case cases[] = {{&small, "zoom", 0.1, 46}, {&small, "zoom", 0.4, 46}, {&small, "spin", 0.1, 44},
                          {&small, "spin", 0.5, 43}, {&wide, "zoom", 0.15, 38}, {&wide, "zoom", 0.5, 34},
                          {&wide, "spin", 0.15, 36}, {&wide, "spin", 0.5, 34}};
    for (const auto& c : cases) {
        const auto name = fmt::format("{} {} at {} px", c.mode, c.amount, c.pic->width);
        SCOPED_TRACE(name);
        const auto got = draw_items(*rnd, *c.pic, {item_of("radialBlur", {{"mode", S(c.mode)}, {"amount", c.amount}})});
        const double measured = psnr(got, radial_reference(*c.pic, std::string_view(c.mode) == "spin", c.amount));
        EXPECT_GE(measured, c.min_psnr);
        RecordProperty(name, std::to_string(measured));
    }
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

// Drawn into the picture itself, an effect keeps the picture's alpha exactly and comes out as it does drawn into a
// target of its own: whether its last pass reads the picture (a copy then carries the result back) or not (the
// result is multiplied by the alpha already in the target).
TEST(QmPasses, InPlaceResultsKeepTheAlphaAndMatchAResultDrawnElsewhere) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto opaque = test_picture();
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(*opaque.pixels);
    for (std::uint32_t y = 0; y < QH; ++y) {
        for (std::uint32_t x = 0; x < QW; ++x) {
            auto* px = bytes->data() + (std::size_t{y} * QW + x) * 4;
            const std::uint8_t a = x < 8 ? 0 : y < QH / 2 ? 96 : 255;
            for (int k = 0; k < 3; ++k) px[k] = std::uint8_t(px[k] * a / 255);
            px[3] = a;
        }
    }
    const Picture pic{31, bytes, QW, QH, std::nullopt};
    auto drawn = [&](const ResolvedItem& item, bool in_place) {
        auto e = rnd->begin();
        const Tex tex = rnd->upload(e, pic, 1, nullptr, PictureAlpha::Premultiplied);
        const Target source = rnd->target(e, QW, QH);
        rnd->copy(e, Target{tex.texture, QW, QH}, source);
        const Target into = in_place ? source : rnd->target(e, QW, QH);
        EXPECT_TRUE(rnd->qm_items(e, source, into, {item}, QmMoment{0.5, 2, 30, {}}, QW, QH));
        return rnd->finish_read(std::move(e), into);
    };
    struct Case {
        const char* name;
        ResolvedItem item;
    };
    const Case cases[] = {{"a blur worked out at half size", item_of("blur", {{"radius", 0.3}})},
                          {"a blur at full size", item_of("blur", {{"radius", 0.1}})},
                          {"a radial blur", item_of("radialBlur", {{"amount", 0.4}})},
                          {"a glow, whose last pass reads the picture", item_of("glow", {{"intensity", 1.0}})},
                          {"an inversion", item_of("colorStyle", {{"mode", S("invert")}})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto here = drawn(c.item, true), there = drawn(c.item, false);
        ASSERT_EQ(here.size(), bytes->size());
        ASSERT_EQ(there.size(), bytes->size());
        int worst_alpha = 0, worst_colour = 0;
        for (std::size_t i = 0; i < here.size(); i += 4) {
            worst_alpha = std::max(worst_alpha, std::abs(int(here[i + 3]) - int((*bytes)[i + 3])));
            for (std::size_t k = 0; k < 3; ++k)
                worst_colour = std::max(worst_colour, std::abs(int(here[i + k]) - int(there[i + k])));
        }
        EXPECT_EQ(worst_alpha, 0);
        EXPECT_LE(worst_colour, 1);
        // The effect changed the picture: the comparison is not of two untouched copies.
        EXPECT_LT(psnr(here, *bytes), 40);
    }
}

// Without diffusion, and with both glows at a quarter of the size (a wide glow, as the default one at 1080p), the far
// glow's last pass sums both glows and the composite reads that one picture: it draws as the composite that reads
// both glows, with a diffusion too small to show.
TEST(QmPasses, AGlowOfSummedGlowsDrawsAsOneOfBothGlows) {
    KAVRO_NEED_GPU();
    using S = std::string;
    const auto pic = tiles_picture(320, 180);
    struct Case {
        const char* name;
        Values values;
    };
    const Case cases[] = {
        {"added brights", {{"intensity", 2.0}, {"threshold", 0.3}}},
        {"screened whole picture", {{"source", S("all")}, {"blend", S("screen")}}},
        {"soft tinted edges", {{"source", S("edges")}, {"blend", S("soft")}, {"tintMode", S("tint")}}},
        {"darkened colours", {{"source", S("colors")}, {"darken", 0.4}, {"intensity", 3.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Values wide = c.values;
        wide["radius"] = 0.2;
        Values split = wide;
        split["diffusion"] = 1e-6;
        const auto summed = draw_items(*rnd, pic, {item_of("glow", wide)});
        const auto both = draw_items(*rnd, pic, {item_of("glow", split)});
        // The two differ only by the rounding of the glows to 8 bits, scaled up by the intensity (47-57 dB).
        EXPECT_GE(psnr(summed, both), 45);
        EXPECT_LT(psnr(summed, *pic.pixels), 40) << "the glow shows";
    }
}

// Effects whose passes draw at another size than the picture they read (here a blur worked out at half the size, of
// an even and of an odd picture, read at full size) read it by the linear filter. Each is drawn as well over that
// smaller picture scaled up by the linear filter on the CPU, with its reads whole pixels apart: there every read of
// the smaller picture by the linear filter is a pixel of the scaled one, so the two must agree.
TEST(QmPasses, EffectsOverAPictureOfAnotherSizeReadItByTheLinearFilter) {
    KAVRO_NEED_GPU();
    const auto first = item_of("blur", {{"radius", 0.2}});
    // The picture blurred at half the size, read back at that size.
    auto smaller = [&](const Picture& pic, std::uint32_t& w, std::uint32_t& h) {
        w = std::uint32_t(std::lround(pic.width * 0.5)), h = std::uint32_t(std::lround(pic.height * 0.5));
        auto e = rnd->begin();
        auto tex = rnd->upload(e, pic, 1);
        auto source = rnd->target(e, pic.width, pic.height), into = rnd->target(e, w, h);
        rnd->draw(e, source, nullptr, tex,
                  LayerDraw::frame_filling(pic.width, pic.height, {0, 0, double(pic.width), double(pic.height)}),
                  pic.width, pic.height, Colour{0, 0, 0, 0});
        EXPECT_TRUE(rnd->qm_items(e, source, into, {first}, QmMoment{0.5, 2, 30, {}}, pic.width, pic.height));
        return rnd->finish_read(std::move(e), into);
    };
    // That picture scaled to the full size by the linear filter, each pixel rounded to 8 bits.
    auto scaled_up = [](const std::vector<std::uint8_t>& small, std::uint32_t sw, std::uint32_t sh, std::uint32_t w,
                        std::uint32_t h, std::uint64_t key) {
        auto texel = [&](int x, int y, int k) {
            x = std::clamp(x, 0, int(sw) - 1), y = std::clamp(y, 0, int(sh) - 1);
            return double(small[(std::size_t(y) * sw + std::size_t(x)) * 4 + std::size_t(k)]);
        };
        return testing::picture(key, w, h, [&](std::uint32_t x, std::uint32_t y) {
            const auto c = bilinear(texel, (x + 0.5) * sw / w - 0.5, (y + 0.5) * sh / h - 0.5);
            return std::array<std::uint8_t, 4>{std::uint8_t(std::lround(std::clamp(c[0], 0.0, 255.0))),
                                               std::uint8_t(std::lround(std::clamp(c[1], 0.0, 255.0))),
                                               std::uint8_t(std::lround(std::clamp(c[2], 0.0, 255.0))), 255};
        });
    };
    struct Case {
        const char* name;
        // The effect for a picture h pixels high, its reads whole pixels apart.
        std::function<ResolvedItem(double h)> item;
    };
    const Case cases[] = {
        {"sharpening one pixel wide",
         [](double h) {
             return item_of("sharpen", {{"amount", 3.0}, {"radius", 1 / h}});
         }},
        // Six pixels: worked out at full size, its taps one pixel apart, its first pass reading the smaller picture.
        {"a blur at full size",
         [](double h) {
             return item_of("blur", {{"radius", 6 / h}});
         }},
        // Its composite reads the smaller picture; its own smaller passes differ a little where they read the
        // scaled picture between pixels.
        {"a glow",
         [](double) {
             return item_of("glow", {{"intensity", 1.5}, {"threshold", 0.3}});
         }},
    };
    const Picture pictures[] = {tile_picture(), tile_picture(63, 35)};
    for (const auto& pic : pictures) {
        std::uint32_t sw = 0, sh = 0;
        const auto small = smaller(pic, sw, sh);
        ASSERT_EQ(small.size(), std::size_t{sw} * sh * 4);
        const auto up = scaled_up(small, sw, sh, pic.width, pic.height, 900 + pic.width);
        for (const auto& c : cases) {
            const auto name = fmt::format("{} over {} × {} of {} × {}", c.name, sw, sh, pic.width, pic.height);
            SCOPED_TRACE(name);
            const auto item = c.item(pic.height);
            bool drew = false;
            const auto got = draw_items(*rnd, pic, {first, item}, &drew);
            EXPECT_TRUE(drew);
            const auto want = draw_items(*rnd, up, {item});
            const double measured = psnr(got, want);
            EXPECT_GE(measured, 40);
            const double shows = psnr(want, *up.pixels);
            EXPECT_LT(shows, 40) << "the effect shows";
            RecordProperty(name, fmt::format("{:.2f}, the effect {:.2f}", measured, shows));
        }
    }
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
    // A time remap to the moment drawn leaves its input as it is; multiplied over what was there, the picture is
    // laid over itself.
    const auto squared = draw_items(*rnd, pic, {item_of("timeRemap", {{"mode", S("stutter")}}, "multiply", 1)});
    EXPECT_GE(psnr(squared, per_pixel(pic,
                                      [](auto c) {
                                          return std::array<double, 3>{c[0] * c[0], c[1] * c[1], c[2] * c[2]};
                                      })),
              45);
}

TEST(QmPreview, APictureComesBackWithTheItemsDrawnOverIt) {
    KAVRO_NEED_GPU();
    using S = std::string;
    // An opaque 320 × 180 ramp with one half-transparent pixel in its corner.
    std::vector<std::uint8_t> rgba(320 * 180 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::size_t p = i / 4;
        rgba[i] = std::uint8_t(p % 320 * 255 / 319), rgba[i + 1] = std::uint8_t(p / 320 * 255 / 179), rgba[i + 2] = 90,
        rgba[i + 3] = 255;
    }
    const std::array<std::uint8_t, 4> half{200, 100, 50, 128};
    std::copy(half.begin(), half.end(), rgba.begin());
    auto inverted = rgba;
    for (std::size_t i = 4; i < inverted.size(); i += 4)
        for (int c = 0; c < 3; ++c) inverted[i + std::size_t(c)] = std::uint8_t(255 - inverted[i + std::size_t(c)]);
    struct Case {
        const char* name;
        std::vector<ResolvedItem> items;
        std::vector<std::uint8_t> want;
        int tolerance;
    };
    const Case cases[] = {{"no items", {}, rgba, 0},
                          {"inverted", {item_of("colorStyle", {{"mode", S("invert")}})}, inverted, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = rnd->qm_picture(rgba, 320, 180, c.items, 1, 0, 30);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), rgba.size());
        int worst = 0;
        for (std::size_t i = 4; i < rgba.size(); ++i)
            worst = std::max(worst, std::abs(int((*got)[i]) - int(c.want[i])));
        EXPECT_LE(worst, c.tolerance);
    }
    // Premultiplied on the way up and straightened on the way back, the half-transparent pixel loses one step.
    const auto plain = rnd->qm_picture(rgba, 320, 180, {}, 1, 0, 30);
    ASSERT_TRUE(plain);
    EXPECT_EQ(testing::at(*plain, 320, 0, 0), (std::array<int, 4>{199, 100, 50, 128}));
    // Bytes the picture lacks are transparent; a side of 0 draws as 1.
    const auto short_one =
        rnd->qm_picture(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 320 * 4), 320, 180, {}, 1, 0, 30);
    ASSERT_TRUE(short_one);
    EXPECT_EQ(testing::at(*short_one, 320, 10, 0), testing::at(rgba, 320, 10, 0));
    EXPECT_EQ(testing::at(*short_one, 320, 10, 90), (std::array<int, 4>{0, 0, 0, 0}));
    const auto empty = rnd->qm_picture({}, 0, 0, {}, 1, 0, 30);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 4u);
}

TEST(QmPreview, PicturesGoUpPremultipliedOnceWhateverTheyCameAs) {
    KAVRO_NEED_GPU();
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{100, 50, 26, 128});
    struct Case {
        PictureAlpha alpha;
        std::array<int, 4> stored;
    };
    for (const auto& c :
         {Case{PictureAlpha::Straight, {50, 25, 13, 128}}, Case{PictureAlpha::Premultiplied, {100, 50, 26, 128}}}) {
        SCOPED_TRACE(int(c.alpha));
        auto e = rnd->begin();
        const Tex tex = rnd->upload(e, Picture{0, bytes, 1, 1, std::nullopt}, 1, nullptr, c.alpha);
        const auto read = rnd->finish_read(std::move(e), Target{tex.texture, 1, 1});
        EXPECT_EQ(testing::at(read, 1, 0, 0), c.stored);
    }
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

std::shared_ptr<const kavro_qm::grade::pack::Packed> packed_grade(std::string_view json, double strength = 1) {
    const auto grade = kavro_qm::grade::params::resolve_grade(*kavro_core::json::parse(json));
    return std::make_shared<const kavro_qm::grade::pack::Packed>(kavro_qm::grade::pack::pack_stage(grade, strength));
}

// The test picture with a transparent hole and a half-transparent band, graded in place and read back.
TEST(QmGrade, ALayerIsGradedInPlaceAndKeepsItsOwnAlpha) {
    KAVRO_NEED_GPU();
    const auto opaque = test_picture();
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(*opaque.pixels);
    auto alpha_at = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
        if (x >= 20 && x < 30 && y >= 10 && y < 20) return 0;
        return y >= 30 ? 128 : 255;
    };
    for (std::uint32_t y = 0; y < QH; ++y)
        for (std::uint32_t x = 0; x < QW; ++x) (*bytes)[(std::size_t{y} * QW + x) * 4 + 3] = alpha_at(x, y);
    const Picture pic{8, bytes, QW, QH, std::nullopt};
    auto graded_with = [&](const std::shared_ptr<const kavro_qm::grade::pack::Packed>& grade) {
        auto e = rnd->begin();
        const Tex tex = rnd->upload(e, pic, 1);
        const Target layer = rnd->target(e, QW, QH);
        rnd->copy(e, Target{tex.texture, QW, QH}, layer);
        const auto before = rnd->finish_read(std::move(e), layer);
        auto e2 = rnd->begin();
        rnd->qm_grade_in_place(e2, layer, QW, QH, grade, 12);
        return std::pair{before, rnd->finish_read(std::move(e2), layer)};
    };

    struct Case {
        const char* name;
        std::shared_ptr<const kavro_qm::grade::pack::Packed> grade;
        bool changes;
    };
    const Case cases[] = {{"mono", packed_grade(R"({"mono": {"amount": 1}})"), true},
                          {"mono at strength 0", packed_grade(R"({"mono": {"amount": 1}})", 0), false},
                          {"a neutral grade", packed_grade("{}"), false},
                          {"no grade", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [before, after] = graded_with(c.grade);
        ASSERT_EQ(after.size(), before.size());
        if (!c.changes) {
            EXPECT_EQ(after, before);
            continue;
        }
        int worst_alpha = 0, worst_grey = 0, worst_luma = 0;
        for (std::uint32_t y = 0; y < QH; ++y) {
            for (std::uint32_t x = 0; x < QW; ++x) {
                const auto b = testing::at(before, QW, x, y), a = testing::at(after, QW, x, y);
                worst_alpha = std::max(worst_alpha, std::abs(a[3] - b[3]));
                worst_grey = std::max({worst_grey, std::abs(a[0] - a[1]), std::abs(a[1] - a[2])});
                const double want = 0.2126 * b[0] + 0.7152 * b[1] + 0.0722 * b[2];
                worst_luma = std::max(worst_luma, int(std::lround(std::abs(a[0] - want))));
            }
        }
        // Alpha exactly as it was (the hole stays empty); colour grey at the picture's luma, premultiplied.
        EXPECT_EQ(worst_alpha, 0);
        EXPECT_LE(worst_grey, 1);
        EXPECT_LE(worst_luma, 3);
        EXPECT_EQ(testing::at(after, QW, 25, 15), (std::array<int, 4>{0, 0, 0, 0}));
    }
}

// A grade of the colours alone is drawn through its table of graded colours; a grade that also reads where and
// when a pixel lies (vignette, grain) by the grade program reading its colour steps from the table of those steps
// at full strength. Either comes out as the full program draws it, working out every step.
TEST(QmGrade, AGradesColoursDrawnThroughATableMatchTheFullProgram) {
    KAVRO_NEED_GPU();
    // Every colour of the cube's grid and between: ramps of red and green over blue steps, with a speckle.
    std::uint32_t state = 99;
    const auto cube = testing::picture(21, QW, QH, [&](std::uint32_t x, std::uint32_t y) {
        state = state * 1664525u + 1013904223u;
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 4), std::uint8_t(y * 7),
                                           std::uint8_t((x / 8) * 32 + (state >> 29)), 255};
    });
    struct Case {
        const char* json;
        bool placed;  ///< reads where and when a pixel lies
    };
    const Case cases[] = {
        {R"({"temperature": 0.3, "contrast": 0.15, "saturation": 0.1, "curves": {"master": [[0, 0.04], [1, 0.96]]}})",
         false},
        {R"({"exposure": 0.8, "highlights": -0.6, "shadows": 0.5, "vibrance": 0.6, "tint": 0.3})", false},
        {R"({"hsl": {"red": {"hue": 0.5, "sat": -0.6}, "green": {"lum": 0.5}}, "mono": {"amount": 0.5}})", false},
        {R"({"wheels": {"shadows": {"hue": 200, "amount": 0.6}, "highlights": {"hue": 40, "amount": 0.4, "lum": 0.2}},
             "split": {"shadowAmount": 0.5, "highlightAmount": 0.5}, "fade": 0.3,
             "mixer": [[0.7, 0.3, 0], [0, 1, 0], [0.2, 0, 0.8]]})",
         false},
        {R"({"curves": {"master": [[0, 0], [0.25, 0.1], [0.75, 0.9], [1, 1]], "blue": [[0, 0.2], [1, 0.8]]}})", false},
        // Bands that change saturation and lightness but turn no hue, after a saturation that pushes strong colours
        // past both ends of the range at once.
        {R"({"saturation": 0.6, "hsl": {"orange": {"sat": 0.8, "lum": -0.6}, "blue": {"sat": -0.7, "lum": 0.5}}})",
         false},
        // More than two bands, some turning their hues, after less saturation and vibrance.
        {R"({"saturation": -0.4, "vibrance": -0.5,
             "hsl": {"red": {"hue": 1, "sat": 0.5}, "yellow": {"hue": -1}, "green": {"sat": -1, "lum": 1},
                     "blue": {"hue": 1, "lum": -1}}})",
         false},
        // Wheels that only darken: lift below 0 and gains under 1.
        {R"({"wheels": {"shadows": {"hue": 200, "amount": 0.8, "lum": -0.5}, "highlights": {"lum": -0.6}}})", false},
        {R"({"temperature": 0.3, "vignette": {"amount": 0.4}})", true},
        {R"({"grain": {"amount": 1, "roughness": 0.8}})", true},
        {R"({"exposure": 0.6, "contrast": 0.3, "hsl": {"red": {"sat": -0.5}}, "curves": {"red": [[0, 0.1], [1, 0.9]]},
             "vignette": {"amount": -0.5, "roundness": 0.5}, "grain": {"amount": 0.4, "roughness": 0.6, "seed": 3}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        for (const double strength : {1.0, 0.5}) {
            const auto grade = packed_grade(c.json, strength);
            EXPECT_EQ(kavro_qm::grade::pack::colour_table(*grade) == nullptr, c.placed);
            const auto tabled = kavro_qm::grade::pack::filter_item(grade);
            const auto program =
                kavro_qm::grade::pack::filter_item(grade, kavro_qm::grade::pack::FilterPrimitive::Way::Program);
            ASSERT_TRUE(tabled && program);
            const auto pass = tabled->layers[0].prim->passes({}).front();
            EXPECT_EQ(pass.program, "filterTable");
            EXPECT_TRUE(
                std::any_of(pass.data.begin(), pass.data.end(), [](const auto& d) { return d.first == "uTable"; }));
            EXPECT_EQ(program->layers[0].prim->passes({}).front().program, "filterGrade");
            const auto by_table = draw_items(*rnd, cube, {*tabled}), by_program = draw_items(*rnd, cube, {*program});
            EXPECT_GE(psnr(by_table, by_program), 40);
            if (!c.placed) {
                // The full program works each step out as the CPU does, each pixel within its rounding.
                int worst = 0;
                const auto& pixels = *cube.pixels;
                for (std::size_t i = 0; i + 3 < pixels.size() && i + 3 < by_program.size(); i += 4) {
                    const auto want = kavro_qm::grade::pack::grade_colour(
                        *grade, {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f});
                    for (std::size_t k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(int(by_program[i + k]) - int(std::lround(want[k] * 255))));
                }
                EXPECT_LE(worst, 1);
                RecordProperty(fmt::format("{} at {}", c.json, strength), worst);
            }
            // Fine grain at half strength moves each pixel by a few levels.
            EXPECT_LT(psnr(by_program, draw_items(*rnd, cube, {})), c.placed ? 38 : 35) << "the grade shows";
        }
    }
}

// A look's engine filter grades the picture before the look's own adjustments: a mono filter under a warm
// temperature comes out warm, where grading after the look would leave it grey. Both places a look is drawn.
TEST(QmGrade, ALooksEngineFilterGradesBeforeItsAdjustments) {
    KAVRO_NEED_GPU();
    InstalledPresets presets;
    const auto props = *kavro_core::json::parse(R"({"filter": {"id": "qm:mono", "strength": 100}})");
    plan::LayerLook look;
    look.qm = plan::qm_filter_of(props.get_object());
    ASSERT_TRUE(look.qm);
    look.params[*colour::adjust::index("temp")] = 0.6f;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rgba;
    };
    const Case cases[] = {{"on a layer", render_plan(*rnd, {}, look)},
                          {"over the frame", render_plan(*rnd, {plan::FramePass{look}})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double warm = 0;
        for (std::size_t i = 0; i + 3 < c.rgba.size(); i += 4) warm += double(c.rgba[i]) - double(c.rgba[i + 2]);
        EXPECT_GT(warm / (c.rgba.size() / 4.0), 8);
    }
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

// The uniforms a program chooses its path by, and the program built with a pass's values of them in their place:
// the same block, the numbers read exactly, and the path chosen the same way.
TEST(QmTranslation, SwitchesAreFoundAndBuiltInAsConstants) {
    const std::string source = kavro_qm::programs::programs().header + R"(
uniform float uMode;
uniform float uBlend;
uniform float uEdge;
uniform float uRound;
uniform float uAmount;
uniform vec4 uA[3];
uniform vec4 uData[2];
vec4 effect(vec2 uv) {
  int m = int(floor(uRound + 0.5));
  vec3 c = uMode < 1.5 ? vec3(uAmount) : uData[1].rgb;
  if (uA[2].w > 0.5) c = fx_blend(c, uA[0].rgb, uBlend);
  c += fx_texEdge(uInput, uv, uEdge).rgb * (uAmount > 0.3 ? 1.0 : 0.0) * float(m);
  return vec4(c, 1.0);
}
)";
    const auto general = QmShader::parse(source);
    ASSERT_TRUE(general) << general.error().message;
    EXPECT_EQ(general->built.switches, (std::vector<std::string>{"uMode", "uBlend", "uEdge", "uRound"}));
    EXPECT_EQ(general->built.switch_arrays, (std::vector<std::string>{"uA"}));
    const auto fixed = QmShader::parse(source, {{"uMode", {2}}, {"uA", {0.1f, 0.2f, 0.3f, 1, 0, 0, 0, 0, 0, 0, 0, 1}}});
    ASSERT_TRUE(fixed) << fixed.error().message;
    EXPECT_NE(fixed->built.text.find("#define uMode (2.0)"), std::string::npos);
    EXPECT_NE(fixed->built.text.find("vec4(0.100000001, 0.200000003, 0.300000012, 1.0)"), std::string::npos);
    EXPECT_EQ(fixed->built.size, general->built.size);
    EXPECT_EQ(fixed->built.members.at("uAmount").offset, general->built.members.at("uAmount").offset);
    // How the result keeps its alpha is built in the same way, its member keeping its place.
    const auto kept = QmShader::parse(source, {{std::string(KEEP_ALPHA), {2}}});
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_NE(kept->built.text.find("#define _qm_keep (2.0)"), std::string::npos);
    EXPECT_NE(general->built.text.find("#define _qm_keep _qm_block._keep"), std::string::npos);
    EXPECT_EQ(kept->built.members.at("_keep").offset, general->built.members.at("_keep").offset);
}

// Translations are kept for the process by source and constants: asked again in any order, each set of inputs
// gets its own program back, and a program that fails fails again.
TEST(QmTranslation, KeptTranslationsAnswerExactlyTheirSourceAndConstants) {
    const std::string source = kavro_qm::programs::programs().header + R"(
uniform float uMode;
uniform float uAmount;
vec4 effect(vec2 uv) { return vec4(uMode < 1.5 ? vec3(uAmount) : vec3(0.0), 1.0); }
)";
    struct Case {
        Constants constants;
        std::string_view has;
        std::string_view lacks;
    };
    const std::vector<Case> cases{
        {{}, "_qm_block._keep", "#define uMode ("},
        {{{"uMode", {2}}}, "#define uMode (2.0)", "#define uMode (3.0)"},
        {{{"uMode", {3}}}, "#define uMode (3.0)", "#define uMode (2.0)"},
        {{{"uMode", {2}}, {std::string(KEEP_ALPHA), {1}}}, "#define _qm_keep (1.0)", "#define uMode (3.0)"},
        {{{"uMode", {2}}, {std::string(KEEP_ALPHA), {2}}}, "#define _qm_keep (2.0)", "#define _qm_keep (1.0)"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("round {}, {}", round, c.has));
            const auto shader = QmShader::parse(source, c.constants);
            ASSERT_TRUE(shader) << shader.error().message;
            EXPECT_NE(shader->built.text.find(c.has), std::string::npos);
            EXPECT_EQ(shader->built.text.find(c.lacks), std::string::npos);
            EXPECT_FALSE(shader->module.empty());
        }
    }
    const std::string broken = "vec4 effect(vec2 uv) { return nonsense; }";
    const auto first = QmShader::parse(broken);
    const auto again = QmShader::parse(broken);
    ASSERT_FALSE(first);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, first.error().message);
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
