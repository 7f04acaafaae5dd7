// The pointer track of a screen recording: the sampler thread (pointer position, buttons, newly pressed keys,
// cursor shape and cursor pictures, 60 times a second on the recording's timeline) and the compact JSON file
// written beside the screen video ("{}.pointer.json" for "{}.mp4"). The file is read back by
// `kavro_core::recording::track::PointerTrack::read`, the one reader of the format.
#pragma once

#include "kavro_capture/capture.h"

#include "kavro_capture/clock.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kavro_capture::pointer {

/// Button bits: pressed buttons add up.
inline constexpr std::uint8_t LEFT_BUTTON = 1;
inline constexpr std::uint8_t RIGHT_BUTTON = 2;
inline constexpr std::uint8_t CENTRE_BUTTON = 4;

/// Modifier bits of a key press.
inline constexpr std::uint8_t COMMAND = 1;
inline constexpr std::uint8_t SHIFT = 2;
inline constexpr std::uint8_t OPTION = 4;
inline constexpr std::uint8_t CONTROL = 8;

/// At most this many distinct cursor pictures are kept per track.
inline constexpr std::size_t MAX_CURSORS = 32;

/// One pointer sample: t in seconds, x and y in video pixels, the button bits.
struct Sample {
    double t = 0.0;
    double x = 0.0;
    double y = 0.0;
    std::uint8_t buttons = 0;
    bool operator==(const Sample&) const = default;
};

struct KeyPress {
    std::string name;
    double t = 0.0;
    std::uint8_t mods = 0;
    bool operator==(const KeyPress&) const = default;
};

struct ShapeChange {
    double t = 0.0;
    std::string name;  ///< "arrow", "pointer" or "text"
    bool operator==(const ShapeChange&) const = default;
};

/// A picture of the system cursor: straight (not premultiplied) RGBA rows, top row first.
struct CursorShot {
    std::vector<std::uint8_t> rgba;
    double hot_x = 0.0;  ///< hot spot, in pixels of this picture
    double hot_y = 0.0;
    double points_w = 0.0;  ///< the cursor's size in points
    double points_h = 0.0;
    std::uint32_t width = 0;  ///< the picture's size in pixels
    std::uint32_t height = 0;

    /// An 8-bit RGBA PNG of the picture; none when it cannot be encoded.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> png() const;
    bool operator==(const CursorShot&) const = default;
};

struct CursorMark {
    double t = 0.0;
    std::string id;
    bool operator==(const CursorMark&) const = default;
};

/// The sampler's result and the content of a track file.
struct Track {
    std::vector<Sample> samples;
    std::vector<KeyPress> keys;  ///< timeline times (not rebased)
    std::vector<ShapeChange> shapes;
    std::vector<std::pair<std::string, CursorShot>> cursors;  ///< in the order stored, ids "c0", "c1" …
    std::vector<CursorMark> cursor_marks;
    std::uint32_t width = 0;  ///< the video's size in pixels
    std::uint32_t height = 0;
    double scale = 0.0;  ///< video pixels per point, horizontally
    std::string os;
    bool auto_zoom = false;
    bool cursor_hidden = false;

    /// The compact JSON document (no spaces, no final newline).
    [[nodiscard]] std::string to_json() const;
    /// Writes the document in the file's place at once (a stopped write leaves the old file or none); the error
    /// names the system's reason.
    [[nodiscard]] tl::expected<void, CaptureError> write(const std::filesystem::path& path) const;

    bool operator==(const Track&) const = default;
};

/// The track file of a screen video: its extension "mp4" replaced by "pointer.json".
[[nodiscard]] std::filesystem::path track_path_of(const std::filesystem::path& video);

/// The names of `now` that are not in `before`, in the order of `now`.
[[nodiscard]] std::vector<std::string> pressed(const std::vector<std::string>& now,
                                               const std::vector<std::string>& before);

/// Rebases samples onto the video's first frame at timeline time `first`: the last sample at or before it and
/// all later ones are kept, with `first` taken off their times (never below 0).
[[nodiscard]] std::vector<Sample> from_first_frame(const std::vector<Sample>& samples, double first);

/// A button (one of the button bits) pressed or let go.
struct ButtonChange {
    std::uint8_t button = 0;
    bool down = false;
};

/// What the pointer reader gives: a position in global points and the button bits.
struct PointerState {
    double x = 0.0;
    double y = 0.0;
    std::uint8_t buttons = 0;
};

/// The key names down now (in the key table's order) and the modifier bits.
struct KeysState {
    std::vector<std::string> names;
    std::uint8_t mods = 0;
};

/// The readers of the window system the sampler calls from its own thread.
struct Readers {
    std::function<PointerState()> pointer;
    std::function<KeysState()> keys;  ///< empty when keys are not recorded
    /// The key presses since the last call, each with the modifiers held at it (their times unused): a source of
    /// key events rather than of the keys held, so that a press let go between two ticks still counts. Empty
    /// when keys are not recorded this way.
    std::function<std::vector<KeyPress>()> presses;
    /// Whether the keyboard focus is in this program's own windows (the recording bar, the editor): keys pressed
    /// then are typed into this program, not into what is recorded, and are left out of the track, through
    /// `presses` and `keys` alike. Asked at ticks with new key presses only. Empty: every key is kept.
    std::function<bool()> focus_own;
    /// The button presses and releases since the last call, oldest first. When set, the buttons of the samples
    /// follow these rather than the buttons `pointer` reads, so that a click let go between two ticks still makes
    /// a pressed sample. Empty when the window system gives only the buttons held.
    std::function<std::vector<ButtonChange>()> buttons;
    /// Whether the point (global points) lies on this program's own windows, which the recording leaves out of
    /// its picture (the recording bar, the camera bubble): a button pressed there, and its release, make no
    /// pressed sample, so that the bar's Stop makes no click of the recording. Asked at presses only. Empty: no
    /// windows are left out.
    std::function<bool(double x, double y)> own;
    std::function<std::string()> shape;
    std::function<std::optional<CursorShot>()> cursor;
};

/// The recorded part of the screen, in global points.
struct Frame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

/// The sampler thread ("kavro-pointer"): samples until the stop flag is set, then gives its track on `join`.
class Sampler {
  public:
    Sampler(Readers readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height,
            std::shared_ptr<clock::SharedClock> clock, bool auto_zoom, bool cursor_hidden,
            std::shared_ptr<std::atomic<bool>> stop);
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;
    /// Sets the stop flag and joins when `join` was not called.
    ~Sampler();

    /// Waits for the thread to end (the stop flag must be set) and gives the track once; a sampler that ended
    /// abnormally gives an empty track.
    [[nodiscard]] Track join();

  private:
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<Track> result_;
    std::thread thread_;
};

}  // namespace kavro_capture::pointer
