// The pointer track of a screen recording (`pointer.json` beside it) and what drawing the recording asks of it at
// any time: the pointer's position, smoothed and pinned on clicks, its opacity when idle, its click bounce, its
// shape, and the centre of a zoomed view that follows it.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kavro_core::recording::track {

/// A position as fractions of the recorded frame (x = pixel column / width, y = pixel row / height); values
/// outside 0 … 1 are kept.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

/// One entry of a path: a time in seconds on the recording's time line and a position.
struct PathPoint {
    double time = 0;
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

/// A list of positions in time order.
using Path = std::vector<PathPoint>;

/// One key press of a recording.
struct KeyPress {
    double time = 0;        ///< seconds on the recording's time line
    std::string key;        ///< the key's name as captured, at most 16 characters
    std::uint8_t mods = 0;  ///< 1 Command (Windows key), 2 Shift, 4 Option (Alt), 8 Control
    bool operator==(const KeyPress&) const = default;
};

/// One cursor picture captured from the system.
struct OwnCursor {
    std::string name;
    std::shared_ptr<const std::string> png;  ///< the PNG file's bytes, shared and never changed
    Point hot;                               ///< hot spot inside the picture
    Point points;                            ///< drawn width and height in points, both above 0
    bool operator==(const OwnCursor& o) const;
};

/// "OwnCursor(arrow (4.0, 4.0) (24.0, 24.0) 1534B)": name, hot spot, size and the PNG's byte count.
[[nodiscard]] std::string debug_text(const OwnCursor& c);

/// The captured cursor pictures of a pointer document (its first 32 "cursors" entries that hold a PNG, a hot spot
/// and a size) and its "cursorMarks" naming them, as (time, index into the pictures); anything malformed is left out.
[[nodiscard]] std::pair<std::vector<OwnCursor>, std::vector<std::pair<double, std::size_t>>> own_cursors(
    const json::Value& doc);

/// The position on a path at a time: the first entry's before it, the last entry's after it, linear between
/// neighbours otherwise; none on an empty path. At a time two entries share, the later one's.
[[nodiscard]] std::optional<Point> sample_at(const Path& path, double t);

/// The light smoothing a followed view starts from: every 25 ms the point closes 10 % of its distance to the
/// pointer when close, up to 25 % when 0.15 of the frame or more away, whatever the sampling rate.
[[nodiscard]] Path smooth_follow(const Path& path);

/// A damped spring run over a sequence of targets sampled at 240 per second; the first output is the first target.
[[nodiscard]] std::vector<double> spring(const std::vector<double>& targets, double stiffness, double damping,
                                         double mass);

/// The pointer track of one screen recording. Made once by `read` or `from_json` and never changed afterwards
/// except for two caches, each behind its own mutex, so one track serves the player and the export at once.
class PointerTrack {
  public:
    std::string os = "mac";                              ///< the system recorded on; "win" shows Windows key names
    Path samples;                                        ///< the pointer path, times never decreasing
    std::vector<double> click_times;                     ///< every press of a mouse button, in time order
    std::vector<Point> click_points;                     ///< the pointer position of each press
    std::vector<KeyPress> keys;                          ///< in file order
    std::vector<std::pair<double, std::string>> shapes;  ///< "pointer", "arrow" or "text" from a time on
    std::vector<OwnCursor> cursors;                      ///< captured pictures, in file order
    std::vector<std::pair<double, std::size_t>> cursor_marks;  ///< from that time on, that picture of `cursors`
    Path follow_path;                                          ///< `smooth_follow` of `samples`
    std::uint32_t width = 1;                                   ///< pixel size of the recorded frame, at least 1 each
    std::uint32_t height = 1;
    double scale = 1;            ///< pixels per point of the recorded screen
    bool cursor_hidden = false;  ///< the system pointer was kept out of the picture
    bool auto_zoom = false;      ///< automatic zooms were asked for when recording

    PointerTrack() = default;
    PointerTrack(const PointerTrack& o);
    PointerTrack& operator=(const PointerTrack& o);
    PointerTrack(PointerTrack&& o) noexcept;
    PointerTrack& operator=(PointerTrack&& o) noexcept;

    /// Reads a `pointer.json` file; none when it is missing, unreadable, not JSON or refused by `from_json`.
    [[nodiscard]] static std::optional<PointerTrack> read(const std::filesystem::path& path);
    /// Reads a pointer document; none when it is not an object or its "size" or "samples" is unusable.
    [[nodiscard]] static std::optional<PointerTrack> from_json(const json::Value& doc);

    /// The samples smoothed by a spring whose strength grows with `amount` (0 = the raw samples, 2 and above the
    /// strongest), sampled at 240 per second and running on 1.5 s past the last sample. Cached per amount.
    [[nodiscard]] std::shared_ptr<const Path> smoothed(double amount) const;
    /// The smoothed position at a time, drawn onto the exact press position around each click.
    [[nodiscard]] std::optional<Point> pinned_at(double amount, double t) const;
    /// The pointer's opacity, 0 … 1: 1 until it has rested 1.5 s, then fading out over 0.3 s.
    [[nodiscard]] double idle_alpha(double t) const;
    /// The time of the latest press at or before `t`.
    [[nodiscard]] std::optional<double> last_click_at(double t) const;
    /// The pointer's scale factor after the latest press: shrinks, swells and settles at 1 within 0.26 s.
    [[nodiscard]] double bounce(double t) const;
    /// The pointer shape at a time; "arrow" before the first shape change.
    [[nodiscard]] std::string shape_at(double t) const;
    /// The captured cursor picture in use at a time (the first mark's before all marks); none without marks.
    [[nodiscard]] const OwnCursor* cursor_at(double t) const;
    /// The centre at `t` of a view zoomed by `scale` that follows the pointer from `start` to `end`, keeping it in
    /// the view's middle half and never leaving the frame. None when the track has no samples. Cached per window.
    [[nodiscard]] std::optional<Point> follow_in_view(double start, double t, double end, double scale) const;

  private:
    struct ViewKey {
        double start, end, scale;
    };
    mutable std::mutex smoothed_lock_;
    mutable std::vector<std::pair<double, std::shared_ptr<const Path>>> smoothed_cache_;
    mutable std::mutex views_lock_;
    mutable std::vector<std::pair<ViewKey, std::shared_ptr<const Path>>> views_cache_;
};

}  // namespace kavro_core::recording::track
