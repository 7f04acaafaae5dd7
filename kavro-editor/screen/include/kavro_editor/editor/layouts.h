#pragma once
// Panel layout names and the user's saved layout slots as the preferences keep them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_editor::editor::layouts {

/// One filled slot: a layout name and the three panel sizes in points (none: the screen's default).
struct SavedLayout {
    std::string layout;
    std::optional<float> left;
    std::optional<float> right;
    std::optional<float> timeline_height;
    bool operator==(const SavedLayout&) const = default;
};

/// Number of layout slots.
inline constexpr std::size_t SLOTS = 3;

/// True exactly for "studio", "mediafirst", "player", "timeline" and "adjust".
[[nodiscard]] bool is_layout(std::string_view name);

/// Reads one stored slot: null is an empty slot; an object needs "layout" (text) and may hold "left", "right",
/// "timelineHeight" (numbers or null); an array gives the four values in that order. Anything else fails.
[[nodiscard]] kavro_core::json::Read<std::optional<SavedLayout>> read_slot(const kavro_core::json::Value& v);
/// The stored form of a slot: null, or {"layout", "left", "right", "timelineHeight"} with null for absent sizes.
[[nodiscard]] kavro_core::json::Value write_slot(const std::optional<SavedLayout>& slot);

}  // namespace kavro_editor::editor::layouts
