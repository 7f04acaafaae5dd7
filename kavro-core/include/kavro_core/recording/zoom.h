// The zooms of a screen recording: their JSON form, the automatic zooms planned from the clicks, and the view
// at any time of the recording.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/recording/track.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kavro_core::recording::zoom {

/// A time window in which the recording is shown enlarged around a point, or around the pointer as it moves.
/// It eases in over its ramp before `start` and out over its ramp after `end`.
struct Zoom {
    std::string id;
    double start = 0;    ///< fully in from here, seconds, at least 0
    double end = 0;      ///< begins to ease out here; at least 0.05 s after `start`
    double scale = 1.8;  ///< 1.1 … 5
    double x = 0.5;      ///< the point zoomed to, 0 … 1 of the frame
    double y = 0.5;
    bool follow = false;              ///< follow the pointer instead of (x, y)
    bool automatic = false;           ///< planned by `plan_zooms` (the "auto" key)
    std::string ease = "spring";      ///< "spring", "smooth", "snappy" or "linear"
    std::optional<double> ramp;       ///< ease-in and ease-out length, 0.2 … 2.5 s; absent: from the scale
    std::optional<std::string> tilt;  ///< "right" or "left"

    /// The ease curve at a progress clamped to 0 … 1.
    [[nodiscard]] double eased(double progress) const;
    bool operator==(const Zoom&) const = default;
};

/// The ramp a zoom of this scale gets when it sets none: 0.6 + 0.55 × ln(max(scale, 1)) seconds.
[[nodiscard]] double ramp_for(double scale);
/// A zoom's ease-in and ease-out length in seconds.
[[nodiscard]] double ramp_of(const Zoom& z);

/// The view at one time.
struct ZoomState {
    double x = 0.5;  ///< centre of the view, fraction of the frame
    double y = 0.5;
    double scale = 1;                     ///< enlargement (1 = not zoomed)
    double amount = 0;                    ///< how far zoomed in, 0 … 1
    std::array<double, 3> tilt{0, 0, 0};  ///< the tilt of the zoomed picture, already scaled by `amount`
    bool operator==(const ZoomState&) const = default;
};

/// A CSS-style cubic Bézier timing curve through (0, 0) and (1, 1), at a progress clamped to 0 … 1.
[[nodiscard]] double cubic_bezier(double x1, double y1, double x2, double y2, double progress);

/// The most zooms a look holds: a five-hour recording zoomed every 2 s has some 9,000.
inline constexpr std::size_t MAX_ZOOMS = 20'000;

/// The zooms of a recording's look (its "zooms" array), in array order; elements that cannot be zooms are
/// skipped, out-of-range values clamped. Only the first `MAX_ZOOMS` zooms are read.
[[nodiscard]] std::vector<Zoom> zooms_of(const json::Value& look);
[[nodiscard]] std::vector<Zoom> zooms_of(const json::Object& look);
/// The zooms `zooms_of` reads, and how many elements of the array it left unread past the first `MAX_ZOOMS`.
struct ZoomsRead {
    std::vector<Zoom> zooms;
    std::size_t left_out = 0;
};
[[nodiscard]] ZoomsRead read_zooms(const json::Object& look);
/// Puts zooms in start order, zooms that start together in the order they had: the order a look holds them in.
void sort_by_start(std::vector<Zoom>& zooms);
/// A look's zooms, always in start order (zooms that start together in the order they were given), indexed by their
/// ends so that `state_at` finds the few that bear on a time in logarithmic time, however long the look. Read like
/// a vector; changed by making a new one from a changed copy of `list()`.
class Zooms {
  public:
    Zooms() = default;
    Zooms(std::vector<Zoom> zooms);  // NOLINT: a list of zooms is held as one, put in order

    [[nodiscard]] const std::vector<Zoom>& list() const { return list_; }
    operator const std::vector<Zoom>&() const { return list_; }  // NOLINT: read where a list is
    [[nodiscard]] std::size_t size() const { return list_.size(); }
    [[nodiscard]] bool empty() const { return list_.empty(); }
    [[nodiscard]] const Zoom& operator[](std::size_t i) const { return list_[i]; }
    [[nodiscard]] auto begin() const { return list_.begin(); }
    [[nodiscard]] auto end() const { return list_.end(); }

    /// The first position at or after `from` whose zoom ends at or after `time`; `size()` when none does.
    [[nodiscard]] std::size_t next_ending_after(std::size_t from, double time) const;

    bool operator==(const Zooms& other) const { return list_ == other.list_; }

  private:
    std::vector<Zoom> list_;
    // The latest end under each node of a complete binary tree over the positions: node 1 the whole list, node k's
    // children 2k and 2k + 1, the leaves from `leaves_` on (past the list, below any end).
    std::vector<double> latest_;
    std::size_t leaves_ = 0;
};

/// One zoom as written into a look.
[[nodiscard]] json::Object zoom_json(const Zoom& z);

/// New automatic zooms planned from the presses of a track, in start order, keeping clear of the zooms in
/// `kept` (which are not part of the result). Empty when `duration` ≤ 0 or there are no usable presses.
[[nodiscard]] std::vector<Zoom> plan_zooms(const track::PointerTrack& track, const std::vector<Zoom>& kept,
                                           double duration);

/// How many of a track's presses fall in no zoom: a press counts as zoomed while a zoom eases in or is fully
/// in (from its start − ramp to its end). Automatic zooms leave out presses in the first seconds and in the last
/// second, and a shot crowded by another is dropped, so this is what a person is told is missing.
struct ClicksZoomed {
    std::size_t clicks = 0;    ///< presses at or after 0 s
    std::size_t unzoomed = 0;  ///< of those, presses in no zoom
    bool operator==(const ClicksZoomed&) const = default;
};
[[nodiscard]] ClicksZoomed clicks_zoomed(const track::PointerTrack& track, const std::vector<Zoom>& zooms);

/// The view at time `t`; neighbours at most 1.5 s apart pass from one to the next without zooming out. A
/// following zoom is centred on the pointer when `track` is given and has samples. Zooms in start order (as a look
/// holds them) are answered without ordering or allocating anything; others are ordered first.
[[nodiscard]] ZoomState state_at(const std::vector<Zoom>& zooms, const track::PointerTrack* track, double t);
/// The same view for a look's zooms, found from the zooms that bear on `t` alone: logarithmic in their number.
[[nodiscard]] ZoomState state_at(const Zooms& zooms, const track::PointerTrack* track, double t);

}  // namespace kavro_core::recording::zoom
