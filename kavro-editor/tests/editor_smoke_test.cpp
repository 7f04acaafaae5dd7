// Renders the editor screen of a fixture project in a real window under the SDL offscreen driver and keeps it
// as a PNG.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "support/shots.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

class EditorShot final : public kavro_os::window::App {
  public:
    EditorShot(kavro_os::window::Context& ctx, const fs::path& data, kavro_os::window::Image& shot, bool& editor_seen)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline),
          camera_(shot),
          editor_seen_(editor_seen) {
        app_.open("trip-1");
    }

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        editor_seen_ = editor_seen_ || app_.editor() != nullptr;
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
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-editor-smoke");
    editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
    kavro_os::window::Options options;
    options.title = "Kavro";
    options.width = 1280;
    options.height = 800;
    options.min_width = 640;
    options.min_height = 400;
    kavro_os::window::Image shot;
    bool editor_seen = false;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<EditorShot>(ctx, data, shot, editor_seen));
    });
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_TRUE(editor_seen);
    ASSERT_GT(shot.width, 0);

    auto colours = shots::colours_through_png(shot, data / "editor.png");
    ASSERT_FALSE(colours.empty());
    const auto area = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    EXPECT_GT(colours[0x141414], area / 50) << "the editor's night background shows between the panels";
    EXPECT_GT(colours[0x262626], area / 3) << "the panels' cards fill most of the screen";
    EXPECT_GT(colours.size(), 10u) << "title, icons and rail labels add shades";
    fs::remove_all(data);
}
