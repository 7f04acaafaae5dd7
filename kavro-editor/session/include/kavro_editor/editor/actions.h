#pragma once
// Helpers of the editor's timeline actions (the actions themselves are methods of `EditorState`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/edit_rules.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor {

/// Whether a move leaves the clip or places a copy of it.
enum class Copy : std::uint8_t { No, Yes };

/// The kinds of clip that keep their own start, end and lane beside the main track.
enum class ClipKind : std::uint8_t { Overlay, Music, Effect };

class SessionCore;

}  // namespace kavro_editor::editor

namespace kavro_editor::editor::actions {

/// `one` with "{count}" replaced by 1 when `count` is 1, else `many` with "{count}" replaced by the count's
/// digits: plural(3, "Deleted {count} clip", "Deleted {count} clips") is "Deleted 3 clips".
[[nodiscard]] std::string plural(std::uint64_t count, std::string_view one, std::string_view many);

/// The key by which a main-track cut is found again after an edit renumbers the track: the visual's id (empty
/// without one), the video offset and the length, each number with four decimals, joined by "|"
/// ("k3x9|1.5000|2.2500").
[[nodiscard]] std::string clip_key(const kavro_core::model::Item& cut);

/// The snapshot with main-track cut `p` (or a copy) lifted onto a layer track as overlay `id` at `at`: on `lane`
/// or the next free one above, a new top track without one. By `rules` the main track closes up behind the cut
/// (`Rules::ripples`), leaves a gap without a trailing one (own project) or leaves a gap, and the new overlay ends
/// by `Rules::latest_end`. None for a gap, a position past the track, or no
/// room. Given the session whose change this is, closing up goes through its ripple (`SessionCore::ripple_delete`).
[[nodiscard]] std::optional<edit::Snapshot> lift_cut(edit::Snapshot s, std::size_t p, std::optional<std::uint64_t> lane,
                                                     Copy copy, const kavro_core::edit_rules::Rules& rules,
                                                     const std::string& id, double at, SessionCore* session = nullptr);

/// The snapshot with overlay `id` (or a copy) lowered into the main track at the position nearest `at`, and that
/// position. None for an unknown id or an overlay that is no plain picture or video.
[[nodiscard]] std::optional<std::pair<edit::Snapshot, std::size_t>> lower_layer(edit::Snapshot s, std::string_view id,
                                                                                Copy copy, double at);

}  // namespace kavro_editor::editor::actions
