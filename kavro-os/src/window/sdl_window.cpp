// The SDL2 + OpenGL 3 window and its loop: the only file that talks to SDL and to the GUI toolkit's backends.
#include "kavro_os/window.h"
#include "kavro_os/window_pump.h"

#include "bubble_x11.h"
#include "gui_keys.h"
#include "gui_pointer.h"
#include "kavro_os/key_names.h"
#include "kavro_os/key_queue.h"
#include "kavro_os/pointer_queue.h"
#include "sdl_lock.h"
#include "synthetic.h"
#include "termination.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace kavro_os::window {
namespace {

std::atomic<std::size_t>& held_pictures_made() {
    static std::atomic<std::size_t> made{0};
    return made;
}

using Clock = std::chrono::steady_clock;

// The few OpenGL calls made here, loaded through SDL so that the program does not link one GL library.
struct Gl {
    void(APIENTRY* GenTextures)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindTexture)(GLenum, GLuint) = nullptr;
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* PixelStorei)(GLenum, GLint) = nullptr;
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* Clear)(GLbitfield) = nullptr;
    // For the second window, which copies a texture through a framebuffer; without them it stays black.
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void(APIENTRY* BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                    GLenum) = nullptr;
    bool blit = false;
    // For the camera bubble's handle, a square cleared in place; without them the handle isn't drawn.
    void(APIENTRY* Enable)(GLenum) = nullptr;
    void(APIENTRY* Disable)(GLenum) = nullptr;
    void(APIENTRY* Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    bool scissor = false;

    bool load() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            return fn != nullptr;
        };
        return get(GenTextures, "glGenTextures") && get(BindTexture, "glBindTexture") &&
               get(TexParameteri, "glTexParameteri") && get(TexImage2D, "glTexImage2D") &&
               get(TexSubImage2D, "glTexSubImage2D") && get(DeleteTextures, "glDeleteTextures") &&
               get(PixelStorei, "glPixelStorei") && get(ReadPixels, "glReadPixels") && get(Viewport, "glViewport") &&
               get(ClearColor, "glClearColor") && get(Clear, "glClear") && load_blit();
    }
    bool load_blit() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            return fn != nullptr;
        };
        blit = get(GenFramebuffers, "glGenFramebuffers") && get(DeleteFramebuffers, "glDeleteFramebuffers") &&
               get(BindFramebuffer, "glBindFramebuffer") && get(FramebufferTexture2D, "glFramebufferTexture2D") &&
               get(BlitFramebuffer, "glBlitFramebuffer");
        scissor = get(Enable, "glEnable") && get(Disable, "glDisable") && get(Scissor, "glScissor");
        return true;
    }
};

// The toolkit's key (the SDL scancode, as the key events give it) of a combination's key name; negative: none.
int synthetic_key_index(std::string_view combo) {
    const auto plus = combo.rfind('+');
    const std::string_view name =
        plus == std::string_view::npos || plus + 1 == combo.size() ? combo : combo.substr(plus + 1);
    const auto key = keys::key_named(name);
    return key ? static_cast<int>(SDL_GetScancodeFromKey(*key)) : -1;
}

// The window of a key or button release.
Uint32 event_window_id(const SDL_Event& e) { return e.type == SDL_KEYUP ? e.key.windowID : e.button.windowID; }

class SdlWindow final : public Context {
  public:
    SdlWindow(SDL_Window* window, Uint32 wake_event, Gl gl) : window_(window), wake_event_(wake_event), gl_(gl) {}

    std::optional<bool> maximised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
    void start_move() override {
        if (moving_) {
            return;
        }
        moving_ = true;
        SDL_GetGlobalMouseState(&move_mouse_x_, &move_mouse_y_);
        SDL_GetWindowPosition(window_, &move_window_x_, &move_window_y_);
    }
    void set_maximised(bool maximised) override { want_maximised_ = maximised; }
    std::optional<bool> full_screen() const override {
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }
    void set_full_screen(bool full) override { want_full_screen_ = full; }
    void minimise() override { want_minimised_ = true; }
    std::optional<Placement> placement() const override {
        Placement p;
        SDL_GetWindowPosition(window_, &p.x, &p.y);
        SDL_GetWindowSize(window_, &p.width, &p.height);
        SDL_Rect screen{};
        if (const int display = SDL_GetWindowDisplayIndex(window_);
            display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0) {
            p.screen_width = screen.w;
        }
        return p;
    }
    void bar_window(bool on, const Placement& place) override { want_bar_ = std::pair{on, place}; }
    void close() override { close_ = true; }
    bool close_requested() const override { return close_asked_ && !close_cancelled_; }
    bool quit_requested() const override { return quit_asked_; }
    void cancel_close() override { close_cancelled_ = true; }
    bool focused() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    bool caps_lock() const override { return (SDL_GetModState() & KMOD_CAPS) != 0; }
    void repaint_after(std::chrono::milliseconds delay) override {
        const auto at = Clock::now() + delay;
        if (!next_frame_ || at < *next_frame_) {
            next_frame_ = at;
        }
    }
    std::function<void()> waker() override {
        const Uint32 type = wake_event_;
        return [type] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        };
    }
    float pixels_per_point() const override {
        int w = 0;
        int h = 0;
        int dw = 0;
        int dh = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        return (w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f) * zoom_;
    }
    void show_crosshair() override { crosshair_asked_ = true; }
    void set_zoom(float zoom) override { zoom_ = zoom > 0.25f && zoom < 4.0f ? zoom : 1.0f; }
    float zoom() const override { return zoom_; }
    std::optional<TextureId> load_texture(const std::string&, const Image& image) override {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
            return std::nullopt;
        }
        GLuint tex = 0;
        gl_.GenTextures(1, &tex);
        gl_.BindTexture(GL_TEXTURE_2D, tex);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       image.rgba.data());
        sizes_[tex] = {image.width, image.height};
        return static_cast<TextureId>(tex);
    }
    bool update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override {
        const auto it = sizes_.find(static_cast<GLuint>(texture));
        if (it == sizes_.end() || width <= 0 || height <= 0 ||
            rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
            return false;
        }
        gl_.BindTexture(GL_TEXTURE_2D, it->first);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (it->second == std::pair{width, height}) {
            // The same storage, new pixels: no re-allocation per frame.
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        } else {
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            it->second = {width, height};
        }
        return true;
    }
    void free_texture(TextureId texture) override {
        const auto it = sizes_.find(static_cast<GLuint>(texture));
        if (it != sizes_.end()) {
            gl_.DeleteTextures(1, &it->first);
            sizes_.erase(it);
        }
    }
    void rebuild_fonts(std::function<void()> rebuild) override { font_rebuilds_.push_back(std::move(rebuild)); }
    void request_screenshot(std::function<void(Image)> done) override { screenshots_.push_back(std::move(done)); }
    std::vector<std::string> pressed_keys() const override { return keys_; }
    void take_key(std::size_t index) override {
        if (index < keys_.size()) {
            hide_from_gui(scancodes_[index], keys_[index]);
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
            scancodes_.erase(scancodes_.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    std::vector<std::string> dropped_files() const override { return dropped_; }
    std::size_t hovering_files() const override { return hovering_.size(); }
    void set_clipboard_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    [[nodiscard]] bool bubble_held() const override { return bubble_drag_ != BubbleDrag::None; }
    std::optional<Bounds> bubble_window(const BubbleWindow& content) override {
        bubble_asked_ = content;
        if (bubble_ == nullptr) {
            return std::nullopt;
        }
        Bounds b;
        SDL_GetWindowPosition(bubble_, &b.x, &b.y);
        SDL_GetWindowSize(bubble_, &b.width, &b.height);
        return b;
    }
    bool second_window(const SecondWindow& content) override {
        if (second_closed_) {
            return false;
        }
        second_asked_ = content;
        return true;
    }
    void inject(std::span<const InputEvent> events, Held held) override {
        queue_synthetic({pointer_, keys_queue_, synthetic_wheel_x_, synthetic_wheel_y_, synthetic_held_,
                         synthetic_key_index, zoom_},
                        events, held);
    }

    // The loop's side.
    SDL_Window* window_;
    Uint32 wake_event_;
    Gl gl_;
    std::map<GLuint, std::pair<int, int>> sizes_;  // loaded textures and their sizes
    bool close_ = false;
    bool close_asked_ = false;
    bool close_cancelled_ = false;
    bool quit_asked_ = false;  // stays set: the loop ends after the frame that saw it
    // While a file dialog is open: a close asked for meanwhile (seen by the frame after it), and the last frame's
    // picture with its size in pixels (drawn by the dialog's first frame from what the last frame was made of).
    bool held_close_ = false;
    struct Shown {
        std::vector<std::unique_ptr<ImDrawList>> lists;
        std::vector<ImDrawList*> pointers;
        ImDrawData data;
        ClearColor clear;
        int w = 0;
        int h = 0;
        bool ready = false;  ///< the held picture shows it
    };
    Shown shown_;
    GLuint held_fbo_ = 0;
    GLuint held_picture_ = 0;
    int held_w_ = 0;
    int held_h_ = 0;
    std::vector<SDL_Event> held_releases_;
    std::optional<bool> want_maximised_;
    std::optional<bool> want_full_screen_;
    bool want_minimised_ = false;
    std::optional<std::pair<bool, Placement>> want_bar_;
    std::pair<int, int> normal_min_size_{0, 0};  // the window's smallest size before it became a bar
    std::optional<Clock::time_point> next_frame_;
    std::vector<std::function<void()>> font_rebuilds_;
    std::vector<std::function<void(Image)>> screenshots_;
    std::vector<std::string> keys_;
    std::vector<int> scancodes_;  // the toolkit's key index of each entry of `keys_`
    float zoom_ = 1.0f;
    std::vector<std::string> dropped_;   // dropped in this frame
    std::vector<std::string> hovering_;  // arrived in a drop that has not completed yet
    bool in_drop_ = false;
    bool moving_ = false;
    // The pointer's events of the main window, handed to the toolkit a frame at a time (see `draw_frame`).
    PointerQueue pointer_;
    // The keyboard's events, handed to the toolkit a frame at a time (see `draw_frame`).
    KeyQueue keys_queue_;
    KeyEvent held_mods_;  // the modifiers of the last key event, for text events, which carry none
    // Synthetic input: the keys it holds and the wheel notches waiting for the next frame.
    Held synthetic_held_;
    float synthetic_wheel_x_ = 0;
    float synthetic_wheel_y_ = 0;
    int move_mouse_x_ = 0;
    int move_mouse_y_ = 0;
    int move_window_x_ = 0;
    int move_window_y_ = 0;
    // The second window: what this frame asked it to show, the window while it is open, and whether the user
    // closed it (kept until a frame no longer asks for it).
    SDL_GLContext gl_context_ = nullptr;
    std::optional<SecondWindow> second_asked_;
    SDL_Window* second_ = nullptr;
    bool second_closed_ = false;
    GLuint second_fbo_ = 0;
    // The camera bubble: what this frame asked it to show, what the window was last told, and a drag on it (moving
    // it, or sizing it by its handle) from the pointer's and the window's place where the drag started.
    std::optional<BubbleWindow> bubble_asked_;
    std::optional<BubbleWindow> bubble_told_;
    SDL_Window* bubble_ = nullptr;
    GLuint bubble_fbo_ = 0;
    bool bubble_hovered_ = false;
    bool bubble_handle_hot_ = false;  // the pointer is on the size handle
    GLuint bubble_marks_ = 0;         // the picture with its ring and handle, copied back in
    SDL_Cursor* resize_cursor_ = nullptr;
    enum class BubbleDrag : std::uint8_t { None, Move, Size } bubble_drag_ = BubbleDrag::None;
    int bubble_mouse_x_ = 0;
    int bubble_mouse_y_ = 0;
    int bubble_start_x_ = 0;
    int bubble_start_y_ = 0;
    int bubble_start_side_ = 0;
    // The crosshair: whether this frame asked for it, whether it stands in for the toolkit's pointer shapes, and
    // the system cursor, made once (the system frees it when the video layer closes).
    bool crosshair_asked_ = false;
    bool crosshair_on_ = false;
    SDL_Cursor* crosshair_ = nullptr;

    // After a frame: the crosshair when the frame asked for it; otherwise the toolkit's own shapes again, from the
    // next frame on (its backend sets the pointer shape at the start of each frame unless told not to).
    // The bubble's handle, hovered or dragged, shows the diagonal resize cursor the same way.
    void put_crosshair() {
        ImGuiIO& io = ImGui::GetIO();
        const bool resize = bubble_ != nullptr && bubble_handle() == BubbleHandle::Hot;
        if (crosshair_asked_ || resize) {
            SDL_Cursor*& cursor = resize ? resize_cursor_ : crosshair_;
            if (cursor == nullptr) {
                cursor = SDL_CreateSystemCursor(resize ? SDL_SYSTEM_CURSOR_SIZENWSE : SDL_SYSTEM_CURSOR_CROSSHAIR);
            }
            if (cursor != nullptr) {
                SDL_SetCursor(cursor);
                io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
                crosshair_on_ = true;
            }
        } else if (crosshair_on_) {
            io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
            crosshair_on_ = false;
        }
    }

    [[nodiscard]] Uint32 bubble_id() const { return bubble_ != nullptr ? SDL_GetWindowID(bubble_) : 0; }

    void close_bubble() {
        if (bubble_ != nullptr) {
            SDL_DestroyWindow(bubble_);
            bubble_ = nullptr;
        }
        bubble_told_.reset();
        bubble_drag_ = BubbleDrag::None;
        bubble_hovered_ = false;
        bubble_handle_hot_ = false;
    }

    void shape_bubble(BubbleShape shape, int side) { shape_window(bubble_, bubble_rows(shape, side)); }

    // A press on the bubble starts moving it, or sizing it when it is on the handle.
    void take_bubble_event(const SDL_Event& e) {
        if (e.type == SDL_MOUSEMOTION) {
            bubble_hovered_ = true;
            if (bubble_told_) {
                int w = 0;
                int h = 0;
                SDL_GetWindowSize(bubble_, &w, &h);
                bubble_handle_hot_ = on_bubble_handle(bubble_told_->shape, w, static_cast<float>(e.motion.x),
                                                      static_cast<float>(e.motion.y));
            }
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
            bubble_hovered_ = false;
            bubble_handle_hot_ = false;
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && bubble_told_) {
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(bubble_, &w, &h);
            SDL_GetGlobalMouseState(&bubble_mouse_x_, &bubble_mouse_y_);
            SDL_GetWindowPosition(bubble_, &bubble_start_x_, &bubble_start_y_);
            bubble_start_side_ = w;
            bubble_drag_ =
                on_bubble_handle(bubble_told_->shape, w, static_cast<float>(e.button.x), static_cast<float>(e.button.y))
                    ? BubbleDrag::Size
                    : BubbleDrag::Move;
        } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT &&
                   bubble_drag_ != BubbleDrag::None) {
            // The last stretch of the drag, up to where the button was let go.
            int mx = 0;
            int my = 0;
            SDL_GetGlobalMouseState(&mx, &my);
            drag_bubble_to(mx, my);
            bubble_drag_ = BubbleDrag::None;
        }
    }

    // While a drag on the bubble lasts: the window follows the pointer (read on the whole desktop, since the
    // window moves and changes size under it) until the button is let go.
    void follow_bubble() {
        if (bubble_ == nullptr || bubble_drag_ == BubbleDrag::None || !bubble_told_) {
            return;
        }
        int mx = 0;
        int my = 0;
        const Uint32 buttons = SDL_GetGlobalMouseState(&mx, &my);
        if ((buttons & SDL_BUTTON_LMASK) == 0) {
            bubble_drag_ = BubbleDrag::None;
            return;
        }
        drag_bubble_to(mx, my);
    }

    void drag_bubble_to(int mx, int my) {
        if (bubble_drag_ == BubbleDrag::Move) {
            SDL_SetWindowPosition(bubble_, bubble_start_x_ + mx - bubble_mouse_x_,
                                  bubble_start_y_ + my - bubble_mouse_y_);
            return;
        }
        const int side = dragged_side(bubble_start_side_, static_cast<float>(mx - bubble_mouse_x_),
                                      static_cast<float>(my - bubble_mouse_y_));
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(bubble_, &w, &h);
        if (side != w || side != h) {
            SDL_SetWindowSize(bubble_, side, side);
            shape_bubble(bubble_told_->shape, side);
        }
    }

    // After the main window's frame: opens, moves, draws or closes the bubble as this frame asked.
    void show_bubble() {
        auto asked = std::move(bubble_asked_);
        bubble_asked_.reset();
        if (!asked) {
            close_bubble();
            return;
        }
        const int side = std::clamp(asked->side, BUBBLE_SMALLEST, BUBBLE_LARGEST);
        if (bubble_ == nullptr) {
            bubble_ = SDL_CreateWindow(
                asked->title.c_str(), asked->x, asked->y, side, side,
                SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
            if (bubble_ == nullptr) {
                return;
            }
            SDL_SetWindowMinimumSize(bubble_, BUBBLE_SMALLEST, BUBBLE_SMALLEST);
            SDL_SetWindowMaximumSize(bubble_, BUBBLE_LARGEST, BUBBLE_LARGEST);
            shape_bubble(asked->shape, side);
        } else if (bubble_told_ && bubble_drag_ == BubbleDrag::None) {
            if (asked->x != bubble_told_->x || asked->y != bubble_told_->y) {
                SDL_SetWindowPosition(bubble_, asked->x, asked->y);
            }
            if (asked->side != bubble_told_->side) {
                SDL_SetWindowSize(bubble_, side, side);
            }
            if (asked->side != bubble_told_->side || asked->shape != bubble_told_->shape) {
                shape_bubble(asked->shape, side);
            }
        }
        bubble_told_ = *asked;
        draw_bubble(*asked);
    }

    [[nodiscard]] BubbleHandle bubble_handle() const {
        if (bubble_drag_ == BubbleDrag::Size || bubble_handle_hot_) return BubbleHandle::Hot;
        return bubble_hovered_ ? BubbleHandle::Shown : BubbleHandle::Hidden;
    }

    // The ring and the handle, painted over the picture as the window shows it: read back, painted and copied in
    // again (the window's drawing has no blending of its own).
    void draw_bubble_marks(BubbleShape shape, int side) {
        Image shown = read_pixels(side, side);
        paint_bubble_marks(shown.rgba, side, shape, bubble_handle());
        if (bubble_marks_ == 0) {
            gl_.GenTextures(1, &bubble_marks_);
        }
        gl_.BindTexture(GL_TEXTURE_2D, bubble_marks_);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, shown.rgba.data());
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, bubble_fbo_);
        gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bubble_marks_, 0);
        gl_.BlitFramebuffer(0, 0, side, side, 0, side, side, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    // The picture stretched over the window (flipped when mirrored) on a dark fill, then its ring, and the size
    // handle while the pointer is over the bubble.
    void draw_bubble(const BubbleWindow& content) {
        if (SDL_GL_MakeCurrent(bubble_, gl_context_) != 0) {
            SDL_GL_MakeCurrent(window_, gl_context_);
            return;
        }
        SDL_GL_SetSwapInterval(0);
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(bubble_, &dw, &dh);
        gl_.Viewport(0, 0, dw, dh);
        gl_.ClearColor(0x20 / 255.0f, 0x20 / 255.0f, 0x22 / 255.0f, 1.0f);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        if (gl_.blit && bubble_fbo_ == 0) {
            gl_.GenFramebuffers(1, &bubble_fbo_);
        }
        if (const auto it = sizes_.find(static_cast<GLuint>(content.texture));
            content.texture != 0 && it != sizes_.end() && gl_.blit) {
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, bubble_fbo_);
            gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->first, 0);
            const int left = content.mirror ? dw : 0;
            const int right = content.mirror ? 0 : dw;
            gl_.BlitFramebuffer(0, 0, it->second.first, it->second.second, left, dh, right, 0, GL_COLOR_BUFFER_BIT,
                                GL_LINEAR);
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        if (gl_.blit && dw > 0 && dw == dh) {
            draw_bubble_marks(content.shape, dw);
        }
        SDL_GL_SwapWindow(bubble_);
        SDL_GL_MakeCurrent(window_, gl_context_);
        SDL_GL_SetSwapInterval(1);
    }

    // Keeps what the frame just drawn was made of, to draw it once more when a file dialog opens: the draw lists'
    // buffers are traded with ours (no copy; the toolkit empties its lists before it fills them again), and the
    // picture itself is made only by the dialog's first frame. Copying the picture after every frame cost each
    // frame a full-window copy on the UI thread.
    void keep_lists(ImDrawData* data, ClearColor clear, int dw, int dh) {
        shown_.ready = false;
        shown_.clear = clear;
        shown_.w = dw;
        shown_.h = dh;
        shown_.pointers.clear();
        if (data == nullptr || !data->Valid) {
            shown_.data.Clear();
            return;
        }
        while (shown_.lists.size() < static_cast<std::size_t>(data->CmdListsCount)) {
            shown_.lists.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
        }
        for (int i = 0; i < data->CmdListsCount; ++i) {
            ImDrawList& theirs = *data->CmdLists[i];
            ImDrawList& ours = *shown_.lists[static_cast<std::size_t>(i)];
            ours.CmdBuffer.swap(theirs.CmdBuffer);
            ours.IdxBuffer.swap(theirs.IdxBuffer);
            ours.VtxBuffer.swap(theirs.VtxBuffer);
            ours.Flags = theirs.Flags;
            // The toolkit's list is emptied as it would be at the start of its next use.
            theirs.CmdBuffer.resize(0);
            theirs.IdxBuffer.resize(0);
            theirs.VtxBuffer.resize(0);
            shown_.pointers.push_back(&ours);
        }
        shown_.data = *data;
        shown_.data.CmdLists = shown_.pointers.data();
    }

    // Draws the kept frame once more into the held picture, the first time a dialog's frame needs it.
    void draw_held_picture() {
        if (shown_.ready || !gl_.blit || shown_.w <= 0 || shown_.h <= 0) {
            return;
        }
        shown_.ready = true;
        if (held_fbo_ == 0) gl_.GenFramebuffers(1, &held_fbo_);
        if (held_picture_ == 0) gl_.GenTextures(1, &held_picture_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, held_fbo_);
        if (shown_.w != held_w_ || shown_.h != held_h_) {
            gl_.BindTexture(GL_TEXTURE_2D, held_picture_);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, shown_.w, shown_.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl_.BindTexture(GL_TEXTURE_2D, 0);
            gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held_picture_, 0);
            held_w_ = shown_.w;
            held_h_ = shown_.h;
        }
        gl_.Viewport(0, 0, shown_.w, shown_.h);
        gl_.ClearColor(shown_.clear.r, shown_.clear.g, shown_.clear.b, shown_.clear.a);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        if (shown_.data.Valid && shown_.data.CmdListsCount > 0) {
            ImGui_ImplOpenGL3_RenderDrawData(&shown_.data);
        }
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        held_pictures_made().fetch_add(1);
    }

    // One frame while a file dialog is open: waits for an event or the dialog's wake, keeps what the window was
    // asked (closing, quitting), drops the rest (input to the application's controls), and shows the last frame's
    // picture again at the window's current size.
    void held_frame() {
        draw_held_picture();
        SDL_Event e;
        bool got = SDL_WaitEventTimeout(&e, 3000) == 1;
        while (got) {
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                e.window.windowID == SDL_GetWindowID(window_)) {
                held_close_ = true;
            }
            if (e.type == SDL_QUIT) {
                quit_asked_ = true;
            }
            // A release of a key or button pressed before the dialog still reaches the application, so that
            // nothing counts as held once the dialog has closed.
            if ((e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP) &&
                event_window_id(e) == SDL_GetWindowID(window_)) {
                held_releases_.push_back(e);
            }
            got = SDL_PollEvent(&e) == 1;
        }
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        gl_.Viewport(0, 0, dw, dh);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        if (held_w_ > 0) {
            // Kept at the top left: a larger window shows more black, a smaller one less of the picture.
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, held_fbo_);
            gl_.BlitFramebuffer(0, 0, held_w_, held_h_, 0, dh - held_h_, held_w_, dh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        SDL_GL_SwapWindow(window_);
    }

    [[nodiscard]] Uint32 second_id() const { return second_ != nullptr ? SDL_GetWindowID(second_) : 0; }

    void close_second() {
        if (second_ != nullptr) {
            SDL_DestroyWindow(second_);
            second_ = nullptr;
        }
    }

    // Opens the second window where `second_window_place` says, or at the system's place at its own size.
    void open_second(const SecondWindow& content) {
        int x = SDL_WINDOWPOS_UNDEFINED;
        int y = SDL_WINDOWPOS_UNDEFINED;
        int w = content.width;
        int h = content.height;
        int mx = 0;
        int my = 0;
        int mw = 0;
        int mh = 0;
        SDL_GetWindowPosition(window_, &mx, &my);
        SDL_GetWindowSize(window_, &mw, &mh);
        std::vector<Bounds> displays;
        const int n = std::min(SDL_GetNumVideoDisplays(), 16);
        for (int i = 0; i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0) {
                displays.push_back({r.x, r.y, r.w, r.h});
            }
        }
        if (const auto place = second_window_place({mx + mw / 2, my + mh / 2}, displays)) {
            x = place->x;
            y = place->y;
            w = place->width;
            h = place->height;
        }
        second_ = SDL_CreateWindow(content.title.c_str(), x, y, w, h,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (second_ == nullptr) {
            second_closed_ = true;
        }
    }

    // After the main window's frame: opens, draws or closes the second window as this frame asked. It shares the
    // main window's OpenGL context, so the texture is copied straight into it, fitted and the right way up.
    void show_second() {
        auto asked = std::move(second_asked_);
        second_asked_.reset();
        if (!asked || second_closed_) {
            close_second();
            if (!asked) {
                second_closed_ = false;
            }
            return;
        }
        if (second_ == nullptr) {
            open_second(*asked);
            if (second_ == nullptr) {
                return;
            }
        }
        if (SDL_GL_MakeCurrent(second_, gl_context_) != 0) {
            SDL_GL_MakeCurrent(window_, gl_context_);
            return;
        }
        SDL_GL_SetSwapInterval(0);
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(second_, &dw, &dh);
        gl_.Viewport(0, 0, dw, dh);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        const auto it = sizes_.find(static_cast<GLuint>(asked->texture));
        if (gl_.blit && it != sizes_.end()) {
            if (second_fbo_ == 0) {
                gl_.GenFramebuffers(1, &second_fbo_);
            }
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, second_fbo_);
            gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->first, 0);
            const Bounds r = fitted(dw, dh, asked->ratio_w, asked->ratio_h);
            // The texture's first row is the picture's top; the window's first row is its bottom.
            gl_.BlitFramebuffer(0, 0, it->second.first, it->second.second, r.x, dh - r.y, r.x + r.width,
                                dh - r.y - r.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        SDL_GL_SwapWindow(second_);
        SDL_GL_MakeCurrent(window_, gl_context_);
        SDL_GL_SetSwapInterval(1);
    }

    void follow_move() {
        if (!moving_) {
            return;
        }
        int x = 0;
        int y = 0;
        const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
        if ((buttons & SDL_BUTTON_LMASK) == 0) {
            moving_ = false;
            return;
        }
        SDL_SetWindowPosition(window_, move_window_x_ + (x - move_mouse_x_), move_window_y_ + (y - move_mouse_y_));
    }

    Image read_pixels(int width, int height) const {
        Image image;
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        // OpenGL rows run bottom to top.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height / 2; ++y) {
            std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                             image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                             image.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
        }
        return image;
    }
};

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

std::string sdl_error(const char* what) { return fmt::format("{}: {}", what, SDL_GetError()); }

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

}  // namespace

namespace {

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

    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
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
        if (ctx.want_full_screen_) {
            SDL_SetWindowFullscreen(window, *ctx.want_full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            ctx.want_full_screen_.reset();
        }
        return;
    }
    if (*ctx.want_maximised_) {
        SDL_MaximizeWindow(window);
    } else {
        SDL_RestoreWindow(window);
    }
    ctx.want_maximised_.reset();
    if (ctx.want_full_screen_) {
        SDL_SetWindowFullscreen(window, *ctx.want_full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        ctx.want_full_screen_.reset();
    }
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
