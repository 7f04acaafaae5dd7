#include <gtest/gtest.h>

#include "kavro_os/window.h"

namespace kavro_os::window {
namespace {

TEST(SecondWindowPlace, TheFirstDisplayAwayFromTheMainWindowElseTheSystemsPlace) {
    const Bounds left{0, 0, 1920, 1080};
    const Bounds right{1920, 0, 2560, 1440};
    const Bounds mirror{0, 0, 1920, 1080};
    struct Case {
        std::pair<int, int> centre;
        std::vector<Bounds> displays;
        std::optional<Bounds> want;
    };
    const std::vector<Case> cases = {
        {{960, 540}, {left}, std::nullopt},          // one display: the default place
        {{960, 540}, {left, right}, right},          // main on the first: the second display
        {{2500, 700}, {left, right}, left},          // main on the second: the first display
        {{960, 540}, {left, mirror}, std::nullopt},  // every display holds the centre
        {{1920, 540}, {left, right}, left},          // the right edge belongs to the next display
        {{960, 540}, {}, std::nullopt},              // none listed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(second_window_place(c.centre, c.displays), c.want) << c.centre.first << "," << c.centre.second;
    }
    // Only the first 16 displays are looked at.
    std::vector<Bounds> many(16, left);
    many.push_back(right);
    EXPECT_EQ(second_window_place({960, 540}, many), std::nullopt);
}

TEST(SecondWindowFit, ThePictureKeepsItsShapeCentredOnBlack) {
    struct Case {
        int w, h;
        double rw, rh;
        Bounds want;
    };
    const std::vector<Case> cases = {
        {960, 540, 16, 9, {0, 0, 960, 540}},    // same shape: fills it
        {1000, 540, 16, 9, {20, 0, 960, 540}},  // wider window: bars left and right
        {960, 540, 9, 16, {328, 0, 304, 540}},  // upright picture
        {960, 1000, 1, 1, {0, 20, 960, 960}},   // taller window: bars above and below
        {0, 540, 16, 9, {0, 0, 0, 540}},        // nothing to fill
        {960, 540, 0, 9, {0, 0, 960, 540}},     // no shape: the whole window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitted(c.w, c.h, c.rw, c.rh), c.want) << c.w << "x" << c.h << " " << c.rw << ":" << c.rh;
    }
}

}  // namespace
}  // namespace kavro_os::window
