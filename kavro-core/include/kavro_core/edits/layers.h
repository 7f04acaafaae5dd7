// Edits of overlay layers.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy. Layer ids are made by
// the caller (`new_overlay_id`) and handed in.
#pragma once

#include "kavro_core/overlays.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::layers {

/// A new layer id: "ov-" followed by a new short id.
[[nodiscard]] std::string new_overlay_id();

/// Splits the layer with `id` at `time` snapped to the frame grid of `fps`; the second piece takes `second_id`.
/// Footage continues on the second piece at the source time reached (a speed curve is divided between the
/// pieces), keyframes stay at their times, an entrance animation stays on the first piece and an exit on the
/// second, and a text or shape graphic's entrance and exit play once each. The pieces take the layer's place;
/// nothing is compacted. Gives the list and the second piece's id; nothing when no layer has the id or either
/// piece would be shorter than one frame (1 / fps − 1e-9 s).
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> split_overlay_at(
    lists::List<kavro_core::overlays::Overlay>&& layers, std::string_view id, std::string second_id, double time,
    double fps);
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> split_overlay_at(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, std::string second_id, double time,
    double fps);

}  // namespace kavro_core::edits::layers
