// A full-screen request the window system does not grant (the offscreen driver keeps its surface, as X11 without a
// window manager keeps the window): the frames go on being laid out by the window's own size.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "kavro_os/window.h"
#include "kavro_test/child.h"

namespace kavro_os::window {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 400;
constexpr int ROWS = 10;
constexpr float ROW = 40;

// Rows of distinct colours down the window, each a button; full screen is asked for in the first frame, then a
// click goes to one row's centre and the frame after it is photographed.
struct Seen {
    ImVec2 display;
    std::optional<int> clicked;
    Image shot;
};

class Rows final : public App {
  public:
    explicit Rows(Seen& seen) : seen_(seen) {}
    static constexpr int CLICKED_ROW = 6;

    static ImU32 colour(int row) { return IM_COL32(20 * row, 255 - 20 * row, 60 + 10 * row, 255); }

    void frame(Context& ctx) override {
        ++frames_;
        ctx.repaint_after(std::chrono::milliseconds(0));
        if (frames_ == 1) ctx.set_full_screen(true);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        seen_.display = display;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(display);
        ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        for (int r = 0; r < ROWS; ++r) {
            const ImVec2 lo(0, static_cast<float>(r) * ROW);
            const ImVec2 hi(display.x, lo.y + ROW);
            ImGui::GetBackgroundDrawList()->AddRectFilled(lo, hi, colour(r));
            ImGui::SetCursorScreenPos(lo);
            ImGui::PushID(r);
            if (ImGui::InvisibleButton("row", ImVec2(display.x, ROW))) seen_.clicked = r;
            ImGui::PopID();
        }
        ImGui::End();
        if (frames_ == 4) {
            const float y = (static_cast<float>(CLICKED_ROW) + 0.5f) * ROW;
            const InputEvent events[] = {{InputEvent::Kind::Press, 100, y, 0, {}},
                                         {InputEvent::Kind::Release, 100, y, 0, {}}};
            ctx.inject(events, {});
        }
        if (frames_ == 8) ctx.request_screenshot([this](Image image) { seen_.shot = std::move(image); });
        if (frames_ == 10) ctx.close();
    }
    void on_exit() override {}
    ClearColor clear_color() const override { return {}; }

  private:
    Seen& seen_;
    int frames_ = 0;
};

// The window runs in a child of this program, as the other window tests do: the GL driver's allocations live as
// long as the process, which a sanitizer build's leak check would count.
TEST(FullScreenWindow, ARefusedRequestKeepsTheLayoutOnTheWindowsOwnSize) {
    if (!kavro_test::in_child("KAVRO_FULL_SCREEN_CHILD")) {
        kavro_test::run_in_child("KAVRO_FULL_SCREEN_CHILD");
        return;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Options options;
    options.title = "Rows";
    options.width = WIDTH;
    options.height = HEIGHT;
    options.min_width = 320;
    options.min_height = 200;
    Seen seen;
    const Seen* rows = &seen;
    const auto result = run(options, [&](Context&) { return std::unique_ptr<App>(std::make_unique<Rows>(seen)); });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(rows->display.x, WIDTH);
    EXPECT_EQ(rows->display.y, HEIGHT);
    EXPECT_EQ(rows->clicked, Rows::CLICKED_ROW);
    ASSERT_EQ(rows->shot.width, WIDTH);
    ASSERT_EQ(rows->shot.height, HEIGHT);
    // What shows under the click is the row that took it.
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 4;
        return IM_COL32(rows->shot.rgba[i], rows->shot.rgba[i + 1], rows->shot.rgba[i + 2], 255);
    };
    for (const int r : {0, Rows::CLICKED_ROW, ROWS - 1}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(at(100, static_cast<int>((static_cast<float>(r) + 0.5f) * ROW)), Rows::colour(r));
    }
}

}  // namespace
}  // namespace kavro_os::window
