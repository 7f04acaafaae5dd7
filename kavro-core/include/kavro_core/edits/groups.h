// Layer groups: layers sharing a kept "group" text are picked, moved and copied together. A group has at least two
// members; a layer left alone in its group loses the key.
#pragma once

#include "kavro_core/overlays.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::groups {

/// A new group id: "group-" and eight lower-case hexadecimal digits.
[[nodiscard]] std::string new_group_id();

/// The ids of every layer in the group of layer `id`, in list order: just `id` when it has no group, none when no
/// layer has the id.
[[nodiscard]] std::vector<std::string> group_members(const lists::List<kavro_core::overlays::Overlay>& layers,
                                                     std::string_view id);

/// The picked layers (two or more, no lyric line among them) put in group `group_id`; a former group left with one
/// member dissolves. Unchanged otherwise.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> group_overlays(
    const lists::List<kavro_core::overlays::Overlay>& layers, const std::vector<std::string>& ids,
    std::string_view group_id);

/// Every group a picked layer belongs to dissolved, all its members included.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> ungroup_overlays(
    const lists::List<kavro_core::overlays::Overlay>& layers, const std::vector<std::string>& ids);

/// The layers `ids` moved as one block by `offset` seconds (kept within 0 … `limit`), each on its own lane where
/// free, else the next free one. Unchanged when nothing moves; none when a member finds no lane.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> move_group(
    const lists::List<kavro_core::overlays::Overlay>& layers, const std::vector<std::string>& ids, double offset,
    double limit);

/// Gives the id of the copy of the member at a position.
using CopyIds = std::function<std::string(std::size_t position)>;

/// A copy of the group of layer `id` in the new group `group_id`, moved by `offset` and placed as `move_group`
/// places it (the originals block their lanes, also when the offset is 0). None for a group of fewer than two, when
/// the copies would take the list past 100 layers, or when a copy finds no lane.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> copy_group(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, const CopyIds& copy_id,
    std::string_view group_id, double offset, double limit);

}  // namespace kavro_core::edits::groups
