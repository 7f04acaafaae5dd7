/*
 * Checks masks on their way from JSON and back, their change of shape, when they count as empty,
 * their numbers for the shader, and the star and heart outlines. The reading tests put a few JSON
 * fields through with_mask into mask_of, which gives either a mask with its values brought into
 * range or nothing. mask_json goes the other way, and reading its result must give an equal mask.
 * The later tests build masks directly and set their fields by hand, without going through
 * mask_of.
 */
#include "kavro_core/looks/mask.h"
#include "util.h"

#include <cmath>
#include <thread>

namespace kavro_render {
namespace {

namespace json = kavro_core::json;
using namespace kavro_core::looks;

using test::jo;

json::Object with_mask(std::string_view fields) {
    return jo(std::string(R"({"mask": {)") + std::string(fields) + "}}");
}

// Holds no comma at either end, so tests put it last, after fields that each end in one.
constexpr const char* BASE = R"("x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0)";

TEST(MaskOf, RefusesIncompleteOrUnknownMasks) {
    // In order: rotation missing, x missing, an unknown shape, a known shape in the wrong case, a
    // radius given as text, null for the pen points, and a brush whose single stroke has no
    // points. Each refuses the whole mask, unlike a number out of range, which is clamped.
    const std::string cases[] = {
        R"("shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "feather": 0)",
        R"("shape": "circle", "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0)",
        std::string(R"("shape": "ellipse", )") + BASE,
        std::string(R"("shape": "Circle", )") + BASE,
        std::string(R"("shape": "circle", "radius": "8", )") + BASE,
        std::string(R"("shape": "pen", "pen": null, )") + BASE,
        std::string(R"("shape": "brush", "brush": [{"s": 0.1}], )") + BASE,
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(mask_of(with_mask(c)), std::nullopt);
    }
}

TEST(MaskOf, ClampsAndRoundsEachValue) {
    // Halves round up here: 12.5 becomes 13 and 8.5 becomes 9, where rounding to even would give
    // 12 and 8. Positions keep four decimals, so 0.123456 becomes 0.1235. Rotation wraps round
    // instead of stopping at a limit: 190 - 360 = -170.
    auto m = mask_of(with_mask(
        R"("shape": "rect", "x": 1.23456, "y": 0.123456, "w": 0, "h": 9, "rotation": 190, "feather": 12.5, "radius": 8.5, "invert": true)"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->x, 1);
    EXPECT_EQ(m->y, 0.1235);
    EXPECT_EQ(m->w, 0.01);
    EXPECT_EQ(m->h, 4);
    EXPECT_EQ(m->rotation, -170);
    EXPECT_EQ(m->feather, 13);
    EXPECT_EQ(m->radius, 9);
    EXPECT_TRUE(m->invert);

    // A circle has no corners to round, so its radius of 8 is read as 0 and the mask is still
    // accepted.
    auto circle = mask_of(with_mask(std::string(R"("shape": "circle", "radius": 8, )") + BASE));
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->radius, 0);
    // A star is kept square by giving it the width as its height: 0.9 becomes 0.5.
    auto star =
        mask_of(with_mask(R"("shape": "star", "x": 0, "y": 0, "w": 0.5, "h": 0.9, "rotation": 0, "feather": 0)"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->h, 0.5);
}

TEST(MaskOf, PenBrushAndTextLimits) {
    std::string pen = R"("shape": "pen", "pen": [{"x": 0.5}, {"x": 0.2, "y": 0.3, "ox": 0.1}, )";
    // With these 70 the list has 73 entries, so the closing point at 0.9 lies past the limit and
    // is not read.
    for (int i = 0; i < 70; ++i) pen += R"({"x": 0.1, "y": 0.2, "ix": -2, "iy": 0.5},)";
    pen += R"({"x": 0.9, "y": 0.9}], )";
    auto m = mask_of(with_mask(pen + BASE));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->pen.size(), 63u);  // 64 entries looked at, the first skipped
    // This point is the second entry of the list; its ox has no oy beside it, which makes no
    // handle.
    EXPECT_FALSE(m->pen[0].o);
    EXPECT_EQ(m->pen[1].i, (std::pair<double, double>{-1, 0.5}));

    auto brush = mask_of(with_mask(std::string(R"("shape": "brush", "brush": [{"s": 0.1, "p": [0.1, 0.2, 0.3]},
        {"p": [0.1, 0.2]}, {"s": 0.9, "e": true, "p": [2, -1, "a", 0.5, 0.25, 0.75]}], )") +
                                   BASE));
    ASSERT_TRUE(brush);
    ASSERT_EQ(brush->brush.size(), 2u);
    EXPECT_EQ(brush->brush[0].points, (std::vector<std::pair<double, double>>{{0.1, 0.2}}));
    EXPECT_EQ(brush->brush[1].size, 0.5);
    EXPECT_TRUE(brush->brush[1].erase);
    // Numbers are taken in pairs: 2 and -1 are clamped to 1 and 0, the pair of "a" and 0.5 is
    // dropped whole, and the pair after it still lines up.
    EXPECT_EQ(brush->brush[1].points, (std::vector<std::pair<double, double>>{{1, 0}, {0.25, 0.75}}));

    json::Array strokes;
    // Each stroke brings 3000 numbers, which is 1500 points, so 4500 in all. The limit of 4000
    // counts over the whole mask, and the third stroke is cut to what is left: 4000 - 1500 - 1500
    // = 1000.
    for (int s = 0; s < 3; ++s) {
        json::Array flat;
        for (int i = 0; i < 3000; ++i) flat.push_back(0.5);
        strokes.push_back(json::Object{{"s", 0.1}, {"p", std::move(flat)}});
    }
    json::Object item = with_mask(std::string(R"("shape": "brush", )") + BASE);
    item["mask"].get_object()["brush"] = std::move(strokes);
    auto limited = mask_of(item);
    ASSERT_TRUE(limited);
    ASSERT_EQ(limited->brush.size(), 3u);
    EXPECT_EQ(limited->brush[0].points.size(), 1500u);
    EXPECT_EQ(limited->brush[1].points.size(), 1500u);
    EXPECT_EQ(limited->brush[2].points.size(), 1000u);

    std::string long_text(250, 'a');
    auto text = mask_of(with_mask(std::string(R"("shape": "text", "text": ")") + long_text +
                                  R"(", "font": "  Noto Sans ", "bold": true, )" + BASE));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, std::string(200, 'a'));
    EXPECT_EQ(text->font, "Noto Sans");
    EXPECT_TRUE(text->bold);
    // The emoji is one code point, but four bytes in UTF-8 and two units in UTF-16. It would run
    // over the limit of 200, so it is left out whole, not cut in half. The font name with a
    // semicolon is dropped while the mask itself stands.
    auto emoji = mask_of(with_mask(std::string(R"("shape": "text", "text": ")") + std::string(199, 'a') +
                                   "\xF0\x9F\x98\x80" + R"(", "font": "Bad;Font", )" + BASE));
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->text, std::string(199, 'a'));
    EXPECT_EQ(emoji->font, std::nullopt);
}

TEST(MaskJson, RoundTripsEveryShape) {
    const std::string masks[] = {
        R"("shape": "rect", "x": 0.1, "y": -0.2, "w": 0.9, "h": 0.6, "rotation": 12.5, "feather": 4, "radius": 20, "invert": true)",
        R"("shape": "rect", "x": 0.1, "y": -0.2, "w": 0.9, "h": 0.6, "rotation": 12.5, "feather": 4, "radius": 0)",
        R"("shape": "text", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0, "text": "Hi", "font": "Arial", "italic": true)",
        R"("shape": "text", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0)",
        R"("shape": "pen", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0, "pen": [{"x": 0.1, "y": 0.2, "ox": 0.1, "oy": 0, "ix": 0, "iy": -0.3}, {"x": 0.5, "y": 0.5}])",
        R"("shape": "brush", "x": 0, "y": 0, "w": 1, "h": 1, "rotation": 0, "feather": 0, "brush": [{"s": 0.05, "e": true, "p": [0.1, 0.2, 0.3, 0.4]}])",
    };
    for (const std::string& c : masks) {
        SCOPED_TRACE(c);
        auto first = mask_of(with_mask(c));
        ASSERT_TRUE(first);
        json::Object item;
        item["mask"] = mask_json(*first);
        auto second = mask_of(item);
        EXPECT_EQ(second, first);
        const json::Object& written = item["mask"].get_object();
        // Some of the texts give x as the integer 0, which must still come out as 0.0.
        EXPECT_TRUE(written.at("x").is_double()) << "numbers are written as floats";
        EXPECT_EQ(written.contains("radius"), first->shape == "rect" && first->radius > 0);
        EXPECT_EQ(written.contains("invert"), first->invert);
        EXPECT_EQ(written.contains("text"), first->shape == "text");
    }
    Mask t = Mask::of_shape("text", 0.5, 0.5);
    EXPECT_EQ(test::text_of(mask_json(t).at("text")), R"("")");
    EXPECT_EQ(test::text_of(mask_json(t)),
              R"({"shape":"text","x":0.0,"y":0.0,"w":0.5,"h":0.5,"rotation":0.0,"feather":0.0,"text":""})");
}

TEST(MaskWithShape, CarriesWhatFits) {
    Mask rect = mask_with_shape("rect", std::nullopt);
    EXPECT_EQ(rect.w, 0.9);
    EXPECT_EQ(rect.h, 0.6);
    EXPECT_EQ(rect.x, 0);

    Mask circle = Mask::of_shape("circle", 0.3, 0.8);
    circle.x = 0.2;
    circle.feather = 7;
    circle.invert = true;
    // The circle's width and height differ, and the star takes the width, 0.3, for both. Its place
    // is carried over.
    Mask star = mask_with_shape("star", circle);
    EXPECT_EQ(star.w, 0.3);
    EXPECT_EQ(star.h, 0.3);
    EXPECT_EQ(star.x, 0.2);

    // A brush mask covers the whole box, so size and place are reset, while feather and invert
    // carry over.
    Mask brush = mask_with_shape("brush", circle);
    EXPECT_EQ(brush.w, 1);
    EXPECT_EQ(brush.x, 0);
    EXPECT_EQ(brush.feather, 7);
    EXPECT_TRUE(brush.invert);
    EXPECT_EQ(mask_with_shape("text", std::nullopt).text, "Text");
}

TEST(MaskEmpty, DrawnMasksWithNothingDrawn) {
    Mask text = Mask::of_shape("text", 0.5, 0.5);
    text.text = "   ";
    EXPECT_TRUE(text.custom_empty());
    text.text = " a ";
    EXPECT_FALSE(text.custom_empty());
    Mask brush = Mask::of_shape("brush", 1, 1);
    brush.brush = {BrushStroke{{{0.1, 0.1}}, 0.1, true}};
    // The single stroke erases, and erasing alone leaves nothing to show; the painting stroke
    // added next changes that.
    EXPECT_TRUE(brush.custom_empty());
    brush.brush.push_back(BrushStroke{{{0.1, 0.1}}, 0.1, false});
    EXPECT_FALSE(brush.custom_empty());
    Mask pen = Mask::of_shape("pen", 1, 1);
    // Two points enclose no area, so the pen still counts as empty.
    pen.pen = {PenPoint{0, 0, {}, {}}, PenPoint{1, 1, {}, {}}};
    EXPECT_TRUE(pen.custom_empty());
    EXPECT_FALSE(Mask::of_shape("circle", 0.5, 0.5).custom_empty());
}

TEST(MaskParams, ShaderNumbersOnABox) {
    Mask m = Mask::of_shape("circle", 0.5, 0.5);
    MaskParams p = mask_params(m, 1920, 1080);
    // Both halves come from the shorter side, which keeps the circle round: 0.5 * 1080 / 2 = 270.
    EXPECT_EQ(p.half, (std::pair<double, double>{270, 270}));
    EXPECT_EQ(p.feather, 1);
    EXPECT_EQ(p.kind, 2u);
    m.feather = 100;
    EXPECT_EQ(mask_params(m, 1920, 1080).feather, 270);
    Mask r = Mask::of_shape("rect", 0.5, 0.25);
    r.radius = 50;
    r.x = 0.25;
    r.rotation = 90;
    MaskParams q = mask_params(r, 200, 100);
    // The place is an offset from the middle of the box, as a share of its side: 100 + 0.25 * 200
    // = 150.
    EXPECT_EQ(q.centre, (std::pair<double, double>{150, 50}));
    // Half the height is 0.25 * 100 / 2 = 12.5, and the radius of 50 works as a percentage of it,
    // giving 6.25.
    EXPECT_DOUBLE_EQ(q.radius, 6.25);
    EXPECT_NEAR(q.cos, 0, 1e-12);
    EXPECT_NEAR(q.sin, 1, 1e-12);
    EXPECT_EQ(mask_kind("pen"), 6u);
    EXPECT_EQ(mask_kind("nothing"), 6u);
}

TEST(Outlines, StarAndHeartAreNormalisedOnce) {
    const double star[][2] = {{0, -0.951057},       {0.236089, -0.224543}, {1, -0.224514},        {0.382, 0.224525},
                              {0.618034, 0.951057}, {0, 0.502064},         {-0.618034, 0.951057}, {-0.382, 0.224525},
                              {-1, -0.224514},      {-0.236089, -0.224543}};
    // Four threads ask for the outline at once and must all get the same address, so there is one
    // shared copy. Each thread writes its own slot, and all are joined before the slots are read.
    std::vector<const std::vector<std::pair<double, double>>*> seen(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &STAR(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &STAR());
    ASSERT_EQ(STAR().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(STAR()[i].first, star[i][0], 1e-6);
        EXPECT_NEAR(STAR()[i].second, star[i][1], 1e-6);
    }
    ASSERT_EQ(HEART().size(), 48u);
    double lo = 0, hi = 0;
    for (auto [x, y] : HEART()) lo = std::min({lo, x, y}), hi = std::max({hi, x, y});
    EXPECT_NEAR(hi - lo, 2, 0.2);
    EXPECT_NEAR(HEART()[0].first, 0, 1e-12);
    EXPECT_LT(HEART()[0].second, 0);  // the notch lies above the centre
}

}  // namespace
}  // namespace kavro_render
