/*
 * Checks the JSON that places a camera picture where its bubble sat in a recording, and the
 * marking of an object as a recording. camera_look() turns the bubble, its shape, the mirror
 * setting and the aspect ratios into a crop and a transform, plus a mask and a flip where needed.
 * Key order is checked as well as values.
 */
#include "kavro_core/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rec = kavro_core::recording;
namespace json = kavro_core::json;

namespace {

// Boost.JSON objects keep insertion order, so comparing this list also checks the order in which
// keys were added.
std::vector<std::string> keys_of(const json::Object& o) {
    std::vector<std::string> out;
    for (const auto& kv : o) out.emplace_back(kv.key());
    return out;
}

// to_number() accepts integers and doubles alike, so a whole value passes however it is stored. A
// missing key throws.
double num(const json::Object& o, std::string_view a, std::string_view b) {
    return o.at(a).as_object().at(b).to_number<double>();
}

}  // namespace

TEST(CameraLook, PutsTheSquareWhereTheBubbleWas) {
    struct Case {
        const char* name;
        rec::BubblePlace bubble;
        double screen, frame, cam_w, cam_h;
        // The crop is centred: `l` is expected on the right too, and `t` at the bottom.
        double l, t, scale, x, y;
    };
    const double wide = 16.0 / 9.0;
    // First case: the crop is (1 - 720/1280) / 2 = 0.21875, the scale 0.2 × 16/9 = 0.3556, and the
    // place 0.9 - 0.5 = 0.4 and 0.8 - 0.5 = 0.3. The taller camera's square is only 0.5625 of its
    // height, so its scale is 0.3556 / 0.5625 = 0.6321. Scales stay within 0.05 to 5.
    const Case cases[] = {
        {"16:9 in 16:9, 1280×720 camera", {0.9, 0.8, 0.2}, wide, wide, 1280, 720, 0.2188, 0, 0.3556, 0.4, 0.3},
        {"a camera taller than wide", {0.9, 0.8, 0.2}, wide, wide, 720, 1280, 0, 0.2188, 0.6321, 0.4, 0.3},
        {"a square camera", {0.5, 0.5, 0.2}, wide, wide, 480, 480, 0, 0, 0.3556, 0, 0},
        {"a tiny bubble", {0.5, 0.5, 0.001}, wide, wide, 1280, 720, 0.2188, 0, 0.05, 0, 0},
        {"a huge bubble", {0.5, 0.5, 40}, wide, wide, 1280, 720, 0.2188, 0, 5, 0, 0},
        {"a portrait recording fills the height",
         {0.5, 0.25, 0.2},
         0.5625,
         wide,
         1280,
         720,
         0.2188,
         0,
         0.1125,
         0,
         -0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = rec::camera_look(c.bubble, "square", false, c.screen, c.frame, c.cam_w, c.cam_h);
        EXPECT_EQ(keys_of(o), (std::vector<std::string>{"crop", "transform"}));
        EXPECT_EQ(keys_of(o.at("crop").as_object()), (std::vector<std::string>{"l", "t", "r", "b"}));
        // The tolerance is far finer than four decimals, so the result itself must be rounded:
        // 0.2188, not 0.21875.
        EXPECT_NEAR(num(o, "crop", "l"), c.l, 1e-9);
        EXPECT_NEAR(num(o, "crop", "r"), c.l, 1e-9);
        EXPECT_NEAR(num(o, "crop", "t"), c.t, 1e-9);
        EXPECT_NEAR(num(o, "crop", "b"), c.t, 1e-9);
        EXPECT_EQ(keys_of(o.at("transform").as_object()), (std::vector<std::string>{"scale", "x", "y", "rotation"}));
        EXPECT_NEAR(num(o, "transform", "scale"), c.scale, 1e-9);
        EXPECT_NEAR(num(o, "transform", "x"), c.x, 1e-9);
        EXPECT_NEAR(num(o, "transform", "y"), c.y, 1e-9);
        EXPECT_EQ(num(o, "transform", "rotation"), 0);
    }
}

TEST(CameraLook, ShapeAndMirrorGiveTheMaskAndFlip) {
    const rec::BubblePlace b{0.9, 0.8, 0.2};
    const auto circle = rec::camera_look(b, "circle", true, 1.6, 1.6, 1280, 720);
    EXPECT_EQ(keys_of(circle), (std::vector<std::string>{"crop", "transform", "mask", "flip"}));
    const auto& m = circle.at("mask").as_object();
    EXPECT_EQ(keys_of(m), (std::vector<std::string>{"shape", "x", "y", "w", "h", "rotation", "feather"}));
    EXPECT_EQ(m.at("shape").as_string(), "circle");
    EXPECT_EQ(m.at("w").to_number<double>(), 1);
    // Mirroring flips left to right only.
    EXPECT_TRUE(circle.at("flip").as_object().at("h").as_bool());
    EXPECT_FALSE(circle.at("flip").as_object().at("v").as_bool());

    const auto rounded = rec::camera_look(b, "rounded", false, 1.6, 1.6, 1280, 720);
    const auto& r = rounded.at("mask").as_object();
    // "rounded" has no mask shape of its own: it becomes a `rect` with an added radius.
    EXPECT_EQ(r.at("shape").as_string(), "rect");
    EXPECT_EQ(keys_of(r).back(), "radius");
    EXPECT_EQ(r.at("radius").to_number<double>(), 35);
    EXPECT_FALSE(rounded.contains("flip"));
    // Shape names match exactly, so "Circle" gets no mask, just like "square".
    for (const char* other : {"square", "Circle", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(rec::camera_look(b, other, false, 1.6, 1.6, 1280, 720).contains("mask"));
    }
}

TEST(CameraLook, NumbersThatArentFiniteAreNull) {
    // A camera height of 0 counts as 1 for its shape; a camera of no size gives a crop of 0 ÷ 0.
    const auto flat = rec::camera_look({0.5, 0.5, 0.2}, "square", false, 1.5, 1.5, 100, 0);
    EXPECT_TRUE(flat.at("transform").as_object().at("scale").is_number());
    const auto none = rec::camera_look({0.5, 0.5, 0.2}, "square", false, 1.5, 1.5, 0, 0);
    // JSON has no NaN, so the key stays and its value is null.
    EXPECT_TRUE(none.at("crop").as_object().at("l").is_null());
}

TEST(RecordingMark, ReplacesInPlaceOrAppends) {
    json::Object o;
    o["a"] = 1;
    o["recording"] = "old";
    o["b"] = 2;
    // Replacing the value must not move the key to the end.
    rec::mark(o, "local-rec-0123456789ab");
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "recording", "b"}));
    EXPECT_EQ(o.at("recording").as_string(), "local-rec-0123456789ab");
    json::Object fresh;
    fresh["a"] = 1;
    rec::mark(fresh, "x");
    EXPECT_EQ(keys_of(fresh), (std::vector<std::string>{"a", "recording"}));
}
