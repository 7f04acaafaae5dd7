// Timeline markers: the `Marker` record, its JSON form, its colour table, the cleaning of a stored list and the
// edits that add, move and remove markers. Every edit reads the list it is given and returns a new one.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/lists.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::markers {

/// Most markers a list holds.
inline constexpr std::size_t MAX_MARKERS = 200;
/// Longest kept id and name, in characters (Unicode code points).
inline constexpr std::size_t MAX_ID_CHARS = 64;
inline constexpr std::size_t MAX_NAME_CHARS = 80;
/// The marker colours by name, in the order the editor offers them; a marker without a colour is yellow.
inline constexpr std::array<std::string_view, 6> COLOR_NAMES = {"yellow", "red", "orange", "green", "blue", "purple"};

/// A named, coloured point on the timeline.
struct Marker {
    std::string id;                    ///< unique within its list
    double time = 0;                   ///< seconds, 0 to the project's duration, rounded to the microsecond
    std::string name;                  ///< possibly empty, no surrounding white space
    std::optional<std::string> color;  ///< colour name; none means yellow

    /// The marker's colour as 0xRRGGBB: "red", "orange", "green", "blue", "purple" (exact case) have their own,
    /// anything else is yellow 0xF5B301.
    [[nodiscard]] std::uint32_t hex() const;

    bool operator==(const Marker&) const = default;
};

/// Makes a fresh marker id; called once per id a marker needs.
using NewId = std::function<std::string()>;

/// A fresh id: "mk-" followed by the current time in milliseconds and 24 random bits, both in base 36.
[[nodiscard]] std::string new_marker_id();

/// The list kept under the project's "markers" key, cleaned: `stored` is the key's value (nullptr when absent).
/// Entries without a number for a time are dropped; a time before 0 or past `duration` is taken at 0 or at
/// `duration`; what was dropped or moved is said in `said` when given; missing, over-long or repeated ids are replaced
/// by ids from `new_id` (called again while it gives a taken id); names are trimmed and cut to 80 characters;
/// colours other than the six known names ("yellow", "red", "orange", "green", "blue", "purple", exact case)
/// are dropped; a stored "yellow" is kept so that saving never loses it. The result is sorted by time (stable) and
/// holds at most 200 markers. Never fails.
[[nodiscard]] lists::List<Marker> sanitize_markers(const json::Value* stored, double duration,
                                                   const NewId& new_id = new_marker_id,
                                                   kept_clips::Said* said = nullptr);

/// {"id", "time", "name"} and "color" only when set; "time" in the document's number form.
[[nodiscard]] json::Object write_marker(const Marker& m);
/// The markers as a JSON array, in list order.
[[nodiscard]] json::Array write_markers(const lists::List<Marker>& markers);

/// Frames per second of the grid on which two added markers may not meet.
inline constexpr double MARKER_GRID_FPS = 30;

/// The list with a new marker at `time` (rounded to the microsecond), an empty name and `color` ("yellow" is
/// stored as no colour, any other name as given), sorted by time. Nothing when `duration` is 0 or less, the list
/// is full, `time` is not finite, below 0 or past `duration`, or a marker already sits on its 1/30 s frame.
[[nodiscard]] std::optional<lists::List<Marker>> add_marker(const lists::List<Marker>& markers, std::string id,
                                                            std::string_view color, double time, double duration);

/// The list with the marker `id` at `time` (0 when not finite, else clamped to 0 … `duration`, rounded to the
/// microsecond), sorted again. An equal list when no marker has the id or it is already there.
[[nodiscard]] lists::List<Marker> move_marker(const lists::List<Marker>& markers, std::string_view id, double time,
                                              double duration);

/// The list with marker `id` named `name`, trimmed and cut to 80 characters. An equal list when no marker has
/// the id, the cleaned name is empty or the marker already has it.
[[nodiscard]] lists::List<Marker> rename_marker(const lists::List<Marker>& markers, std::string_view id,
                                                std::string_view name);

/// The list with marker `id` in colour `color` ("yellow" removes the colour). An equal list when no marker has
/// the id or `color` is not one of `COLOR_NAMES`.
[[nodiscard]] lists::List<Marker> recolour_marker(const lists::List<Marker>& markers, std::string_view id,
                                                  std::string_view color);

/// The list without the markers of `id`.
[[nodiscard]] lists::List<Marker> remove_marker(const lists::List<Marker>& markers, std::string_view id);

/// The list without the markers whose time lies in [from, to], both ends included.
[[nodiscard]] lists::List<Marker> remove_markers_in(const lists::List<Marker>& markers, double from, double to);

}  // namespace kavro_core::edits::markers
