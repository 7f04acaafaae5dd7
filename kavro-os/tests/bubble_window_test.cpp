// The camera bubble window on a real X server: opened above everything, cut to a circle, moved and sized by the
// pointer, and owned by this process (so a screen recording leaves it out with the program's other windows).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kavro_os/process.h"
#include "kavro_os/window.h"
#include "kavro_test/child.h"
#include "support/xvfb.h"

namespace bubble_window_test {
namespace {

using kavro_os::window::Bounds;
using Clock = std::chrono::steady_clock;

// Sets an environment variable for the life of the object.
class EnvFor {
  public:
    EnvFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;
    ~EnvFor() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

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

// The titles of this process's top-level windows (by the window manager's process property).
std::vector<std::string> own_titles(const std::string& display) {
    std::vector<std::string> titles;
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return titles;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pid_atom != 0 && XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data != nullptr) {
                const auto pid = *reinterpret_cast<unsigned long*>(data);
                XFree(data);
                char* name = nullptr;
                if (pid == static_cast<unsigned long>(::getpid()) && XFetchName(d, children[i], &name) != 0 &&
                    name != nullptr) {
                    titles.emplace_back(name);
                    XFree(name);
                }
            }
        }
        XFree(children);
    }
    XCloseDisplay(d);
    return titles;
}

// Shows the bubble every frame and runs the test's steps, one at a time, from the frames.
class BubbleApp final : public kavro_os::window::App {
  public:
    using Step = std::function<bool(kavro_os::window::Context&, const std::optional<Bounds>&)>;
    /// How far the steps went; outlives the application, which the window's loop ends with itself.
    struct Outcome {
        std::size_t step = 0;
        bool timed_out = false;
    };
    BubbleApp(std::vector<Step> steps, Outcome& outcome) : steps_(std::move(steps)), outcome_(outcome) {}

    void frame(kavro_os::window::Context& ctx) override {
        if (!texture_) {
            kavro_os::window::Image red{8, 8, {}};
            for (int i = 0; i < 64; ++i) red.rgba.insert(red.rgba.end(), {0xff, 0, 0, 0xff});
            texture_ = ctx.load_texture("kavro-camera-bubble", red);
        }
        kavro_os::window::BubbleWindow bubble;
        bubble.title = "Kavro camera";
        bubble.x = 100;
        bubble.y = 100;
        bubble.side = 200;
        bubble.texture = texture_.value_or(0);
        const auto at = ctx.bubble_window(bubble);
        ctx.repaint_after(std::chrono::milliseconds(16));
        if (Clock::now() > deadline_) {
            outcome_.timed_out = true;
            ctx.close();
            return;
        }
        auto& step = outcome_.step;
        if (step < steps_.size() && steps_[step](ctx, at)) ++step;
        if (step == steps_.size()) ctx.close();
    }
    void on_exit() override {}
    [[nodiscard]] kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
    std::vector<Step> steps_;
    Outcome& outcome_;
    std::optional<kavro_os::window::TextureId> texture_;
    Clock::time_point deadline_ = Clock::now() + std::chrono::seconds(40);
};

// Plays pointer input through xdotool on `display`.
std::optional<kavro_os::process::Child> pointer_does(const std::string& display, std::vector<std::string> args) {
    kavro_os::process::Command cmd;
    cmd.program = "/usr/bin/xdotool";
    cmd.args = std::move(args);
    cmd.env = kavro_os::process::parent_environment();
    cmd.env["DISPLAY"] = display;
    cmd.in = kavro_os::process::Stdio::Null;
    cmd.out = kavro_os::process::Stdio::Null;
    cmd.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(cmd);
    if (!child) return std::nullopt;
    return std::move(*child);
}

}  // namespace

// The real window runs in a child of this program: the desktop's libraries it loads (D-Bus, the GL driver) keep
// allocations for the process's life, which the leak check of a sanitizer build would count against this one.
TEST(BubbleWindowOnX, OpensRoundAboveTheDesktopAndFollowsTheUsersDragsAndSizing) {
    if (!kavro_test::in_child("KAVRO_BUBBLE_WINDOW_CHILD")) {
        kavro_test::run_in_child("KAVRO_BUBBLE_WINDOW_CHILD");
        return;
    }
    auto x = kavro_capture_testing::Xvfb::start(800, 600);
    ASSERT_TRUE(x.has_value()) << "Xvfb did not start";
    ASSERT_TRUE(x->paint(0x00ff00));
    const EnvFor driver("SDL_VIDEODRIVER", "x11");
    const EnvFor display("DISPLAY", x->display());

    std::optional<kavro_os::process::Child> pointer;
    std::optional<unsigned long> centre;
    std::optional<unsigned long> corner;
    std::optional<unsigned long> top;
    std::vector<std::string> titles;
    int shown_frames = 0;
    const auto pointer_done = [&] {
        if (!pointer) return true;
        auto ended = pointer->try_wait();
        return !ended || ended->has_value();
    };
    std::vector<BubbleApp::Step> steps = {
        // Opened where asked: after a few frames, read what the screen shows.
        [&](auto&, const std::optional<Bounds>& at) {
            if (at != Bounds{100, 100, 200, 200}) return false;
            if (++shown_frames < 10) return false;
            centre = pixel_at(x->display(), 200, 200);
            corner = pixel_at(x->display(), 103, 103);
            top = pixel_at(x->display(), 200, 103);
            titles = own_titles(x->display());
            return true;
        },
        // Dragged by its middle.
        [&](auto&, const std::optional<Bounds>&) {
            pointer = pointer_does(x->display(), {"mousemove", "200", "200",       "sleep", "0.2", "mousedown", "1",
                                                  "sleep",     "0.2", "mousemove", "230",   "250", "sleep",     "0.2",
                                                  "mousemove", "260", "240",       "sleep", "0.2", "mouseup",   "1"});
            return true;
        },
        [&](auto&, const std::optional<Bounds>& at) {
            return pointer_done() && at == Bounds{160, 140, 200, 200};
        },
        // Sized by its handle, on the circle towards the lower right: the larger of the two moves counts.
        [&](auto&, const std::optional<Bounds>&) {
            pointer = pointer_does(x->display(), {"mousemove", "330", "310",       "sleep", "0.2", "mousedown", "1",
                                                  "sleep",     "0.2", "mousemove", "345",   "335", "sleep",     "0.2",
                                                  "mousemove", "350", "360",       "sleep", "0.2", "mouseup",   "1"});
            return true;
        },
        [&](auto&, const std::optional<Bounds>& at) {
            return pointer_done() && at == Bounds{160, 140, 250, 250};
        },
    };
    BubbleApp::Outcome outcome;
    const auto ran = kavro_os::window::run(
        {"Kavro", "Kavro", "kavro", 300, 200, 100, 100, false, {}},
        [&](kavro_os::window::Context&) { return std::make_unique<BubbleApp>(std::move(steps), outcome); });
    ASSERT_TRUE(ran.has_value()) << ran.error().message;
    EXPECT_EQ(centre, std::optional<unsigned long>(0xff0000)) << "the picture fills the bubble";
    EXPECT_EQ(top, std::optional<unsigned long>(0xff0000)) << "the circle reaches the top edge";
    EXPECT_EQ(corner, std::optional<unsigned long>(0x00ff00)) << "the corner is cut away: the desktop shows";
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Kavro camera"), titles.end())
        << "the bubble is one of this program's windows, which a screen recording leaves out";
    EXPECT_FALSE(outcome.timed_out) << "stopped at step " << outcome.step;
}

}  // namespace bubble_window_test
