/*
 * Table-driven checks of how JSON looks settings become clamped and rounded geometry, and of how a
 * group of parts moves between frame shapes. The first five tests feed parsed JSON or plain
 * numbers to a reader and compare the result with an expected value, where std::nullopt stands for
 * a setting that is absent, unusable or without effect. The last test lays out the parts from
 * lower_third, turns their transforms into pixel boxes with boxes_in, and compares the boxes
 * before and after group_into_frame.
 */
#include "kavro_core/looks.h"
#include "kavro_render/placement.h"
#include "util.h"

#include <variant>

namespace kavro_render {
namespace {

namespace json = kavro_core::json;
using namespace kavro_core::looks;

using test::jo;

// Leaving out x alone loses the whole transform instead of taking 0 for it. Scale 9 comes down to
// 5 and 0 goes up to 0.05, x and y stop at -2 and 2, and rotation wraps by whole turns: 190 - 360
// = -170 and 540 - 360 = 180.
TEST(TransformOf, ReadsClampsWrapsAndDropsTheIdentity) {
    struct Case {
        const char* item;
        // The values stand in the order scaleY, scale, x, y, rotation. A numeric scaleY keeps a
        // transform that would otherwise be dropped as the identity, even when it is 1; the string
        // "2" is ignored, so that case is the identity again.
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

// When two opposite sides leave less than 5 % of the picture, the left or top side keeps its value
// and the other gives way: l 0.5 with r 0.6 gives r = 1 - 0.5 - 0.05 = 0.45. Negative sides become
// 0, and a crop without all four sides counts as none.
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

// Types and letter case must match: the number 1 is not true for a flip, and "Multiply" falls back
// to Normal.
TEST(FlipAndBlend, OnlyExactValuesCount) {
    EXPECT_EQ(flip_of(jo(R"({"flip": {"h": 1, "v": true}})")), (Flip{false, true}));
    EXPECT_EQ(flip_of(jo(R"({"flip": true})")), (Flip{}));
    EXPECT_EQ(blend_of(jo(R"({"blend": "multiply"})")), Blend::Multiply);
    EXPECT_EQ(blend_of(jo(R"({"blend": "hard-light"})")), Blend::HardLight);
    EXPECT_EQ(blend_of(jo(R"({"blend": "Multiply"})")), Blend::Normal);
    EXPECT_EQ(blend_of(jo(R"({"blend": 3})")), Blend::Normal);
    // The twelve enum values run from 0 to 11. Sending each through blend_name and back catches a
    // name that is spelled differently on the two sides.
    for (int i = 0; i <= 11; ++i) {
        json::Object item;
        item["blend"] = blend_name(static_cast<Blend>(i));
        EXPECT_EQ(static_cast<int>(blend_of(item)), i);
    }
}

// An unusable detail falls back within its own kind of background, while an unknown or missing
// kind gives no canvas at all. "00B140" without its # turns black, an image without an id turns
// into the black canvas, and blur levels 1, 7 and -1 all become 2.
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
        // canvas_of takes a pointer, so the parsed value needs a name that lives through the call.
        json::Value v = test::jv(c.canvas);
        EXPECT_EQ(canvas_of(&v), c.want);
    }
    EXPECT_EQ(canvas_of(nullptr), std::nullopt);
}

// Rounding comes with the range: 190.04 wraps to -169.96 and then rounds to -170.0, x keeps four
// decimals, and feather goes to whole numbers, 33.5 giving 34. Unlike transform_of, which turns
// -180 into 180, this function leaves -180 as it is.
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
        // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check. The case
        // y = -0.00001 is the one that rounds to zero from below.
        EXPECT_FALSE(std::signbit(got) && got == 0) << "negative zero";
    }
}

}  // namespace
}  // namespace kavro_render

namespace kavro_render {
namespace {

// A lower third as its template lays it out in a 16:9 frame: a bar, a name over its upper half and a role under it.
std::vector<placement::GroupPart> lower_third() {
    // Each scale is the part's width over 1920, as in 691.2 / 1920 = 0.36, so in a 1920 x 1080
    // frame a part shows at exactly its own size. The bar must stay first, because the test
    // measures the others against index 0.
    return {
        {Transform{std::nullopt, 0.36, -0.26, 0.3, 0}, placement::Point{691.2, 162}},   // the bar
        {Transform{std::nullopt, 0.3125, -0.26, 0.27, 0}, placement::Point{600, 90}},   // the name
        {Transform{std::nullopt, 0.15625, -0.26, 0.34, 0}, placement::Point{300, 60}},  // the role
    };
}

// Where each part lies in a W x H frame.
std::vector<placement::FrameBox> boxes_in(const std::vector<placement::GroupPart>& parts,
                                          const std::vector<Transform>& placed, double W, double H) {
    std::vector<placement::FrameBox> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Every part passed in must carry a size, since it is read without a check.
        const auto [w, h] = *parts[i].size;
        // A part is first fitted whole into the frame and its transform's scale applies on top of
        // that. For the bar in 1920 x 1080 this is min(2.78, 6.67) = 2.78.
        const double s = std::min(W / w, H / h);
        out.push_back(placement::frame_box(placed[i], placement::Point{w * s, h * s}, W, H));
    }
    return out;
}

// A group keeps its parts' places relative to each other in a frame of any shape: in 9:16 the name and the role
// still sit in the bar, at the same places in it, and the group stays in the frame.
TEST(GroupIntoFrame, APartsPlacesInTheGroupAreKeptInEveryShape) {
    const auto parts = lower_third();
    std::vector<Transform> as_made;
    for (const auto& p : parts) as_made.push_back(p.transform);
    const auto made = boxes_in(parts, as_made, 1920, 1080);
    // Where the name and the role lie in the bar, as fractions of its size.
    const auto in_bar = [](const std::vector<placement::FrameBox>& b, std::size_t i) {
        // Fractions of the bar do not depend on the frame's size, so the same pair can be compared
        // across all the shapes.
        return std::pair{(b[i].centre.first - b[0].min.first) / (b[0].max.first - b[0].min.first),
                         (b[i].centre.second - b[0].min.second) / (b[0].max.second - b[0].min.second)};
    };
    const struct {
        const char* shape;
        double W, H;
    } frames[] = {
        {"16:9", 1920, 1080}, {"9:16", 1080, 1920}, {"1:1", 1080, 1080}, {"4:5", 1080, 1350}, {"21:9", 2520, 1080}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.shape);
        const auto placed = placement::group_into_frame(parts, {1920, 1080}, {f.W, f.H});
        ASSERT_EQ(placed.size(), parts.size());
        const auto now = boxes_in(parts, placed, f.W, f.H);
        for (std::size_t i : {1u, 2u}) {
            EXPECT_NEAR(in_bar(now, i).first, in_bar(made, i).first, 1e-4);
            EXPECT_NEAR(in_bar(now, i).second, in_bar(made, i).second, 1e-4);
            EXPECT_GT(now[i].centre.second, now[0].min.second) << "inside the bar";
            EXPECT_LT(now[i].centre.second, now[0].max.second) << "inside the bar";
        }
        // Every part shrinks or grows by the one factor the group's box would as one picture: here, as the bar's.
        const double k = now[0].size.first / made[0].size.first;
        // The name and the role lie inside the bar, so the group's box is the bar's box. For 9:16
        // the factor is (1080 / 691.2) / (1920 / 691.2) = 0.5625.
        EXPECT_NEAR(k, std::min(f.W / 691.2, f.H / 162) / std::min(1920 / 691.2, 1080 / 162.0), 0.05);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_NEAR(now[i].size.first, made[i].size.first * k, 1e-3);
        }
        // And back to the shape it was made in: as it was.
        std::vector<placement::GroupPart> moved = parts;
        // Only the transforms are replaced; the sizes belong to the parts and are the same in
        // every frame.
        for (std::size_t i = 0; i < parts.size(); ++i) moved[i].transform = placed[i];
        const auto back = placement::group_into_frame(moved, {f.W, f.H}, {1920, 1080});
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_NEAR(back[i].x, as_made[i].x, 1e-5);
            EXPECT_NEAR(back[i].y, as_made[i].y, 1e-5);
            EXPECT_NEAR(back[i].scale, as_made[i].scale, 1e-5);
        }
        // The group sits at the lower left, so the left and bottom edges are the ones it could
        // cross.
        EXPECT_GE(now[0].min.first, -1e-6);
        EXPECT_LE(now[0].max.second, f.H + 1e-6);
    }
    // Each part alone keeping its place as fractions of the frame is what took the name above the bar in 9:16.
    const auto apart = boxes_in(parts, as_made, 1080, 1920);
    // The two centres are then (0.30 - 0.27) * 1920 = 57.6 pixels apart, more than half of the
    // bar's height of about 91 pixels. In 16:9 they are 32.4 apart against a half height of 81.
    EXPECT_LT(apart[1].centre.second, apart[0].min.second);
    // In the frame it was laid out in, nothing moves.
    EXPECT_EQ(placement::group_into_frame(parts, {1920, 1080}, {1920, 1080}), as_made);
}

}  // namespace
}  // namespace kavro_render
