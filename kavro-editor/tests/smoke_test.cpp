// Renders a real frame under the SDL offscreen driver and checks the picture is not blank.
#include <gtest/gtest.h>

#include <filesystem>

#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"
#include "support/shots.h"

using namespace kavro_editor;

namespace {

// Draws the same small scene each frame and hands the frame to the camera, which fills the image
// the test passed in. That image belongs to the test, so it can still be read after the window has
// closed.
class SmokeApp final : public kavro_os::window::App {
  public:
    SmokeApp(kavro_os::window::Context& ctx, kavro_os::window::Image& shot) : gui_(ctx), camera_(shot) {}

    void frame(kavro_os::window::Context& ctx) override {
        gui_.begin_frame(ctx);
        // Fonts and theme are installed once, inside the first frame and before anything is drawn
        // with them.
        if (frames_ == 0) {
            fonts::install(gui_);
            theme::apply(palette_);
        }
        const ui::Ui ui = ui::begin_root(gui_);
        // Drawn first, because later shapes cover earlier ones.
        ui::fill_rect(ui, ui::content_rect(), palette_.bg);
        icons::logo(ui, {20, 16, 52, 48}, 32);
        widgets::heading(ui, widgets::LEFT_TOP, "Good evening", 700, palette_.text, 80, 100, 28, 0);
        widgets::button(ui, palette_, {80, 160, 240, 200}, "New project", "plus", widgets::ButtonKind::Primary, false,
                        true);
        widgets::chip(ui, palette_, {260, 160, 400, 200}, std::string_view("9:16"), "Vertical", std::nullopt, true);
        ui::end_root();
        ++frames_;
        // Comes after end_root, so the scene is complete when the camera takes it.
        camera_.after_frame(ctx);
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0.05f, 0.05f, 0.05f, 1}; }

  private:
    ui::Gui gui_;
    shots::Camera camera_;
    theme::Palette palette_ = theme::Palette::of(true);
    int frames_ = 0;
};

}  // namespace

TEST(Smoke, OffscreenFrameToPngIsNotBlank) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The drivers are set before this point because SDL reads them when it starts.
    const kavro_os::window::Options options = shots::shot_window(640, 360, 320, 200);
    kavro_os::window::Image shot;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<SmokeApp>(ctx, shot));
    });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_GT(shot.width, 0);
    // Four bytes per pixel: a 640 by 360 picture would need 921600.
    ASSERT_EQ(shot.rgba.size(), static_cast<std::size_t>(shot.width * shot.height * 4));

    const kavro_os::folders::TempFolder dir_folder("kavro-smoke");
    const std::filesystem::path& dir = dir_folder.path();
    auto colours = shots::colours_through_png(shot, dir / "smoke.png");
    ASSERT_FALSE(colours.empty());
    // A colour that is not in the picture gives 0 here and fails the check below. The button
    // covers 160 by 40 units, 6400 pixels at one pixel per unit, so 1000 leaves room for its label
    // and corners.
    const std::size_t accent = colours[0xC9441C];
    EXPECT_GT(colours.size(), 20u) << "text, icons and controls give many shades";
    EXPECT_GT(accent, 1000u) << "the primary button's fill is there";
}
