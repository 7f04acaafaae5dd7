/*
 * Checks the drawing steps that classic_draw returns for a transition name, a progress and a frame
 * size. A step names its side, 0 for the outgoing picture and 1 for the incoming one, along with
 * opacity, move, scale, turn, blur and clip. The order of the steps is part of the result, so the
 * table compares whole lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kavro_render/transition.h"

namespace kavro_render::transition {
namespace {

ClassicStep step(std::uint8_t side, double opacity = 1) {
    ClassicStep s;
    s.side = side;
    s.opacity = opacity;
    return s;
}

TEST(ClassicDraw, StepsOfEachTransition) {
    constexpr double W = 1920, H = 1080;
    auto moved = [](ClassicStep s, double x, double y) {
        s.move = {x, y};
        return s;
    };
    auto clipped = [](ClassicStep s, StepClip c) {
        s.clip = c;
        return s;
    };
    auto blurred = [](ClassicStep s, double b) {
        s.blur = b;
        return s;
    };
    struct Case {
        const char* name;
        double p;
        std::vector<ClassicStep> steps;
    };
    ClassicStep spin = step(1);
    spin.scale = 1.6;
    spin.turn = -std::numbers::pi / 2;
    spin.blur = 24;
    // At 0.25, slideLeft has 1920 * 0.75 = 1440 still to go, while pushLeft also shifts the
    // outgoing side by 1920 * 0.25 = 480. fadeBlack draws one side at a time: the outgoing one has
    // opacity 1 - 2 * 0.25 = 0.5, and the incoming one starts from 0 at the halfway point.
    const Case cases[] = {
        {"dissolve", 0.3, {step(0), step(1, 0.3)}},
        {"sparkle", 0.3, {step(0), step(1, 0.3)}},
        {"blur", 0.5, {blurred(step(0), 16), blurred(step(1, 0.5), 16)}},
        {"fadeBlack", 0.25, {step(0, 0.5)}},
        {"fadeBlack", 0.5, {step(1, 0)}},
        {"slideLeft", 0.25, {step(0), moved(step(1), 1440, 0)}},
        {"slideRight", 0.25, {step(0), moved(step(1), -1440, 0)}},
        {"pushLeft", 0.25, {moved(step(0), -480, 0), moved(step(1), 1440, 0)}},
        {"pushUp", 0.5, {moved(step(0), 0, -540), moved(step(1), 0, 540)}},
        {"wipeRight", 0.5, {step(0), clipped(step(1), ClipLeftOf{960})}},
        {"wipeDown", 0.5, {step(0), clipped(step(1), ClipAbove{540})}},
        {"softWipe", 0, {step(0), clipped(step(1), ClipSoftEdge{-480, 480})}},
        {"circleOpen", 1, {step(0), clipped(step(1), ClipCircle{std::sqrt(W * W + H * H) / 2})}},
        {"spin", 0.5, {spin}},
        {"whipPan", 0, {moved(step(0), -0.0, 0)}},
        {"wipeRight", 7, {step(0), clipped(step(1), ClipLeftOf{W})}},  // progress clamped to 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.p));
        auto d = classic_draw(c.name, c.p, W, H);
        EXPECT_EQ(d.steps, c.steps);
        EXPECT_EQ(d.background, (std::array<double, 3>{0, 0, 0}));
    }
    EXPECT_EQ(classic_draw("fadeWhite", 0.2, W, H).background, (std::array<double, 3>{1, 1, 1}));
}

TEST(ClassicDraw, ZoomsDrawTheIncomingSideFirst) {
    auto in = classic_draw("zoomIn", 0.5, 100, 100);
    // Stops the test before steps[1] is indexed in a list that is too short.
    ASSERT_EQ(in.steps.size(), 2u);
    EXPECT_EQ(in.steps[0].side, 1);
    EXPECT_DOUBLE_EQ(in.steps[0].scale, 1.175);
    // The outgoing side comes second, so it lies on top and uncovers the incoming one as it fades.
    EXPECT_EQ(in.steps[1].side, 0);
    EXPECT_DOUBLE_EQ(in.steps[1].scale, 1.45);
    EXPECT_DOUBLE_EQ(in.steps[1].opacity, 0.5);
    auto out = classic_draw("zoomOut", 1, 100, 100);
    EXPECT_DOUBLE_EQ(out.steps[0].scale, 1);
    EXPECT_DOUBLE_EQ(out.steps[1].opacity, 0);
    // A NaN progress draws the start.
    EXPECT_EQ(classic_draw("dissolve", std::nan(""), 100, 100).steps[1].opacity, 0);
}

}  // namespace
}  // namespace kavro_render::transition
