// The crop window's ratio boxes: the largest centred box of each ratio, the whole frame where the ratio already
// holds or a size is not usable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kavro_editor/editor/clip_windows.h"

namespace clip_windows_test {
namespace {

namespace cw = kavro_editor::editor::clip_windows;

TEST(CropRatios, ChipsGiveTheLargestCentredBox) {
    struct Case {
        const char* key;
        double width;
        double height;
        cw::Box box;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"16:9", 1920, 1080, cw::FULL},
        {"16:9", 1080, 1920, {0, 0.341797, 1, 0.316406}},
        {"9:16", 320, 180, {0.341797, 0, 0.316406, 1}},
        {"1:1", 200, 100, {0.25, 0, 0.5, 1}},
        {"original", 1080, 1920, cw::FULL},
        {"free", 1080, 1920, cw::FULL},
        {"9:16", 0, 180, cw::FULL},
        {"9:16", nan, 180, cw::FULL},
        {"7:5", 320, 180, cw::FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const cw::Box b = cw::ratio_box(c.key, c.width, c.height);
        EXPECT_NEAR(b.x, c.box.x, 1e-9);
        EXPECT_NEAR(b.y, c.box.y, 1e-9);
        EXPECT_NEAR(b.w, c.box.w, 1e-9);
        EXPECT_NEAR(b.h, c.box.h, 1e-9);
    }
    EXPECT_EQ(cw::lock_of("free", 16, 9), std::nullopt);
    EXPECT_NEAR(*cw::lock_of("original", 16, 9), 16.0 / 9, 1e-12);
    EXPECT_EQ(cw::lock_of("original", 0, 9), std::nullopt);
}

}  // namespace
}  // namespace clip_windows_test
