#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kavro_capture_testing {

std::optional<Xvfb> Xvfb::start(std::uint32_t width, std::uint32_t height) {
    // A display number from our process id, moved on past numbers that are taken.
    for (int n = 300 + getpid() % 500, tries = 0; tries < 50; ++n, ++tries) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
            continue;
        }
        kavro_os::process::Command cmd;
        cmd.program = "/usr/bin/Xvfb";
        cmd.args = {":" + std::to_string(n),
                    "-screen",
                    "0",
                    std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-nolisten",
                    "tcp",
                    "-noreset",
                    "-displayfd",
                    "1"};
        cmd.env = kavro_os::process::parent_environment();
        cmd.in = kavro_os::process::Stdio::Null;
        cmd.err = kavro_os::process::Stdio::Null;
        auto child = kavro_os::process::Child::start(cmd);
        if (!child) return std::nullopt;
        // Xvfb writes its display number once it accepts clients, or exits when the number is taken.
        std::string said;
        pollfd p{child->out_fd(), POLLIN, 0};
        while (said.find('\n') == std::string::npos && poll(&p, 1, 60'000) > 0) {
            char buf[64];
            const ssize_t got = read(child->out_fd(), buf, sizeof buf);
            if (got <= 0) break;
            said.append(buf, static_cast<std::size_t>(got));
        }
        if (said.find('\n') != std::string::npos) return Xvfb(std::move(*child), ":" + std::to_string(n));
        child->end_tree();
        child->wait();
    }
    return std::nullopt;
}

Xvfb::~Xvfb() { end(); }

void Xvfb::end() {
    if (child_) {
        child_->end_tree();
        child_->wait();
        child_.reset();
    }
}

bool Xvfb::paint(std::uint32_t rgb) const {
    Display* d = XOpenDisplay(display_.c_str());
    if (d == nullptr) return false;
    const Window root = DefaultRootWindow(d);
    XSetWindowBackground(d, root, rgb);
    XClearWindow(d, root);
    XSync(d, False);  // waits until the server has painted
    XCloseDisplay(d);
    return true;
}

bool xdotool(const std::string& display, std::vector<std::string> args) {
    kavro_os::process::Command cmd;
    cmd.program = "/usr/bin/xdotool";
    cmd.args = std::move(args);
    cmd.env = kavro_os::process::parent_environment();
    cmd.env["DISPLAY"] = display;
    cmd.in = kavro_os::process::Stdio::Null;
    cmd.out = kavro_os::process::Stdio::Null;
    cmd.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(cmd);
    return child && child->wait().code == 0;
}

}  // namespace kavro_capture_testing
