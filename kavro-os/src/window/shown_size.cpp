// The X headers stay in this file: their macros (None, Bool, Status…) would clash with names elsewhere.
#include "shown_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace kavro_os::window {

namespace {

std::optional<std::pair<int, int>> x11_size(const SDL_SysWMinfo& info) {
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (display == nullptr || XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    return std::pair{attributes.width, attributes.height};
}

// The offscreen driver draws into an EGL surface made at the window's first size; its functions are reached
// through SDL, which loaded EGL for that driver only (on other drivers the names would resolve to stubs).
std::optional<std::pair<int, int>> offscreen_size(SDL_Window* window) {
    using GetDisplay = void* (*)();
    using GetSurface = void* (*)(int);
    using Query = unsigned (*)(void*, void*, int, int*);
    constexpr int EGL_DRAW = 0x3059;
    constexpr int EGL_WIDTH = 0x3057;
    constexpr int EGL_HEIGHT = 0x3056;
    if (SDL_GL_GetCurrentWindow() != window) return std::nullopt;
    const auto display = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
    const auto surface = reinterpret_cast<GetSurface>(SDL_GL_GetProcAddress("eglGetCurrentSurface"));
    const auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("eglQuerySurface"));
    if (display == nullptr || surface == nullptr || query == nullptr) return std::nullopt;
    void* d = display();
    void* s = surface(EGL_DRAW);
    int w = 0;
    int h = 0;
    if (d == nullptr || s == nullptr || query(d, s, EGL_WIDTH, &w) == 0 || query(d, s, EGL_HEIGHT, &h) == 0 || w <= 0 ||
        h <= 0) {
        return std::nullopt;
    }
    return std::pair{w, h};
}

}  // namespace

std::optional<std::pair<int, int>> shown_size(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) return offscreen_size(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return x11_size(info);
}

}  // namespace kavro_os::window
