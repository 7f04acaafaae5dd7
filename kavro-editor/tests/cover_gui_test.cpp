// The cover window driven headlessly: it opens from the main track's Cover button at the playhead with the
// default style and place, draws its preview, writes the cover on Save (without an own picture while "From the
// video" is chosen), leaves the project alone on Escape, and "Remove cover" takes the cover out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kavro_core/cover.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
using kavro_core::cover::Cover;
using kavro_editor::ui::a11y::Role;

namespace {

struct CoverWindow : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
    }
    void click(std::string_view label, Role role = Role::Button) {
        const auto* n = app->a11y().find_label(label, role);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    std::optional<Cover> stored() const { return kavro_core::cover::cover_of(state->doc.project.extra); }
    bool last_step_is(std::string_view label) const {
        return !state->editing.pending_steps.empty() && state->editing.pending_steps.back() == label;
    }
};

}  // namespace

TEST(CoverPreview, IsSixHundredFortyWideAndEven) {
    EXPECT_EQ(editor::cover::preview_size("16:9"), std::make_pair(640u, 360u));
    EXPECT_EQ(editor::cover::preview_size("9:16"), std::make_pair(640u, 1138u));
    EXPECT_EQ(editor::cover::preview_size("2.35:1"), std::make_pair(640u, 272u));
    EXPECT_EQ(editor::cover::preview_size("1:1"), std::make_pair(640u, 640u));
}

TEST_F(CoverWindow, OpensAtThePlayheadSavesAndLeavesTheProjectAloneOnEscape) {
    ASSERT_FALSE(stored());
    state->seek(1.5);
    frame();
    click("Cover");
    ASSERT_TRUE(state->cover.has_value());
    EXPECT_EQ(state->cover->cover.at, 1.5) << "a new cover starts at the playhead";
    EXPECT_EQ(state->cover->cover.style, "ps-white-outline");
    EXPECT_EQ(state->cover->cover.place, "bottom");
    EXPECT_EQ(app->a11y().find_label("Remove cover", Role::Button), nullptr) << "nothing to remove yet";
    ASSERT_TRUE(frames_until([&] { return state->cover && state->cover->texture.has_value(); }))
        << "the preview is drawn";

    // Escape after typing a title: nothing is written.
    click("Cover title", Role::TextField);
    window.type_text(drive, "Summer");
    frame();
    EXPECT_EQ(state->cover->cover.title, "Summer");
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->cover.has_value());
    EXPECT_FALSE(stored());

    // A title, the top, and Save: the cover is written, outside the undo history.
    const auto undo_steps = state->editing.history.undo_steps().size();
    click("Cover");
    click("Cover title", Role::TextField);
    window.type_text(drive, "Summer trip");
    frame();
    click("Top");
    click("Save cover");
    EXPECT_FALSE(state->cover.has_value());
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->title, "Summer trip");
    EXPECT_EQ(stored()->place, "top");
    EXPECT_EQ(stored()->at, 1.5);
    EXPECT_TRUE(last_step_is("Cover"));
    EXPECT_TRUE(state->save_pending());
    EXPECT_EQ(state->editing.history.undo_steps().size(), undo_steps) << "a cover is not an undo step";

    // It opens on the stored cover, and "Remove cover" takes it out.
    click("Cover");
    EXPECT_EQ(state->cover->cover.title, "Summer trip");
    click("Remove cover");
    EXPECT_FALSE(stored());
    EXPECT_TRUE(last_step_is("Cover removed"));
}

TEST_F(CoverWindow, AnOwnPictureIsImportedAndDroppedWhenSavedFromTheVideo) {
    const auto picture = data / "own.png";
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=0x3366ff:size=320x180", "-frames:v", "1",
                                          picture.string()}),
        1 << 16);
    ASSERT_TRUE(made && made->exit_code == 0);
    const auto not_a_picture = data / "notes.png";
    std::ofstream(not_a_picture) << "not a picture";

    click("Cover");
    // A file that is not a picture: one sentence, no image.
    app->set_dialogs(app::Dialogs::canned({not_a_picture}, std::nullopt));
    click("Own picture");
    frame();
    EXPECT_FALSE(state->cover->cover.image);

    app->set_dialogs(app::Dialogs::canned({picture}, std::nullopt));
    click("Choose a picture…");
    frame();
    ASSERT_TRUE(state->cover->cover.image.has_value()) << "the picture was imported into the project";
    EXPECT_TRUE(state->cover->cover.image->starts_with("media/"));
    EXPECT_TRUE(std::filesystem::exists(state->doc.folder / *state->cover->cover.image));
    EXPECT_TRUE(state->cover->own_picture);
    ASSERT_NE(app->a11y().find_label("Another picture…", Role::Button), nullptr);

    // Back to "From the video": saving drops the picture.
    click("From the video");
    click("Save cover");
    ASSERT_TRUE(stored());
    EXPECT_FALSE(stored()->image);
}
