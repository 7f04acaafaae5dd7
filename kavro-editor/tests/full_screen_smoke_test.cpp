// Full screen asked for in a real window whose request the window system does not grant (SDL's offscreen driver
// keeps its surface, as X11 without a window manager keeps the window): the screens stay laid out by the window's
// own size, the Guide's topics open where they are clicked, and the Window menu offers to enter full screen.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "kavro_editor/app/app.h"
#include "kavro_os/temp_folder.h"
#include "support/shots.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

struct Seen {
    ImVec2 display;
    std::optional<std::string> lead;  ///< the lead text of the topic shown after the click, when found
    kavro_os::window::Image shot;
    bool clicked = false;
    std::optional<std::string> full_screen_row;  ///< the Window menu's full-screen row, when the menu opened
};

class RefusedFullScreen final : public kavro_os::window::App {
  public:
    RefusedFullScreen(kavro_os::window::Context& ctx, const fs::path& data, Seen& seen)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline), seen_(seen) {
        // As on a desktop without a menu bar of its own: the window shows the menus.
        app_.show_menu_bar();
    }

    void frame(kavro_os::window::Context& ctx) override {
        ++frames_;
        ctx.repaint_after(std::chrono::milliseconds(0));
        if (frames_ == 2) (void)app_.run_command("fullScreen");
        if (frames_ == 4) (void)app_.run_command("guide");
        app_.ui(ctx);
        seen_.display = ImGui::GetIO().DisplaySize;
        if (frames_ == 8) seen_.clicked = click(ctx, "Captions");
        if (frames_ == 12) {
            const std::string lead = "Words on screen from what is said \u2014 free, on this computer.";
            if (app_.a11y().find_label(lead, ui::a11y::Role::Label) != nullptr) seen_.lead = lead;
            ctx.request_screenshot([this](kavro_os::window::Image image) { seen_.shot = std::move(image); });
        }
        if (frames_ == 14) click(ctx, "Window");
        if (frames_ > 14 && !seen_.full_screen_row) {
            for (const std::string_view row : {"Enter Full Screen", "Leave Full Screen"}) {
                if (app_.a11y().find_label(row) != nullptr) seen_.full_screen_row = std::string(row);
            }
        }
        if (frames_ == 20) ctx.close();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
    // A click on the middle of the button labelled `label`, given to the next frame; false when there is none.
    bool click(kavro_os::window::Context& ctx, std::string_view label) {
        const auto* button = app_.a11y().find_label(label, ui::a11y::Role::Button);
        if (button == nullptr) return false;
        const float x = button->bounds.center_x();
        const float y = button->bounds.center_y();
        const kavro_os::window::InputEvent presses[] = {{kavro_os::window::InputEvent::Kind::Press, x, y, 0, {}},
                                                        {kavro_os::window::InputEvent::Kind::Release, x, y, 0, {}}};
        ctx.inject(presses, {});
        return true;
    }

    app::KavroApp app_;
    Seen& seen_;
    int frames_ = 0;
};

}  // namespace

TEST(FullScreenSmoke, ARefusedRequestKeepsTheScreensOnTheWindowsOwnSize) {
    const kavro_os::folders::TempFolder data("kavro-full-screen-smoke");
    const kavro_os::window::Options options = shots::shot_window();
    Seen seen;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<RefusedFullScreen>(ctx, data.path(), seen));
    });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(seen.display.x, static_cast<float>(options.width));
    EXPECT_EQ(seen.display.y, static_cast<float>(options.height));
    EXPECT_EQ(seen.shot.width, options.width);
    EXPECT_EQ(seen.shot.height, options.height);
    EXPECT_TRUE(seen.clicked) << "the Guide lists its topics";
    EXPECT_TRUE(seen.lead) << "the topic clicked is the one shown";
    EXPECT_EQ(seen.full_screen_row, std::optional<std::string>("Enter Full Screen"))
        << "the window is not full screen, whatever was asked";
}
