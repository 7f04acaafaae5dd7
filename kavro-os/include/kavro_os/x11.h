#pragma once
// A connection to an X display for the recorder: the screens and top-level windows that can be recorded, the
// pointer's position and buttons, the cursor's picture, the key presses and the keyboard focus, and whether the
// display is still there. No X type shows here; a server that goes away leaves a connection that answers "gone", never
// a hang or an ended process.

#include <tl/expected.hpp>

#include "kavro_os/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::x11 {

/// The byte order of a picture's pixels: RGBA, or the blue-green-red-unused the server's own pictures come in.
enum class PixelBytes : std::uint8_t { Rgba, Bgrx };

/// One X screen, in pixels.
struct Screen {
    std::uint32_t index = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Screen&) const = default;
};

/// A mapped top-level window of the first screen, its frame in root pixels.
struct Window {
    std::uint32_t id = 0;
    std::string title;  ///< its name; may be empty
    std::string app;    ///< the class name of its program; may be empty
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Window&) const = default;
};

/// Pointer button bits.
inline constexpr std::uint8_t LEFT = 1;
inline constexpr std::uint8_t RIGHT = 2;
inline constexpr std::uint8_t MIDDLE = 4;

/// The pointer in root pixels and the buttons held.
struct Pointer {
    double x = 0.0;
    double y = 0.0;
    std::uint8_t buttons = 0;
};

/// The cursor's picture: straight RGBA rows, hot spot in its pixels, its name ("left_ptr", "xterm" … or empty).
struct Cursor {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t hot_x = 0;
    std::uint32_t hot_y = 0;
    std::string name;
    std::uint64_t serial = 0;  ///< changes when the cursor changes
};

/// Modifier bits of a key press, as X gives them.
inline constexpr std::uint16_t SHIFT_MASK = 1;
inline constexpr std::uint16_t CONTROL_MASK = 4;
inline constexpr std::uint16_t ALT_MASK = 8;     ///< the first modifier, Alt on a usual keyboard map
inline constexpr std::uint16_t SUPER_MASK = 64;  ///< the fourth, the logo key on a usual keyboard map

/// A key pressed: the key symbol of its key's first level (the letter keys give their small letters) and the
/// modifier keys held at the press.
struct KeyPress {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
    bool operator==(const KeyPress&) const = default;
};

/// A pointer button pressed (`down`) or let go: one of `LEFT`, `RIGHT`, `MIDDLE`.
struct ButtonChange {
    std::uint8_t button = 0;
    bool down = false;
    bool operator==(const ButtonChange&) const = default;
};

/// A picture of part of the screen: RGBA rows, `width` × `height` pixels.
struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Area&) const = default;
};

/// Why display `name` can't be used to record, as one sentence: with no name (DISPLAY is not set) that there is no X
/// display, else that the named one can't be opened.
[[nodiscard]] std::string unusable_display(std::string_view name);

/// One connection, used from one thread at a time.
class Connection {
  public:
    /// Opens display `name` (":N"); refused with `unusable_display` of the name when it can't.
    [[nodiscard]] static tl::expected<Connection, PlatformError> open(const std::string& name);
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    /// A round trip to the server: false once the display has gone away (and ever after).
    [[nodiscard]] bool alive();
    [[nodiscard]] std::vector<Screen> screens();
    /// The mapped top-level windows with a size, bottom to top.
    [[nodiscard]] std::vector<Window> windows();
    /// Whether window `id` is still there and mapped; its frame in root pixels when it is.
    [[nodiscard]] std::optional<Window> window(std::uint32_t id);
    [[nodiscard]] Pointer pointer();
    [[nodiscard]] std::optional<Cursor> cursor();

    /// Starts taking every key press of the display, whichever window has the focus (the input extension's raw
    /// events, version 2); false when the server has no such extension.
    [[nodiscard]] bool watch_keys();
    /// The key presses since the last call (or since `watch_keys`), oldest first. A key held down counts once
    /// however long it is held; a press and release between two calls still counts.
    [[nodiscard]] std::vector<KeyPress> key_presses();
    /// Starts taking every pointer button press and release of the display (raw events, as for keys); false when
    /// the server has no such extension. Works beside `watch_keys` on the same connection.
    [[nodiscard]] bool watch_buttons();
    /// The top-level window (a child of the root, as `windows` and `windows_of` list them) that holds the keyboard
    /// focus, the window a key pressed now goes to; while the focus follows the pointer, the one under the pointer.
    /// None when no window has the focus or the display has gone.
    [[nodiscard]] std::optional<std::uint32_t> focus();
    /// The presses and releases of `LEFT`, `RIGHT` and `MIDDLE` since the last call (or since `watch_buttons`),
    /// oldest first: a click let go before the pointer is next read is still there.
    [[nodiscard]] std::vector<ButtonChange> button_changes();

    /// Keeps a picture of every top-level window off the screen as well as on it (the composite extension's
    /// automatic redirection, which leaves the screen as it was), so that `paint_under` can show what lies under
    /// a window; false without the extension.
    [[nodiscard]] bool keep_window_pictures();
    /// The mapped top-level windows of process `pid` (by the window manager's process property, on the window or
    /// on its first child), in root pixels.
    [[nodiscard]] std::vector<Window> windows_of(std::uint32_t pid);
    /// Paints into `rgba` (a picture of the whole screen, `stride` bytes a row, `screen_width` × `screen_height`
    /// pixels, its bytes in the order `bytes` says) what the windows under top-level window `id` show within its
    /// frame, as if it were not there; the parts no window covers are painted black. False when the window pictures
    /// aren't kept or `id` is gone.
    bool paint_under(std::uint32_t id, std::uint8_t* rgba, std::size_t stride, std::uint32_t screen_width,
                     std::uint32_t screen_height, PixelBytes bytes = PixelBytes::Rgba);
    /// The same within `area` (root pixels) rather than the window's frame now: where the window was a moment ago.
    /// The windows under `id` in the stacking order paint it; all of them when `id` is gone. False when the window
    /// pictures aren't kept.
    bool paint_under(std::uint32_t id, const Area& area, std::uint8_t* rgba, std::size_t stride,
                     std::uint32_t screen_width, std::uint32_t screen_height, PixelBytes bytes = PixelBytes::Rgba);

    /// Takes key `keysym` pressed with exactly `modifiers` (Caps Lock and Num Lock aside) for this connection, on
    /// the whole display whichever window has the focus, until the connection closes; false when another program
    /// holds it or no key gives that symbol. Not on a connection that watches keys.
    [[nodiscard]] bool grab_key(std::uint32_t keysym, std::uint16_t modifiers);
    /// Whether the grabbed key was pressed since the last call.
    [[nodiscard]] bool grabbed_key_pressed();

    struct Impl;

  private:
    explicit Connection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_os::x11
