// A ready-made background of the library shelves put into a project: the size it is drawn at for each frame shape,
// and where it lands as one step that undoes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <vector>

#include "kavro_core/keying.h"
#include "kavro_editor/editor/library_add.h"
#include "kavro_media/import.h"
#include "kavro_media/picture.h"
#include "support/own_session.h"

namespace {

namespace fs = std::filesystem;
namespace add = kavro_editor::editor::library_add;
namespace bg = kavro_text::backgrounds;

// The short side stays at 1080 and the ratio scales the other: 4:5 gives 1080 * 5 / 4 = 1350 high,
// 21:9 gives 1080 * 21 / 9 = 2520 wide. An empty, zero, non-numeric or extreme ratio falls back to
// 1920 by 1080; 1000:1 would otherwise be 1,080,000 wide.
TEST(BackgroundSize, HasAShortSideOf1080AndTheFramesShape) {
    const struct {
        const char* frame;
        std::uint32_t w, h;
    } cases[] = {
        {"16:9", 1920, 1080}, {"9:16", 1080, 1920}, {"1:1", 1080, 1080},  {"4:5", 1080, 1350},    {"21:9", 2520, 1080},
        {"", 1920, 1080},     {"0:9", 1920, 1080},  {"16:x", 1920, 1080}, {"1000:1", 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // The parentheses around the pair keep the preprocessor from splitting its braces at the
        // comma into an extra macro argument.
        EXPECT_EQ(add::background_size(c.frame), (std::pair{c.w, c.h}));
    }
}

class Backgrounds : public session_support::OwnSession {};

TEST_F(Backgrounds, AnOwnProjectTakesItAtTheEndOfItsMainTrackAsOneStep) {
    fs::create_directories(dir / "project/media");
    start(0, dir / "project");
    ASSERT_TRUE(add::add_background(*s, bg::find("sunset")));
    ASSERT_EQ(s->doc.project.items.size(), 1U);
    EXPECT_EQ(steps(), 1U);
    const auto& visual = s->doc.project.items[0].shot().visual;
    ASSERT_TRUE(visual);
    const auto local = kavro_core::model::local_path(*visual);
    ASSERT_TRUE(local);
    // The stored path is relative to the project folder, so it is joined to that folder before the
    // file is read back.
    const fs::path file = dir / "project" / std::string(*local);
    const auto picture = kavro_media::picture::read_picture(file);
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(picture->width, 1920U);
    EXPECT_EQ(picture->height, 1080U);
    // Four bytes a pixel put the last pixel's first byte at (2,073,600 - 1) * 4 = 8,294,396. Only
    // that one channel is compared with the top left corner.
    EXPECT_NE(picture->rgba[0], picture->rgba[(std::size_t{1920} * 1080 - 1) * 4]) << "a gradient, corner to corner";
    (void)s->undo();
    EXPECT_TRUE(s->doc.project.items.empty());
}

// A picture kept in the project's media folder, as a finished download is.
kavro_core::model::Visual kept_picture(const fs::path& folder) {
    // 16 * 9 * 4 = 576 bytes, the exact size of the 16 by 9 RGBA picture encoded below.
    const std::vector<std::uint8_t> rgba(std::size_t{16} * 9 * 4, 200);
    const auto png = kavro_media::picture::png({rgba, 16, 9});
    auto visual = kavro_media::import::own_picture(folder, *png, "png", "Kept");
    EXPECT_TRUE(visual);
    return *visual;
}

class LibraryItems : public session_support::OwnSession {
  protected:
    // Runs before each test body, so the media folder exists by the time kept_picture stores into
    // the project.
    void SetUp() override { fs::create_directories(dir / "project/media"); }
};

TEST_F(LibraryItems, AGreenScreenGoesOverTheVideoKeyedAsOneStep) {
    start(12, dir / "project");
    s->doc.project.kind.reset();  // a made video: the layer lasts the project
    s->playhead = 2;
    const auto id = add::add_green_screen(*s, kept_picture(dir / "project"));
    ASSERT_TRUE(id);
    ASSERT_EQ(s->doc.overlays.size(), 1U);
    // This reference points into the document's overlays, so it is used only before the undo;
    // after the redo the layer is looked up afresh.
    const auto& layer = *s->doc.overlays.begin();
    EXPECT_EQ(layer.id, *id);
    EXPECT_EQ(layer.start, 2);
    EXPECT_EQ(layer.end, 12);
    EXPECT_EQ(kavro_core::keying::chroma_of(layer.extra.get()), add::green_key());
    EXPECT_EQ(steps(), 1U);
    // Lanes count from zero and labels from one: lane 0 reads "track 1".
    EXPECT_EQ(last_label(), fmt::format("Add green screen on track {}", layer.lane + 1));
    EXPECT_EQ(s->editing.pick.overlay, *id);
    (void)s->undo();
    EXPECT_TRUE(s->doc.overlays.empty());
    (void)s->redo();
    ASSERT_EQ(s->doc.overlays.size(), 1U);
    EXPECT_TRUE(kavro_core::keying::chroma_of(s->doc.overlays.begin()->extra.get()));
}

TEST_F(LibraryItems, AGreenScreenInAnOwnProjectWithoutLengthLastsItsClip) {
    start(0, dir / "project");
    const auto id = add::add_green_screen(*s, kept_picture(dir / "project"));
    ASSERT_TRUE(id);
    EXPECT_EQ(s->doc.overlays.begin()->end - s->doc.overlays.begin()->start, 5) << "a picture lasts five seconds";
    // Set straight on the document, so the change adds no step. Both adds are then refused
    // although each gets a valid picture, and the count staying at 1 shows that a refusal leaves
    // nothing to undo.
    s->doc.project.kind = kavro_core::model::Kind::Lyric;
    EXPECT_FALSE(add::add_green_screen(*s, kept_picture(dir / "project")));
    EXPECT_FALSE(add::place_library_visual(*s, kept_picture(dir / "project")));
    EXPECT_EQ(steps(), 1U);
}

TEST_F(LibraryItems, AnItemLandsWhereTheProjectTakesIt) {
    // Own footage: the end of the main track.
    start(0, dir / "project");
    ASSERT_TRUE(add::place_library_visual(*s, kept_picture(dir / "project")));
    EXPECT_EQ(s->doc.project.items.size(), 1U);
    EXPECT_TRUE(s->doc.overlays.empty());
    EXPECT_EQ(steps(), 1U);
    // A made video with no cut picked: a track over the video at the playhead.
    start(10, dir / "project");
    s->doc.project.kind.reset();
    s->playhead = 3;
    ASSERT_TRUE(add::place_library_visual(*s, kept_picture(dir / "project")));
    ASSERT_EQ(s->doc.overlays.size(), 1U);
    EXPECT_EQ(s->doc.overlays.begin()->start, 3);
    // The picture comes from the same helper as in the green screen tests, so the key is set by
    // add_green_screen and not carried by the picture.
    EXPECT_FALSE(kavro_core::keying::chroma_of(s->doc.overlays.begin()->extra.get())) << "only green screens";
    EXPECT_EQ(steps(), 1U);
}

}  // namespace
