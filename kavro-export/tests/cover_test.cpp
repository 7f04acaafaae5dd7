/*
 * Renders covers from small generated clips of solid red and blue and judges them by the colour of
 * single pixels, so a wrong frame, crop or place shows as a wrong colour. A project on disk is
 * opened into a document, a FrameDrawer fixes the output size, and render_cover or frames_at turns
 * the two into RGBA pictures. Titles also need the text world to exist while they are drawn. The
 * JPEG step is tested by decoding its result and reading a pixel back.
 */
#include "kavro_export/cover.h"

#include <gtest/gtest.h>

#include "support/fonts.h"
#include "support/media.h"
#include "support/project.h"

#include <array>

namespace {

namespace fs = std::filesystem;
namespace cover = kavro_export::cover;
namespace frames = kavro_render::frames;
using kavro_core::cover::Cover;

using frames_test::FRAME_H;
using frames_test::FRAME_W;

fs::path solid(std::string_view name, std::string_view colour) {
    return media_test::make(
        std::string(name), {"-f", "lavfi", "-i", fmt::format("color=c={}:s=160x90:r=30:d=1", colour), "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// A 200 × 100 picture, red on its left half and blue on its right.
fs::path halves() {
    return media_test::make("cover-halves.png", {"-f", "lavfi", "-i", "color=c=red:s=100x100:d=1,pad=200:100:0:0:blue",
                                                 "-frames:v", "1", "-update", "1"});
}

// One second of red, then one of blue.
struct RedThenBlue {
    // Set before the constructor body runs, which fills it. Tests using this fixture share the
    // folder name, so a copy may meet a file left by an earlier test; without overwrite_existing
    // copy_file would fail on it.
    fs::path folder = media_test::scratch() / "cover";
    kavro_core::editor_doc::EditorDoc doc;

    RedThenBlue() {
        fs::create_directories(folder / "media");
        fs::copy_file(solid("cover-red.mp4", "red"), folder / "media" / "red.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(solid("cover-blue.mp4", "blue"), folder / "media" / "blue.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(halves(), folder / "media" / "halves.png", fs::copy_options::overwrite_existing);
        frames_test::ProjectSpec p;
        p.duration = 2;
        // The cut times are places on the project's timeline: blue covers 1 to 2 s although its
        // file is only one second long.
        p.items = frames_test::cut(0, 0, 1, "media/red.mp4") + "," + frames_test::cut(1, 1, 2, "media/blue.mp4");
        p.options = R"("frameRate":30,)";
        doc = frames_test::open(p, folder);
    }
};

// Red, green and blue of one pixel, alpha left out; x and y must lie inside the picture. In a
// picture 160 wide, (80, 45) starts at byte (45 × 160 + 80) × 4 = 29120.
std::array<int, 3> at(const cover::Picture& p, std::uint32_t x, std::uint32_t y) {
    const auto* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}

// The margins allow for what video and JPEG coding do to a pure colour. A pixel can be neither
// reddish nor bluish, so a black or empty frame fails both checks.
bool reddish(std::array<int, 3> c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }
bool bluish(std::array<int, 3> c) { return c[2] > 200 && c[0] < 40 && c[1] < 40; }

TEST(Cover, TakesTheFrameAtItsTimeClampedToTheProject) {
    RedThenBlue fx;
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    struct Case {
        double at;
        bool red;
    };
    // The project lasts 2 s: -3 is held to its start, which is red, and 99 to its last frame,
    // which is blue. One drawer serves all four, so the times also jump backwards.
    for (const Case c : {Case{0.5, true}, Case{1.5, false}, Case{-3, true}, Case{99, false}}) {
        SCOPED_TRACE(c.at);
        const auto picture = cover::render_cover(fx.doc, Cover{.at = c.at}, drawer);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, FRAME_W);
        ASSERT_EQ(picture->height, FRAME_H);
        EXPECT_TRUE(c.red ? reddish(at(*picture, 80, 45)) : bluish(at(*picture, 80, 45)));
    }
}

TEST(Cover, AnOwnPictureFillsTheFrameAndIsCroppedNeverLetterboxed) {
    RedThenBlue fx;
    // A square frame for a 2:1 picture, so that filling and letterboxing give different results.
    frames::FrameDrawer drawer(100, 100);
    const auto picture = cover::render_cover(fx.doc, Cover{.image = "media/halves.png"}, drawer);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 100U);
    // The 2:1 picture fills the square by its height: its middle half stays, red left of the centre, blue right.
    for (std::uint32_t y : {0U, 50U, 99U}) {
        // At 100 pixels high the picture keeps its scale and loses 50 columns on either side, so
        // frame column 45 is picture column 95 and 55 is 105, both clear of the colour edge at
        // 100. Letterboxed, it would cover only rows 25 to 74, and rows 0 and 99 would show bars.
        EXPECT_TRUE(reddish(at(*picture, 2, y)));
        EXPECT_TRUE(reddish(at(*picture, 45, y)));
        EXPECT_TRUE(bluish(at(*picture, 55, y)));
        EXPECT_TRUE(bluish(at(*picture, 97, y)));
    }
    // A picture that cannot be read does not fall back to the frame at the cover's time.
    EXPECT_FALSE(cover::render_cover(fx.doc, Cover{.image = "media/none.png"}, drawer)) << "unreadable: no cover";
}

// Whether any pixel of rows [from, to) differs between two pictures of the same size.
bool rows_differ(const cover::Picture& a, const cover::Picture& b, std::uint32_t from, std::uint32_t to) {
    // std::equal takes its length from the first picture only, so the second must be at least as
    // large. Row `to` itself is not compared.
    const std::size_t row = std::size_t{a.width} * 4;
    return !std::equal(a.rgba.begin() + from * row, a.rgba.begin() + to * row, b.rgba.begin() + from * row);
}

TEST(Cover, TheTitleCardIsLaidOverTheFrameAtItsPlace) {
    RedThenBlue fx;
    // Twice the clip's size, so the title (11% of the height) is 20 pixels high with a 2-pixel outline.
    constexpr std::uint32_t TW = 2 * FRAME_W, TH = 2 * FRAME_H;
    frames::FrameDrawer drawer(TW, TH);
    const auto bare = cover::render_cover(fx.doc, Cover{.at = 0.5}, drawer);
    ASSERT_TRUE(bare);
    {
        // Without the text world the title cannot be drawn: the frame stays as it is.
        const auto no_world = cover::render_cover(fx.doc, Cover{.at = 0.5, .title = "Hello"}, drawer);
        ASSERT_TRUE(no_world);
        EXPECT_EQ(*no_world, *bare);
    }
    // Has to come after the case without it and to last until the end of the test, as the titles
    // below depend on it.
    frames_test::WithTextWorld world;
    struct Case {
        std::string_view name;
        Cover cover;
        // Whether the title should change pixels in the upper or the lower third of the frame:
        // rows 0 to 59 or 120 to 179 of 180. Both are compared, so a title in the wrong third
        // fails twice.
        bool top, bottom;
    };
    const Case cases[] = {
        {"bottom", Cover{.at = 0.5, .title = "  Hello ", .place = "bottom"}, false, true},
        {"top", Cover{.at = 0.5, .title = "Hello", .place = "top"}, true, false},
        {"unknown style", Cover{.at = 0.5, .title = "Hello", .style = "ps-nope"}, false, true},
        {"blank title", Cover{.at = 0.5, .title = " \t "}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto titled = cover::render_cover(fx.doc, c.cover, drawer);
        ASSERT_TRUE(titled);
        ASSERT_EQ(titled->width, TW);
        EXPECT_EQ(rows_differ(*titled, *bare, 0, TH / 3), c.top);
        EXPECT_EQ(rows_differ(*titled, *bare, 2 * TH / 3, TH), c.bottom);
        EXPECT_FALSE(rows_differ(*titled, *bare, TH / 2 - 8, TH / 2 + 8)) << "the middle keeps its frame";
        // Starts at the first alpha byte and steps by pixel: laying the title over the frame must
        // leave the picture fully opaque.
        for (std::size_t i = 3; i < titled->rgba.size(); i += 4) ASSERT_EQ(titled->rgba[i], 255);
    }
    // The title of the default style is white with a black outline: both show over the red frame.
    const auto titled = cover::render_cover(fx.doc, Cover{.at = 0.5, .title = "Hello"}, drawer);
    // The red frame holds neither colour, so finding one proves that the title drew it.
    bool white = false, black = false;
    for (std::size_t i = 0; i < titled->rgba.size(); i += 4) {
        const std::array<int, 3> c{titled->rgba[i], titled->rgba[i + 1], titled->rgba[i + 2]};
        white = white || (c[0] > 230 && c[1] > 230 && c[2] > 230);
        black = black || (c[0] < 25 && c[1] < 25 && c[2] < 25);
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
    // An unknown style draws as the first quick style, plain white without outline.
    const auto first = cover::render_cover(fx.doc, Cover{.at = 0.5, .title = "Hello", .style = "ps-nope"}, drawer);
    const auto plain = cover::render_cover(fx.doc, Cover{.at = 0.5, .title = "Hello", .style = "ps-plain"}, drawer);
    EXPECT_EQ(*first, *plain);
    // Without this, the equality above would also hold if an unknown style simply drew as the
    // default one.
    EXPECT_NE(*first, *titled);
}

TEST(Cover, FramesAtTimesAndJpeg) {
    RedThenBlue fx;
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    EXPECT_TRUE(cover::frames_at(fx.doc, {}, drawer).empty());
    // Neither sorted nor all within the project: the pictures must come back in the order asked,
    // one for each time, with -1 and 50 held to the first and last frame.
    const auto pictures = cover::frames_at(fx.doc, {1.5, -1, 0.2, 50}, drawer);
    ASSERT_EQ(pictures.size(), 4U);
    EXPECT_TRUE(bluish(at(pictures[0], 10, 10)));
    EXPECT_TRUE(reddish(at(pictures[1], 10, 10)));
    EXPECT_TRUE(reddish(at(pictures[2], 10, 10)));
    EXPECT_TRUE(bluish(at(pictures[3], 10, 10))) << "past the end: the last frame";

    const auto jpeg = cover::cover_jpeg(pictures[0].rgba, FRAME_W, FRAME_H);
    ASSERT_TRUE(jpeg);
    // A JPEG stream opens with the bytes FF D8. The cast matters where char is signed, since 0xFF
    // would otherwise compare as -1.
    EXPECT_EQ(static_cast<unsigned char>((*jpeg)[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>((*jpeg)[1]), 0xD8);
    const auto back = kavro_media::picture::load_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()), 1000);
    ASSERT_TRUE(back);
    // Still blue after the round trip, so red and blue were not swapped on the way.
    EXPECT_TRUE(bluish(at(*back, 80, 45)));
    // One byte short of 160 × 90 × 4 = 57600.
    EXPECT_FALSE(cover::cover_jpeg(std::vector<std::uint8_t>(FRAME_W * FRAME_H * 4 - 1), FRAME_W, FRAME_H))
        << "too few bytes";
    EXPECT_FALSE(cover::cover_jpeg({}, 0, 0));
    // In 32-bit arithmetic this width × height × 4 wraps round to 4, and 16 bytes would then look
    // like enough.
    EXPECT_FALSE(cover::cover_jpeg(std::vector<std::uint8_t>(16), 0xFFFFFFFFU, 0xFFFFFFFFU)) << "size overflows";
}

}  // namespace

// Red until 123 / 30 s, blue after: a time stored from a frame lands on that frame although 30 × (123 / 30) is a
// hair below 123, and a project ending most of a frame into a frame has that frame as its last, as the export
// writes it.
TEST(Cover, ATimeOnAFrameTakesThatFrameAndTheLastFrameIsTheExportsLast) {
    const fs::path folder = media_test::scratch() / "cover-boundary";
    fs::create_directories(folder / "media");
    fs::copy_file(solid("cover-red.mp4", "red"), folder / "media" / "red.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(solid("cover-blue.mp4", "blue"), folder / "media" / "blue.mp4", fs::copy_options::overwrite_existing);
    const double cut = 123.0 / 30;
    frames_test::ProjectSpec p;
    // The project ends at 4.13 s, which is 123.9 frames, so frame 123 begins inside it and is the
    // last. Blue is seen on that frame alone; counting only whole frames would end on 122, which
    // is red.
    p.duration = cut + 0.03;
    p.items = frames_test::cut(0, cut - 0.5, cut, "media/red.mp4") + "," +
              frames_test::cut(1, cut, cut + 0.03, "media/blue.mp4");
    p.options = R"("frameRate":30,)";
    const auto doc = frames_test::open(p, folder);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    struct Case {
        double at;
        bool red;
    };
    // cut - 0.02 is 4.08 s, or 122.4 frames, and lands on red frame 122. At the cut itself,
    // plainly dropping the fraction of a product just below 123 would give 122 as well, and red
    // instead of blue.
    for (const Case c : {Case{cut - 0.02, true}, Case{cut, false}, Case{99, false}}) {
        SCOPED_TRACE(c.at);
        const auto picture = cover::render_cover(doc, Cover{.at = c.at}, drawer);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(c.red ? reddish(at(*picture, 80, 45)) : bluish(at(*picture, 80, 45)));
    }
    // frames_at has to choose the same frames as render_cover for the same times.
    const auto pictures = cover::frames_at(doc, {cut, 99}, drawer);
    ASSERT_EQ(pictures.size(), 2U);
    EXPECT_TRUE(bluish(at(pictures[0], 10, 10)));
    EXPECT_TRUE(bluish(at(pictures[1], 10, 10))) << "past the end: the last frame";
}
