// The brand kit page of the editor's "Yours" view as a user meets it: a colour added from the field, a picture
// uploaded into a part of the kit and used on the main track, renamed and deleted after its confirmation; and the
// rules under it (colour names, refusal sentences, readable copies).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/brand_card.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
namespace kit = kavro_core::brand_kit;
namespace yours = kavro_editor::editor::yours;

namespace {

class YoursKit : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-yours");
        // The readable copies a use makes go to the system's temporary folder: here, this test's own.
        if (const char* tmp = std::getenv("TMPDIR")) saved_tmpdir = tmp;
        fs::create_directories(data / "tmp");
        ::setenv("TMPDIR", (data / "tmp").c_str(), 1);
        editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
        picture = support::ffmpeg(data, "logo.png", {"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1"});
        start_on_store(data);
        app->open("trip-1");
        step();
        step();
        state = app->editor();
        ASSERT_NE(state, nullptr);
        state->media_view = 4;
        step();
    }
    void TearDown() override {
        app.reset();
        if (saved_tmpdir) {
            ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::remove_all(data);
    }
    std::optional<std::string> saved_tmpdir;
    kit::BrandKit the_kit() const { return editor::yours::kit_of(data / "data"); }
    /// Clicks the button of this label inside the editor's left panel (the timeline has buttons of the same name).
    void click_in_panel(std::string_view label) {
        ASSERT_TRUE(app->left_panel_rect);
        const ui::Rect panel = *app->left_panel_rect;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == Role::Button &&
                panel.contains(n.bounds.center_x(), n.bounds.center_y())) {
                window.click(*this, n.bounds.center_x(), n.bounds.center_y());
                step();
                return;
            }
        }
        FAIL() << "no " << label << " in the panel";
    }

    fs::path data;
    fs::path picture;
    editor::EditorState* state = nullptr;
};

}  // namespace

TEST_F(YoursKit, AColourIsAddedRenamedAndDeleted) {
    EXPECT_NE(node("Nothing here yet"), nullptr);
    click("Add colour", Role::Button);
    step();
    EXPECT_TRUE(toasted("Colour 1 added to the brand kit")) << ::testing::PrintToString(toast_texts());
    EXPECT_NE(node("#E9552B"), nullptr);
    ASSERT_EQ(kit::list(the_kit()).colours.size(), 1u);

    click("More for Colour 1", Role::Button);
    click_in_panel("Rename");
    step();
    window.type_text(*this, "Brand red");
    step();
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    step();
    EXPECT_EQ(kit::list(the_kit()).colours.at(0).name, "Brand red") << "the typed name replaces the old one";

    click("More for Brand red", Role::Button);
    click_in_panel("Delete");
    step();
    EXPECT_TRUE(kit::list(the_kit()).colours.empty());
}

TEST_F(YoursKit, TheColourToAddComesFromTheColourBox) {
    click("Colour to add", Role::Button);
    step();
    click("Use #3D7BFF", Role::Button);
    step();
    window.press_combo(*this, "Escape");
    step();
    EXPECT_EQ(state->yours_ui.colour_draft, "#3d7bff");
    click("Add colour", Role::Button);
    step();
    const auto colours = kit::list(the_kit()).colours;
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].hex, "#3d7bff");
    ASSERT_TRUE(kavro_editor::editor::text::colour::brand_colours());
    EXPECT_EQ(kavro_editor::editor::text::colour::brand_colours()->size(), 1u) << "the popups see the new colour";
}

TEST_F(YoursKit, APictureIsUploadedUsedAndDeletedAfterItsQuestion) {
    app->set_dialogs(Dialogs::canned({picture, data / "missing.png"}, std::nullopt));
    click("Upload Logos and pictures", Role::Button);
    step();
    EXPECT_TRUE(toasted("1 file added to the brand kit \u00B7 missing.png can\u2019t be used here"))
        << ::testing::PrintToString(toast_texts());
    const auto files = kit::list(the_kit()).files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].kind, kit::BrandKind::Picture);

    click("Logos", Role::RadioButton);  // the logos alone, so that the tile's menu shows in the panel
    const std::size_t cuts = state->doc.project.items.size();
    click("Use logo.png", Role::Button);
    step();
    EXPECT_EQ(state->doc.project.items.size(), cuts + 1) << "the picture joins the end of the main track";
    EXPECT_TRUE(fs::exists(kit::path_of(the_kit(), files[0]))) << "the kit keeps its own file";

    click("More for logo.png", Role::Button);
    EXPECT_NE(node("Add at the start", Role::Button), nullptr) << "an own-footage project offers the main track";
    click_in_panel("Delete");
    EXPECT_NE(node("Delete \u201Clogo.png\u201D from the brand kit? It stays in projects that use it."), nullptr);
    EXPECT_EQ(kit::list(the_kit()).files.size(), 1u) << "nothing is deleted before the answer";
    click_in_panel("Delete");
    step();
    EXPECT_TRUE(kit::list(the_kit()).files.empty());
}

TEST(YoursRules, RefusalsColourNamesAndCopies) {
    const kavro_os::folders::TempFolder dir_folder("kavro-yours-rules");
    const std::filesystem::path& dir = dir_folder.path();
    const kit::BrandKit k{dir / "brand", true};
    const fs::path text = dir / "notes.txt";
    std::ofstream(text) << "plain words";
    const auto [added, said] = yours::add_files(k, kit::BrandKind::Picture, {text});
    EXPECT_EQ(added, 0u);
    EXPECT_EQ(said, (std::vector<std::string>{"notes.txt can\u2019t be used here"}));
    EXPECT_EQ(yours::upload_words(0, {}), "");
    EXPECT_EQ(yours::upload_words(3, {"a"}), "3 files added to the brand kit \u00B7 a");

    ASSERT_TRUE(kit::set_colour(k, std::nullopt, "Colour 2", "#000000"));
    const auto first = yours::add_colour(k, "  #FFAA00 ");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Colour 3") << "the count + 1 is taken, so the next free number follows";
    EXPECT_EQ(first->hex, "#ffaa00");
    EXPECT_EQ(yours::add_colour(k, "orange").error().message, "Not a colour.");

    const auto png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\1');
    kit::BrandAdd request;
    request.kind = kit::BrandKind::Picture;
    request.name = "a/b:c";
    request.bytes = std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    const auto kept = kit::add(k, request);
    ASSERT_TRUE(kept);
    const auto copy = yours::named_copy(k, *kept);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "a-b-c.png");
    EXPECT_EQ(fs::file_size(*copy), png.size());
    fs::remove_all(copy->parent_path());
}
