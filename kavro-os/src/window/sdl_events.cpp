// The events of the SDL window: the pointer, keys, files dropped, the window's own events and the wake-ups.
#include "sdl_context.h"

namespace kavro_os::window::sdl {

// Files dropped from the desktop. A drop of several files arrives as a begin, one event per file and a complete;
// the files count as hovering until the complete, then as dropped in that frame. A file outside a begin/complete
// pair (older desktops) is dropped at once.
void take_drop(SdlWindow& ctx, const SDL_Event& e) {
    switch (e.type) {
        case SDL_DROPBEGIN:
            ctx.in_drop_ = true;
            ctx.hovering_.clear();
            break;
        case SDL_DROPFILE: {
            std::string path = e.drop.file != nullptr ? std::string(e.drop.file) : std::string();
            SDL_free(e.drop.file);
            if (path.empty()) {
                break;
            }
            (ctx.in_drop_ ? ctx.hovering_ : ctx.dropped_).push_back(std::move(path));
            break;
        }
        case SDL_DROPTEXT:
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            ctx.in_drop_ = false;
            for (auto& path : ctx.hovering_) {
                ctx.dropped_.push_back(std::move(path));
            }
            ctx.hovering_.clear();
            break;
        default:
            break;
    }
}

namespace {

// The toolkit's button index of an SDL mouse button; none for the others.
std::optional<int> pointer_button(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return std::nullopt;
    }
}

// Queues the pointer's events of the main window (see `draw_frame`).
void take_pointer(SdlWindow& ctx, const SDL_Event& e, SDL_Window* window) {
    const Uint32 id = SDL_GetWindowID(window);
    if (e.type == SDL_MOUSEMOTION && e.motion.windowID == id) {
        ctx.pointer_.move(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.windowID == id) {
        if (const auto b = pointer_button(e.button.button)) {
            // The press or release happened where the event says, whatever motion came before it.
            ctx.pointer_.move(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            ctx.pointer_.button(*b, e.type == SDL_MOUSEBUTTONDOWN);
        }
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE && e.window.windowID == id) {
        ctx.pointer_.leave();
    }
}

// Queues a key or text event of the main window (see `draw_frame`); false for other events.
bool take_key(SdlWindow& ctx, const SDL_Event& e) {
    KeyEvent& held = ctx.held_mods_;
    if (e.type == SDL_TEXTINPUT) {
        KeyEvent text = held;
        text.kind = KeyEvent::Kind::Text;
        text.key = -1;
        text.text = e.text.text;
        ctx.keys_queue_.push(std::move(text));
        return true;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) {
        return false;
    }
    const SDL_Scancode code = e.key.keysym.scancode;
    const Uint16 mod = e.key.keysym.mod;
    KeyEvent k;
    k.kind = e.type == SDL_KEYDOWN ? KeyEvent::Kind::Down : KeyEvent::Kind::Up;
    k.key = static_cast<int>(code);
    k.modifier = code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI;
    k.repeat = e.key.repeat != 0;
    k.ctrl = (mod & KMOD_CTRL) != 0;
    k.shift = (mod & KMOD_SHIFT) != 0;
    k.alt = (mod & KMOD_ALT) != 0;
    k.super = (mod & KMOD_GUI) != 0;
    if (k.kind == KeyEvent::Kind::Down) {
        k.combo = keys::combo_of(keys::modifiers_of(mod), e.key.keysym.sym);
    }
    held.ctrl = k.ctrl;
    held.shift = k.shift;
    held.alt = k.alt;
    held.super = k.super;
    ctx.keys_queue_.push(std::move(k));
    return true;
}

// The window an event of a window belongs to; 0 for the others.
Uint32 event_window(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_TEXTEDITING:
            return e.edit.windowID;
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        default:
            return 0;
    }
}

}  // namespace

// Waits for the first event (at most until the next frame asked for) unless frames are due anyway, then hands
// every waiting event to the GUI toolkit, collecting key combinations, close requests and quit requests.
void take_events(SdlWindow& ctx, SDL_Window* window, TerminationWatch& termination, int& eager_frames) {
    for (SDL_Event& held : ctx.held_releases_) {
        SDL_PushEvent(&held);
    }
    ctx.held_releases_.clear();
    SDL_Event e;
    bool got = false;
    // Pointer events that wait for a later frame (a release after its press) get that frame without new input.
    if (eager_frames <= 0 && !ctx.moving_ && ctx.bubble_drag_ == SdlWindow::BubbleDrag::None &&
        !ctx.pointer_.pending() && !ctx.keys_queue_.pending()) {
        int timeout_ms = 3000;
        if (ctx.next_frame_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*ctx.next_frame_ - Clock::now()).count();
            timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, 3000));
        }
        got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) == 1 : SDL_PollEvent(&e) == 1;
    } else {
        got = SDL_PollEvent(&e) == 1;
    }
    ctx.close_asked_ = std::exchange(ctx.held_close_, false);
    ctx.close_cancelled_ = false;
    while (got) {
        if (ctx.bubble_ != nullptr && event_window(e) == ctx.bubble_id()) {
            // The bubble takes its own drags; the application sees only where it ends up.
            ctx.take_bubble_event(e);
            eager_frames = 2;
            got = SDL_PollEvent(&e) == 1;
            continue;
        }
        if (ctx.second_ != nullptr && event_window(e) == ctx.second_id()) {
            // The second window only shows a picture: it takes no input but its close button and Escape.
            if ((e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) {
                ctx.second_closed_ = true;
            }
            eager_frames = 2;
            got = SDL_PollEvent(&e) == 1;
            continue;
        }
        if (!take_key(ctx, e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
        }
        take_drop(ctx, e);
        take_pointer(ctx, e, window);
        // The window's close button closes the window; the system asking the program to end (the only source of
        // SDL_QUIT once closing the last window no longer sends one) quits it.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == SDL_GetWindowID(window)) {
            ctx.close_asked_ = true;
        }
        if (e.type == SDL_QUIT) {
            ctx.quit_asked_ = true;
        }
        // The GUI toolkit settles hover and press states over a couple of frames after each input.
        eager_frames = 2;
        got = SDL_PollEvent(&e) == 1;
    }
    if (termination.take_request()) {
        ctx.quit_asked_ = true;
    }
}

}  // namespace kavro_os::window::sdl
