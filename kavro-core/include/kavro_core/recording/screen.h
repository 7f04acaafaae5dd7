// The look a screen recording is shown with (a clip's "screen" object): how its pointer and keys are drawn, the
// frame and backdrop around it and its zooms; the built-in gradients and wallpapers; the camera bubble's settings
// and place. Pure values and their JSON form.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/recording/zoom.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_core::recording::screen {

/// How the recorded pointer is drawn.
struct Pointer {
    bool show = true;
    double size = 1.5;           ///< 0.5 … 4
    double smooth = 50;          ///< 0 … 100
    std::string click = "ring";  ///< held as read; `effective_click` gives its meaning
    bool blur = true;
    bool hide_idle = false;
    bool hide_zoomed = false;
    bool sway = false;
    bool loop_back = false;
    bool own = true;  ///< draw the captured cursor pictures
    bool operator==(const Pointer&) const = default;

    /// "none" and "bounce" as held; any other text "ring".
    [[nodiscard]] std::string_view effective_click() const;
};

enum class KeysMode : std::uint8_t { Off, Shortcuts, All };

/// How pressed keys are shown.
struct Keys {
    KeysMode show = KeysMode::Off;
    double size = 1;               ///< 0.5 … 2
    std::string place = "bottom";  ///< "bottom" or "top"
    std::string style = "dark";    ///< "dark" or "light"
    bool operator==(const Keys&) const = default;
};

struct RGB {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};

struct BackdropGradient {
    std::string id;
    bool operator==(const BackdropGradient&) const = default;
};
struct BackdropWallpaper {
    std::string id;
    bool operator==(const BackdropWallpaper&) const = default;
};
/// A picture: a visual's object with a string "id"; every key kept.
struct BackdropImage {
    json::Object image;
    bool operator==(const BackdropImage&) const = default;
};
struct BackdropBlur {
    bool operator==(const BackdropBlur&) const = default;
};
using Backdrop = std::variant<BackdropGradient, RGB, BackdropWallpaper, BackdropImage, BackdropBlur>;

/// The frame and backdrop around the recording.
struct Frame {
    bool on = false;
    Backdrop background = BackdropGradient{"dusk"};
    double padding = 8;                 ///< 0 … 30, percent of the frame's shorter side
    double corners = 20;                ///< 0 … 100
    double shadow = 55;                 ///< 0 … 100
    std::optional<std::string> device;  ///< "window", "laptop" or "browser"
    bool operator==(const Frame&) const = default;
};

/// The look of one screen-recording clip.
struct ScreenLook {
    zoom::Zooms zooms;
    /// Elements of the file's "zooms" past the first `zoom::MAX_ZOOMS` zooms, left unread: such a look is shown with
    /// the zooms read, and never written back (it would lose the rest).
    std::size_t zooms_left_out = 0;
    Pointer pointer;
    Keys keys;
    Frame frame;
    bool operator==(const ScreenLook&) const = default;
};

/// The look under the clip's "screen" key; none when it is missing or not an object. Missing or mistyped keys
/// take their defaults, numbers are clamped into range. Only the first `zoom::MAX_ZOOMS` zooms are read.
[[nodiscard]] std::optional<ScreenLook> look_of(const json::Object& item);
/// The stored form, keys in their fixed order. A look with zooms left out must not replace the one it was read from:
/// `too_many_zooms` says why.
[[nodiscard]] json::Object look_json(const ScreenLook& look);
/// The sentence for a look whose zooms were not all read; none when they were.
[[nodiscard]] std::optional<std::string> too_many_zooms(const ScreenLook& look);
/// The look of a freshly placed recording.
[[nodiscard]] ScreenLook new_look(std::vector<zoom::Zoom> zooms, bool pointer_shown, KeysMode keys, bool frame_on);

/// The keys mode as the keystroke overlay counts it: 0 off, 1 shortcuts, 2 all.
[[nodiscard]] int keys_mode_number(KeysMode m);

/// A named gradient: start colour, end colour, angle in degrees.
struct Gradient {
    std::string_view id, name;
    RGB start, end;
    double angle = 0;
};
/// A named wallpaper: a procedural style painted with three colours.
struct Wallpaper {
    std::string_view id, name, style;
    std::array<RGB, 3> colours;
};
[[nodiscard]] const std::vector<Gradient>& gradients();
[[nodiscard]] const std::vector<Wallpaper>& wallpapers();
[[nodiscard]] const Gradient* gradient(std::string_view id);
[[nodiscard]] const Wallpaper* wallpaper(std::string_view id);

/// "#RRGGBB" (hex digits of either case) as bytes; none for any other text.
[[nodiscard]] std::optional<RGB> hex(std::string_view text);

/// The camera bubble's settings of a recording's camera layer.
struct CameraLook {
    bool shrink = true;  ///< smaller while the screen recording is zoomed in
    double margin = 4;   ///< 0 … 20, percent of the frame's shorter side
    bool operator==(const CameraLook&) const = default;
};
/// The clip's "camera" object; none when missing or not an object.
[[nodiscard]] std::optional<CameraLook> camera_of(const json::Object& item);
[[nodiscard]] json::Object camera_json(const CameraLook& camera);

/// The bubble's centre as fractions of the frame for a place name ("top-left" … "center"); none for another name.
/// Sizes in frame pixels, the margin in percent.
[[nodiscard]] std::optional<std::pair<double, double>> bubble_place(std::string_view place, double bubble_w,
                                                                    double bubble_h, double frame_w, double frame_h,
                                                                    double margin);

}  // namespace kavro_core::recording::screen
