#pragma once
// What the timeline's context menu is open for: the clip (or clips, or nothing) its rows act on. The command table
// hands it to the rows only the context menus have.

#include <cstdint>
#include <string>

namespace kavro_editor::editor::menus {

/// What the menu is for.
struct MenuTarget {
    enum class Kind : std::uint8_t {
        Cut,         ///< one main-track cut (`index`)
        Cuts,        ///< two or more picked cuts
        Layers,      ///< several picked layers
        Musics,      ///< several picked music clips
        Layer,       ///< one layer (`id`)
        Music,       ///< one music clip (`id`)
        Effect,      ///< one effect clip (`id`)
        Transition,  ///< the transition into cut `index`
        Marker,      ///< one marker (`id`)
        Caption,     ///< caption page `index`
        Empty,       ///< nothing was hit
    };
    Kind kind = Kind::Empty;
    std::uint64_t index = 0;
    std::string id;

    bool operator==(const MenuTarget&) const = default;
};

}  // namespace kavro_editor::editor::menus
