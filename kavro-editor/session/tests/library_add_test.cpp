// A ready-made background of the library shelves put into a project: the size it is drawn at for each frame shape,
// and where it lands as one step that undoes.
#include <gtest/gtest.h>

#include <filesystem>

#include "kavro_editor/editor/library_add.h"
#include "kavro_media/picture.h"
#include "support/own_session.h"

namespace {

namespace fs = std::filesystem;
namespace add = kavro_editor::editor::library_add;
namespace bg = kavro_text::backgrounds;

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
    const fs::path file = dir / "project" / std::string(*local);
    const auto picture = kavro_media::picture::read_picture(file);
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(picture->width, 1920U);
    EXPECT_EQ(picture->height, 1080U);
    EXPECT_NE(picture->rgba[0], picture->rgba[(std::size_t{1920} * 1080 - 1) * 4]) << "a gradient, corner to corner";
    (void)s->undo();
    EXPECT_TRUE(s->doc.project.items.empty());
}

}  // namespace
