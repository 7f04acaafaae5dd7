#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "kavro_os/headless.h"

namespace kavro_os::window {
namespace {

using namespace std::chrono_literals;

// An application whose frames may ask for the next one.
class Asking final : public App {
  public:
    std::optional<std::chrono::milliseconds> next;
    void frame(Context& ctx) override {
        if (next) {
            ctx.repaint_after(*next);
        }
    }
    void on_exit() override {}
    [[nodiscard]] ClearColor clear_color() const override { return {}; }
};

TEST(HeadlessWake, AWakeFromAnyThreadEndsTheWaitOnceAndNothingElseDoes) {
    Headless window(200, 100);
    Asking app;
    window.frame(app);
    EXPECT_FALSE(window.wait_for_frame(20ms)) << "nothing woke the loop";

    // Woken from another thread while waiting, or before the wait began: the wake waits for it as an event would.
    const auto wake = window.waker();
    std::jthread poster([wake] { wake(); });
    EXPECT_TRUE(window.wait_for_frame(60s));
    poster.join();
    EXPECT_FALSE(window.wait_for_frame(20ms)) << "a wake is taken by one wait";

    wake();
    wake();
    EXPECT_TRUE(window.wait_for_frame(60s));
    EXPECT_FALSE(window.wait_for_frame(20ms)) << "wakes before a wait count once";

    // A worker may still hold its waker when the window goes: calling it then touches nothing of the window.
    std::function<void()> late;
    {
        Headless gone(200, 100);
        late = gone.waker();
    }
    late();
}

TEST(HeadlessWake, AFrameAskedForOrPointerInputWaitingIsDueWithoutAWake) {
    Headless window(200, 100);
    Asking app;
    app.next = 0ms;
    window.frame(app);
    EXPECT_TRUE(window.wait_for_frame(60s)) << "the frame asked for the next one at once";
    app.next.reset();
    window.frame(app);
    EXPECT_FALSE(window.wait_for_frame(20ms));

    // A press and its release before one frame: the release waits for the frame after.
    window.move_pointer(10, 10);
    window.frame(app);
    window.set_button(0, true);
    window.set_button(0, false);
    window.frame(app);
    ASSERT_TRUE(window.pointer_pending());
    EXPECT_TRUE(window.wait_for_frame(60s));
}

}  // namespace
}  // namespace kavro_os::window
