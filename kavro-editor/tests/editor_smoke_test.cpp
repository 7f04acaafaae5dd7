// Renders the editor screen of a fixture project in a real window under the SDL offscreen driver and keeps it
// as a PNG.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <map>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

class EditorShot final : public kavro_os::window::App {
public:
    EditorShot(kavro_os::window::Context& ctx, const fs::path& data, kavro_os::window::Image& shot, bool& editor_seen)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline), shot_(shot),
          editor_seen_(editor_seen) {
        app_.open("trip-1");
    }

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        editor_seen_ = editor_seen_ || app_.editor() != nullptr;
        ++frames_;
        if (frames_ == 3) {
            ctx.request_screenshot([this](kavro_os::window::Image image) { shot_ = std::move(image); });
        }
        if (frames_ == 4) {
            ctx.close();
        }
        ctx.repaint_after(std::chrono::milliseconds(0));
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

private:
    app::KavroApp app_;
    kavro_os::window::Image& shot_;
    bool& editor_seen_;
    int frames_ = 0;
};

} // namespace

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

    const auto png = data / "editor.png";
    ASSERT_NE(stbi_write_png(png.c_str(), shot.width, shot.height, 4, shot.rgba.data(), shot.width * 4), 0);
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    std::map<std::uint32_t, std::size_t> colours;
    for (int i = 0; i < w * h; ++i) {
        const stbi_uc* p = pixels + static_cast<std::ptrdiff_t>(i) * 4;
        ++colours[static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]];
    }
    stbi_image_free(pixels);
    const auto area = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    EXPECT_GT(colours[0x141414], area / 50) << "the editor's night background shows between the panels";
    EXPECT_GT(colours[0x262626], area / 3) << "the panels' cards fill most of the screen";
    EXPECT_GT(colours.size(), 10u) << "title, icons and rail labels add shades";
    fs::remove_all(data);
}
