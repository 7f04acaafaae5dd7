// Named timelines of a project. The open timeline lives in the document's ordinary keys; the others are stored
// whole under "timelines", and the open one's name and place among the tabs under "timeline".
//
// Every function reads the document and leaves it as it is; the writers return a changed copy (pass the
// document by value, moving it in when the old one is no longer needed).
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::timelines {

/// The identity of one timeline.
struct TimelineMeta {
    std::string id;    ///< 1 to 40 bytes, each an ASCII letter, digit, "-" or "_"
    std::string name;  ///< 1 to 60 characters, trimmed, without control characters
    bool pinned = false;

    /// {"id", "name"}, plus "pinned": true when pinned.
    [[nodiscard]] json::Object to_value() const;

    bool operator==(const TimelineMeta&) const = default;
};

/// {id "t1", name "Timeline 1", not pinned}: the open timeline's meta when the document has no valid one.
[[nodiscard]] TimelineMeta default_meta();

/// One stored (not open) timeline: its meta and its own part of the document.
struct Stored {
    TimelineMeta meta;
    json::Value part;

    bool operator==(const Stored&) const = default;
};

/// A usable stored entry, viewed in place: its meta and its "data" value inside the document.
struct KeptEntry {
    TimelineMeta meta;
    const json::Value* part;
};

/// The usable entries of "timelines" and how many entries had to be dropped.
struct KeptList {
    std::vector<KeptEntry> entries;
    std::size_t dropped = 0;
};

/// The stored timelines, copied out of the document, and how many entries had to be dropped.
struct StoredList {
    std::vector<Stored> list;
    std::size_t dropped = 0;
};

/// One tab of the timeline bar.
struct Tab {
    TimelineMeta meta;
    bool is_open = false;

    bool operator==(const Tab&) const = default;
};

/// At most this many stored timelines are read (so at most 20 with the open one).
inline constexpr std::size_t MAX_STORED = 19;

/// The text trimmed of white space, when it then has 1 to 60 characters and no control character.
[[nodiscard]] std::optional<std::string> clean_name(std::string_view text);

/// The meta of an object with a valid "id" and "name" ("pinned" only when exactly true); none otherwise.
[[nodiscard]] std::optional<TimelineMeta> meta_of(const json::Value& value);

/// The meta of the document's "timeline", or the default meta.
[[nodiscard]] TimelineMeta open_meta(const json::Value& document);

/// The usable stored entries from the "timeline" and "timelines" values (nullptr when absent): valid meta, a
/// "data" object with an "items" array and a finite "duration" of 0 or more, an id that is neither the open
/// timeline's nor one already kept, and no more than MAX_STORED. The views point into `list`.
[[nodiscard]] KeptList kept(const json::Value* open, const json::Value* list);
/// `kept` of the two keys among a project's kept keys; the views point into `project_extra`.
[[nodiscard]] KeptList kept(const json::Kept& project_extra);

/// `kept` of the document's two keys, each part copied.
[[nodiscard]] StoredList stored(const json::Value& document);

/// The tabs in order: the kept stored timelines, with the open one inserted at its "at" place (clamped to the
/// list; 0 when "at" is not an unsigned integer).
[[nodiscard]] std::vector<Tab> tabs_of(const json::Value* open, const json::Value* list);

/// `tabs_of` the document's two keys; a document that is not an object gives the default meta alone.
[[nodiscard]] std::vector<Tab> tabs(const json::Value& document);
/// `tabs_of` the two keys among a project's kept keys.
[[nodiscard]] std::vector<Tab> tabs(const json::Kept& project_extra);

/// The open timeline's own part copied out of the document: "items", "duration", "overlays", "music",
/// "effects", "markers" as present, then "options" (always) with the timeline's own option keys as present.
[[nodiscard]] json::Object extract(const json::Value& document);

/// The open timeline's own part written from an open document: what `extract` gives of its written document
/// (`EditorDoc::data`), without writing the rest of the project.
[[nodiscard]] json::Object part_of(const editor_doc::EditorDoc& doc);

/// `extract` that moves the timeline's own top-level keys out of the document rather than copying them (its options
/// are copied): for a document about to get another timeline's part, where copying the open one's would cost most
/// of the document again.
[[nodiscard]] json::Object take_part(json::Value& document);

/// `stored` that moves each part out of the document's "timelines" rather than copying it, for a document whose
/// list is written again afterwards.
[[nodiscard]] StoredList take_stored(json::Value& document);

/// The part of a new empty timeline: no items, duration 0, and the document's "orientation", "frame", "canvas"
/// and "frameRate" options.
[[nodiscard]] json::Object empty_part(const json::Value& document);

/// The document with the open timeline's own keys replaced by the part's: keys the part lacks are removed,
/// except the option "orientation". A document that is not an object is returned as it is.
[[nodiscard]] json::Value with_part(json::Value document, json::Value part);

/// The document with "timeline" and "timelines" written for the open meta, its tab place `at` (clamped to the
/// list's length) and the stored timelines. Without stored timelines "timelines" is removed, and so is
/// "timeline" when the open meta is the unpinned "Timeline 1".
[[nodiscard]] json::Value with_list(json::Value document, const TimelineMeta& open, std::uint64_t at,
                                    std::span<const Stored> stored);
/// `with_list` with the stored timelines' parts moved into the document rather than copied.
[[nodiscard]] json::Value with_moved_list(json::Value document, const TimelineMeta& open, std::uint64_t at,
                                          std::vector<Stored>&& stored);

/// Writes "timeline" and "timelines" among a project's kept keys as `with_list` writes them into a document
/// (each key removed when it is not written), the stored parts moved in; nothing else changes.
void put_list(json::Kept& project_extra, const TimelineMeta& open, std::uint64_t at, std::vector<Stored> stored);

/// The first of "t1", "t2", … not among the ids.
[[nodiscard]] std::string new_id(std::span<const std::string> existing);

/// The first of "Timeline 1", "Timeline 2", … not among the names.
[[nodiscard]] std::string new_name(std::span<const std::string> existing);

}  // namespace kavro_core::timelines
