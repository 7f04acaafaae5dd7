// Transitions between main-track cuts: the catalogue of built-in transitions, the frames each transition takes
// around the start of the cut it leads into, and the form of a downloaded library item's id.
#pragma once

#include "kavro_core/model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::transitions {

/// One transition of the catalogue. `search` is the lower-cased name, a space and the group key; `length` the
/// default length in seconds; `thumb` the progress (0..1) at which a still tile picture is taken.
struct TransitionInfo {
    std::string id;
    std::string name;
    std::string group;
    std::string search;
    double length = 0.5;
    double thumb = 0.35;
    bool trending = false;
    bool operator==(const TransitionInfo&) const = default;
};

/// The progress at which every built-in transition's still tile is taken.
inline constexpr double CLASSIC_THUMB = 0.35;

/// The entry of a built-in transition id; none for every other id.
[[nodiscard]] std::optional<TransitionInfo> classic(std::string_view id);
/// The sixteen built-in transitions in catalogue order.
[[nodiscard]] std::vector<TransitionInfo> classics();
/// The shown name of a transition group key; "Other" for an unknown key.
[[nodiscard]] std::string_view group_name(std::string_view group);

/// True for "dl:" followed by a lower-case UUID (hex groups of 8, 4, 4, 4 and 12 digits joined by "-").
[[nodiscard]] bool is_downloaded_id(std::string_view id);

/// True for a transition type id of a known shape: one of the sixteen built-in ids, "lab:" followed by 1 to 80
/// ASCII letters, digits, "-" or "_", or a downloaded id. Tests the form only, not whether the item exists.
[[nodiscard]] bool is_transition_shape(std::string_view id);

/// The frames one transition covers around the start of the cut it leads into.
struct TransitionWindow {
    std::string transition;   ///< the transition's type id, as stored in the cut's "transitionIn"
    std::size_t cut = 0;      ///< index of the cut the transition leads into; always 1 or more
    std::int64_t first = 0;   ///< first frame of the window
    std::int64_t end = 0;     ///< frame just past the window
    std::int64_t frames = 0;  ///< `end` - `first`; always 2 or more

    bool operator==(const TransitionWindow&) const = default;
};

/// The transition windows of the main track, in cut order, at most one per cut. `rate` is the frame rate in
/// frames per second (the open project passes 30 when it sets none) and `duration` the project's duration in
/// seconds. A cut gets a window when it is not the first, its "transitionIn" names a known transition, and
/// the window is at least 2 frames long once fitted to both neighbouring cuts and the transition's own length.
[[nodiscard]] std::vector<TransitionWindow> transition_windows(const lists::List<model::Item>& items, double rate,
                                                               double duration);

/// The window of the transition into cut `i`, by the rule of `transition_windows`; none when it has none. Only
/// cuts i - 1 to i + 1 are read, so a planner can look at the cuts around one frame without reading the track.
[[nodiscard]] std::optional<TransitionWindow> transition_window(const lists::List<model::Item>& items, std::size_t i,
                                                                double rate, double duration);

/// What the window of the transition into cut `cut` (not the first) is worked out from: the transition's type and
/// length (seconds) and the starts of the cut before, the cut itself and the cut after it (none: the cut is the last).
struct WindowInput {
    std::size_t cut = 0;
    std::string_view type;
    double length = 0;
    double start_before = 0;
    double start = 0;
    std::optional<double> start_after;
};
/// The window of the rule of `transition_window` from what it reads of the cuts.
[[nodiscard]] std::optional<TransitionWindow> transition_window(const WindowInput& input, double rate, double duration);

/// The transition windows of a track by the index of the cut they lead into, each worked out when asked from the
/// cuts around it (`transition_window`), so that keeping them up to date after an edit costs nothing however long
/// the track. Holds the track it was made from (a shared copy).
class Windows {
  public:
    Windows() = default;
    Windows(lists::List<model::Item> items, double rate, double duration)
        : items_(std::move(items)), rate_(rate), duration_(duration) {}

    /// The window of the transition into cut `cut`; none when it has none.
    [[nodiscard]] std::optional<TransitionWindow> find(std::size_t cut) const {
        return transition_window(items_, cut, rate_, duration_);
    }
    [[nodiscard]] bool contains(std::size_t cut) const { return find(cut).has_value(); }
    /// Whether the windows are those of `items` (the same list) at `rate` frames per second.
    [[nodiscard]] bool of(const lists::List<model::Item>& items, double rate) const {
        return items_.shares(items) && rate_ == rate;
    }
    [[nodiscard]] double duration() const { return duration_; }
    /// Every window, in cut order (reads the whole track).
    [[nodiscard]] std::vector<TransitionWindow> all() const { return transition_windows(items_, rate_, duration_); }

  private:
    lists::List<model::Item> items_;
    double rate_ = 30;
    double duration_ = 0;
};

/// The longest transition cut `i` (1 to n - 1) allows, in seconds: the shorter of the cut before it and the cut
/// itself, counted in frames as the windows are, rounded down to a tenth and kept within 0.2 … 5 s.
[[nodiscard]] double length_limit(const lists::List<model::Item>& items, std::size_t i, double rate, double duration);

/// The frames a cut is shown over once transitions are counted: from the first frame of the transition into it
/// (or its own start frame) to the end of the transition out of it (or the next cut's start frame).
struct CutSpan {
    std::int64_t first = 0;
    std::int64_t end = 0;  ///< the frame just past the span
    bool operator==(const CutSpan&) const = default;
};

/// One span per cut, in cut order, from the cuts and the windows `transition_windows` gave for them. Neighbouring
/// spans overlap by the window between them.
[[nodiscard]] std::vector<CutSpan> cut_spans(const lists::List<model::Item>& items,
                                             const std::vector<TransitionWindow>& windows, double rate,
                                             double duration);

/// The span `cut_spans` gives cut `i`, reading only cuts i - 1 to i + 2; zeros for an index past the track.
[[nodiscard]] CutSpan cut_span(const lists::List<model::Item>& items, std::size_t i, double rate, double duration);

/// The progress curve of the built-in transitions: x clamped to 0..1, then 2x² below one half, else
/// 1 - (2 - 2x)² / 2.
[[nodiscard]] double ease_in_out(double x);

}  // namespace kavro_core::transitions
