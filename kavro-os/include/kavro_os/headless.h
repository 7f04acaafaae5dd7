#pragma once
// A window without a display or a renderer: drives GUI frames for tests and benchmarks. It creates its own GUI
// toolkit context, feeds it pointer input and records the window commands the application gave.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_os/key_queue.h"
#include "kavro_os/pointer_queue.h"
#include "kavro_os/window.h"

namespace kavro_os::window {

class Headless final : public Context {
  public:
    /// A window of `width` × `height` points.
    Headless(float width, float height);
    ~Headless() override;
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    /// Runs one frame of `app` (font rebuilds first, then the frame, then the draw lists are built).
    void frame(App& app);
    /// Gives the window a new size in points from the next frame on, as a person dragging its edge does.
    void resize(float width, float height);
    /// Moves the pointer; it takes effect in the next frame.
    void move_pointer(float x, float y);
    /// Presses or releases the primary (0), secondary (1) or middle (2) button; it takes effect in the next frame.
    /// Pointer input queues as the real window's events do: a press and its release given before one frame reach
    /// the GUI toolkit in that frame and the next.
    void set_button(int button, bool down);
    /// Whether pointer input waits for a later frame.
    [[nodiscard]] bool pointer_pending() const { return pointer_.pending(); }
    /// Holds the Ctrl, Shift and Alt keys down (or lets them go) from the next frame on.
    void set_modifiers(bool ctrl, bool shift, bool alt);
    /// Turns the wheel by (dx, dy) notches in the next frame.
    void scroll_wheel(float dx, float dy);
    /// Moves to (x, y), presses and releases the primary button over three frames.
    void click(App& app, float x, float y);
    /// Two clicks in quick succession at (x, y).
    void double_click(App& app, float x, float y);
    /// Keys a test can press.
    enum class Key { Enter, Escape, Tab, Backspace };
    /// Presses and releases a key over two frames.
    void press_key(App& app, Key key);
    /// Presses a key combination ("Mod+KeyB", see `Context::pressed_keys`) for one frame, as the window would:
    /// the GUI toolkit sees the key (when it has one of its own) and the character it types.
    void press_combo(App& app, std::string combo);
    /// Presses several combinations in one frame, in this order.
    void press_combos(App& app, std::vector<std::string> combos);
    /// Whether a key event is the system's repeat of a held key.
    enum class Repeat { No, Yes };
    /// Queues a key going down (or up) as the real window's events arrive, for the following frames to take in
    /// order as the real window does (see `KeyQueue`): `combo` names the key and the modifiers held with it
    /// ("Mod+Backspace", "Shift+Home"); a release lets the modifiers go with the key. Keys without a toolkit key
    /// of their own still reach `pressed_keys`.
    void queue_key(std::string_view combo, bool down, Repeat repeat = Repeat::No);
    /// Queues typed text (UTF-8), as the window's text events arrive.
    void queue_text(std::string_view text);
    /// Whether key input waits for a later frame.
    [[nodiscard]] bool keys_pending() const { return keys_.pending(); }
    /// Types text (UTF-8) as character input in one frame.
    void type_text(App& app, std::string_view text);
    /// Drops files on the window at the pointer for one frame (hovering ends).
    void drop_files(App& app, std::vector<std::string> paths);
    /// Drags `count` files over the window (0: none) until changed or dropped.
    void hover_files(std::size_t count) { hovering_ = count; }
    /// Asks to close the window in the next frame, as the user's close button would.
    void ask_close() { close_asked_ = true; }
    /// Asks the program to end from the next frame on, as a termination signal would.
    void ask_quit() { quit_asked_ = true; }
    /// Advances the toolkit's clock by this much on each frame (default 1/60 s).
    void set_frame_time(std::chrono::duration<float> dt) { dt_ = dt.count(); }
    /// Waits between frames as the real window's loop does: until a call of `waker()`'s function (from any thread)
    /// since the last wait, or the time the last frame asked for its next one (`repaint_after`), or `longest`,
    /// whichever comes first; not at all while pointer input waits for a frame. True when a frame is due (woken,
    /// asked for or pointer input waiting), false when `longest` passed first. The caller then runs the frame.
    bool wait_for_frame(std::chrono::milliseconds longest);

    // What the application asked for, for tests to read.
    int moves_started = 0;
    /// Whether the window reports the keyboard focus (tests turn it off to play a program in the background).
    bool has_focus = true;
    bool closed = false;
    std::vector<std::string> texture_names;  ///< names of loaded textures, in load order
    std::vector<TextureId> freed_textures;   ///< textures freed, in order
    /// The picture a screenshot request gets (nothing is rendered here; empty: no picture).
    Image screenshot;
    /// How many screenshots were asked for.
    std::size_t screenshots_asked = 0;
    bool crosshair_shown = false;  ///< the last frame asked for the crosshair
    std::chrono::milliseconds last_repaint_request{-1};
    /// Total number of draw vertices of the last frame (a cheap "something was drawn" check).
    int last_vertex_count = 0;

    std::optional<bool> maximised() const override { return maximised_; }
    void start_move() override { ++moves_started; }
    void set_maximised(bool maximised) override { maximised_ = maximised; }
    std::optional<bool> full_screen() const override { return full_screen_; }
    void set_full_screen(bool full) override { full_screen_ = full; }
    void minimise() override { ++minimised; }
    std::optional<Placement> placement() const override { return placement_now; }
    void bar_window(bool on, const Placement& place) override {
        in_bar = on;
        placement_now = place;
    }
    /// Where the window says it is (a test moves it); a 1440-pixel screen by default.
    std::optional<Placement> placement_now = Placement{0, 0, 1440, 940, 1440};
    /// Whether the window is the recorder's bar.
    bool in_bar = false;
    /// How many times the application asked to minimise the window.
    int minimised = 0;
    void close() override { closed = true; }
    bool close_requested() const override { return close_now_ && !close_cancelled_; }
    void cancel_close() override { close_cancelled_ = true; }
    bool quit_requested() const override { return quit_asked_; }
    bool focused() const override { return has_focus; }
    bool caps_lock() const override { return caps_lock_on; }
    /// The Caps Lock state the keyboard reports; a test sets it.
    bool caps_lock_on = false;
    void repaint_after(std::chrono::milliseconds delay) override;
    std::function<void()> waker() override;
    float pixels_per_point() const override { return 1.0f; }
    void set_zoom(float zoom) override { zoom_ = zoom; }
    float zoom() const override { return zoom_; }
    std::optional<TextureId> load_texture(const std::string& name, const Image& image) override;
    bool update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override;
    void free_texture(TextureId texture) override;
    /// The pixels last loaded into a live texture, or null.
    [[nodiscard]] const Image* texture_image(TextureId texture) const;
    /// How many textures are loaded and not freed.
    [[nodiscard]] std::size_t live_textures() const { return images_.size(); }
    int texture_updates = 0;  ///< calls of `update_texture` that replaced pixels
    void rebuild_fonts(std::function<void()> rebuild) override;
    void request_screenshot(std::function<void(Image)> done) override;
    void show_crosshair() override { crosshair_asked_ = true; }
    std::vector<std::string> pressed_keys() const override { return combos_; }
    void take_key(std::size_t index) override;
    std::vector<std::string> dropped_files() const override { return dropped_; }
    std::size_t hovering_files() const override { return hovering_; }
    void set_clipboard_text(const std::string& text) override { clipboard_text = text; }
    /// What the application last put on the clipboard.
    std::string clipboard_text;
    bool second_window(const SecondWindow& content) override;
    std::optional<Bounds> bubble_window(const BubbleWindow& content) override;
    /// What the bubble window showed in the last frame; none when it was not shown.
    std::optional<BubbleWindow> bubble_shown;
    /// Where the bubble window is, as the window system would report it: opened where the first frame asked,
    /// moved when a frame asks for another place; a test sets it to play the user's moves and sizing.
    std::optional<Bounds> bubble_at;
    [[nodiscard]] bool bubble_held() const override { return bubble_dragging; }
    /// Whether a drag on the bubble lasts; a test sets it with `bubble_at` to play a drag.
    bool bubble_dragging = false;
    void inject(std::span<const InputEvent> events, Held held) override;
    /// What the second window showed in the last frame; none when it was not shown.
    std::optional<SecondWindow> second_shown;
    /// Closes the second window as its close button would, from the next frame on.
    void close_second_window() { second_closed_ = true; }

  private:
    struct Gui;
    struct Wake;
    Gui* gui_;
    std::shared_ptr<Wake> wake_;  // shared with the wakers handed out, which may outlive the window
    std::chrono::steady_clock::time_point frame_ended_;
    PointerQueue pointer_;
    KeyQueue keys_;
    Held synthetic_held_;
    float synthetic_wheel_x_ = 0;
    float synthetic_wheel_y_ = 0;
    float dt_ = 1.0f / 60.0f;
    bool maximised_ = false;
    bool full_screen_ = false;
    bool close_asked_ = false;
    bool close_now_ = false;
    bool close_cancelled_ = false;
    bool quit_asked_ = false;
    std::vector<std::function<void()>> font_rebuilds_;
    std::chrono::milliseconds requested_{-1};
    std::vector<std::string> combos_;
    std::vector<int> keys_of_combos_;  // the toolkit's key of each entry of `combos_` (negative: none)
    std::vector<std::string> dropped_;
    std::size_t hovering_ = 0;
    float zoom_ = 1.0f;
    std::map<TextureId, Image> images_;
    std::optional<SecondWindow> second_asked_;
    bool second_closed_ = false;
    std::optional<BubbleWindow> bubble_asked_;
    bool crosshair_asked_ = false;
};

}  // namespace kavro_os::window
