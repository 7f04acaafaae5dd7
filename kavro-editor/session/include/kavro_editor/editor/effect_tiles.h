#pragma once
// The effects the Effects tab offers, as tiles: the kept library effects by group, and the engine's presets in the
// sections of its categories. Rebuilt from the installed libraries whenever they are read; no GUI.

#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::editor::effects {

/// The group of every engine tile.
inline constexpr std::string_view ENGINE_GROUP = "qm";

/// One effect the user can pick.
struct EffectTile {
    std::string id;      ///< the effect id an effect clip stores
    std::string name;    ///< the name under the tile
    std::string group;   ///< a library group key, or `ENGINE_GROUP`
    bool ready = false;  ///< the effect can be drawn on this computer now
    bool operator==(const EffectTile&) const = default;
};

/// A named section of engine tiles; never empty.
struct Section {
    std::string key;    ///< the engine category ("trending", "glow" …)
    std::string label;  ///< its heading
    std::vector<EffectTile> tiles;
    bool operator==(const Section&) const = default;
};

/// The library effect groups in the order the tab lists them.
[[nodiscard]] const std::vector<std::string_view>& group_keys();
/// The label of a library group key; "Basic" for any key outside the groups.
[[nodiscard]] std::string_view group_name(std::string_view key);

/// The kept library effects, in library order, groups outside the list filed under "basic".
[[nodiscard]] std::vector<EffectTile> library_tiles();
/// The engine's effect presets in the sections of the engine's categories, in category order; a preset is in every
/// section its category or its other categories name. Sections without a preset are left out.
[[nodiscard]] std::vector<Section> engine_sections();

/// The engine's filter presets in the sections of the filter categories, in category order ("featured" and "new"
/// by the presets' flags); a preset is in every section it belongs to. Sections without a preset are left out.
[[nodiscard]] std::vector<Section> filter_sections();

/// Whether every word of `search` (split at white space, case ignored) occurs in "{tile name} {label}", where the
/// label is the group or section heading the tile is listed under (empty where none is shown). No words: true.
[[nodiscard]] bool matches(const EffectTile& tile, std::string_view label, std::string_view search);

}  // namespace kavro_editor::editor::effects
