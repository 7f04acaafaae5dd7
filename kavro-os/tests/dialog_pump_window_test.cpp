// A file dialog open over the real window on an X server: the window keeps its picture while the dialog's program
// runs, and the answer comes back to the frame that asked.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kavro_os/dialogs.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_os/window.h"
#include "kavro_os/window_pump.h"
#include "kavro_test/child.h"
#include "support/xvfb.h"

namespace dialog_pump_window_test {
namespace {

namespace fs = std::filesystem;

// The colour (0xRRGGBB) of root pixel (x, y); none when the display can't be read.
std::optional<unsigned long> pixel_at(const std::string& display, int x, int y) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return std::nullopt;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    std::optional<unsigned long> got;
    if (image != nullptr) {
        got = XGetPixel(image, 0, 0) & 0xffffffUL;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return got;
}

// Draws red frames with a blue square at the top left; the fifth asks a file dialog and closes the window with the
// answer.
class AskingApp final : public kavro_os::window::App {
  public:
    struct Outcome {
        int frames = 0;
        std::optional<kavro_os::window::Placement> at;
        std::vector<fs::path> answer;
        int frames_after = 0;
    };
    explicit AskingApp(Outcome& outcome) : outcome_(outcome) {}
    void frame(kavro_os::window::Context& ctx) override {
        ++outcome_.frames;
        ctx.repaint_after(std::chrono::milliseconds(16));
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(100, 100), IM_COL32(0, 0, 255, 255));
        if (!outcome_.answer.empty()) {
            if (++outcome_.frames_after == 2) ctx.close();
            return;
        }
        if (outcome_.frames == 5) {
            outcome_.at = ctx.placement();
            outcome_.answer = kavro_os::dialogs::system()->ask({kavro_os::dialogs::Kind::Open, "Choose", {}, {}});
            if (outcome_.answer.empty()) ctx.close();
        }
    }
    void on_exit() override {}
    [[nodiscard]] kavro_os::window::ClearColor clear_color() const override { return {1, 0, 0, 1}; }

  private:
    Outcome& outcome_;
};

}  // namespace

// The real window runs in a child of this program, as the bubble's test does: the GL driver's allocations live as
// long as the process, which a sanitizer build's leak check would count.
TEST(DialogPumpOnX, TheWindowKeepsItsPictureWhileTheDialogIsOpen) {
    if (!kavro_test::in_child("KAVRO_DIALOG_PUMP_CHILD")) {
        kavro_test::run_in_child("KAVRO_DIALOG_PUMP_CHILD");
        return;
    }
    auto x = kavro_capture_testing::Xvfb::start(640, 480);
    ASSERT_TRUE(x.has_value()) << "Xvfb did not start";
    ASSERT_TRUE(x->paint(0x00ff00));
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("DISPLAY", x->display().c_str(), 1);
    // A stand-in dialog that answers once the file `go` appears.
    const kavro_os::folders::TempFolder dir("kavro-dialog-pump-x");
    {
        std::ofstream tool(dir / "zenity");
        tool << "#!/bin/sh\nwhile [ ! -e '" << (dir / "go").string() << "' ]; do sleep 0.02; done\necho /picked.png\n";
    }
    ::chmod((dir / "zenity").c_str(), 0700);
    ::setenv("PATH", (dir.path().string() + ":" + std::getenv("PATH")).c_str(), 1);

    AskingApp::Outcome outcome;
    int held = 0;
    std::optional<unsigned long> inside;
    std::optional<unsigned long> square;
    const std::size_t pictures_before = kavro_os::window::held_pictures();
    const auto ran = kavro_os::window::run(
        {"Kavro", "Kavro", "kavro", 300, 200, 100, 100, false, {}}, [&](kavro_os::window::Context& ctx) {
            auto pump = kavro_os::window::dialog_pump(ctx);
            kavro_os::dialogs::set_pump(
                {[&, frame = pump.frame] {
                     frame();
                     if (++held == 1) {
                         if (outcome.at) {
                             inside = pixel_at(x->display(), outcome.at->x + 150, outcome.at->y + 100);
                             square = pixel_at(x->display(), outcome.at->x + 50, outcome.at->y + 50);
                         }
                         std::ofstream(dir / "go") << "";
                     }
                 },
                 pump.wake});
            return std::make_unique<AskingApp>(outcome);
        });
    ASSERT_TRUE(ran.has_value()) << ran.error().message;
    EXPECT_GE(held, 1);
    ASSERT_TRUE(outcome.at.has_value());
    EXPECT_EQ(inside, std::optional<unsigned long>(0xff0000)) << "the last frame's picture stays in the window";
    EXPECT_EQ(square, std::optional<unsigned long>(0x0000ff)) << "with what was drawn on it";
    EXPECT_EQ(kavro_os::window::held_pictures() - pictures_before, 1u)
        << "one picture for the dialog, none for the " << outcome.frames << " frames without one";
    EXPECT_EQ(outcome.answer, (std::vector<fs::path>{"/picked.png"}));
    EXPECT_EQ(outcome.frames_after, 2) << "frames go on after the dialog";
}

}  // namespace dialog_pump_window_test
