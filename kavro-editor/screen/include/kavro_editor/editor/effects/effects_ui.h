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

namespace effects {

/// What the library tabs' lists are built from: the count of reads of the content library's index, and the
/// installed effect and engine libraries (held, so that a new one is never taken for the old).
struct ListsSource {
    std::uint64_t index_reads = 0;
    std::shared_ptr<const void> lab, engine;
    bool operator==(const ListsSource&) const = default;
};

/// A list built from the libraries, kept until its source changes, so that it is built once per change rather than
/// every frame.
template <class T>
struct Cached {
    std::optional<ListsSource> source;
    T kept{};
    /// The kept list when `now` is its source, else the list `build()` makes, kept from then on.
    template <class Build>
    const T& get(const ListsSource& now, Build&& build) {
        if (source != now) {
            kept = std::forward<Build>(build)();
            source = now;
        }
        return kept;
    }
};

}  // namespace effects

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
    /// The tiles the Effects tab lists.
    struct Lists {
        std::vector<effects::Section> sections;
        std::vector<effects::EffectTile> tiles;
    };
    effects::Cached<Lists> lists;
    /// The sections of engine filters the Filters tab lists.
    effects::Cached<std::vector<effects::Section>> filter_sections;
};

}  // namespace kavro_editor::editor
