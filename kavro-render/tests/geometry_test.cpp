#include "kavro_core/looks.h"
#include "util.h"

#include <variant>

namespace kavro_render {
namespace {

namespace json = kavro_core::json;
using namespace kavro_core::looks;

using test::jo;

TEST(TransformOf, ReadsClampsWrapsAndDropsTheIdentity) {
    struct Case {
        const char* item;
        std::optional<Transform> want;
    };
    const Case cases[] = {
        {R"({"transform": {"scale": 1, "x": 0, "y": 0, "rotation": 0}})", std::nullopt},
        {R"({"transform": {"scale": 1, "x": 0, "y": 0, "rotation": 0, "scaleY": 1}})", Transform{1.0, 1, 0, 0, 0}},
        {R"({"transform": {"scale": 1, "x": 0, "y": 0, "rotation": 0, "scaleY": "2"}})", std::nullopt},
        {R"({"transform": {"scale": 2, "y": 0, "rotation": 0}})", std::nullopt},
        {R"({"transform": {"scale": 9, "x": -3, "y": 2.5, "rotation": 190}})", Transform{std::nullopt, 5, -2, 2, -170}},
        {R"({"transform": {"scale": 0, "x": 0, "y": 0, "rotation": 540}})", Transform{std::nullopt, 0.05, 0, 0, 180}},
        {R"({"transform": {"scale": 1, "x": 0, "y": 0, "rotation": -180}})", Transform{std::nullopt, 1, 0, 0, 180}},
        {R"({"transform": {"scale": 1.5, "x": 0.25, "y": 0, "rotation": 0, "scaleY": 0.01}})",
         Transform{0.05, 1.5, 0.25, 0, 0}},
        {R"({"transform": "big"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(transform_of(jo(c.item)), c.want);
    }
}

TEST(CropOf, RoundsToThousandthsAndKeepsFivePercent) {
    struct Case {
        const char* item;
        std::optional<Crop> want;
    };
    const Case cases[] = {
        {R"({"crop": {"l": 0.9, "t": 0, "r": 0.9, "b": 0}})", Crop{0.9, 0, 0.05, 0}},
        {R"({"crop": {"l": 0.12345, "t": 0.1, "r": 0, "b": 0}})", Crop{0.123, 0.1, 0, 0}},
        {R"({"crop": {"l": -0.2, "t": -0.2, "r": 0.1, "b": -1}})", Crop{0, 0, 0.1, 0}},
        {R"({"crop": {"l": 0, "t": 0, "r": 0, "b": 0}})", std::nullopt},
        {R"({"crop": {"l": 0.1, "t": 0, "r": 0}})", std::nullopt},
        {R"({"crop": {"l": 0.5, "t": 0.6, "r": 0.6, "b": 0.5}})", Crop{0.5, 0.6, 0.45, 0.35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(crop_of(jo(c.item)), c.want);
    }
}

TEST(FlipAndBlend, OnlyExactValuesCount) {
    EXPECT_EQ(flip_of(jo(R"({"flip": {"h": 1, "v": true}})")), (Flip{false, true}));
    EXPECT_EQ(flip_of(jo(R"({"flip": true})")), (Flip{}));
    EXPECT_EQ(blend_of(jo(R"({"blend": "multiply"})")), Blend::Multiply);
    EXPECT_EQ(blend_of(jo(R"({"blend": "hard-light"})")), Blend::HardLight);
    EXPECT_EQ(blend_of(jo(R"({"blend": "Multiply"})")), Blend::Normal);
    EXPECT_EQ(blend_of(jo(R"({"blend": 3})")), Blend::Normal);
    for (int i = 0; i <= 11; ++i) {
        json::Object item;
        item["blend"] = blend_name(static_cast<Blend>(i));
        EXPECT_EQ(static_cast<int>(blend_of(item)), i);
    }
}

TEST(CanvasOf, ReadsEachBackground) {
    struct Case {
        const char* canvas;
        std::optional<Canvas> want;
    };
    const Case cases[] = {
        {R"({"background": "color", "color": "#00B140"})", CanvasColour{0, 177, 64}},
        {R"({"background": "color", "color": "#00b140"})", CanvasColour{0, 177, 64}},
        {R"({"background": "color", "color": "00B140"})", CanvasColour{0, 0, 0}},
        {R"({"background": "color"})", CanvasColour{0, 0, 0}},
        {R"({"background": "black"})", CanvasBlack{}},
        {R"({"background": "blur", "blur": 4})", CanvasBlur{4}},
        {R"({"background": "blur", "blur": 2.0})", CanvasBlur{2}},
        {R"({"background": "blur", "blur": 1.0})", CanvasBlur{2}},
        {R"({"background": "blur", "blur": 7})", CanvasBlur{2}},
        {R"({"background": "blur", "blur": -1})", CanvasBlur{2}},
        {R"({"background": "image", "image": {"kind": "image"}})", CanvasBlack{}},
        {R"({"background": "image", "image": {"kind": "image", "id": "p1", "w": 3}})",
         CanvasImage{jo(R"({"kind": "image", "id": "p1", "w": 3})")}},
        {R"({"background": "none"})", std::nullopt},
        {R"({"color": "#ffffff"})", std::nullopt},
        {R"([1])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvas);
        json::Value v = test::jv(c.canvas);
        EXPECT_EQ(canvas_of(&v), c.want);
    }
    EXPECT_EQ(canvas_of(nullptr), std::nullopt);
}

TEST(ClampValue, EachKeyHasItsRangeAndStep) {
    struct Case {
        const char* key;
        double in, want;
    };
    const Case cases[] = {
        {"rotation", 180, 180},
        {"rotation", -180, -180},
        {"rotation", 540, 180},
        {"rotation", 190.04, -170},
        {"rotation", 10.06, 10.1},
        {"w", 0, 0.01},
        {"h", 9, 4},
        {"x", 1.23456, 1},
        {"x", 0.123456, 0.1235},
        {"y", -0.00001, 0},
        {"feather", 33.5, 34},
        {"radius", 140, 100},
        {"feather", -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.in);
        double got = clamp_value(c.key, c.in);
        EXPECT_DOUBLE_EQ(got, c.want);
        EXPECT_FALSE(std::signbit(got) && got == 0) << "negative zero";
    }
}

}  // namespace
}  // namespace kavro_render
