#pragma once
// What the Effects tab and the effect details page keep between frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/demos_ui.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/library_prefs.h"

namespace kavro_editor::editor {

struct EffectsUi {
    LibraryPrefs prefs;                       ///< the stored favourite and recent effects ({"favourites", "recent"})
    std::optional<effects::EffectDemo> demo;  ///< the effect tried in the player, if any
    std::string search;                       ///< the search box's text
    std::string group = "all";                ///< "all", a library group, or "qm-" and an engine section key
    std::size_t chip = 0;                     ///< the library chip picked: 0 All … 5 Recent
    std::uint8_t page = 0;                    ///< the details page's tab: 0 Basic, 1 Mask
    /// The tiles' rendered previews; shared so that a copy of the state keeps one shelf.
    std::shared_ptr<effects::FxShelf> previews = std::make_shared<effects::FxShelf>();
    /// The tile under the pointer (its shelf and id) and when the pointer arrived on it: its preview plays from then.
    std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> hovered;
    /// The library's preview pictures of tiles; shared as `previews` is.
    std::shared_ptr<effects::PictureShelf> pictures = std::make_shared<effects::PictureShelf>();
    /// The tiles the tab lists, built again when the library index is read again or another effect or engine
    /// library is installed (the libraries are held, so a new one is never taken for the old).
    struct Lists {
        std::uint64_t index_reads = 0;
        std::shared_ptr<const void> lab, engine;
        std::vector<effects::Section> sections;
        std::vector<effects::EffectTile> tiles;
    };
    std::optional<Lists> lists;
};

}  // namespace kavro_editor::editor
