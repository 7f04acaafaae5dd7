// Overlay layers: clips shown above the main track on numbered lanes, kept under the project's "overlays".
//
// `Overlay` is the layer record with its strict reader and writers; `sanitize_overlays` turns whatever a
// project stores under "overlays" into a trusted list when the project is opened; the lane and group
// operations keep that list dense and consistent after edits.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::overlays {

/// One overlay layer. Works with `model::shown()`.
struct Overlay {
    std::string id;          ///< unique among the document's layers
    std::uint64_t lane = 0;  ///< overlay lane, numbered from 0
    double start = 0;        ///< timeline seconds
    double end = 0;          ///< timeline seconds
    model::Visual visual;
    double video_offset = 0;  ///< seconds into the visual's footage at which the layer starts playing
    json::Kept extra;

    /// The kept "group" when it holds a JSON string (not checked as an id); views into `extra`.
    [[nodiscard]] std::optional<std::string_view> group() const;
    /// A line of a lyric video: the layer keeps a "lyricText" (of any form).
    [[nodiscard]] bool is_lyric_line() const;
    /// A lyric line whose kept "lyricText" object says it is hidden ("hidden": true): it is not drawn.
    [[nodiscard]] bool lyric_hidden() const;

    /// Equal declared fields (floats compared as floats), equal visuals, and equal kept keys in any order.
    bool operator==(const Overlay&) const = default;
};

// ---- Limits of a cleaned list -----------------------------------------------------------------

inline constexpr std::size_t MAX_OVERLAYS = 100;
/// Lanes of a cleaned list are dense and below this.
inline constexpr std::uint64_t MAX_LANES = 10;

// ---- Load-time cleaning -----------------------------------------------------------------------

/// The cleaned list, how many stored entries were left out, and what is said of them and of the layers changed.
struct SanitizedOverlays {
    lists::List<Overlay> overlays;
    std::uint64_t dropped = 0;
    kept_clips::Said said;

    bool operator==(const SanitizedOverlays&) const = default;
};

/// Cleans the project's stored "overlays" value; `stored` is null when the project has no such key and
/// `duration` is the project's duration in seconds. The open document calls
/// `sanitize_overlays(project.extra.if_contains("overlays"), project.duration)`.
/// The result has at most 100 layers with unique ids on dense lanes 0..9, sorted by lane then start, with
/// no overlaps on a lane and every "group" carried by at least two layers (the editor's own edits keep the lanes
/// so, and its saves reopen on their lanes). A layer whose stored lane can't be read (not a whole number from 0 to
/// 99) goes to the lowest lane where it fits, and is said. Write it back with
/// `write_overlays`. No value gives an empty list and 0 dropped; a value that is not an array gives an empty
/// list and 1 dropped. Never fails.
[[nodiscard]] SanitizedOverlays sanitize_overlays(const json::Value* stored, double duration);

/// Repairs one stored layer or refuses it (none). `limit` is the latest end allowed, in seconds. The kept
/// keys are rebuilt from the known layer keys in their fixed order; every other undeclared key is dropped.
[[nodiscard]] std::optional<Overlay> clean_one(const json::Value& stored, double limit);

/// The text of a well-formed id (1 to 100 bytes of ASCII letters, digits, '-' and '_'), viewed in place;
/// none for a null pointer or anything else.
[[nodiscard]] std::optional<std::string_view> is_id(const json::Value* v);

/// The number a JSON number holds when it is finite; none for a null pointer or anything else.
[[nodiscard]] std::optional<double> finite(const json::Value* v);

// ---- Lanes and groups -------------------------------------------------------------------------

/// Renumbers the lanes in use to 0..n-1 keeping their order, then sorts stably by lane and start
/// (starts in the total order of doubles).
[[nodiscard]] lists::List<Overlay> compact_lanes(lists::List<Overlay> list);

/// Copies of the layers with lane `from` moved to position `to` and the lanes between shifted by one,
/// sorted as `compact_lanes` sorts.
[[nodiscard]] lists::List<Overlay> move_lane(const lists::List<Overlay>& list, std::uint64_t from, std::uint64_t to);

/// Removes "group" from each layer whose group text no other layer of the list carries; order is kept.
[[nodiscard]] lists::List<Overlay> clean_groups(lists::List<Overlay> list);

// ---- Strict reading and writing ---------------------------------------------------------------

/// Reads a layer as stored, without any cleaning; anything but an object fails expecting "struct Overlay".
[[nodiscard]] json::Read<Overlay> read_overlay(json::Value&& v);
[[nodiscard]] json::Read<Overlay> read_overlay(json::Object&& o);
/// Reads a layer from the text of a JSON object; a repeated declared key fails as a duplicate field.
[[nodiscard]] json::Read<Overlay> read_overlay_text(std::string_view text);
/// Reads an array of layers; the first element that fails fails the whole list.
[[nodiscard]] json::Read<lists::List<Overlay>> read_overlays(json::Value&& v);

/// "id", "lane", "start", "end", "visual", "videoOffset", then the kept keys in their order.
[[nodiscard]] json::Object write_overlay(const Overlay& o);
/// The same object as indented text.
[[nodiscard]] std::string write_overlay_text(const Overlay& o);
[[nodiscard]] json::Array write_overlays(const lists::List<Overlay>& list);

}  // namespace kavro_core::overlays
