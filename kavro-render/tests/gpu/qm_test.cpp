// Engine effects on the software device: each family's passes against a CPU reference of the same picture, the
// picture's orientation, mixing of items, and programs that cannot be drawn.

#include <cmath>

#include "gpu/support.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/grade/pack.h"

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
    const bool ok = r.qm_items(e, target, items, QmMoment{0.5, 2, 30}, picture.width, picture.height);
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

}  // namespace
}  // namespace kavro_render::gpu
