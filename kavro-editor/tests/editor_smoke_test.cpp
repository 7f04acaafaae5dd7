// Renders the editor screen of a fixture project in a real window under the SDL offscreen driver and keeps it
// as a PNG.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "support/shots.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

// Wraps the whole application so that a camera can look at its frames. The window run takes
// ownership of this object, so the picture and the "editor seen" flag go out through references to
// the test's own variables, which have to outlive the run.
class EditorShot final : public kavro_os::window::App {
  public:
    /// Opens the fixture project, or, given `picked`, makes a project from those files as "choose files" does.
    EditorShot(kavro_os::window::Context& ctx, const fs::path& data, kavro_os::window::Image& shot, bool& editor_seen,
               std::vector<fs::path> picked = {})
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline),
          camera_(shot),
          editor_seen_(editor_seen) {
        // No picked files means the fixture project, which the test must already have written
        // under the projects folder given to the app.
        if (picked.empty()) {
            app_.open("trip-1");
        } else {
            app_.create_with_files(std::move(picked));
        }
    }
    // Gives 0 while no editor is open, so it can be asked after any frame.
    [[nodiscard]] std::size_t cuts() const { return app_.editor() ? app_.editor()->doc.project.items.size() : 0; }

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        // Latches: once an editor has been there the flag stays true, even if a later frame has
        // none.
        editor_seen_ = editor_seen_ || app_.editor() != nullptr;
        // Comes after the app has drawn, so the camera deals with a finished frame.
        camera_.after_frame(ctx);
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
    app::KavroApp app_;
    shots::Camera camera_;
    bool& editor_seen_;
};

}  // namespace

TEST(EditorSmoke, EditorScreenOfAFixtureProjectToPng) {
    const kavro_os::folders::TempFolder data_folder("kavro-editor-smoke");
    const std::filesystem::path& data = data_folder.path();
    // Has to happen before the run, because the app opens "trip-1" as soon as it is constructed.
    editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
    const kavro_os::window::Options options = shots::shot_window();
    kavro_os::window::Image shot;
    bool editor_seen = false;
    // Capturing by reference is fine here, as the run ends before these locals do. The explicit
    // unique_ptr<App> gives the lambda the base type as its return type.
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<EditorShot>(ctx, data, shot, editor_seen));
    });
    // These checks are fatal because the colour counts below mean nothing without a picture of the
    // editor.
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(editor_seen);
    ASSERT_GT(shot.width, 0);

    auto colours = shots::colours_through_png(shot, data / "editor.png");
    ASSERT_FALSE(colours.empty());
    // Each side is widened before the multiplication, so the product is not computed in int.
    const auto area = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    // Counts pixels of one exact colour against a share of the picture: at 1000 × 500 the area is
    // 500000, so more than 10000 background pixels are needed here and more than 166666 card
    // pixels below.
    EXPECT_GT(colours[0x141414], area / 50) << "the editor's night background shows between the panels";
    EXPECT_GT(colours[0x262626], area / 3) << "the panels' cards fill most of the screen";
    EXPECT_GT(colours.size(), 10u) << "title, icons and rail labels add shades";
}

TEST(EditorSmoke, EditorScreenAfterAnImportToPng) {
    const kavro_os::folders::TempFolder data_folder("kavro-editor-import-smoke");
    const std::filesystem::path& data = data_folder.path();
    // A 64 × 36 orange picture, written here so the test needs no media tool.
    std::vector<std::uint8_t> orange(64 * 36 * 3);
    // Three bytes per pixel, red, green and blue; the buffer holds 64 · 36 · 3 = 6912 bytes.
    for (std::size_t i = 0; i < orange.size(); i += 3) {
        orange[i] = 240;
        orange[i + 1] = 120;
        orange[i + 2] = 20;
    }
    const fs::path picture = data / "orange.png";
    // The last argument is the length of a row in bytes, 64 · 3 = 192, and a return of 0 means the
    // file was not written.
    ASSERT_NE(stbi_write_png(picture.c_str(), 64, 36, 3, orange.data(), 64 * 3), 0);

    const kavro_os::window::Options options = shots::shot_window();
    kavro_os::window::Image shot;
    bool editor_seen = false;
    std::size_t cuts = 0;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        auto app = std::make_unique<EditorShot>(ctx, data, shot, editor_seen, std::vector<fs::path>{picture});
        // Reads the number of cuts after each frame, since the app is out of the test's reach once
        // the run owns it. It keeps the maximum, so a frame without an editor, which counts as 0,
        // cannot wipe out an earlier result.
        struct Counting final : kavro_os::window::App {
            std::unique_ptr<EditorShot> inner;
            std::size_t* cuts;
            void frame(kavro_os::window::Context& c) override {
                inner->frame(c);
                *cuts = std::max(*cuts, inner->cuts());
            }
            void on_exit() override {}
            kavro_os::window::ClearColor clear_color() const override { return inner->clear_color(); }
        };
        // Both members must be set before the first frame, which dereferences them without a
        // check.
        auto counting = std::make_unique<Counting>();
        counting->inner = std::move(app);
        counting->cuts = &cuts;
        return std::unique_ptr<kavro_os::window::App>(std::move(counting));
    });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(editor_seen) << "the new project opened in the editor";
    // The highest count over all frames is exactly 1, so the picture was neither left out nor
    // added twice.
    EXPECT_EQ(cuts, 1u) << "the picture is on its main track";
    ASSERT_GT(shot.width, 0);

    auto colours = shots::colours_through_png(shot, data / "editor-after-import.png");
    ASSERT_FALSE(colours.empty());
    const auto area = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    EXPECT_GT(colours[0x141414], area / 50) << "the editor's night background shows between the panels";
    EXPECT_GT(colours[0x262626], area / 3) << "the top bar, rail and panel frames are drawn as cards";
}
