// Full screen asked for in a real window whose request the window system does not grant (SDL's offscreen driver
// keeps its surface, as X11 without a window manager keeps the window): the screens stay laid out by the window's
// own size and the Guide's topics open where they are clicked.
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
};

class RefusedFullScreen final : public kavro_os::window::App {
  public:
    RefusedFullScreen(kavro_os::window::Context& ctx, const fs::path& data, Seen& seen)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline), seen_(seen) {}

    void frame(kavro_os::window::Context& ctx) override {
        ++frames_;
        ctx.repaint_after(std::chrono::milliseconds(0));
        if (frames_ == 2) (void)app_.run_command("fullScreen");
        if (frames_ == 4) (void)app_.run_command("guide");
        app_.ui(ctx);
        seen_.display = ImGui::GetIO().DisplaySize;
        if (frames_ == 8) {
            if (const auto* topic = app_.a11y().find_label("Captions", ui::a11y::Role::Button)) {
                const kavro_os::window::InputEvent click[] = {{kavro_os::window::InputEvent::Kind::Press,
                                                               topic->bounds.center_x(),
                                                               topic->bounds.center_y(),
                                                               0,
                                                               {}},
                                                              {kavro_os::window::InputEvent::Kind::Release,
                                                               topic->bounds.center_x(),
                                                               topic->bounds.center_y(),
                                                               0,
                                                               {}}};
                ctx.inject(click, {});
                seen_.clicked = true;
            }
        }
        if (frames_ == 12) {
            const std::string lead = "Words on screen from what is said \u2014 free, on this computer.";
            if (app_.a11y().find_label(lead, ui::a11y::Role::Label) != nullptr) seen_.lead = lead;
            ctx.request_screenshot([this](kavro_os::window::Image image) { seen_.shot = std::move(image); });
        }
        if (frames_ == 14) ctx.close();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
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
}
