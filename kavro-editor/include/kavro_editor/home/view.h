#pragma once
// The home screen's project records and the small pure helpers behind every list of projects: sort order, natural
// name order, shape filter, and the wording of sizes and edit times.

#include <chrono>
#include <compare>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/error.h"
#include "kavro_editor/prefs.h"

#include "kavro_core/store.h"
#include "kavro_core/timeline/geometry.h"

namespace kavro_editor::home::view {

/// One project of the home lists: the store's summary of it plus its folder size. Of the summary, `updated_at`
/// (RFC 3339 UTC: the last edit) is sort key `Edited` and every tie-break; an absent `frame` reads as "16:9";
/// absent or 0 `clips` means no clip yet; `frame_original`: the shape follows the first clip.
struct HomeProject : kavro_core::store::Summary {
    std::optional<std::uint64_t> folder_size;  ///< bytes
    bool operator==(const HomeProject&) const = default;
};

/// The order of the home project list, kept in the preferences.
using prefs::sort_from_json;
using prefs::sort_json;
using prefs::SortKey;

struct SortLabel {
    SortKey key;
    std::string_view label;
};
/// The sort keys with their labels, in the order the sort controls offer them.
inline constexpr SortLabel SORT_LABELS[] = {
    {SortKey::Edited, "Last edited"}, {SortKey::Name, "Name"}, {SortKey::Length, "Length"}, {SortKey::Size, "Size"}};
[[nodiscard]] std::string_view sort_label(SortKey key);
/// Whether a key starts ascending when chosen (only `Name`).
[[nodiscard]] constexpr bool starts_ascending(SortKey key) { return key == SortKey::Name; }

/// The shape filter of the home screen.
enum class ShapeFilter : std::uint8_t { All = 0, Vertical = 1, Horizontal = 2, Square = 3 };
struct FilterLabel {
    ShapeFilter filter;
    std::string_view label;
};
inline constexpr FilterLabel FILTER_LABELS[] = {{ShapeFilter::All, "All"},
                                                {ShapeFilter::Vertical, "Vertical"},
                                                {ShapeFilter::Horizontal, "Horizontal"},
                                                {ShapeFilter::Square, "Square"}};
/// The class of a frame text ("16:9" when absent): width / height above 1 is horizontal, 1 square, else vertical.
[[nodiscard]] ShapeFilter shape_class(const std::optional<std::string>& frame);

/// Natural order of two names: lower-cased with the full Unicode mapping, runs of ASCII digits compared by value
/// (leading zeros ignored), everything else by code point.
[[nodiscard]] std::strong_ordering name_order(std::string_view a, std::string_view b);

/// Stable sort by the key and direction; ties (in either direction) put the more recent edit first.
void sort_projects(std::vector<HomeProject>& list, SortKey key, bool ascending);

/// Copies of the projects that pass the filter, in their order.
[[nodiscard]] std::vector<HomeProject> by_shape(std::span<const HomeProject> list, ShapeFilter filter);

/// A byte count for people in decimal units: "—" when absent, "512 B", "0.6 KB", "10 KB", "1.0 MB" … "1500 TB".
[[nodiscard]] std::string size_words(std::optional<std::uint64_t> bytes);

/// Local date and time of "now" for `when_words`: the instant and the time zone rules of the process.
using Instant = std::chrono::system_clock::time_point;

/// When an RFC 3339 stamp was, seen from `now` in local time: relative words today, "yesterday", "5 Mar", or
/// "5 Mar 2024" in another year; empty when the stamp does not read.
[[nodiscard]] std::string when_words(std::string_view stamp, Instant now);

/// The distance of `moment_ms` from `now_ms` (both ms since 1970) in words: "now", "3 minutes ago", "in 1 hour",
/// "yesterday", "tomorrow", "5 days ago".
[[nodiscard]] std::string relative(std::int64_t moment_ms, std::int64_t now_ms);

using kavro_core::timeline::geometry::TrackSize;
/// Lane sizes to their saved names ("short", "default", "tall") and back; unknown names are dropped.
[[nodiscard]] std::map<std::string, std::string> lane_size_names(const std::map<std::string, TrackSize>& sizes);
[[nodiscard]] std::map<std::string, TrackSize> lane_sizes_from_names(const std::map<std::string, std::string>& names);

/// Reads an RFC 3339 date-time with any offset; milliseconds since 1970, none when it does not read.
[[nodiscard]] std::optional<std::int64_t> parse_stamp_ms(std::string_view text);

}  // namespace kavro_editor::home::view
