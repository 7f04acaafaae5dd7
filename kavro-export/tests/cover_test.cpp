#include "kavro_export/cover.h"

#include <gtest/gtest.h>

#include "support/media.h"
#include "support/project.h"

#include <array>

namespace {

namespace fs = std::filesystem;
namespace cover = kavro_export::cover;
namespace frames = kavro_export::frames;
using kavro_core::cover::Cover;

constexpr std::uint32_t W = 160, H = 90;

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
struct Fixture {
    fs::path folder = media_test::scratch() / "cover";
    kavro_core::editor_doc::EditorDoc doc;

    Fixture() {
        fs::create_directories(folder / "media");
        fs::copy_file(solid("cover-red.mp4", "red"), folder / "media" / "red.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(solid("cover-blue.mp4", "blue"), folder / "media" / "blue.mp4",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(halves(), folder / "media" / "halves.png", fs::copy_options::overwrite_existing);
        export_test::ProjectSpec p;
        p.duration = 2;
        p.items = export_test::cut(0, 0, 1, "media/red.mp4") + "," + export_test::cut(1, 1, 2, "media/blue.mp4");
        p.options = R"("frameRate":30,)";
        doc = export_test::open(p, folder);
    }
};

std::array<int, 3> at(const cover::Picture& p, std::uint32_t x, std::uint32_t y) {
    const auto* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}

bool reddish(std::array<int, 3> c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }
bool bluish(std::array<int, 3> c) { return c[2] > 200 && c[0] < 40 && c[1] < 40; }

TEST(Cover, TakesTheFrameAtItsTimeClampedToTheProject) {
    Fixture fx;
    frames::FrameDrawer drawer(W, H);
    struct Case {
        double at;
        bool red;
    };
    for (const Case c : {Case{0.5, true}, Case{1.5, false}, Case{-3, true}, Case{99, false}}) {
        SCOPED_TRACE(c.at);
        const auto picture = cover::render_cover(fx.doc, Cover{.at = c.at}, drawer);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, W);
        ASSERT_EQ(picture->height, H);
        EXPECT_TRUE(c.red ? reddish(at(*picture, 80, 45)) : bluish(at(*picture, 80, 45)));
    }
}

TEST(Cover, AnOwnPictureFillsTheFrameAndIsCroppedNeverLetterboxed) {
    Fixture fx;
    frames::FrameDrawer drawer(100, 100);
    const auto picture = cover::render_cover(fx.doc, Cover{.image = "media/halves.png"}, drawer);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 100U);
    // The 2:1 picture fills the square by its height: its middle half stays, red left of the centre, blue right.
    for (std::uint32_t y : {0U, 50U, 99U}) {
        EXPECT_TRUE(reddish(at(*picture, 2, y)));
        EXPECT_TRUE(reddish(at(*picture, 45, y)));
        EXPECT_TRUE(bluish(at(*picture, 55, y)));
        EXPECT_TRUE(bluish(at(*picture, 97, y)));
    }
    EXPECT_FALSE(cover::render_cover(fx.doc, Cover{.image = "media/none.png"}, drawer)) << "unreadable: no cover";
}

TEST(Cover, FramesAtTimesAndJpeg) {
    Fixture fx;
    frames::FrameDrawer drawer(W, H);
    EXPECT_TRUE(cover::frames_at(fx.doc, {}, drawer).empty());
    const auto pictures = cover::frames_at(fx.doc, {1.5, -1, 0.2, 50}, drawer);
    ASSERT_EQ(pictures.size(), 4U);
    EXPECT_TRUE(bluish(at(pictures[0], 10, 10)));
    EXPECT_TRUE(reddish(at(pictures[1], 10, 10)));
    EXPECT_TRUE(reddish(at(pictures[2], 10, 10)));
    EXPECT_TRUE(bluish(at(pictures[3], 10, 10))) << "past the end: the last frame";

    const auto jpeg = cover::cover_jpeg(pictures[0].rgba, W, H);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(static_cast<unsigned char>((*jpeg)[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>((*jpeg)[1]), 0xD8);
    const auto back = kavro_media::picture::load_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()), 1000);
    ASSERT_TRUE(back);
    EXPECT_TRUE(bluish(at(*back, 80, 45)));
    EXPECT_FALSE(cover::cover_jpeg(std::vector<std::uint8_t>(W * H * 4 - 1), W, H)) << "too few bytes";
    EXPECT_FALSE(cover::cover_jpeg({}, 0, 0));
    EXPECT_FALSE(cover::cover_jpeg(std::vector<std::uint8_t>(16), 0xFFFFFFFFU, 0xFFFFFFFFU)) << "size overflows";
}

}  // namespace
