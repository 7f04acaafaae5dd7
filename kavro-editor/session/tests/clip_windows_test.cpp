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
        // Left, top, width and height as fractions of the frame, not pixels.
        cw::Box box;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For 16:9 in 1080x1920 the full width allows a height of 1080 * 9 / 16 = 607.5, which is
    // 0.31640625 of 1920; the rest is halved into 0.341796875 above and below. The expected
    // numbers are these rounded to six decimals. A key that is not known, such as 7:5, gives the
    // whole frame.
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
        // The tolerance is finer than the rounding: an unrounded height of 0.31640625 would miss
        // 0.316406 by 2.5e-7 and fail.
        EXPECT_NEAR(b.x, c.box.x, 1e-9);
        EXPECT_NEAR(b.y, c.box.y, 1e-9);
        EXPECT_NEAR(b.w, c.box.w, 1e-9);
        EXPECT_NEAR(b.h, c.box.h, 1e-9);
    }
    // No value means that the box may take any shape. "original" locks to width / height, so it
    // has no lock either when a side is 0.
    EXPECT_EQ(cw::lock_of("free", 16, 9), std::nullopt);
    EXPECT_NEAR(*cw::lock_of("original", 16, 9), 16.0 / 9, 1e-12);
    EXPECT_EQ(cw::lock_of("original", 0, 9), std::nullopt);
}

// Handle times are rounded to hundredths of a second: 3.456 becomes 3.46 and 4.004 becomes 4. With
// a kept length of 3 s, moving In to 9 would put Out at 12, so the span stops at 7 to 10, still 3
// s long.
TEST(TrimSpans, HandlesStayInsideTheSourceAndALengthKeptMovesOutAlong) {
    struct Case {
        const char* what;
        bool keeps_length;
        bool moves_in;
        double to;
        double in_s;
        double out_s;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A 10 s source played from 2 s to 5 s.
    const Case cases[] = {
        {"In moved", false, true, 3.456, 3.46, 5},
        {"In past Out is kept for Confirm to refuse", false, true, 7, 7, 5},
        {"In before the source", false, true, -4, 0, 5},
        {"Out past the source", false, false, 12, 2, 10},
        {"Out moved", false, false, 4.004, 2, 4},
        {"not a number leaves the span", false, true, nan, 2, 5},
        {"a kept length carries Out", true, true, 4, 4, 7},
        {"a kept length stops at the source's end", true, true, 9, 7, 10},
        {"a kept length has no Out handle", true, false, 8, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In, Out and the source's length come first; the fifth value is the clip's rate.
        const cw::TrimSpan span{2, 5, 10, 3, 1, c.keeps_length};
        const cw::TrimSpan moved = c.moves_in ? cw::with_in(span, c.to) : cw::with_out(span, c.to);
        EXPECT_DOUBLE_EQ(moved.in_s, c.in_s);
        EXPECT_DOUBLE_EQ(moved.out_s, c.out_s);
        EXPECT_EQ(moved.duration, span.duration);
    }
    // The timeline length follows the clip's rate; a reversed span gives none.
    EXPECT_DOUBLE_EQ(cw::trimmed_length({2, 5, 10, 3, 2, false}), 1.5);
    // From 6 back to 5 would be -1 s, so the length is held at 0.
    EXPECT_DOUBLE_EQ(cw::trimmed_length({6, 5, 10, 3, 1, false}), 0);
}

}  // namespace
}  // namespace clip_windows_test
