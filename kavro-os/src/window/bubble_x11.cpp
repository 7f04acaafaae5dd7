// The bubble's outline through the X shape extension. The X headers stay in this file: their macros (None, Bool,
// Status…) would clash with names elsewhere.
#include "bubble_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace kavro_os::window {

bool shape_window(SDL_Window* window, const std::vector<std::pair<int, int>>& rows) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    int event_base = 0;
    int error_base = 0;
    if (display == nullptr || XShapeQueryExtension(display, &event_base, &error_base) == 0) return false;
    std::vector<XRectangle> rects;
    rects.reserve(rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto [first, second] = rows[y];
        if (second <= first) continue;
        rects.push_back(XRectangle{static_cast<short>(first), static_cast<short>(y),
                                   static_cast<unsigned short>(second - first), 1});
    }
    XShapeCombineRectangles(display, info.info.x11.window, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, YXBanded);
    XFlush(display);
    return true;
}

}  // namespace kavro_os::window
