#include "support/colour_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kavro_capture_testing {

struct ColourWindow::Impl {
    Display* display = nullptr;
    ::Window window = 0;
    ::Window child = 0;  // made when first focused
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

void ColourWindow::focus(Part part) {
    if (impl_->display == nullptr) return;
    ::Window target = impl_->window;
    if (part == Part::Child) {
        if (impl_->child == 0) {
            impl_->child = XCreateSimpleWindow(impl_->display, impl_->window, 4, 4, 16, 16, 0, 0, 0);
            XMapWindow(impl_->display, impl_->child);
        }
        target = impl_->child;
    }
    XSetInputFocus(impl_->display, target, RevertToPointerRoot, CurrentTime);
    XSync(impl_->display, False);
}

void set_focus(const std::string& display, FocusTo to) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    XSetInputFocus(d, to == FocusTo::Nothing ? None : PointerRoot, RevertToNone, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

std::uint32_t ColourWindow::id() const { return static_cast<std::uint32_t>(impl_->window); }

// Closed while the server is still there: the tests end their windows before their X server.
ColourWindow::~ColourWindow() {
    if (impl_->display != nullptr) XCloseDisplay(impl_->display);
}

bool ColourWindow::shown() const { return impl_->display != nullptr; }

}  // namespace kavro_capture_testing
