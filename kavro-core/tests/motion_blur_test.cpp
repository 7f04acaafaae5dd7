/*
 * Checks reading and writing of the motion blur setting. The reader takes a JSON pointer and gives
 * a whole setting or nothing, so a single bad member refuses it; the writer gives the JSON object
 * back with a fixed key order.
 */
#include "kavro_core/motion_blur.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_core;
using motion_blur::Direction;
using motion_blur::MotionBlur;

TEST(MotionBlur, ReadsOnlyACompleteSetting) {
    struct Case {
        std::string text;
        std::optional<MotionBlur> want;
    };
    // A numeric amount is rounded and held to 1 to 100: 0.4 becomes 1, 49.5 becomes 50 and 250
    // becomes 100. Samples of 6.0 count as 6, but 5 is refused, as is "Both" with a capital.
    const Case cases[] = {
        {R"({"amount": 0.4, "direction": "both", "samples": 4})", MotionBlur{1, 4, Direction::Both}},
        {R"({"amount": 250, "direction": "forward", "samples": 2})", MotionBlur{100, 2, Direction::Forward}},
        {R"({"amount": 49.5, "direction": "backward", "samples": 6.0})", MotionBlur{50, 6, Direction::Backward}},
        {R"({"amount": 50, "direction": "Both", "samples": 4})", std::nullopt},
        {R"({"amount": 50, "direction": "forward", "samples": 5})", std::nullopt},
        {R"({"amount": 50, "direction": "forward"})", std::nullopt},
        {R"({"amount": "50", "direction": "both", "samples": 4})", std::nullopt},
        {R"([50, "both", 4])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = json::parse(c.text);
        ASSERT_TRUE(v);
        EXPECT_EQ(motion_blur::motion_blur_of(&*v), c.want);
    }
    EXPECT_EQ(motion_blur::motion_blur_of(nullptr), std::nullopt);
}

TEST(MotionBlur, WritesItsKeysInOrder) {
    const json::Object o = motion_blur::motion_blur_value({50, 6, Direction::Backward});
    EXPECT_EQ(json::to_text(o), R"({"amount":50,"direction":"backward","samples":6})");
    // The writer does not round as the reader does, so 12.5 stays 12.5.
    const json::Object half = motion_blur::motion_blur_value({12.5, 2, Direction::Both});
    EXPECT_EQ(json::to_text(half), R"({"amount":12.5,"direction":"both","samples":2})");
}
