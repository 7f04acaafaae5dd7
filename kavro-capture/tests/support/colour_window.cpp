#include "support/colour_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kavro_capture_testing {

struct ColourWindow::Impl {
    Display* display = nullptr;
    ::Window window = 0;
};

ColourWindow::ColourWindow(const std::string& display, std::uint32_t rgb, int x, int y, int w, int h, std::uint32_t pid)
    : impl_(std::make_unique<Impl>()) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    impl_->display = d;
    XSetWindowAttributes a{};
    a.background_pixel = rgb;
    a.override_redirect = True;
    const ::Window window =
        XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    const long value = pid;
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XMapRaised(d, window);
    XSync(d, False);
    impl_->window = window;
}

void ColourWindow::place(int x, int y, int w, int h) {
    if (impl_->display == nullptr) return;
    XMoveResizeWindow(impl_->display, impl_->window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(impl_->display, False);
}

// Closed while the server is still there: the tests end their windows before their X server.
ColourWindow::~ColourWindow() {
    if (impl_->display != nullptr) XCloseDisplay(impl_->display);
}

bool ColourWindow::shown() const { return impl_->display != nullptr; }

}  // namespace kavro_capture_testing
