// The SDL2 + OpenGL 3 window and its loop: the only file that talks to SDL and to the GUI toolkit's backends.
#include "sdl_context.h"

namespace kavro_os::window {

using namespace sdl;

namespace {

// What SDL, OpenGL and the GUI toolkit hold while the window is open, let go in the reverse order.
struct SdlSession {
    bool sdl = false;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* gui = nullptr;
    bool sdl_backend = false;
    bool gl_backend = false;
    ~SdlSession() {
        if (gl_backend) {
            ImGui_ImplOpenGL3_Shutdown();
        }
        if (sdl_backend) {
            ImGui_ImplSDL2_Shutdown();
        }
        if (gui != nullptr) {
            ImGui::DestroyContext(gui);
        }
        if (gl != nullptr) {
            SDL_GL_DeleteContext(gl);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (sdl) {
            // A sound stream of the application may still be closing on its own thread as the program quits.
            const std::lock_guard lock(sdl_lock());
            SDL_Quit();
        }
    }
};

// SDL, the window with its OpenGL context, and the GUI toolkit on it.
tl::expected<void, PlatformError> open_window(const Options& options, SdlSession& s) {
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, options.app_name.c_str());
#endif
    // Termination signals are this layer's own (`TerminationWatch`), and closing the window is not quitting.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
    const bool started = [] {
        const std::lock_guard lock(sdl_lock());
        return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }();
    if (!started) {
        return tl::make_unexpected(PlatformError{sdl_error("the video system could not start")});
    }
    s.sdl = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.transparent ? 8 : 0);

    const auto flags = static_cast<Uint32>(SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (s.window == nullptr) {
        return tl::make_unexpected(PlatformError{sdl_error("the window could not be opened")});
    }
    SDL_SetWindowMinimumSize(s.window, options.min_width, options.min_height);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    if (options.icon.width > 0 && options.icon.height > 0) {
        auto pixels = options.icon.rgba;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), options.icon.width, options.icon.height,
                                                               32, options.icon.width * 4, SDL_PIXELFORMAT_ABGR8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(s.window, icon);
            SDL_FreeSurface(icon);
        }
    }
    s.gl = SDL_GL_CreateContext(s.window);
    if (s.gl == nullptr) {
        return tl::make_unexpected(PlatformError{sdl_error("the OpenGL context could not be made")});
    }
    SDL_GL_MakeCurrent(s.window, s.gl);
    SDL_GL_SetSwapInterval(1);
    return {};
}

tl::expected<void, PlatformError> start_gui(SdlSession& s) {
    s.gui = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    // Held keys repeat through the system's own repeat events, each a press (see `KeyQueue`), at the user's
    // chosen pace; the toolkit's timed repeat would add presses of its own.
    ImGui::GetIO().KeyRepeatDelay = 1e9f;
    s.sdl_backend = ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl);
    s.gl_backend = ImGui_ImplOpenGL3_Init("#version 150");
    if (!s.sdl_backend || !s.gl_backend) {
        return tl::make_unexpected(PlatformError{"the interface renderer could not start"});
    }
    return {};
}

}  // namespace

std::size_t held_pictures() { return held_pictures_made().load(); }

dialogs::Pump dialog_pump(Context& ctx) {
    auto* window = dynamic_cast<SdlWindow*>(&ctx);
    if (window == nullptr) {
        return {};
    }
    return {[window] { window->held_frame(); }, window->waker()};
}

tl::expected<void, PlatformError> run(const Options& options, const Factory& factory) {
    SdlSession s;
    if (auto opened = open_window(options, s); !opened) {
        return opened;
    }
    const Uint32 wake_event = SDL_RegisterEvents(1);
    // Made after the session, so ended before SDL quits: its wake calls SDL.
    TerminationWatch termination([wake_event] {
        SDL_Event e{};
        e.type = wake_event;
        SDL_PushEvent(&e);
    });
    Gl gl;
    if (!gl.load()) {
        return tl::make_unexpected(PlatformError{sdl_error("OpenGL functions are missing")});
    }
    if (auto started = start_gui(s); !started) {
        return started;
    }

    SdlWindow ctx(s.window, wake_event, gl);
    ctx.gl_context_ = s.gl;
    std::unique_ptr<App> app = factory(ctx);
    if (!app) {
        return tl::make_unexpected(PlatformError{"no application was made"});
    }

    int eager_frames = 2;
    while (true) {
        take_events(ctx, s.window, termination, eager_frames);
        ctx.follow_move();
        ctx.follow_bubble();
        rebuild_fonts(ctx);
        draw_frame(ctx, s.window, gl, *app);
        ctx.show_second();
        ctx.show_bubble();
        --eager_frames;
        apply_maximised(ctx, s.window);
        apply_bar(ctx, s.window);
        if (ctx.close_ || ctx.close_requested() || ctx.quit_requested()) {
            break;
        }
    }
    app->on_exit();
    app.reset();
    dialogs::set_pump({});  // it draws into this window
    ctx.close_second();
    ctx.close_bubble();
    return {};
}

}  // namespace kavro_os::window
