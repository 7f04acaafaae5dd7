// The blurred backdrop of modal boxes: the blur itself, and the screenshot and texture each modal opening takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "kavro_editor/backdrop.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
using kavro_os::window::Image;

namespace {

// Every pixel gets the same four bytes, so the buffer holds exactly w * h * 4 of them. The alpha
// of 77 is neither clear nor opaque, so a blur that copied it through would show up in the opacity
// test.
Image uniform(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Image shot{w, h, {}};
    for (int i = 0; i < w * h; ++i) {
        shot.rgba.insert(shot.rgba.end(), {r, g, b, 77});
    }
    return shot;
}

}  // namespace

TEST(Blur, ShrinksByEightAndRefusesTinyScreenshots) {
    struct Case {
        int w, h;
        std::optional<std::pair<int, int>> size;
    };
    // Sizes are whole cells of 8 pixels and the remainder is dropped: 100 x 20 gives 12 x 2,
    // leaving 4 pixels over each way. 16 makes two cells and passes, while 15 makes only one and
    // is refused, whichever side it is on.
    const Case cases[] = {
        {2880, 1880, std::pair{360, 235}}, {100, 20, std::pair{12, 2}}, {16, 16, std::pair{2, 2}},
        {15, 200, std::nullopt},           {200, 15, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const auto picture = backdrop::blur(uniform(c.w, c.h, 10, 20, 30));
        ASSERT_EQ(picture.has_value(), c.size.has_value());
        if (picture) {
            EXPECT_EQ(std::pair(picture->width, picture->height), *c.size);
            EXPECT_EQ(picture->rgba.size(), static_cast<std::size_t>(c.size->first * c.size->second * 4));
        }
    }
    EXPECT_FALSE(backdrop::blur(Image{64, 64, std::vector<std::uint8_t>(16)})) << "too few bytes for its size";
}

// 100 x 60 shrinks to 12 x 7 cells, fewer rows than the 9-cell box is tall, so the box hangs over
// an edge in every row. The exact match therefore also checks that edges neither darken the colour
// nor lose a step to rounding.
TEST(Blur, KeepsAUniformColourExactlyAndMakesItOpaque) {
    const auto picture = backdrop::blur(uniform(100, 60, 200, 13, 255));
    ASSERT_TRUE(picture);
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
        ASSERT_EQ(picture->rgba[i], 200);
        ASSERT_EQ(picture->rgba[i + 1], 13);
        ASSERT_EQ(picture->rgba[i + 2], 255);
        ASSERT_EQ(picture->rgba[i + 3], 255) << "the screenshot's alpha is not used";
    }
}

TEST(Blur, ABrightColumnSpreadsTwelveCellsEachWayAndNoFurther) {
    // 50 × 50 cells, dark, with one white column of cells at x = 20: the three passes spread it 4 cells a pass.
    Image shot = uniform(400, 400, 0, 0, 0);
    // Pixels 160 to 167 are exactly cell 20, so shrinking mixes no dark pixels into it and the
    // cell starts at a full 255.
    for (int y = 0; y < 400; ++y) {
        for (int x = 20 * 8; x < 21 * 8; ++x) {
            std::fill_n(shot.rgba.begin() + (y * 400 + x) * 4, 3, 255);
        }
    }
    const auto picture = backdrop::blur(shot);
    ASSERT_TRUE(picture);
    const auto red = [&](int x, int y) { return picture->rgba[static_cast<std::size_t>(y * 50 + x) * 4]; };
    for (int x = 0; x < 50; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(red(x, 10), red(x, 40)) << "a column spreads only sideways";
        // The mirror of x about column 20 is 40 - x, so 8 pairs with 32. Past 40 the mirror falls
        // off the picture and is clamped to column 0, which is 20 cells away and dark as well.
        EXPECT_EQ(red(x, 25), red(std::clamp(40 - x, 0, 49), 25)) << "evenly on both sides";
        if (std::abs(x - 20) > 12) {
            EXPECT_EQ(red(x, 25), 0);
        }
    }
    // The weights of three 9-cell boxes: 61 / 729 of the light stays, 3 / 729 reaches 11 cells away.
    EXPECT_EQ(red(20, 25), 255 * 61 / 729);
    // 255 * 3 / 729 is 1.05, the last step that still shows as 1. At 12 cells the weight is 1 /
    // 729, or 0.35, too little to assert on.
    EXPECT_EQ(red(31, 25), 1);
    EXPECT_GT(red(20, 25), red(23, 25));
}

// The switch and the backdrop's state outlive a single test, so both are set before the app starts
// and put back afterwards.
struct Backdrop : support::AppOnProject {
    void SetUp() override {
        backdrop::reset();
        backdrop::ENABLED = true;
        window.screenshot = uniform(320, 200, 90, 90, 90);
        AppOnProject::SetUp();
    }
    void TearDown() override {
        backdrop::ENABLED = false;
        backdrop::reset();
        AppOnProject::TearDown();
    }
    // Counts uploads so far, not live textures: a freed backdrop keeps its name in the list, which
    // is why the second opening expects 2.
    std::size_t backdrops_loaded() const {
        return static_cast<std::size_t>(
            std::count(window.texture_names.begin(), window.texture_names.end(), "kavro-backdrop"));
    }
};

TEST_F(Backdrop, EachModalOpeningTakesOneScreenshotFreedWhenItCloses) {
    app->home.open_palette();
    frame();
    EXPECT_EQ(window.screenshots_asked, 1u);
    frame();  // the picture that arrived is uploaded when the backdrop is next painted
    EXPECT_EQ(backdrops_loaded(), 1u);
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(window.screenshots_asked, 1u) << "a modal that stays open takes no new screenshot";
    EXPECT_EQ(backdrops_loaded(), 1u);
    EXPECT_TRUE(window.freed_textures.empty());

    app->home.palette_open = false;
    frame();  // the frame without a modal
    frame();  // whose start frees the picture
    EXPECT_EQ(window.freed_textures.size(), 1u);

    app->home.open_palette();
    frame();
    frame();
    EXPECT_EQ(window.screenshots_asked, 2u) << "the next modal shows the page as it is now";
    EXPECT_EQ(backdrops_loaded(), 2u);
}

// The empty image has no cells to blur, so nothing is kept and both frames ask, where a usable
// screenshot would have needed one request.
TEST_F(Backdrop, WithoutAPictureTheTintShowsAndTheNextFrameAsksAgain) {
    window.screenshot = Image{};  // a window that gives no picture
    app->home.open_palette();
    frame();
    frame();
    EXPECT_EQ(window.screenshots_asked, 2u);
    EXPECT_EQ(backdrops_loaded(), 0u);
}

// SetUp has already given the window a usable screenshot, so the zero requests come from the
// switch alone.
TEST_F(Backdrop, TurnedOffModalsOnlyTint) {
    backdrop::ENABLED = false;
    app->home.open_palette();
    frame();
    frame();
    EXPECT_EQ(window.screenshots_asked, 0u);
    EXPECT_EQ(backdrops_loaded(), 0u);
}
