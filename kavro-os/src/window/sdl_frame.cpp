// The frames of the SDL window: fonts rebuilt between frames, a frame drawn and shown, and the window's place and
// state applied after it.
#include "sdl_context.h"

#include <cstring>

#include "shown_size.h"

namespace kavro_os::window::sdl {

std::pair<int, int> drawn_pixels(SDL_Window* window) {
    if (const auto shown = shown_size(window)) return *shown;
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return {dw, dh};
}

namespace {

bool sdl_full_screen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// Whether swapping the window's buffers shows nothing: the offscreen driver's surface is no one's screen.
bool shows_nothing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

// SDL takes a full-screen request as granted from the moment it is made, also where the window manager refuses it
// or there is none and the window keeps its size: the window fills the screen only when its own size is the one
// SDL gives it for the screen.
std::optional<bool> SdlWindow::full_screen() const {
    if (!sdl_full_screen(window_)) return false;
    const auto shown = shown_size(window_);
    if (!shown) return true;
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return *shown == std::pair{dw, dh};
}

namespace {

// A request for the state SDL already holds but the window does not (full screen refused) is asked anew: SDL
// would take it for done and do nothing.
void apply_full_screen(SdlWindow& ctx, SDL_Window* window) {
    if (!ctx.want_full_screen_) return;
    const bool want = *std::exchange(ctx.want_full_screen_, std::nullopt);
    if (want && sdl_full_screen(window) && ctx.full_screen() == false) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowFullscreen(window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// The toolkit's backend lays the frame out by SDL's idea of the window's size, which turns into the screen's once
// full screen is asked for, granted or not: the layout follows the pixels the window really has, in every frame.
std::pair<int, int> lay_out_by_shown_size(SDL_Window* window) {
    const auto [dw, dh] = drawn_pixels(window);
    ImGuiIO& io = ImGui::GetIO();
    if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0 && io.DisplayFramebufferScale.x > 0 &&
        io.DisplayFramebufferScale.y > 0) {
        io.DisplaySize = ImVec2(static_cast<float>(dw) / io.DisplayFramebufferScale.x,
                                static_cast<float>(dh) / io.DisplayFramebufferScale.y);
    }
    return {dw, dh};
}

}  // namespace

// Font changes asked for during the last frame, made between frames as the GUI toolkit requires.
void rebuild_fonts(SdlWindow& ctx) {
    auto rebuilds = std::move(ctx.font_rebuilds_);
    ctx.font_rebuilds_.clear();
    if (rebuilds.empty()) {
        return;
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    for (auto& rebuild : rebuilds) {
        rebuild();
    }
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

// One frame of the application, drawn and shown; screenshots asked for get its pixels.
void draw_frame(SdlWindow& ctx, SDL_Window* window, const Gl& gl, App& app) {
    ctx.next_frame_.reset();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    const auto [dw, dh] = lay_out_by_shown_size(window);
    // The toolkit's backend reads the pointer from the system's pointer state, which on X11 lags behind the events
    // (a press can be seen where the pointer was before it moved, or not seen when its release came before the
    // frame): the events' own places and button changes stand in for it, one frame's worth at a time.
    // Keys likewise: a press and its release before one frame would cancel out, and a repeat would be no press.
    // The two queues keep their order with each other: keys typed just before a click still reach the field that
    // had the focus, and those typed just after it the field it focused, however slow the frames.
    std::vector<KeyEvent> keys = ctx.keys_queue_.next_frame(ctx.pointer_.first_button_arrival());
    apply_pointer(ctx.pointer_.next_frame(ctx.keys_queue_.first_arrival()));
    ImGui::GetIO().MouseWheelH += std::exchange(ctx.synthetic_wheel_x_, 0.0f);
    ImGui::GetIO().MouseWheel += std::exchange(ctx.synthetic_wheel_y_, 0.0f);
    for (KeyEvent& k : keys) {
        apply_keys({k});
        if (k.combo) {
            ctx.keys_.push_back(std::move(*k.combo));
            ctx.scancodes_.push_back(k.key);
        }
    }
    if (ctx.zoom_ != 1.0f) {
        // The zoom draws fewer, larger points on the same pixels: the layout sees a smaller window.
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(io.DisplaySize.x / ctx.zoom_, io.DisplaySize.y / ctx.zoom_);
        io.DisplayFramebufferScale =
            ImVec2(io.DisplayFramebufferScale.x * ctx.zoom_, io.DisplayFramebufferScale.y * ctx.zoom_);
        if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) {
            io.MousePos = ImVec2(io.MousePos.x / ctx.zoom_, io.MousePos.y / ctx.zoom_);
        }
    }
    ctx.crosshair_asked_ = false;
    ImGui::NewFrame();
    app.frame(ctx);
    ImGui::Render();
    ctx.put_crosshair();
    ctx.keys_.clear();
    ctx.scancodes_.clear();
    ctx.dropped_.clear();

    gl.Viewport(0, 0, dw, dh);
    const ClearColor c = app.clear_color();
    gl.ClearColor(c.r, c.g, c.b, c.a);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!ctx.screenshots_.empty()) {
        const Image shot = ctx.read_pixels(dw, dh);
        auto waiting = std::move(ctx.screenshots_);
        ctx.screenshots_.clear();
        for (auto& done : waiting) {
            done(shot);
        }
    }
    ctx.keep_lists(ImGui::GetDrawData(), c, dw, dh);
    // Presenting a frame is what ends its drawing in the software GL driver; the offscreen driver's swap presents
    // nothing, so the driver kept every frame's work and what it holds queued, as fast as frames came: one export
    // whose caller waited left the editor with 2.3 GB resident and 2.7 GB in use, against 0.6 and 0.4 GB on a
    // virtual display. Finishing the frame here ends it as presenting does.
    if (shows_nothing()) gl.Finish();
    SDL_GL_SwapWindow(window);
}

// The bar has no frame, stays above the other windows and is as small as asked; leaving it gives the window its
// frame, its smallest size and its place back.
void apply_bar(SdlWindow& ctx, SDL_Window* window) {
    if (!ctx.want_bar_) {
        return;
    }
    const auto [on, p] = *ctx.want_bar_;
    ctx.want_bar_.reset();
    if (on) {
        SDL_GetWindowMinimumSize(window, &ctx.normal_min_size_.first, &ctx.normal_min_size_.second);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowMinimumSize(window, p.width, p.height);
        SDL_SetWindowSize(window, p.width, p.height);
        SDL_SetWindowPosition(window, p.x, p.y);
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
        return;
    }
    SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, p.width, p.height);
    SDL_SetWindowPosition(window, p.x, p.y);
    SDL_SetWindowMinimumSize(window, ctx.normal_min_size_.first, ctx.normal_min_size_.second);
    SDL_RaiseWindow(window);
}

void apply_maximised(SdlWindow& ctx, SDL_Window* window) {
    if (std::exchange(ctx.want_minimised_, false)) {
        SDL_MinimizeWindow(window);
    }
    if (!ctx.want_maximised_) {
        apply_full_screen(ctx, window);
        return;
    }
    if (*ctx.want_maximised_) {
        SDL_MaximizeWindow(window);
    } else {
        SDL_RestoreWindow(window);
    }
    ctx.want_maximised_.reset();
    apply_full_screen(ctx, window);
}

}  // namespace kavro_os::window::sdl
