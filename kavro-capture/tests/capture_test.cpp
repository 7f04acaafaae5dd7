/*
 * Checks the small helpers around a recording: the wording of its errors, the picture size it is
 * made at, and the free space of a folder. The first two run through tables of cases, and
 * SCOPED_TRACE names the row that failed.
 */
#include "kavro_capture/capture.h"

#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>

using kavro_capture::CaptureError;

TEST(CaptureErrorTest, TextsAreShownExactly) {
    struct Case {
        CaptureError error;
        const char* text;
        // True just for the two refusals of permission, so a caller can tell them from other
        // failures without comparing texts.
        bool not_allowed;
    };
    const Case cases[] = {
        {CaptureError::screen_not_allowed(), "Kavro isn't allowed to record the screen", true},
        {CaptureError::camera_not_allowed(), "Kavro isn't allowed to use the camera", true},
        {CaptureError::source_gone(), "The screen or window to record isn't there any more", false},
        {CaptureError::no_storage(), "Not enough storage to record \xE2\x80\x94 free up some space", false},
        {CaptureError::unsupported(), "Screen recording isn't made on this computer yet", false},
        {CaptureError::failed("The recording didn't start"), "The recording didn't start", false},
        {CaptureError::failed(""), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.text(), c.text);
        EXPECT_EQ(c.error.not_allowed(), c.not_allowed);
    }
}

TEST(EvenSizeTest, FitsUnderTheCapRoundedDownToEven) {
    struct Case {
        double w, h;
        std::uint32_t cap_w, cap_h;
        std::uint32_t out_w, out_h;
    };
    // One factor scales both sides, so the shape is kept: 5120 x 1440 needs 3840 / 5120 = 0.75 to
    // fit, which makes the height 1080, well under its cap.
    const Case cases[] = {
        {3024, 1964, kavro_capture::NO_CAP, kavro_capture::NO_CAP, 3024, 1964},
        {1001, 601, kavro_capture::NO_CAP, kavro_capture::NO_CAP, 1000, 600},
        {7680, 4320, 3840, 2160, 3840, 2160},  // scaled down, never up
        {5120, 1440, 3840, 2160, 3840, 1080},
        {640, 480, 3840, 2160, 640, 480},
        {1.2, 1.0, 3840, 2160, 2, 2},        // at least 2
        {0.5, 100, 3840, 2160, 3840, 2160},  // a side below 1 gives the cap
        {100, -1, 3840, 2160, 3840, 2160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(kavro_capture::even_size(c.w, c.h, c.cap_w, c.cap_h), std::make_pair(c.out_w, c.out_h));
    }
}

TEST(FreeBytesTest, KnownForAFolderAbsentForAMissingOrUnusablePath) {
    kavro_os::folders::TempFolder dir("kavro-capture-test");
    const auto bytes = kavro_capture::free_bytes(dir.path());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0u);
    EXPECT_FALSE(kavro_capture::free_bytes(dir.path() / "missing").has_value());
    // The length 3 keeps the zero byte in the string. Without it the path would end at "a", and
    // the case would only test another missing name.
    EXPECT_FALSE(kavro_capture::free_bytes(std::string("a\0b", 3)).has_value());
    EXPECT_FALSE(kavro_capture::free_bytes("").has_value());
}
