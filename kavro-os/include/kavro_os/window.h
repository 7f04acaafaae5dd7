#pragma once
// The one native window and its GUI toolkit loop (SDL2 + OpenGL 3 + Dear ImGui). Code above this layer sees the
// window only through `Context` and `App`; no SDL or ImGui backend header is included here.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_os/error.h"

namespace kavro_os::window {

/// A straight-alpha RGBA picture, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes
};

/// A texture handle of the GUI toolkit (an OpenGL texture name, or a counter in the headless driver).
using TextureId = std::uint64_t;

/// Options of the one native window; sizes in points.
struct Options {
    std::string app_name;
    std::string title;
    std::string app_id;
    int width = 1440;
    int height = 940;
    int min_width = 1180;
    int min_height = 640;
    bool transparent = true;
    Image icon;  ///< empty (0 × 0) for no icon
};

/// What the second window shows in a frame: one texture fitted inside it at the picture's shape, on black.
struct SecondWindow {
    std::string title;
    /// Its size in points where the system places it (with one display, or when every display holds the main
    /// window's centre).
    int width = 960;
    int height = 540;
    TextureId texture = 0;  ///< 0: black only
    double ratio_w = 16;    ///< the picture's shape
    double ratio_h = 9;
};

/// A display's bounds in the desktop's coordinates (points).
struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

/// Where the second window opens: filling the first display (of at most 16) whose bounds do not hold the main
/// window's centre; none (the system's default place) with one display or when every display holds it.
[[nodiscard]] std::optional<Bounds> second_window_place(std::pair<int, int> main_centre,
                                                        std::span<const Bounds> displays);

/// The largest rectangle of shape `ratio_w` × `ratio_h` inside a `width` × `height` area, centred in it.
[[nodiscard]] Bounds fitted(int width, int height, double ratio_w, double ratio_h);

/// The camera bubble's shape: a circle, a square with rounded corners (a fifth of its side) or a square with
/// 8-point corners.
enum class BubbleShape : std::uint8_t { Circle, Rounded, Square };

/// The bubble's side in points is kept within these.
inline constexpr int BUBBLE_SMALLEST = 100;
inline constexpr int BUBBLE_LARGEST = 480;

/// What the camera bubble window shows in a frame: a small square window without a frame, above every other
/// window, cut to its shape, showing one texture stretched over it. The user moves it by dragging it and sizes it
/// by dragging its handle (see `bubble_handle`); it stays square.
struct BubbleWindow {
    std::string title;
    /// Where it is asked to be: top-left corner on the desktop and side, in points. Applied when the window opens
    /// and when they differ from the previous frame's, so a window the user has moved or sized stays where it is.
    int x = 0;
    int y = 0;
    int side = 200;
    TextureId texture = 0;  ///< 0: a dark fill until the first picture
    bool mirror = false;    ///< the picture flipped left to right
    BubbleShape shape = BubbleShape::Circle;
};

/// The corner radius of a bubble of `side` points: half the side for a circle, a fifth of it rounded, 8 points
/// for a square; a whole number of points.
[[nodiscard]] int bubble_radius(BubbleShape shape, int side);
/// For each row of a bubble of `side` points, the columns [first, second) inside its shape.
[[nodiscard]] std::vector<std::pair<int, int>> bubble_rows(BubbleShape shape, int side);
/// The centre of the bubble's size handle in its own points: on the circle towards the lower right, else 10
/// points in from the lower-right corner. The handle is the 30 × 30 square around it.
[[nodiscard]] std::pair<float, float> bubble_handle_centre(BubbleShape shape, int side);
/// Whether (x, y), in the bubble's own points, is on its size handle.
[[nodiscard]] bool on_bubble_handle(BubbleShape shape, int side, float x, float y);
/// How the bubble's size handle shows: not at all (the pointer is elsewhere), as the pointer passes over the
/// bubble, or hot (hovered itself, or being dragged).
enum class BubbleHandle : std::uint8_t { Hidden, Shown, Hot };
/// Paints the bubble's marks over its picture (`side` × `side` RGBA pixels, rows from the top): the ring, 1.5
/// points of white at alpha 70 just inside its outline, and unless hidden the handle: a black shadow disc (alpha
/// 90, radius 11, 13 when hot), a white disc (radius 7, 8.5 when hot) and its 1-point black outline (alpha 60).
void paint_bubble_marks(std::span<std::uint8_t> rgba, int side, BubbleShape shape, BubbleHandle handle);
/// The side after the handle was dragged by (dx, dy) points from a side of `start`: the larger of the two
/// movements added, kept within 100–480 points, rounded to a whole point.
[[nodiscard]] int dragged_side(int start, float dx, float dy);

/// Clear colour of the window, each channel 0–1.
struct ClearColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

/// Where a window is: its outer rectangle in screen pixels and the width of the screen it is on.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int screen_width = 0;  ///< 0 when the window system does not say
    bool operator==(const Placement&) const = default;
};

/// The modifier keys held while synthetic input plays.
struct Held {
    bool ctrl = false;  ///< also what "cmd" holds: the command key of this desktop is Control
    bool shift = false;
    bool alt = false;
    [[nodiscard]] bool any() const { return ctrl || shift || alt; }
    bool operator==(const Held&) const = default;
};

/// One event of synthetic input, in the terms of the window's own pointer and keyboard (points of the GUI
/// toolkit's content area, as widgets and screenshots at one pixel a point see them).
struct InputEvent {
    enum class Kind : std::uint8_t {
        Move,     ///< the pointer moves to (x, y)
        Press,    ///< button `button` goes down at (x, y)
        Release,  ///< and up
        Wheel,    ///< the wheel turns by (x, y) points; positive y moves the content down
        KeyDown,  ///< the key combination `text` ("Mod+KeyS", "Shift+ArrowLeft") goes down
        KeyUp,    ///< and up
        Text,     ///< the characters `text` (UTF-8) are typed
    };
    Kind kind = Kind::Move;
    float x = 0;
    float y = 0;
    int button = 0;  ///< 0 primary, 1 secondary
    std::string text;
};

/// How many points one notch of the wheel scrolls, for synthetic wheel events given in points.
inline constexpr float POINTS_PER_WHEEL_NOTCH = 50.0f;

/// The window as the application sees it during a frame: facts of this frame's input and commands that act
/// after the frame. Everything here runs on the UI thread except `waker`'s function.
class Context {
  public:
    virtual ~Context() = default;

    /// Whether the window is maximised; none when the platform does not say.
    [[nodiscard]] virtual std::optional<bool> maximised() const = 0;
    /// Starts moving the window with the pointer while the primary button stays down.
    virtual void start_move() = 0;
    virtual void set_maximised(bool maximised) = 0;
    /// Whether the window fills the screen; none when the platform does not say in this frame.
    [[nodiscard]] virtual std::optional<bool> full_screen() const = 0;
    /// Makes the window fill the screen or leaves that state; from the next frame on.
    virtual void set_full_screen(bool full) = 0;
    /// Shrinks the window to the desktop's task bar or dock; from the next frame on.
    virtual void minimise() = 0;
    /// Where the window is in this frame; none when the window system does not say.
    [[nodiscard]] virtual std::optional<Placement> placement() const = 0;
    /// Turns the window into a bar at `place` (its width and height in points), without its frame and above
    /// every other window, or (`on` false) back into a normal window at `place`; from the next frame on.
    virtual void bar_window(bool on, const Placement& place) = 0;
    /// Closes the window; the loop ends after this frame.
    virtual void close() = 0;
    /// Whether the user asked to close the window in this frame.
    [[nodiscard]] virtual bool close_requested() const = 0;
    /// Keeps the window open after a close request of this frame.
    virtual void cancel_close() = 0;
    /// Whether the system asked the program to end (SIGTERM, Ctrl+C in the terminal that started it): unlike a
    /// close request it is not cancelled, and the loop ends after this frame, whatever the application does.
    [[nodiscard]] virtual bool quit_requested() const = 0;
    /// Whether the window has the keyboard focus (the user is working in this program).
    [[nodiscard]] virtual bool focused() const = 0;
    /// Whether Caps Lock is on, as the keyboard reports it now.
    [[nodiscard]] virtual bool caps_lock() const = 0;
    /// Asks for the next frame no later than `delay` from now (the shortest request of a frame wins).
    virtual void repaint_after(std::chrono::milliseconds delay) = 0;
    /// A function any thread may call to wake the UI thread for a new frame.
    [[nodiscard]] virtual std::function<void()> waker() = 0;
    /// Physical pixels per point (the interface zoom included).
    [[nodiscard]] virtual float pixels_per_point() const = 0;
    /// The interface zoom: every point is drawn this many times larger (1 = none); from the next frame on.
    virtual void set_zoom(float zoom) = 0;
    [[nodiscard]] virtual float zoom() const = 0;
    /// Loads a straight-alpha picture as a texture with linear filtering, edge clamping and no mipmaps.
    /// `name` identifies it for diagnostics. Returns none when the picture is empty.
    [[nodiscard]] virtual std::optional<TextureId> load_texture(const std::string& name, const Image& image) = 0;
    /// Replaces the pixels of a loaded texture in place (same options); a picture of another size re-specifies
    /// the same texture. False when the picture is empty or the texture unknown.
    virtual bool update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) = 0;
    /// Releases a loaded texture; the handle is not used again.
    virtual void free_texture(TextureId texture) = 0;
    /// Runs `rebuild` before the next frame starts (the GUI toolkit's fonts can only change between frames), then
    /// uploads the rebuilt font atlas.
    virtual void rebuild_fonts(std::function<void()> rebuild) = 0;
    /// Delivers a picture of the window's next rendered frame to `done` (on the UI thread).
    virtual void request_screenshot(std::function<void(Image)> done) = 0;
    /// The keys pressed for this frame, in order, as combinations: "Mod+" (Control or Command), "Alt+" and
    /// "Shift+" when held, in that order, then the key's name: "KeyA"…"KeyZ", "Digit0"…"Digit9", "ArrowLeft",
    /// "Space", "Enter", "Escape", "Backspace", "Delete", "Home", "End", "PageUp", "PageDown", "Comma", "Period",
    /// "Slash", "Backslash", "Semicolon", "Quote", "Minus", "Equal", "BracketLeft", "BracketRight", "Backquote",
    /// "F1"…"F12". Keys without a name are left out; a held key repeats.
    [[nodiscard]] virtual std::vector<std::string> pressed_keys() const = 0;
    /// Takes the press at `index` of `pressed_keys()` out of this frame's input: later calls of `pressed_keys()`
    /// leave it out, and the GUI toolkit's widgets drawn afterwards see neither the key press nor the character
    /// it typed. An index past the list does nothing.
    virtual void take_key(std::size_t index) = 0;
    /// The paths of the files dropped on the window in this frame, in drop order (empty paths left out).
    [[nodiscard]] virtual std::vector<std::string> dropped_files() const = 0;
    /// How many files are being dragged over the window and not yet dropped; 0 when the desktop does not tell
    /// before the drop.
    [[nodiscard]] virtual std::size_t hovering_files() const = 0;
    /// Puts text on the desktop's clipboard (UTF-8), for other programs to paste.
    virtual void set_clipboard_text(const std::string& text) = 0;
    /// Shows the crosshair over the window from this frame on, in place of the GUI toolkit's own pointer shape,
    /// until a frame that does not ask for it (the toolkit has no crosshair of its own).
    virtual void show_crosshair() = 0;
    /// Shows a second plain window with `content` after this frame: it opens on the first frame that asks for it
    /// and goes after a frame that does not. Returns false once the user has closed it (its close button, or
    /// Escape while it has the focus) or it could not be opened: the caller stops asking.
    virtual bool second_window(const SecondWindow& content) = 0;
    /// Shows the camera bubble window with `content` after this frame: it opens on the first frame that asks for it
    /// and goes after a frame that does not. Returns where the window is (top-left corner and side as the window
    /// system reports them, after the user's moves and sizing); none before it has opened or when it couldn't.
    virtual std::optional<Bounds> bubble_window(const BubbleWindow& content) = 0;
    /// Whether the user is moving or sizing the bubble window right now (its button still held).
    [[nodiscard]] virtual bool bubble_held() const = 0;
    /// Synthetic input (UI thread): the events join the queues of the window system's own pointer and keyboard
    /// events behind what arrived so far and reach the GUI toolkit in the following frames exactly as those do,
    /// widgets seeing no difference. `held` is put in force first when it differs from the keys the previous
    /// synthetic input held; a key combination also types its character, as a real key does.
    virtual void inject(std::span<const InputEvent> events, Held held) = 0;
};

/// The application the loop drives.
class App {
  public:
    virtual ~App() = default;
    /// Draws one frame with the GUI toolkit (between its frame start and end).
    virtual void frame(Context& ctx) = 0;
    /// Called once when the window is closing.
    virtual void on_exit() = 0;
    [[nodiscard]] virtual ClearColor clear_color() const = 0;
};

/// Builds the application once the window and the GUI toolkit exist.
using Factory = std::function<std::unique_ptr<App>(Context&)>;

/// Opens the window, runs the loop until the window closes and returns; an error when the window or its OpenGL
/// context could not be made. Set SDL_VIDEODRIVER=offscreen to run without a display.
[[nodiscard]] tl::expected<void, PlatformError> run(const Options& options, const Factory& factory);

/// The short name of the window toolkit, for start-up steps and messages.
inline constexpr const char* TOOLKIT = "window";

}  // namespace kavro_os::window
