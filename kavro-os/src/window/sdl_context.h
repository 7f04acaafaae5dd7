// The SDL window's context (textures, second window, bubble, synthetic input, screenshots), shared by the window's
// sources: its opening and run loop, its events and its frames.
#pragma once

#include "kavro_os/window.h"
#include "kavro_os/window_pump.h"

#include "bubble_x11.h"
#include "gui_keys.h"
#include "gui_pointer.h"
#include "kavro_os/key_names.h"
#include "kavro_os/key_queue.h"
#include "kavro_os/pointer_queue.h"
#include "sdl_gl.h"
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

namespace kavro_os::window::sdl {

inline std::atomic<std::size_t>& held_pictures_made() {
    static std::atomic<std::size_t> made{0};
    return made;
}

using Clock = std::chrono::steady_clock;

// The toolkit's key (the SDL scancode, as the key events give it) of a combination's key name; negative: none.
inline int synthetic_key_index(std::string_view combo) {
    const auto plus = combo.rfind('+');
    const std::string_view name =
        plus == std::string_view::npos || plus + 1 == combo.size() ? combo : combo.substr(plus + 1);
    const auto key = keys::key_named(name);
    return key ? static_cast<int>(SDL_GetScancodeFromKey(*key)) : -1;
}

// The window of a key or button release.
inline Uint32 event_window_id(const SDL_Event& e) { return e.type == SDL_KEYUP ? e.key.windowID : e.button.windowID; }

class SdlWindow final : public Context {
  public:
    SdlWindow(SDL_Window* window, Uint32 wake_event, Gl gl) : window_(window), wake_event_(wake_event), gl_(gl) {}

    std::optional<bool> maximised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
    void start_move() override;
    void set_maximised(bool maximised) override { want_maximised_ = maximised; }
    std::optional<bool> full_screen() const override;
    void set_full_screen(bool full) override { want_full_screen_ = full; }
    void minimise() override { want_minimised_ = true; }
    std::optional<Placement> placement() const override;
    void bar_window(bool on, const Placement& place) override { want_bar_ = std::pair{on, place}; }
    void close() override { close_ = true; }
    bool close_requested() const override { return close_asked_ && !close_cancelled_; }
    bool quit_requested() const override { return quit_asked_; }
    void cancel_close() override { close_cancelled_ = true; }
    bool focused() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    bool caps_lock() const override { return (SDL_GetModState() & KMOD_CAPS) != 0; }
    void repaint_after(std::chrono::milliseconds delay) override;
    std::function<void()> waker() override;
    float pixels_per_point() const override;
    void show_crosshair() override { crosshair_asked_ = true; }
    void set_zoom(float zoom) override { zoom_ = zoom > 0.25f && zoom < 4.0f ? zoom : 1.0f; }
    float zoom() const override { return zoom_; }
    std::optional<TextureId> load_texture(const std::string&, const Image& image) override;
    bool update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override;
    void free_texture(TextureId texture) override;
    void rebuild_fonts(std::function<void()> rebuild) override { font_rebuilds_.push_back(std::move(rebuild)); }
    void request_screenshot(std::function<void(Image)> done) override { screenshots_.push_back(std::move(done)); }
    std::vector<std::string> pressed_keys() const override { return keys_; }
    void take_key(std::size_t index) override;
    std::vector<std::string> dropped_files() const override { return dropped_; }
    std::size_t hovering_files() const override { return hovering_.size(); }
    void set_clipboard_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    [[nodiscard]] bool bubble_held() const override { return bubble_drag_ != BubbleDrag::None; }
    std::optional<Bounds> bubble_window(const BubbleWindow& content) override;
    bool second_window(const SecondWindow& content) override;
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
    void put_crosshair();

    [[nodiscard]] Uint32 bubble_id() const { return bubble_ != nullptr ? SDL_GetWindowID(bubble_) : 0; }

    void close_bubble();

    void shape_bubble(BubbleShape shape, int side) { shape_window(bubble_, bubble_rows(shape, side)); }

    // A press on the bubble starts moving it, or sizing it when it is on the handle.
    void take_bubble_event(const SDL_Event& e);

    // While a drag on the bubble lasts: the window follows the pointer (read on the whole desktop, since the
    // window moves and changes size under it) until the button is let go.
    void follow_bubble();

    void drag_bubble_to(int mx, int my);

    // After the main window's frame: opens, moves, draws or closes the bubble as this frame asked.
    void show_bubble();

    [[nodiscard]] BubbleHandle bubble_handle() const {
        if (bubble_drag_ == BubbleDrag::Size || bubble_handle_hot_) return BubbleHandle::Hot;
        return bubble_hovered_ ? BubbleHandle::Shown : BubbleHandle::Hidden;
    }

    // The ring and the handle, painted over the picture as the window shows it: read back, painted and copied in
    // again (the window's drawing has no blending of its own).
    void draw_bubble_marks(BubbleShape shape, int side);

    // The picture stretched over the window (flipped when mirrored) on a dark fill, then its ring, and the size
    // handle while the pointer is over the bubble.
    void draw_bubble(const BubbleWindow& content);

    // Keeps what the frame just drawn was made of, to draw it once more when a file dialog opens: the draw lists'
    // buffers are traded with ours (no copy; the toolkit empties its lists before it fills them again), and the
    // picture itself is made only by the dialog's first frame. Copying the picture after every frame cost each
    // frame a full-window copy on the UI thread.
    void keep_lists(ImDrawData* data, ClearColor clear, int dw, int dh);

    // Draws the kept frame once more into the held picture, the first time a dialog's frame needs it.
    void draw_held_picture();

    // One frame while a file dialog is open: waits for an event or the dialog's wake, keeps what the window was
    // asked (closing, quitting), drops the rest (input to the application's controls), and shows the last frame's
    // picture again at the window's current size.
    void held_frame();

    [[nodiscard]] Uint32 second_id() const { return second_ != nullptr ? SDL_GetWindowID(second_) : 0; }

    void close_second();

    // Opens the second window where `second_window_place` says, or at the system's place at its own size.
    void open_second(const SecondWindow& content);

    // After the main window's frame: opens, draws or closes the second window as this frame asked. It shares the
    // main window's OpenGL context, so the texture is copied straight into it, fitted and the right way up.
    void show_second();

    void follow_move();

    Image read_pixels(int width, int height) const;
};

inline std::string sdl_error(const char* what) { return fmt::format("{}: {}", what, SDL_GetError()); }

/// The pixels of `window`'s drawing surface as it is really shown (see `shown_size`), SDL's drawable size where
/// the window system does not say.
[[nodiscard]] std::pair<int, int> drawn_pixels(SDL_Window* window);
/// Files dropped from the desktop, as the context holds them.
void take_drop(SdlWindow& ctx, const SDL_Event& e);
/// The events waiting for the window, each taken by its kind; `eager_frames` is raised while input arrives.
void take_events(SdlWindow& ctx, SDL_Window* window, TerminationWatch& termination, int& eager_frames);
/// Font changes asked for during the last frame, made between frames.
void rebuild_fonts(SdlWindow& ctx);
/// One frame of the application, drawn and shown.
void draw_frame(SdlWindow& ctx, SDL_Window* window, const Gl& gl, App& app);
/// The window put where the bar or the window placement asks.
void apply_bar(SdlWindow& ctx, SDL_Window* window);
/// The window maximised, made full screen or minimised as asked.
void apply_maximised(SdlWindow& ctx, SDL_Window* window);

}  // namespace kavro_os::window::sdl
